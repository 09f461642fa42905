/*
 * Turns the shift keys of a definition into typed settings: the keys of one Trace block, those of
 * the tuning section, and the words for kinds and roles. Small parsers split a value into words
 * and accept a number only when the whole word is one. An unreadable value never stops the
 * reading; the field keeps its default, or a list loses that word, and a line goes into the
 * problems of the result. ReadTraceShiftKeys needs the reader to stand in the block already, while
 * ReadTuningShiftSettings finds its section itself.
 */
#include "shift/shiftkeys.h"

#include "definition/definitiontext.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

bool sameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter because tolower is undefined for negative char values, which
               // bytes above 127 can be.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The blank-separated words of a value.
std::vector<std::string_view> words(std::string_view text) {
    // The pieces are views into the caller's text and must not outlive it.
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        // Trailing blanks leave start at the end of the text, and this test keeps them from adding
        // an empty word.
        if (i > start)
            out.push_back(text.substr(start, i - start));
    }
    return out;
}

std::optional<double> number(std::string_view word) {
    const std::string text(word);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The end pointer must reach the terminator, so "12x" is refused. An empty text would pass
    // that test and needs its own. strtod also accepts "nan" and "inf", which the callers' range
    // checks turn away.
    if (text.empty() || *end != '\0')
        return std::nullopt;
    return v;
}

std::optional<int> integer(std::string_view word) {
    const std::string text(word);
    char* end = nullptr;
    // Base 0 lets the prefix decide: "0x10" reads as 16 and "010" as 8. A value too large for long
    // comes back as the limit of long, which the bounds below refuse.
    const long v = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || v < -1000000 || v > 1000000)
        return std::nullopt;
    return static_cast<int>(v);
}

// A list of integers; a word that is none is a problem.
std::vector<int> integers(std::string_view value, const char* key,
                          std::vector<std::string>& problems) {
    std::vector<int> out;
    // A bad word is reported and passed over: "1 x 3" yields 1 and 3 with one problem.
    for (const std::string_view w : words(value)) {
        if (const auto n = integer(w))
            out.push_back(*n);
        else
            problems.push_back(std::string(key) + " " + std::string(w) + " is no whole number");
    }
    return out;
}

std::optional<std::string_view> find(const DefinitionText& d, const char* key, EntryScope scope) {
    return d.FindEntry(key, scope);
}

// Indexed by the numeric value of ShiftRole, so the order here must follow the enum and
// ShiftRoleCount must grow with it. A missing entry would be a null pointer that ParseShiftRole
// then compares.
constexpr const char* RoleNames[ShiftRoleCount] = {"",
                                                   "ShiftEvent",
                                                   "Gear",
                                                   "Throttle",
                                                   "VehicleSpeed",
                                                   "EngineSpeed",
                                                   "TurbineSpeed",
                                                   "OutputSpeed",
                                                   "Slip",
                                                   "ShiftTime",
                                                   "ConverterState",
                                                   "ShiftMode"};

} // namespace

const char* ShiftKindName(ShiftKind kind) {
    // ParseShiftKind compares against these same words, so a changed spelling here also changes
    // what a definition may say.
    switch (kind) {
    case ShiftKind::Up:
        return "up";
    case ShiftKind::Down:
        return "down";
    case ShiftKind::Apply:
        return "apply";
    case ShiftKind::Release:
        return "release";
    case ShiftKind::None:
        break;
    }
    return "";
}

std::optional<ShiftKind> ParseShiftKind(std::string_view word) {
    for (const ShiftKind k : {ShiftKind::Up, ShiftKind::Down, ShiftKind::Apply, ShiftKind::Release})
        if (sameWord(word, ShiftKindName(k)))
            return k;
    return std::nullopt;
}

bool TraceShiftKeys::governsGear(int gear) const {
    return gears.empty() || std::find(gears.begin(), gears.end(), gear) != gears.end();
}

TraceShiftKeys ReadTraceShiftKeys(const DefinitionText& d) {
    TraceShiftKeys keys;
    const auto kind = find(d, "ShiftKind", BlockScope);
    // Without ShiftKind the other keys are not looked at, so even the schedule stays empty instead
    // of becoming "Normal".
    if (!kind)
        return keys;
    // An unknown word leaves the kind at None but reading goes on, so problems in the remaining
    // keys are collected as well.
    if (const auto k = ParseShiftKind(*kind))
        keys.kind = *k;
    else
        keys.problems.push_back("ShiftKind " + std::string(*kind) +
                                " is not Up, Down, Apply or Release");
    // An absent gear key leaves 0 silently, an unreadable one leaves 0 and adds a problem.
    auto gearKey = [&](const char* key, int& gear) {
        if (const auto v = find(d, key, BlockScope)) {
            if (const auto n = integer(*v))
                gear = *n;
            else
                keys.problems.push_back(std::string(key) + " " + std::string(*v) +
                                        " is no gear number");
        }
    };
    gearKey("ShiftFrom", keys.from);
    gearKey("ShiftTo", keys.to);
    if (const auto v = find(d, "ShiftGears", BlockScope))
        keys.gears = integers(*v, "ShiftGears", keys.problems);
    if (const auto v = find(d, "ShiftModes", BlockScope))
        keys.modes = integers(*v, "ShiftModes", keys.problems);
    keys.schedule = std::string(find(d, "ShiftSchedule", BlockScope).value_or("Normal"));
    keys.speedUnit = std::string(find(d, "SpeedUnit", BlockScope).value_or(""));
    keys.mphConditionPresent = find(d, "MphCondition", BlockScope).has_value();
    return keys;
}

const char* ShiftRoleName(ShiftRole role) {
    return RoleNames[static_cast<int>(role)];
}

std::optional<ShiftRole> ParseShiftRole(std::string_view word) {
    // Starts at 1 because entry 0 is the empty name of None, which an empty word would otherwise
    // match.
    for (int r = 1; r < ShiftRoleCount; ++r)
        if (sameWord(word, RoleNames[r]))
            return static_cast<ShiftRole>(r);
    return std::nullopt;
}

TuningShiftSettings ReadTuningShiftSettings(DefinitionText& d) {
    TuningShiftSettings s;
    if (!d.FindSection("[GraphicalTuning]"))
        return s;
    if (const auto v = find(d, "ForwardGears", SectionScope)) {
        const auto n = integer(*v);
        if (n && *n >= 1 && *n <= 15)
            s.forwardGears = *n;
        else
            s.problems.push_back("ForwardGears " + std::string(*v) + " is not 1 to 15");
    }
    if (const auto v = find(d, "ThrottleColumns", SectionScope)) {
        const auto w = words(*v);
        std::array<double, 10> columns{};
        // The ten columns are taken all together or not at all: values are gathered in a local
        // array and the defaults stay if one fails. Each must exceed the one before, so "0 10 20
        // 20" fails at the fourth word. Strictly rising columns also keep the spans in
        // CurveSpeedAt above zero.
        bool ok = w.size() == columns.size();
        for (std::size_t c = 0; ok && c < columns.size(); ++c) {
            const auto n = number(w[c]);
            ok = n && *n >= 0 && *n <= 100 && (c == 0 || *n > columns[c - 1]);
            if (ok)
                columns[c] = *n;
        }
        if (ok)
            s.throttle = columns;
        else
            s.problems.push_back("ThrottleColumns wants ten rising percentages from 0 to 100");
    }
    if (const auto v = find(d, "ScheduleMargin", SectionScope)) {
        const auto n = number(*v);
        // NaN fails the first comparison, so a refused margin leaves the default of 2 in place.
        if (n && *n >= 0 && *n <= 255)
            s.margin = *n;
        else
            s.problems.push_back("ScheduleMargin " + std::string(*v) + " is not 0 to 255");
    }
    return s;
}
