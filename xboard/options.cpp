// xboard's option features and its option command, from the settings'
// table: a value out of the row's range is refused with "Error (option out
// of bound)", shown to the user too.
#include "xboard/options.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/input.h"
#include "frontend/options.h"

namespace vendolino {

namespace {

// The option as a feature names it: NAME -check V or NAME -spin V LOW HIGH.
std::string featureText(const OptionRow& row) {
    char text[160];
    const std::int32_t value = optionValue(row);
    if (row.kind == OptionKind::CHECK)
        std::snprintf(text, sizeof text, "%s -check %d", xboardName(row), value ? 1 : 0);
    else
        std::snprintf(text, sizeof text, "%s -spin %d %d %d", xboardName(row),
                      int(clampTo<std::int32_t>(value, row.low, row.high)), int(row.low), int(row.high));
    return text;
}

void printTwice(const char* text) {
    std::printf("%s\n", text);
    std::printf("tellusererror %s\n", text);
}

}  // namespace

void printOptionFeatures(const char* features) {
    std::string inside;
    for (const OptionRow& r : OptionRows) {
        if (!xboardName(r)) continue;
        if (r.feature == XboardFeature::OWN_LINE)
            std::printf("feature option=\"%s\"\n", featureText(r).c_str());
        else
            inside += " option=\"" + featureText(r) + "\"";
    }
    std::printf("%s%s done=1\n", features, inside.c_str());
}

void optionCommand(const char* text) {
    char message[160];
    const char* equals = std::strchr(text, '=');
    const OptionRow* row = equals ? findXboardOption(text, std::size_t(equals - text)) : nullptr;
    if (!row) {
        std::snprintf(message, sizeof message, "Error (unknown option): %s", text);
        printTwice(message);
        return;
    }
    // Its own word ("#DEBUG multipv:3"), or "option" and the name.
    const char* kind = row->xboardWord ? row->xboardWord : "option";
    const char* name = row->xboardWord ? row->xboardWord : xboardName(*row);
    std::int32_t value = 0;
    const char* end = nullptr;
    if (!readNumber(equals + 1, value, &end) || *end != '\0' || !setOption(*row, value)) {
        std::snprintf(message, sizeof message, "Error (%s out of bound): Insert %s between %d and %d", kind,
                      name, int(row->low), int(row->high));
        printTwice(message);
        return;
    }
    if (row->xboardWord)
        std::printf("#DEBUG %s:%d\n", row->xboardWord, int(value));
    else
        std::printf("#DEBUG option %s:%d\n", xboardName(*row), int(value));
}

}  // namespace vendolino
