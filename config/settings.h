// Where the settings file is found: the working folder, then the user's
// configuration folder, then the system's. Relative book and tablebase paths
// in a file found elsewhere than the working folder are taken from the
// file's own folder.
#pragma once

#include <cstdint>

namespace vendolino {

constexpr const char* SETTINGS_FILE_NAME = "vendolino.ini";
constexpr const char* SYSTEM_SETTINGS_FOLDER = "/etc/vendolino";
// The book tried when the configured one is not there (Debian's
// gnuchess-book); VENDOLINO_FALLBACK_BOOK names another, or none when empty.
constexpr const char* FALLBACK_BOOK = "/usr/share/games/gnuchess/book.bin";

constexpr int SETTINGS_PATH_SIZE = 4096;
// Most folders searched (the working folder included).
constexpr int MAX_SETTINGS_FOLDERS = 16;

enum SettingsState : std::int32_t { SETTINGS_NONE, SETTINGS_READ, SETTINGS_UNREADABLE };

// What the last loadSettings found.
struct SettingsSource {
    std::int32_t state;
    char path[SETTINGS_PATH_SIZE];  // the file read or refused ("" when none)
    char problem[128];              // why it could not be read
    char searched[SETTINGS_PATH_SIZE];  // the folders looked in, for the report
    std::int32_t fallbackBook;      // BookFile was replaced by the fallback book
};

extern SettingsSource settingsSource;

// The files looked for, in order: "vendolino.ini" in the working folder,
// then in each folder of VENDOLINO_CONFIG_DIRS (colon-separated; empty: no
// more) when it is set, else in $XDG_CONFIG_HOME/vendolino (an absolute
// XDG_CONFIG_HOME only), or $HOME/.config/vendolino without it, and then
// in /etc/vendolino. Fills paths, returns how many.
int settingsCandidates(char (*paths)[SETTINGS_PATH_SIZE], int max);

// Find the settings file and read it: the first candidate that exists
// counts, and one that cannot be read as a file (a folder, a broken link,
// no permission) gives the defaults, as no file does. Nothing is written.
void loadSettings();

// The start-up line naming the file read, or saying none was read and why.
void printSettingsLine();

}  // namespace vendolino
