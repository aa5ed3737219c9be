// Everything a function prints on standard output, for the tests of the
// engine's reports. The C stream itself is redirected (into an anonymous
// temporary file), so printf and puts are caught as well.
#pragma once

#include <cstdio>
#include <string>

namespace vendolino::testing {

template <class Fn>
std::string captureStdout(Fn fn) {
    std::fflush(stdout);
    FILE* file = std::tmpfile();
    if (!file) return "";
    FILE* saved = stdout;
    stdout = file;
    fn();
    std::fflush(file);
    stdout = saved;
    std::rewind(file);
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) out.append(buf, n);
    std::fclose(file);
    return out;
}

}  // namespace vendolino::testing
