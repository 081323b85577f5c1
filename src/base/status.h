// What an operation on a file ended with: done, or the message the user is
// shown about it (a string id of base/string_ids.h). A message is only ever
// made on purpose, with Status::message(): no plain number turns into one by
// itself, so a count or an internal sentinel cannot pass for a result.
#pragma once

#include <ostream>

namespace orv::base {

class [[nodiscard]] Status {
  public:
    // Done.
    constexpr Status() = default;
    // Failed with this message; 0 stands for done.
    static constexpr Status message(int string_id) { return Status(string_id); }

    constexpr bool ok() const { return id_ == 0; }
    // 0 when done, else the message's string id.
    constexpr int message_id() const { return id_; }

    friend constexpr bool operator==(Status, Status) = default;

    // For test failures and diagnostics: "ok" or "message <id>".
    friend std::ostream& operator<<(std::ostream& os, Status s) {
        if (s.ok()) return os << "ok";
        return os << "message " << s.id_;
    }

  private:
    constexpr explicit Status(int id) : id_(id) {}
    int id_ = 0;
};

}  // namespace orv::base
