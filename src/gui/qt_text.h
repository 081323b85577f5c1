// Conversions between the core's texts (UTF-8 and UTF-16 strings, string ids)
// and Qt strings.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "base/string_ids.h"
#include "base/strings.h"

namespace orv::gui {

inline QString qs(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline QString qs(std::u16string_view utf16) {
    return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
}
// The text of a string id in the current language.
inline QString tr_id(int id) {
    return qs(strings::text(id));
}
inline std::u16string u16(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                          static_cast<std::size_t>(s.size()));
}
inline std::string u8(const QString& s) {
    return s.toStdString();
}
// The caption of every message box and the end of the window title.
inline QString program_title() {
    return tr_id(str::kProgramTitle);
}

}  // namespace orv::gui
