// How a long scan of the POI check asks whether to go on: the work is counted
// in small units (one distance, one candidate, one symbol of a sort pass);
// every few thousand units the clock is read, and the caller's keep_going is
// asked when about 10 ms have passed since it was last asked (and at the
// first look), so that Esc stops any scan within a few tens of
// milliseconds without asking for every row.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace orv::tools {

class StopPoll {
  public:
    explicit StopPoll(const std::function<bool()>& keep_going) : keep_going_(keep_going) {}

    // Counts `units` of work; false once keep_going answered false.
    bool tick(std::int64_t units = 1) {
        budget_ -= units;
        return budget_ > 0 || look();
    }
    bool stopped() const { return stopped_; }

  private:
    static constexpr std::int64_t kUnitsBetweenLooks = 4096;
    static constexpr std::chrono::milliseconds kAskEvery{10};

    bool look() {
        budget_ = kUnitsBetweenLooks;
        if (stopped_) return false;
        if (!keep_going_) return true;
        const auto now = std::chrono::steady_clock::now();
        if (asked_ && now - last_ask_ < kAskEvery) return true;
        asked_ = true;
        last_ask_ = now;
        stopped_ = !keep_going_();
        return !stopped_;
    }

    const std::function<bool()>& keep_going_;
    std::int64_t budget_ = 0;
    bool asked_ = false;
    bool stopped_ = false;
    std::chrono::steady_clock::time_point last_ask_;
};

}  // namespace orv::tools
