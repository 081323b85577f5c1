// The core's clipboard port over the system clipboard: each payload format
// travels under its MIME type, plain text as text.
#pragma once

#include "table/clipboard.h"

namespace orv::gui {

class QtClipboard : public table::ClipboardPort {
  public:
    bool put(const std::map<std::string, std::string>& mime_to_bytes) override;
    std::optional<std::string> get(const std::string& mime) override;
    bool has(const std::string& mime) override;
};

}  // namespace orv::gui
