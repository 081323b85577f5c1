// A second thread for work that this thread could also do. Readers and
// writers hand part of a large job to it; when the system cannot give a
// thread, start() says so and the caller does that part itself, so every job
// still finishes, only slower.
#pragma once

#include <functional>
#include <system_error>
#include <thread>
#include <utility>

namespace orv::base {

class HelperThread {
  public:
    HelperThread() = default;
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;
    ~HelperThread() { join(); }

    // Runs f on a new thread. False when no thread could be started: f was
    // not run, and the caller runs it (or its share of the work) itself.
    template <class F>
    bool start(F&& f) {
        try {
            thread_ = std::thread(std::forward<F>(f));
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }
    // Waits for the work started, if any.
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    bool started() const { return thread_.joinable(); }

  private:
    std::thread thread_;
};

// Runs first() here and second() on a helper thread (or here, after first,
// when no thread can be had), and returns when both are done.
template <class First, class Second>
void run_both(First&& first, Second&& second) {
    HelperThread helper;
    if (!helper.start(std::ref(second))) {
        first();
        second();
        return;
    }
    first();
    helper.join();
}

}  // namespace orv::base
