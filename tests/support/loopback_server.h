// An HTTP server on 127.0.0.1 at a free port, running on its own thread for
// the life of the object: the fake services the network tests talk to.
//
//   LoopbackServer server;
//   server.http().Get("/x", [](const httplib::Request&, httplib::Response& res) {
//       res.set_content("hello", "text/plain");
//   });
//   server.start();
//   ... perform({.url = server.url("/x")}) ...
#pragma once

#include <httplib.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace orv::test {

class LoopbackServer {
  public:
    LoopbackServer() = default;
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    ~LoopbackServer() { stop(); }

    // Register the handlers here before start().
    httplib::Server& http() { return server_; }

    void start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("no free loopback port");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    void stop() {
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }

    int port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string url(const std::string& path) const { return "http://" + host() + path; }

  private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace orv::test
