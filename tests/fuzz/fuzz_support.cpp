// Scratch files and checks for the fuzz targets.
#include "tests/fuzz/fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vendolino::fuzz {

const std::string& scratchDir() {
    static const std::string dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vendolino-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) fail("cannot create a scratch folder");
        return pattern;
    }();
    return dir;
}

std::string writeScratch(const char* name, const std::uint8_t* data, std::size_t size) {
    const std::string path = scratchDir() + "/" + name;
    unlink(path.c_str());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) fail("cannot write a scratch file");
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
    std::string dir = env && *env ? env : VENDOLINO_SHARED;
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? dir : std::string();
}

void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace vendolino::fuzz
