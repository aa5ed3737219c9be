// Transcript checks against golden files in tests/e2e/golden. A golden file
// is rewritten from the actual output, deliberately, by running the tests
// with VENDOLINO_REFRESH_GOLDEN=1 (then review the diff before committing).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace vendolino::testing {

inline std::string goldenPath(const std::string& name) {
    return std::string(VENDOLINO_SOURCE) + "/tests/e2e/golden/" + name + ".txt";
}

// Figures that change from run to run (speed, elapsed time) become <n>.
inline std::string maskTimings(const std::string& text) {
    static const std::regex Timing(
        "(Raw nodes per second: +|Total elapsed time: +)[-0-9.]+");
    return std::regex_replace(text, Timing, "$1<n>");
}

inline void expectGolden(const std::string& name, const std::string& actual) {
    const std::string path = goldenPath(name);
    const char* refresh = std::getenv("VENDOLINO_REFRESH_GOLDEN");
    if (refresh && std::string(refresh) == "1") {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        std::ofstream(path, std::ios::binary) << actual;
        std::printf("refreshed %s\n", path.c_str());
        return;
    }
    std::ifstream f(path, std::ios::binary);
    ASSERT_TRUE(f.good()) << "no golden file " << path
                          << " (create it with VENDOLINO_REFRESH_GOLDEN=1)";
    std::stringstream expected;
    expected << f.rdbuf();
    EXPECT_EQ(actual, expected.str()) << "transcript differs from " << path;
}

}  // namespace vendolino::testing
