// The UCI options, listed and set from the settings' table.
#include "uci/options.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "frontend/options.h"
#include "uci/output.h"

namespace vendolino {

namespace {

bool sameWord(const std::string& a, const char* b) { return sameLetters(a.data(), a.size(), b); }

// Writes out only on a match, so a refused value leaves the caller's variable as it was; 1, 0, on
// and off are refused too.
bool readBool(const std::string& value, int& out) {
    if (sameWord(value, "true")) {
        out = 1;
        return true;
    }
    if (sameWord(value, "false")) {
        out = 0;
        return true;
    }
    return false;
}

// A check option named `label`: refused unless true or false.
bool readCheck(const char* label, const std::string& value, int& field) {
    if (readBool(value, field)) return true;
    sendInfo("%s needs true or false", label);
    return false;
}

// A number option: clamped into its range, refused when not a number.
bool readSpin(const std::string& name, const std::string& value, const OptionRow& row, int& out) {
    std::int64_t v = 0;
    if (!wholeNumber(value, v)) {
        sendInfo("%s needs a number, not \"%s\"", name.c_str(), value.c_str());
        return false;
    }
    out = nearestInRange(row, v);
    // The int is widened to 64 bits for this comparison, so 5000000000 can't pass as unchanged.
    // With a range of 1 to 10, 50 becomes 10, is reported, and still counts as success.
    if (out != v) sendInfo("%s %lld is out of range, set to %d", name.c_str(), static_cast<long long>(v), out);
    return true;
}

// Writes straight into the setting's own buffer, and only after the length check. The room
// includes the closing zero: a room of 16 takes 15 characters.
bool readText(const std::string& name, const std::string& value, char* field, std::size_t room) {
    // showOptions prints <empty> for an empty text, so a GUI can send that default back. A missing
    // value empties the text too.
    const std::string text = sameWord(value, "<empty>") ? std::string() : value;
    if (text.size() >= room) {
        sendInfo("%s is longer than %d characters, unchanged", name.c_str(), int(room - 1));
        return false;
    }
    std::memcpy(field, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

void showOptions() {
    for (const OptionRow& r : OptionRows) {
        // Rows without a UCI name stay out of the list.
        if (!r.uci) continue;
        switch (r.kind) {
            case OptionKind::BUTTON: sendLine("option name %s type button", r.uci); break;
            case OptionKind::CHECK:
                sendLine("option name %s type check default %s", r.uci, optionValue(r) ? "true" : "false");
                break;
            case OptionKind::SPIN:
                // The current value may lie outside the range offered here, so it is clamped to
                // keep the default between min and max.
                sendLine("option name %s type spin default %d min %d max %d", r.uci,
                         int(nearestInRange(r, optionValue(r))), int(r.low), int(r.high));
                break;
            case OptionKind::TEXT: {
                const char* text = r.text();
                sendLine("option name %s type string default %s", r.uci, text[0] ? text : "<empty>");
                break;
            }
        }
    }
}

void setoptionCommand(Words& words) {
    std::string word, name, value;
    if (!words.next(word) || word != "name") {
        sendInfo("setoption needs a name");
        return;
    }
    bool inValue = false;
    while (words.next(word)) {
        // Only the first "value" divides name from value: "name A B value c value d" gives the
        // name "A B" and the value "c value d".
        if (!inValue && word == "value") {
            inValue = true;
            continue;
        }
        std::string& target = inValue ? value : name;
        if (!target.empty()) target += ' ';
        target += word;
    }
    const OptionRow* row = findUciOption(name.c_str(), name.size());
    if (!row) {
        sendInfo("unknown option %s", name.c_str());
        return;
    }
    int n = 0;
    switch (row->kind) {
        case OptionKind::BUTTON: applyOption(*row); break;
        case OptionKind::CHECK:
            if (readCheck(row->uci, value, n)) setOption(*row, n);
            break;
        case OptionKind::SPIN:
            if (readSpin(name, value, *row, n)) setOption(*row, n);
            break;
        case OptionKind::TEXT:
            // readText has already stored the text, so the row only needs applying, whereas the
            // number kinds pass n to setOption.
            if (readText(name, value, row->text(), row->room)) applyOption(*row);
            break;
    }
}

}  // namespace vendolino
