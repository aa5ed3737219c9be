// The number of threads of the engine under test, for the tests that check
// that helper threads start and end with the search.
#pragma once

#include <dirent.h>

#include <fstream>
#include <string>
#include <vector>

namespace vendolino::testing {

// Threads of the engine process: the only child of this test process; -1
// when there is not exactly one.
inline int engineThreads() {
    std::vector<std::string> children;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/children");
            std::string pid;
            while (in >> pid) children.push_back(pid);
        }
        closedir(d);
    }
    if (children.size() != 1) return -1;
    int n = 0;
    if (DIR* d = opendir(("/proc/" + children[0] + "/task").c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

}  // namespace vendolino::testing
