// A small reader of INI files: one key is looked up at a time, the file is
// opened, scanned from the top and closed on every lookup.
#pragma once

#include <cstdint>

namespace vendolino {

// Text value of key in section, at most size - 1 bytes and zero-terminated;
// the default (cut the same way) when the file or the key is missing.
// Returns the number of bytes placed in buffer (0 and nothing written when
// size is below 1).
int iniGetString(const char* section, const char* key, const char* defValue, char* buffer,
                 int size, const char* fileName);

// Decimal, or hexadecimal when the second byte is x or X; clamped to the
// 32-bit range. A missing file or key, or an empty value, gives the default.
std::int32_t iniGetInteger(const char* section, const char* key, std::int32_t defValue,
                           const char* fileName);

// 1 for a value starting with 1 y Y t T, 0 for 0 n N f F, else the default.
int iniGetBool(const char* section, const char* key, int defValue, const char* fileName);

}  // namespace vendolino
