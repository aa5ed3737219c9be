// Engine settings: the INI file read and the param display, both walking
// the settings' table.
#include "config/params.h"

#include <cstdio>
#include <cstring>

#include "config/minIni.h"
#include "config/options.h"
#include "config/runtime.h"

namespace vendolino {

EngineParams engineParams;

namespace {

// Done unsigned, so a value below low wraps far above the width of the range.
bool within(std::int32_t value, std::int32_t low, std::int32_t high) {
    return std::uint32_t(value) - std::uint32_t(low) <= std::uint32_t(high) - std::uint32_t(low);
}

std::int32_t fileNumber(const OptionRow& r, const char* fileName) {
    if (r.kind == OptionKind::CHECK) return iniGetBool(r.section, iniKey(r), r.def, fileName);
    const std::int32_t v = iniGetInteger(r.section, iniKey(r), r.def, fileName);
    switch (r.rule) {
        case IniRule::RANGE: return within(v, r.low, r.high) ? v : r.def;
        case IniRule::POSITIVE: return v > 0 ? v : r.def;  // a table of no megabytes cannot be used
        case IniRule::ANY: break;
    }
    return v;
}

const char* sectionShown(const OptionRow& r) { return r.paramSection ? r.paramSection : r.section; }

}  // namespace

void readParams(const char* fileName) {
    for (const OptionRow& r : OptionRows) {
        if (!r.key) continue;
        if (r.kind == OptionKind::TEXT)
            iniGetString(r.section, iniKey(r), r.textDefault, r.text(), int(r.room), fileName);
        else
            storeOption(r, fileNumber(r, fileName));
    }
}

void showParams() {
    const char* heading = nullptr;
    std::printf("\n");
    for (int line = 1;; ++line) {
        const OptionRow* row = nullptr;
        for (const OptionRow& r : OptionRows)
            if (r.paramLine == line) row = &r;
        if (!row) break;
        if (!heading || std::strcmp(heading, sectionShown(*row)) != 0) {
            if (heading) std::printf("\n");
            heading = sectionShown(*row);
            std::printf("[%s]\n", heading);
        }
        if (row->kind == OptionKind::TEXT) {
            std::printf(row->param, row->text());
            continue;
        }
        const std::int32_t value = optionValue(*row);
        if (row->shown == ParamShown::ABOVE_ONE && value <= 1) continue;
        std::printf(row->param, int(value / row->paramUnit));
    }
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace vendolino
