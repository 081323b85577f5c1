// orvane-cli device ...: the navigation device's POI sets and screenshots from
// the command line, over the same client as the editor.
#pragma once

#include <string>
#include <vector>

namespace orv::cli {

// The usage lines of the device command, for the program's --help.
extern const char* const kDeviceUsage;

// Runs `device ARGS...` (the words after "device") against the device at
// `address` ("host[:port]"). Returns the exit code: 0 done, 1 the device or a
// file said no (the message is printed), 2 wrong use.
int run_device_command(const std::vector<std::string>& args, const std::string& address);

}  // namespace orv::cli
