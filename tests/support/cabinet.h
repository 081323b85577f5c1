// Cabinet archives for the ephemeris tests, made by gcab (Debian's gcab
// package), run with an argument vector and no shell.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace orv::test {

// Writes the files (name, contents) into `dir`, lets `prepare` touch each
// one (its dates, say), packs them into a compressed cabinet and returns its
// bytes; nullopt when gcab cannot be run or fails.
inline std::optional<std::string> make_cabinet(
    const std::filesystem::path& dir, const std::vector<std::pair<std::string, std::string>>& files,
    const std::function<void(const std::filesystem::path&)>& prepare = {}) {
    const std::filesystem::path out = dir / "out.cab";
    std::vector<std::string> args = {"gcab", "-c", "-n", "-z", out.string()};
    for (const auto& [name, contents] : files) {
        const std::filesystem::path file = dir / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
        if (prepare) prepare(file);
        args.push_back(file.string());
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "gcab", nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace orv::test
