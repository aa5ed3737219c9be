// Helpers shared by the fuzz targets: a scratch folder for the files a
// target writes, and a check that reports and aborts, so that libFuzzer
// keeps the input that broke a promise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vendolino::fuzz {

// One fresh folder per process under the temporary folder.
const std::string& scratchDir();

// Replace name (inside the scratch folder) by a new file with these bytes;
// the old file is unlinked first, so a mapping of it stays valid.
std::string writeScratch(const char* name, const std::uint8_t* data, std::size_t size);

// The whole file, or "" when it cannot be read.
std::string readWhole(const std::string& path);

// Folder of the shared books and tablebases ("" when absent).
std::string sharedDir();

// Print what went wrong and abort.
[[noreturn]] void fail(const char* what);

inline void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

}  // namespace vendolino::fuzz
