// The settings file's search, the paths taken from its folder and the
// start-up line about it.
#include "config/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/params.h"

namespace vendolino {

SettingsSource settingsSource;

namespace {

// dst := folder + "/" + name when it fits; false (dst unchanged) otherwise.
bool joinPath(char* dst, std::size_t size, const char* folder, const char* name) {
    const int n = std::snprintf(nullptr, 0, "%s/%s", folder, name);
    if (n < 0 || std::size_t(n) >= size) return false;
    std::snprintf(dst, size, "%s/%s", folder, name);
    return true;
}

void addCandidate(char (*paths)[SETTINGS_PATH_SIZE], int& count, int max, const char* folder,
                  const char* sub) {
    if (count >= max || folder[0] == '\0') return;
    char dir[SETTINGS_PATH_SIZE];
    if (!joinPath(dir, sizeof dir, folder, sub)) return;
    // folder/"" leaves a trailing slash: drop it
    const std::size_t len = std::strlen(dir);
    if (sub[0] == '\0' && len > 1) dir[len - 1] = '\0';
    if (joinPath(paths[count], SETTINGS_PATH_SIZE, dir, SETTINGS_FILE_NAME)) ++count;
}

bool isRegularFile(const char* path) {
    struct stat st;
    return path[0] != '\0' && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The folder part of a path, "" for a bare name (the working folder).
void folderOf(const char* path, char* folder, std::size_t size) {
    const char* slash = std::strrchr(path, '/');
    std::size_t len = slash ? std::size_t(slash - path) : 0;
    if (slash == path) len = 1;  // a file in /
    if (len >= size) len = 0;
    std::memcpy(folder, path, len);
    folder[len] = '\0';
}

// A relative path of the settings is taken from the file's folder; the
// working folder's own file leaves it as written.
void resolveAgainst(const char* folder, char* value, std::size_t size) {
    if (folder[0] == '\0' || value[0] == '\0' || value[0] == '/') return;
    char joined[SETTINGS_PATH_SIZE];
    const char* sep = std::strcmp(folder, "/") == 0 ? "" : folder;
    if (joinPath(joined, sizeof joined, sep, value) && std::strlen(joined) < size)
        std::memcpy(value, joined, std::strlen(joined) + 1);
}

// Whether the file exists in any form; when it does but is no readable
// file, why not.
bool exists(const char* path, char* problem, std::size_t size) {
    problem[0] = '\0';
    struct stat st;
    if (lstat(path, &st) != 0) return false;
    if (stat(path, &st) != 0) {
        std::snprintf(problem, size, "%s", std::strerror(errno));
    } else if (S_ISDIR(st.st_mode)) {
        std::snprintf(problem, size, "%s", std::strerror(EISDIR));
    } else if (!S_ISREG(st.st_mode)) {
        std::snprintf(problem, size, "not a regular file");
    } else {
        const int fd = open(path, O_RDONLY);
        if (fd < 0)
            std::snprintf(problem, size, "%s", std::strerror(errno));
        else
            close(fd);
    }
    return true;
}

}  // namespace

int settingsCandidates(char (*paths)[SETTINGS_PATH_SIZE], int max) {
    int count = 0;
    if (count < max) std::snprintf(paths[count++], SETTINGS_PATH_SIZE, "%s", SETTINGS_FILE_NAME);
    const char* dirs = std::getenv("VENDOLINO_CONFIG_DIRS");
    if (dirs) {
        char folder[SETTINGS_PATH_SIZE];
        for (const char* p = dirs; *p;) {
            const char* end = std::strchr(p, ':');
            const std::size_t len = end ? std::size_t(end - p) : std::strlen(p);
            if (len < sizeof folder) {
                std::memcpy(folder, p, len);
                folder[len] = '\0';
                addCandidate(paths, count, max, folder, "");
            }
            if (!end) break;
            p = end + 1;
        }
        return count;
    }
    // Only an absolute XDG_CONFIG_HOME counts, as the desktop convention
    // has it; a relative one is ignored.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && xdg[0] == '/')
        addCandidate(paths, count, max, xdg, "vendolino");
    else if (home && home[0] != '\0')
        addCandidate(paths, count, max, home, ".config/vendolino");
    addCandidate(paths, count, max, SYSTEM_SETTINGS_FOLDER, "");
    return count;
}

void loadSettings() {
    SettingsSource& s = settingsSource;
    s.state = SETTINGS_NONE;
    s.path[0] = '\0';
    s.problem[0] = '\0';
    s.searched[0] = '\0';
    s.fallbackBook = 0;

    static char paths[MAX_SETTINGS_FOLDERS][SETTINGS_PATH_SIZE];
    const int count = settingsCandidates(paths, MAX_SETTINGS_FOLDERS);
    for (int i = 0; i < count; ++i) {
        char folder[SETTINGS_PATH_SIZE];
        folderOf(paths[i], folder, sizeof folder);
        const std::size_t used = std::strlen(s.searched);
        std::snprintf(s.searched + used, sizeof s.searched - used, "%s%s", used ? ", " : "",
                      folder[0] ? folder : "the working folder");
        if (!exists(paths[i], s.problem, sizeof s.problem)) continue;
        std::snprintf(s.path, sizeof s.path, "%s", paths[i]);
        s.state = s.problem[0] ? SETTINGS_UNREADABLE : SETTINGS_READ;
        break;
    }

    // No file, or one that cannot be read: the defaults (a name that opens
    // nothing gives every default).
    readParams(s.state == SETTINGS_READ ? s.path : "");
    EngineParams& e = engineParams;
    if (s.state == SETTINGS_READ) {
        char folder[SETTINGS_PATH_SIZE];
        folderOf(s.path, folder, sizeof folder);
        resolveAgainst(folder, e.BookFile, sizeof e.BookFile);
        resolveAgainst(folder, e.SyzygyPath, sizeof e.SyzygyPath);
    }

    if (!isRegularFile(e.BookFile)) {
        const char* env = std::getenv("VENDOLINO_FALLBACK_BOOK");
        const char* fallback = env ? env : FALLBACK_BOOK;
        if (isRegularFile(fallback) && std::strlen(fallback) < sizeof e.BookFile) {
            std::memcpy(e.BookFile, fallback, std::strlen(fallback) + 1);
            s.fallbackBook = 1;
        }
    }
}

void printSettingsLine() {
    const SettingsSource& s = settingsSource;
    if (s.state == SETTINGS_READ)
        std::printf("#DEBUG settings: %s\n", s.path);
    else if (s.state == SETTINGS_UNREADABLE)
        std::printf("#DEBUG settings: cannot read %s (%s), the defaults are used\n", s.path,
                    s.problem);
    else
        std::printf("#DEBUG settings: no %s in %s, the defaults are used\n", SETTINGS_FILE_NAME,
                    s.searched);
    if (s.fallbackBook) std::printf("#DEBUG book: %s\n", engineParams.BookFile);
}

}  // namespace vendolino
