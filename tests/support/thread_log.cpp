// Preloaded into the unit-test program by the check that the ThreadSanitizer
// build runs every test that starts a thread: each pthread_create of the
// process named by ORVANE_THREAD_LOG_PID writes a marker line to standard
// output, between the test's "[ RUN ]" line and its result. Other processes
// that inherit the preload (programs the tests start) write nothing.
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
    using create_fn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<create_fn>(dlsym(RTLD_NEXT, "pthread_create"));
    const char* pid = std::getenv("ORVANE_THREAD_LOG_PID");
    if (pid && std::atol(pid) == static_cast<long>(getpid())) {
        static const char marker[] = "@@ thread started\n";
        (void)!write(1, marker, sizeof marker - 1);
    }
    return real(thread, attr, start, arg);
}
