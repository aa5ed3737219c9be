// Settings set from the front ends, and their shared setting commands.
#include "frontend/options.h"

#include <cstdio>

#include "board/fen.h"
#include "frontend/input.h"
#include "frontend/session.h"
#include "search/smp.h"
#include "search/tt.h"
#include "tablebase/registry.h"

namespace vendolino {

// Stores values in the settings' table and does the work that a change calls for. The order is
// check, store, apply, because applyOption takes no value and reads the new one back from the
// settings. settingCommand goes through the same path and adds the printed answer, while
// fitUciOptions stores without applying.
bool setOption(const OptionRow& row, std::int32_t value) {
    if (value < row.low || value > row.high) return false;
    storeOption(row, value);
    applyOption(row);
    return true;
}

std::int32_t nearestInRange(const OptionRow& row, std::int64_t value) {
    return clampTo<std::int32_t>(value, row.low, row.high);
}

void fitUciOptions() {
    for (const OptionRow& r : OptionRows) {
        if (!r.uci || r.kind != OptionKind::SPIN) continue;
        const std::int32_t v = optionValue(r);
        if (nearestInRange(r, v) != v) storeOption(r, nearestInRange(r, v));
    }
}

void applyOption(const OptionRow& row) {
    EngineParams& ep = engineParams;
    switch (row.effect) {
        case OptionEffect::NONE: break;
        case OptionEffect::RESIZE_HASH: resizeHash(optionValue(row)); break;
        case OptionEffect::CLEAR_HASH: hashClear(ep.hashEntries); break;
        case OptionEffect::OPEN_TABLEBASES:
            // The on/off flag follows from the path: an empty path switches the tablebases off.
            ep.Syzygy = ep.SyzygyPath[0] ? 1 : 0;
            initTablebases(ep.SyzygyPath);
            break;
        case OptionEffect::KEEP_HELPERS: keepHelpers(ep.Threads); break;
        case OptionEffect::CASTLING_TEXT:
            castlingText = ep.Chess960 ? CASTLING_KING_TAKES_ROOK : CASTLING_STANDARD;
            break;
    }
}

bool settingCommand(const char* line, const char* word, const SettingWords& words) {
    // The result is used without a null check, so word must be the command word of a row.
    const OptionRow& row = *findCommandOption(word);
    std::int32_t v = 0;
    const bool number = wordNumber(line, word, v) != 0;
    if (number && setOption(row, v)) {
        if (words.set) std::printf(words.set, int(v));
        return true;
    }
    // Reached by a number out of range; a line without a number goes on to the messages. The
    // default silent value lies outside 32 bits, so it matches no number read here.
    if (number && v == words.silent) return false;
    if (words.refused) std::printf(words.refused, int(row.low), int(row.high));
    if (words.told) std::printf(words.told, int(row.low), int(row.high));
    return false;
}

}  // namespace vendolino
