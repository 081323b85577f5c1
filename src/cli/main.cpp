// orvane-cli: the command-line face of the program.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/string_ids.h"
#include "app/strings.h"

namespace {

void print_usage(std::FILE* out) {
    std::fprintf(out,
                 "%s - command-line converter\n"
                 "\n"
                 "Usage:\n"
                 "  orvane-cli --help       show this text\n"
                 "  orvane-cli --version    show the version\n",
                 orv::strings::text(orv::strings::Language::En, orv::str::kProgramTitle).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        print_usage(stderr);
        return 2;
    }
    const std::string_view arg = argv[1];
    if (arg == "--help" || arg == "-h") {
        print_usage(stdout);
        return 0;
    }
    if (arg == "--version") {
        std::printf("orvane-cli 0.1.0\n");
        return 0;
    }
    std::fprintf(stderr, "orvane-cli: unknown command '%s' (see --help)\n", argv[1]);
    return 2;
}
