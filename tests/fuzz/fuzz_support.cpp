// Scratch files and checks for the fuzz targets.
#include "tests/fuzz/fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vendolino::fuzz {

namespace {
// Runs at exit, where a thrown exception would end the process, so errors go into ec and are
// dropped.
void removeScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(scratchDir(), ec);
}
}  // namespace

const std::string& scratchDir() {
    static const std::string dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp needs the six trailing X's and overwrites them
        // in place, so pattern holds the real folder name afterwards.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vendolino-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) fail("cannot create a scratch folder");
        return pattern;
    }();
    // Registered once the folder's name is built, so it runs before that
    // name is destroyed.
    static const bool removedAtExit = std::atexit(removeScratchDir) == 0;
    (void)removedAtExit;
    return dir;
}

// Folders within name must already exist, since fopen creates only the file.
std::string writeScratch(const char* name, const std::uint8_t* data, std::size_t size) {
    const std::string path = scratchDir() + "/" + name;
    unlink(path.c_str());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) fail("cannot write a scratch file");
    // With size 0 nothing is written and data is not read, which leaves an empty file.
    if (size && std::fwrite(data, 1, size, f) != size) fail("short write of a scratch file");
    std::fclose(f);
    return path;
}

std::string readWhole(const std::string& path) {
    std::string out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

std::string sharedDir() {
    const char* env = std::getenv("VENDOLINO_SHARED");
    // A non-empty environment value wins over the path compiled in as the macro.
    std::string dir = env && *env ? env : VENDOLINO_SHARED;
    struct stat st;
    if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return dir;
    const char* ci = std::getenv("CI");
    const char* require = std::getenv("VENDOLINO_REQUIRE_SHARED");
    // CI set to exactly "true", or the require variable to "1", makes a missing folder fatal;
    // otherwise callers get "" and choose their own fallback.
    if ((ci && std::string(ci) == "true") || (require && std::string(require) == "1"))
        fail("the shared test data folder is missing, and this run needs it");
    return std::string();
}

void fail(const char* what) {
    // Goes to stderr because several targets send stdout to /dev/null.
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace vendolino::fuzz
