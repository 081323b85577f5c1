/*
 * QtClipboard maps the core's MIME-keyed payloads onto one QMimeData set on the system clipboard
 * and reads them back by the same keys. table::kMimeText alone goes through QMimeData's text slot,
 * decoded from and encoded to UTF-8; every other key is stored as raw bytes under its own name.
 */
#include "gui/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace orv::gui {

namespace {
QString mime_name(std::string_view mime) {
    // Each byte of the name becomes one character, so the name keeps its exact bytes.
    return QString::fromLatin1(mime.data(), static_cast<qsizetype>(mime.size()));
}
}  // namespace

bool QtClipboard::put(const std::map<std::string, std::string>& mime_to_bytes) {
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) return false;
    // The clipboard takes ownership through setMimeData; the whole map goes into this one object,
    // so a put replaces every format held before.
    auto* data = new QMimeData;
    for (const auto& [mime, bytes] : mime_to_bytes) {
        if (mime == table::kMimeText) {
            data->setText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
        } else {
            data->setData(mime_name(mime),
                          QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        }
    }
    cb->setMimeData(data);
    return true;
}

std::optional<std::string> QtClipboard::get(const std::string& mime) {
    QClipboard* cb = QGuiApplication::clipboard();
    const QMimeData* data = cb ? cb->mimeData() : nullptr;
    if (!data) return std::nullopt;
    if (mime == table::kMimeText) {
        if (!data->hasText()) return std::nullopt;
        // Qt keeps the text as UTF-16; toStdString gives it back as UTF-8.
        return data->text().toStdString();
    }
    const QString name = mime_name(mime);
    // A format that is absent gives nullopt, while one present with no bytes gives an empty
    // string.
    if (!data->hasFormat(name)) return std::nullopt;
    const QByteArray bytes = data->data(name);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool QtClipboard::has(const std::string& mime) {
    QClipboard* cb = QGuiApplication::clipboard();
    const QMimeData* data = cb ? cb->mimeData() : nullptr;
    if (!data) return false;
    if (mime == table::kMimeText) return data->hasText();
    return data->hasFormat(mime_name(mime));
}

}  // namespace orv::gui
