#include "support/test_suite.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace quarlo::test {

namespace {

// Filled by static initialisers, hence a function-local object.
std::map<std::string, SuiteMain>& suites() {
    static std::map<std::string, SuiteMain> registered;
    return registered;
}

std::string base_name(const char* path) {
    std::string name(path);
    if (const auto slash = name.find_last_of('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const auto dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    return name;
}

// Suites that start this executable again (a helper process, a relaunch) pass their own
// arguments; the suite's name reaches them through the environment.
constexpr const char* SUITE_VARIABLE = "QUARLO_TEST_SUITE";

}  // namespace

bool register_suite(const char* source_file, SuiteMain main) {
    const std::string name = base_name(source_file);
    if (!suites().emplace(name, main).second) {
        std::fprintf(stderr, "Two suites are named %s\n", name.c_str());
        std::abort();
    }
    return true;
}

int run_named_suite(int argc, char** argv) {
    if (argc > 1) {
        if (const auto named = suites().find(argv[1]); named != suites().end()) {
            ::setenv(SUITE_VARIABLE, argv[1], 1);
            argv[1] = argv[0];
            return named->second(argc - 1, argv + 1);
        }
    }
    if (const char* inherited = std::getenv(SUITE_VARIABLE)) {
        if (const auto named = suites().find(inherited); named != suites().end())
            return named->second(argc, argv);
    }
    std::fprintf(stderr, "usage: %s SUITE [Qt Test options]\nsuites:\n", argv[0]);
    for (const auto& [name, main] : suites())
        std::fprintf(stderr, "  %s\n", name.c_str());
    return 2;
}

}  // namespace quarlo::test
