#include "gui/colour_dialog.h"

#include <QDialogButtonBox>
#include <QPushButton>

#include "base/string_ids.h"
#include "gui/qt_text.h"

namespace orv::gui {

namespace {
// The dialog's own buttons give up the access key A to Apply: "(&A)" goes,
// a "&A" becomes a plain "A".
void free_access_key_a(QPushButton* button) {
    QString t = button->text();
    t.remove(QStringLiteral("(&A)"), Qt::CaseInsensitive);
    t.replace(QStringLiteral("&A"), QStringLiteral("A"), Qt::CaseInsensitive);
    button->setText(t.trimmed());
}
}  // namespace

ColourDialog::ColourDialog(const QColor& initial, QWidget* parent)
    : Faded<QColorDialog>(initial, parent) {
    setObjectName(QStringLiteral("colourDialog"));
    setOption(QColorDialog::DontUseNativeDialog);
    for (QPushButton* b : findChildren<QPushButton*>()) free_access_key_a(b);
    auto* box = findChild<QDialogButtonBox*>();
    if (!box) return;
    QPushButton* apply = box->addButton(tr_id(str::kButtonApply), QDialogButtonBox::ApplyRole);
    apply->setObjectName(QStringLiteral("applyButton"));
    connect(apply, &QPushButton::clicked, this, [this] { Q_EMIT applied(currentColor()); });
}

}  // namespace orv::gui
