/*
 * Turns a stream of raw log records into shift and converter clutch events and compares each with
 * the curve that governs it. ShiftItems builds one reader per role from the definition, and the
 * analyzer reads every record's values through them. Records go to add() in time order; it opens a
 * shift or an apply, gathers samples over the following records and closes it again, with the open
 * event and the recent history kept in State. A closed event is measured and then published to the
 * sums, the listener and, if wanted, the kept lists. finish() must follow the last record, or an
 * event still open is missing from summary().
 */
#include "shift/shiftanalysis.h"

#include "base/memorynames.h"
#include "calibration/references.h"
#include "definition/definitiontext.h"
#include "document/gdxdoc.h"
#include "formula/formulaparser.h"
#include "items/dataitems.h"
#include "items/recordformula.h"
#include "log/logtimeline.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace {

// Stands in for the live value while the constants are substituted. It is no letter, so
// hasLetters() passes over it.
constexpr char LivePlaceholder = '\x01';
constexpr int NoReference = -1000;

bool isLiveLetter(char c) {
    return c == 'D' || c == 'U' || c == 'L';
}

// The live references of a formula: position of the letter and the name between the colons.
struct LiveReference {
    std::size_t begin = 0;
    std::size_t end = 0; // just after the closing ':'
    char letter = 0;
    std::string name;
};

// Finds each single letter followed by ':' and a name closed by another ':'. "U:ab:*2" gives begin
// 0, end 5, letter 'U' and name "ab". A letter after another letter or digit does not count, and a
// name without its closing colon ends the scan.
std::vector<LiveReference> liveReferences(const std::string& f) {
    std::vector<LiveReference> refs;
    for (std::size_t i = 0; i + 1 < f.size(); ++i) {
        if (f[i + 1] != ':' || !std::isalpha(static_cast<unsigned char>(f[i])))
            continue;
        if (i > 0 && std::isalnum(static_cast<unsigned char>(f[i - 1])))
            continue;
        const std::size_t close = f.find(':', i + 2);
        if (close == std::string::npos)
            break;
        if (isLiveLetter(f[i]) || f[i] == 'M')
            refs.push_back({i, close + 1, f[i], f.substr(i + 2, close - i - 2)});
        // Goes on behind the closing colon, so that letters inside a name are not taken for
        // references. This holds for references with other letters too, although they are not
        // returned.
        i = close;
    }
    return refs;
}

// Whether a substituted formula holds letters other than the exponent of a number.
bool hasLetters(const std::string& f) {
    // "1.5e3" passes, as its 'e' follows a digit; any other letter is a name or function that
    // substitution has left over.
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (!std::isalpha(static_cast<unsigned char>(f[i])))
            continue;
        const bool exponent =
            (f[i] == 'e' || f[i] == 'E') && i > 0 &&
            (std::isdigit(static_cast<unsigned char>(f[i - 1])) || f[i - 1] == '.');
        if (!exponent)
            return true;
    }
    return false;
}

// Ratio progress below and above which a record lies inside the ratio change.
constexpr double ProgressStart = 0.1;
constexpr double ProgressEnd = 0.9;
// Output speeds below this give no ratio.
constexpr double MinOutputRpm = 100.0;
// Records without the shift bits after which a shift counts as complete.
constexpr int TailRecords = 30;
// Records averaged for a ratio before the command and after the shift.
constexpr std::size_t RatioRecords = 3;
// Accelerations are taken over at least this long: a whole rpm a record at 10 ms is already
// 100 rpm/s.
constexpr double AccelerationSpanMs = 40.0;
// Records whose output acceleration gives the median before a shift.
constexpr std::size_t AccelerationRecords = 16;
// The window of an apply's slip, ms after the command.
constexpr double SlipFromMs = 500.0;
constexpr double SlipToMs = 1500.0;

} // namespace

// --- ShiftItemReader -------------------------------------------------------------------------

ShiftItemReader::ShiftItemReader(const std::string& formula, VariableTable& variables,
                                 TableStore& tables, RecordFormula& slow)
    : slow_(&slow) {
    // No live value has more than 32 bits, so the smallest 64-bit number marks a cache slot as
    // empty.
    cacheKey_.fill(std::numeric_limits<std::int64_t>::min());
    formula_ = formula;
    // Each early return up to the substitution check leaves this mode and the original formula in
    // place, so that read() hands the record to RecordFormula.
    mode_ = Mode::Slow;
    const auto refs = liveReferences(formula);
    if (refs.empty())
        return;
    for (const LiveReference& r : refs)
        if (r.letter == 'M' || r.name != refs.front().name || r.letter != refs.front().letter)
            return; // memory reads or several live values: the full way
    // The code 0 counts only for the name "\0"; with any other name the reader stays at Slow.
    const int code = MemoryNames::addressOf(refs.front().name);
    if (code == 0 && refs.front().name != "\\0")
        return;
    // The low 14 bits are the offset in the record and the top two the width: 0x4010 means two
    // bytes at offset 16, 0x8010 four. Both other patterns of the top bits mean one byte.
    offset_ = static_cast<std::size_t>(code & 0x3FFF);
    const int widthBits = code & 0xC000;
    width_ = widthBits == 0x4000 ? 2 : widthBits == 0x8000 ? 4 : 1;
    signed_ = refs.front().letter == 'D';
    std::string reduced;
    std::size_t at = 0;
    // Copies the text between the references and puts one placeholder for each, so "U:ab:*2+U:ab:"
    // keeps only "*2+" between two placeholders.
    for (const LiveReference& r : refs) {
        reduced += formula.substr(at, r.begin - at);
        reduced += LivePlaceholder;
        at = r.end;
    }
    reduced += formula.substr(at);
    // Variables and tables are read here, once. A Linear or Formula reader therefore keeps the
    // values they had at construction.
    ReferenceSubstituter constants(variables, tables, nullptr);
    if (constants.SubstituteReferences(reduced, 0.0f) == NoReference || hasLetters(reduced))
        return;
    // Only now may the placeholder become 'X': as a letter it would have failed the check above.
    for (char& c : reduced)
        if (c == LivePlaceholder)
            c = 'X';
    // Parenthesised, as the live value stood in the text as a (possibly negative) number.
    std::string inX;
    for (const char c : reduced)
        inX += c == 'X' ? std::string("(X)") : std::string(1, c);
    formula_ = inX;
    mode_ = Mode::Formula;
    CFormulaParser parser;
    int position = 0;
    std::string error;
    auto f = [&](double x) { return parser.Evaluate(formula_, x, position, error, false); };
    const double f0 = f(0.0);
    // A formula that cannot be evaluated at 0 is given up, and read() then returns no value for
    // any record.
    if (position != 0 || parser.Refused()) {
        mode_ = Mode::Missing;
        return;
    }
    const double slope = f(1.0) - f0;
    // The values at 0 and 1 fix a line, and the other points must lie on it within a relative
    // 1e-9. "(X)*0.25+10" gives f0 10 and slope 0.25, so 35 is expected at 100. The negative
    // points catch formulas that bend below zero, which signed values can reach.
    for (const double x : {2.0, 3.0, 7.0, 10.0, 100.0, 999.0, 4095.0, 65535.0, -5.0, -300.0}) {
        const double v = f(x);
        if (std::abs(v - (f0 + slope * x)) > 1e-9 * std::max(1.0, std::abs(v)))
            return; // not a straight line: evaluated per record, with a cache
    }
    // From here on a record costs one multiplication and one addition, without the parser.
    a_ = f0;
    b_ = slope;
    mode_ = Mode::Linear;
}

// Puts the bytes together lowest first. A record that ends before the value's last byte gives 0,
// not a missing value. With the sign, the two bytes FE FF give -2, without it 65534.
std::int64_t ShiftItemReader::liveValue(std::span<const std::uint8_t> record) const {
    if (offset_ + static_cast<std::size_t>(width_) > record.size())
        return 0;
    const std::uint8_t* p = record.data() + offset_;
    std::uint32_t v = p[0];
    if (width_ >= 2)
        v |= std::uint32_t{p[1]} << 8;
    if (width_ == 4)
        v |= std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    if (!signed_)
        return v;
    if (width_ == 1)
        return static_cast<std::int8_t>(v);
    if (width_ == 2)
        return static_cast<std::int16_t>(v);
    return static_cast<std::int32_t>(v);
}

// Each live value has one slot, its remainder by the cache size; a negative one wraps to a large
// unsigned number first but lands in the same slot every time. Two values that share a slot
// replace each other, and the stored key tells them apart.
double ShiftItemReader::evaluate(std::int64_t live) {
    const std::size_t slot = static_cast<std::size_t>(live) % cacheKey_.size();
    if (cacheKey_[slot] == live)
        return cacheValue_[slot];
    CFormulaParser parser;
    int position = 0;
    std::string error;
    const double v = parser.Evaluate(formula_, static_cast<double>(live), position, error, false);
    cacheKey_[slot] = live;
    cacheValue_[slot] = v;
    return v;
}

std::optional<double> ShiftItemReader::read(std::span<const std::uint8_t> record) {
    switch (mode_) {
    case Mode::Linear:
        return a_ + b_ * static_cast<double>(liveValue(record));
    case Mode::Formula:
        return evaluate(liveValue(record));
    case Mode::Slow: {
        const RecordFormula::Value v = slow_->Compute(formula_, record);
        // The slow way reports failure through its result; it becomes a missing value here, so
        // callers need to test the optional only.
        if (v.raw == NoReference || v.refused)
            return std::nullopt;
        return v.x;
    }
    case Mode::Missing:
        break;
    }
    return std::nullopt;
}

// --- ShiftItems --------------------------------------------------------------------------------

ShiftItems::ShiftItems(CGDXDoc& doc)
    : slow_(std::make_unique<RecordFormula>(doc.variables(), doc.tables())) {
    DefinitionText& d = doc.definition();
    ForEachDataItemBlock(d, [&](const DataItemBlock& item) {
        const auto role = d.FindEntry("ShiftRole", BlockScope);
        if (!role)
            return true;
        const auto r = ParseShiftRole(*role);
        // An item without a formula does not take the role, so a later item with the same role
        // still can.
        if (!r || readers_[index(*r)] != nullptr || item.formula.empty())
            return true; // the first item of a role counts
        // All readers share the one RecordFormula and keep a pointer to it, so it must live as
        // long as they do.
        readers_[index(*r)] =
            std::make_unique<ShiftItemReader>(item.formula, doc.variables(), doc.tables(), *slow_);
        // The mask is read from the very block that supplied the converter state; the masks of
        // items passed over have no effect.
        if (*r == ShiftRole::ConverterState) {
            std::int32_t mask = DefaultEngagedMask;
            d.ReadEntryInt("EngagedMask", mask, BlockScope, DefaultEngagedMask);
            engagedMask_ = mask;
        }
        return true;
    });
}

ShiftItems::~ShiftItems() = default;

// --- ShiftAnalyzer -------------------------------------------------------------------------------

namespace {

struct Sample {
    double ms = 0.0;
    double turbine = 0.0;
    double output = 0.0;
};

// Mean of the last values put in, up to N.
template <std::size_t N> class RecentMean {
public:
    void put(double v) {
        values_[next_] = v;
        next_ = (next_ + 1) % N;
        count_ = std::min(count_ + 1, N);
    }
    void clear() { count_ = 0; }
    std::optional<double> mean() const {
        if (count_ == 0)
            return std::nullopt;
        double sum = 0.0;
        for (std::size_t i = 0; i < count_; ++i)
            sum += values_[i];
        return sum / static_cast<double>(count_);
    }
    std::size_t count() const { return count_; }

private:
    std::array<double, N> values_{};
    std::size_t next_ = 0;
    std::size_t count_ = 0;
};

// Sums for one curve and band. Offsets and times have their own counters because an event may lack
// either, and a mean over `count` would then come out too low. The largest offset is chosen by
// size but keeps its sign: of 4 and -6 it is -6.
struct Accumulator {
    int count = 0;
    double offsetSum = 0.0;
    int offsets = 0;
    std::optional<double> maxOffset;
    double timeSum = 0.0;
    int times = 0;

    void add(std::optional<double> offset, std::optional<double> timeMs) {
        ++count;
        if (offset) {
            offsetSum += *offset;
            ++offsets;
            if (!maxOffset || std::abs(*offset) > std::abs(*maxOffset))
                maxOffset = *offset;
        }
        if (timeMs) {
            timeSum += *timeMs;
            ++times;
        }
    }
};

} // namespace

// What is carried from one record to the next. add() compares the new record with these values
// first and replaces them afterwards, so the order of its steps matters.
struct ShiftAnalyzer::State {
    LogTimeline timeline;
    // The last record's values.
    std::optional<double> gear;
    int eventKey = 0; // shift bits and gears of the last record's event word
    std::optional<bool> engaged;
    std::optional<double> lastSlip;
    RecentMean<RatioRecords> ratioBefore; // while no shift runs
    // Output accelerations (rpm/s) of the last records without a shift.
    std::array<double, AccelerationRecords> accelerations{};
    std::size_t accelerationCount = 0;
    std::size_t accelerationNext = 0;
    // The last records' output speeds (time ms, rpm), for accelerations over AccelerationSpanMs.
    std::array<std::pair<double, double>, 8> recentOutputs{};
    std::size_t recentCount = 0;
    std::size_t recentNext = 0;
    std::map<int, double> gearRatio; // steady driving, per gear
    int steadyRecords = 0;

    struct OpenShift {
        ShiftEvent event;
        double commandMs = 0.0;
        std::optional<double> ratioOld;
        std::optional<double> accelerationBefore; // median, rpm/s
        std::vector<Sample> samples;
        int clearRecords = 0; // records without its shift bits since they went
        std::optional<double> gearReachedMs;
        RecentMean<RatioRecords> ratioAfter;
        std::optional<double> reported;
    };
    std::optional<OpenShift> shift;

    struct OpenApply {
        LockupEvent event;
        double commandMs = 0.0;
        double slipSum = 0.0;
        int slips = 0;
    };
    std::optional<OpenApply> apply;

    std::map<std::pair<int, int>, Accumulator> sums; // (curve, band)
};

namespace {

// The ratio of the last samples of a shift when they agree within 1 %: the new gear holds.
std::optional<double> steadyEnd(const std::vector<Sample>& samples) {
    // Goes back from the newest sample and skips those with too little output speed. Ratios of
    // 1.500, 1.505 and 1.512 differ by 0.012, less than 1 % of the highest, and give their mean;
    // fewer than three give nothing.
    std::vector<double> ratios;
    for (auto it = samples.rbegin(); it != samples.rend() && ratios.size() < RatioRecords; ++it)
        if (it->output >= MinOutputRpm)
            ratios.push_back(it->turbine / it->output);
    if (ratios.size() < RatioRecords)
        return std::nullopt;
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    if (*high - *low > 0.01 * *high)
        return std::nullopt;
    double sum = 0.0;
    for (const double r : ratios)
        sum += r;
    return sum / static_cast<double>(ratios.size());
}

// The new gear's ratio: measured after the shift, else at the end of its samples, else as
// last driven in that gear.
std::optional<double> newRatio(const ShiftAnalyzer::State& s,
                               const ShiftAnalyzer::State::OpenShift& open) {
    if (const auto after = open.ratioAfter.mean())
        return after;
    if (const auto end = steadyEnd(open.samples))
        return end;
    const auto known = s.gearRatio.find(open.event.to);
    if (known != s.gearRatio.end())
        return known->second;
    return std::nullopt;
}

} // namespace

ShiftAnalyzer::ShiftAnalyzer(const ShiftCurveSet& curves, ShiftItems& items, bool keepEvents)
    : curves_(curves), items_(items), keep_(keepEvents), state_(std::make_unique<State>()) {}

// Defined here because State must be a complete type where its owner is destroyed.
ShiftAnalyzer::~ShiftAnalyzer() = default;

namespace {

// The curve that governs an event: kind and gears matching; a curve whose ShiftModes hold
// the mode in force before one without ShiftModes before any other; a shown one first.
int governingCurve(const ShiftCurveSet& set, ShiftKind kind, int from, int to,
                   std::optional<int> mode) {
    int best = -1;
    // Below every possible score, so a curve whose modes exclude the mode in force, which scores 0
    // or 1, is still chosen when nothing better matches.
    int bestScore = -1;
    for (std::size_t i = 0; i < set.curves.size(); ++i) {
        const ShiftCurve& c = set.curves[i];
        const TraceShiftKeys& k = c.shift;
        if (k.kind != kind)
            continue;
        if (k.isShift() && (k.from != from || k.to != to))
            continue;
        if (k.isLockup() && !k.governsGear(from))
            continue;
        int score = 1;
        // 2 for a matching mode, 1 when the curve or the record names no mode, 0 for a mismatch.
        if (mode && !k.modes.empty())
            score = std::find(k.modes.begin(), k.modes.end(), *mode) != k.modes.end() ? 2 : 0;
        if (k.isLockup() && !k.gears.empty())
            score += 4; // a curve for this gear before one for every gear
        // Doubling lets `shown` decide between equals only. A hidden curve with the right mode
        // scores 4 and beats a shown one without modes at 3. A hidden lockup curve for this gear
        // scores at least 8, more than the 5 a curve for every gear can reach. On a tie the
        // earlier curve stays.
        score = score * 2 + (c.shown ? 1 : 0);
        if (score > bestScore) {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    return best;
}

std::optional<int> roundedInt(std::optional<double> v) {
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return static_cast<int>(std::lround(*v));
}

} // namespace

// Band -1 holds the total of a curve, so an event with a throttle band is added twice: to the
// total and to its band. An event without a governing curve is summed under curve -1, which
// summary() does not list, but it still reaches the listener and the kept events.
void ShiftAnalyzer::publish(const ShiftEvent& e) {
    const int band = e.throttle ? ThrottleBand(curves_.settings.throttle, *e.throttle) : -1;
    state_->sums[{e.curve, -1}].add(e.offset, e.shiftTimeMs);
    if (band >= 0)
        state_->sums[{e.curve, band}].add(e.offset, e.shiftTimeMs);
    if (listener_.shift)
        listener_.shift(e);
    if (keep_)
        shifts_.push_back(e);
}

void ShiftAnalyzer::publish(const LockupEvent& e) {
    const int band = e.throttle ? ThrottleBand(curves_.settings.throttle, *e.throttle) : -1;
    // Clutch events carry no shift time, so their summary has no mean time.
    state_->sums[{e.curve, -1}].add(e.offset, std::nullopt);
    if (band >= 0)
        state_->sums[{e.curve, band}].add(e.offset, std::nullopt);
    if (listener_.lockup)
        listener_.lockup(e);
    if (keep_)
        lockups_.push_back(e);
}

namespace {

// The measured phases of a shift from its speed samples.
void measure(ShiftEvent& e, double commandMs, std::optional<double> ratioOld,
             std::optional<double> ratioNew, const std::vector<Sample>& samples,
             std::optional<double> gearReachedMs, std::optional<double> accelerationBefore) {
    // Stays set on the early return: without two clearly different ratios there is no progress to
    // measure, and the division by `span` below would blow up small errors. Only the time until
    // the new gear was reported is left then.
    e.lowConfidence = true;
    if (!ratioOld || !ratioNew || std::abs(*ratioNew - *ratioOld) < 0.05) {
        if (gearReachedMs)
            e.shiftTimeMs = *gearReachedMs - commandMs;
        return;
    }
    const double r0 = *ratioOld;
    const double span = *ratioNew - r0;
    std::optional<double> t10, t90;
    int inside = 0;
    double flare = 0.0;
    for (const Sample& s : samples) {
        if (s.output < MinOutputRpm)
            continue;
        // Progress from the old ratio (0) to the new one (1). From 2.0 to 1.5 the span is -0.5,
        // and a ratio of 1.75 gives 0.5. As the span carries the sign, up and down shifts share
        // the same thresholds.
        const double p = (s.turbine / s.output - r0) / span;
        // Turbine speed above what the old ratio would give. With ratio 2.0 and output 1000, a
        // turbine at 2080 means 80 rpm. After the end of the ratio change it is no longer looked
        // at.
        if (!t90)
            flare = std::max(flare, s.turbine - r0 * s.output);
        if (!t10 && p >= ProgressStart)
            t10 = s.ms;
        if (t10 && !t90 && p >= ProgressEnd)
            t90 = s.ms;
        // Comes after both times are set, so the sample that reaches the end is not counted.
        if (!t90 && p > ProgressStart && p < ProgressEnd)
            ++inside;
    }
    e.samples = inside;
    // Tie-up: the torque phase's lowest output acceleration against the one before.
    if (accelerationBefore && t10) {
        std::optional<double> lowest;
        // Only samples up to the start of the ratio change count, each paired with the nearest
        // earlier one at least AccelerationSpanMs back. With 200 rpm/s before the shift and a
        // lowest value of -50 the tie-up is 250; an acceleration that never drops below the
        // earlier one gives 0.
        for (std::size_t i = 0; i < samples.size() && samples[i].ms <= *t10; ++i) {
            const Sample& s = samples[i];
            if (s.output < MinOutputRpm)
                continue;
            for (std::size_t j = i; j-- > 0;) {
                const Sample& before = samples[j];
                if (before.output < MinOutputRpm || s.ms - before.ms < AccelerationSpanMs)
                    continue;
                const double a = (s.output - before.output) * 1000.0 / (s.ms - before.ms);
                lowest = lowest ? std::min(*lowest, a) : a;
                break;
            }
        }
        if (lowest)
            e.tieUpRpmPerS = std::round(std::max(0.0, *accelerationBefore - *lowest));
    }
    // Reported for upshifts only, as in a downshift the turbine has to rise above the old ratio
    // anyway.
    if (e.kind == ShiftKind::Up)
        e.flareRpm = std::round(flare);
    if (t10)
        e.responseMs = *t10 - commandMs;
    if (t10 && t90)
        e.inertiaMs = *t90 - *t10;
    // The measured end of the ratio change comes first, the reported gear second. With neither,
    // the shift time stays empty.
    if (t90)
        e.shiftTimeMs = *t90 - commandMs;
    else if (gearReachedMs)
        e.shiftTimeMs = *gearReachedMs - commandMs;
    e.lowConfidence = !t90 || inside < ShiftAnalyzer::MinSamples;
}

} // namespace

// Takes the next record, whose first four bytes are its tick count, lowest byte first. The order
// of the parts is fixed: shifts, steady ratios, clutch, acceleration, and the last gear at the
// very end, since the earlier parts need the previous record's gear.
void ShiftAnalyzer::add(std::span<const std::uint8_t> record) {
    // Too short for the tick count; such a record is not counted in records_ either.
    if (record.size() < 4)
        return;
    State& s = *state_;
    const std::uint32_t ticks =
        static_cast<std::uint32_t>(record[0]) | static_cast<std::uint32_t>(record[1]) << 8 |
        static_cast<std::uint32_t>(record[2]) << 16 | static_cast<std::uint32_t>(record[3]) << 24;
    s.timeline.add(ticks);
    const double seconds = s.timeline.duration();
    const double ms = seconds * 1000.0;
    const std::uint64_t index = records_++;

    const auto event = roundedInt(items_.read(ShiftRole::ShiftEvent, record));
    const auto gear = items_.read(ShiftRole::Gear, record);
    const auto throttle = items_.read(ShiftRole::Throttle, record);
    const auto speed = items_.read(ShiftRole::VehicleSpeed, record);
    const auto turbine = items_.read(ShiftRole::TurbineSpeed, record);
    const auto output = items_.read(ShiftRole::OutputSpeed, record);
    const auto mode = roundedInt(items_.read(ShiftRole::ShiftMode, record));
    const auto reported = items_.read(ShiftRole::ShiftTime, record);
    std::optional<double> slip = items_.read(ShiftRole::Slip, record);
    // Without a slip value it is engine speed minus turbine speed, when both can be read.
    if (!slip && items_.has(ShiftRole::EngineSpeed) && turbine)
        if (const auto engine = items_.read(ShiftRole::EngineSpeed, record))
            slip = *engine - *turbine;
    const bool hasRatio = turbine && output && *output >= MinOutputRpm;
    const double ratio = hasRatio ? turbine.value_or(0.0) / output.value_or(1.0) : 0.0;

    // --- shifts
    const int word = event.value_or(0);
    const int bits = (word & 0x08) != 0 ? 0 : word & 0x03; // garage shifts follow no curve
    // The key joins direction and gears, so a shift that follows another without a pause still
    // changes it. The word 0x3201 is an upshift from 2 to 3. A word that cannot be read counts as
    // 0, no shift.
    const int key = bits != 0 ? (bits | (word & 0xFF00)) : 0;
    // Only a change to another key opens a shift; the same key in the following records continues
    // it. A shift still open is closed first, as State holds one at a time.
    if (key != 0 && key != s.eventKey) {
        if (s.shift)
            finishShift();
        ShiftEvent e;
        e.record = index;
        e.time = seconds;
        e.kind = (bits & 0x01) != 0 ? ShiftKind::Up : ShiftKind::Down;
        e.from = (word >> 8) & 0x0F;
        e.to = (word >> 12) & 0x0F;
        // s.gear is still the gear of an earlier record here. A missing target gear is then taken
        // as the neighbour in the shift's direction.
        if (e.from == 0 && s.gear)
            e.from = static_cast<int>(std::lround(*s.gear));
        if (e.to == 0 && e.from != 0)
            e.to = e.kind == ShiftKind::Up ? e.from + 1 : e.from - 1;
        e.throttle = throttle;
        e.speed = speed;
        e.curve = governingCurve(curves_, e.kind, e.from, e.to, mode);
        if (e.curve >= 0 && throttle) {
            const ShiftCurve& c = curves_.curves[static_cast<std::size_t>(e.curve)];
            // Without a throttle there is no point on the curve to compare with. The offset is
            // positive when the shift came above the curve: 52 against 50 gives 2.
            e.curveSpeed = CurveSpeedAt(c.values, curves_.settings.throttle, *throttle);
            if (speed)
                e.offset = *speed - *e.curveSpeed;
        }
        State::OpenShift open;
        open.event = e;
        open.commandMs = ms;
        open.ratioOld = s.ratioBefore.mean();
        if (s.accelerationCount >= 3) {
            // nth_element reorders its input, so the median is taken from a copy. Until the ring
            // is full its first accelerationCount entries are the filled ones. Of five values the
            // third smallest is taken, of four also the third.
            std::array<double, AccelerationRecords> sorted = s.accelerations;
            const auto end = sorted.begin() + static_cast<std::ptrdiff_t>(s.accelerationCount);
            const auto middle =
                sorted.begin() + static_cast<std::ptrdiff_t>(s.accelerationCount / 2);
            std::nth_element(sorted.begin(), middle, end);
            open.accelerationBefore = *middle;
        }
        if (!open.ratioOld) {
            const auto known = s.gearRatio.find(e.from);
            if (known != s.gearRatio.end())
                open.ratioOld = known->second;
        }
        open.samples.reserve(256);
        s.shift = std::move(open);
    }
    // Runs for the record that has just opened the shift as well, which makes it the first sample.
    if (s.shift) {
        State::OpenShift& open = *s.shift;
        if (turbine && output && open.samples.size() < MaxShiftSamples)
            open.samples.push_back({ms, *turbine, *output});
        if (!open.gearReachedMs && gear && std::lround(*gear) == open.event.to)
            open.gearReachedMs = ms;
        // A later value replaces an earlier one, so the last one read before the shift closes is
        // reported.
        if (reported)
            open.reported = *reported;
        if (key == 0) {
            ++open.clearRecords;
            // Only the last three of the 30 tail records, the 28th to the 30th, enter the new
            // ratio; the earlier ones may still belong to the change.
            if (hasRatio && open.clearRecords > TailRecords - static_cast<int>(RatioRecords))
                open.ratioAfter.put(ratio);
            // finishShift() empties s.shift and `open` refers into it, so nothing may use `open`
            // after this.
            if (open.clearRecords >= TailRecords)
                finishShift();
        }
    }
    s.eventKey = key;

    // --- steady ratios
    const bool gearSteady = gear && s.gear && std::lround(*gear) == std::lround(*s.gear);
    // Counts records in a row without shift bits and with the same rounded gear as before. A
    // missing gear starts the count again.
    s.steadyRecords = key == 0 && gearSteady ? s.steadyRecords + 1 : 0;
    if (key == 0 && hasRatio && s.steadyRecords >= static_cast<int>(RatioRecords)) {
        const double r = ratio;
        s.ratioBefore.put(r);
        // A gear not seen before is inserted as 0.0, which marks it as new, and takes the first
        // ratio whole. Later ones move it by a tenth: a known 2.00 and a measured 2.10 give 2.01.
        double& known = s.gearRatio[static_cast<int>(std::lround(gear.value_or(0.0)))];
        known = known == 0.0 ? r : known + 0.1 * (r - known);
    } else if (key == 0 && !gearSteady) {
        s.ratioBefore.clear();
    }

    // --- converter clutch
    if (items_.has(ShiftRole::ConverterState)) {
        const auto state = roundedInt(items_.read(ShiftRole::ConverterState, record));
        // An unreadable state stays empty and is not taken for a released clutch.
        const std::optional<bool> engaged =
            state ? std::optional((*state & items_.engagedMask()) != 0) : std::nullopt;
        // An open apply is dealt with before the state change below, so that on a release its
        // event is published ahead of the release event.
        if (s.apply) {
            State::OpenApply& open = *s.apply;
            const double after = ms - open.commandMs;
            if (engaged.value_or(false) && slip && after >= SlipFromMs && after <= SlipToMs) {
                open.slipSum += std::abs(*slip);
                ++open.slips;
            }
            // Closes when the window has passed, or early when the clutch is released or its state
            // cannot be read. The slip gathered so far still counts.
            if (after > SlipToMs || !engaged.value_or(false))
                finishApply();
        }
        // Both states must be known, so the first one read in a log makes no event.
        if (engaged && s.engaged && *engaged != *s.engaged) {
            LockupEvent e;
            e.record = index;
            e.time = seconds;
            e.kind = *engaged ? ShiftKind::Apply : ShiftKind::Release;
            e.gear = roundedInt(gear);
            e.throttle = throttle;
            e.speed = speed;
            e.curve = governingCurve(curves_, e.kind, e.gear.value_or(0), 0, mode);
            if (e.curve >= 0 && throttle) {
                const ShiftCurve& c = curves_.curves[static_cast<std::size_t>(e.curve)];
                e.curveSpeed = CurveSpeedAt(c.values, curves_.settings.throttle, *throttle);
                if (speed)
                    e.offset = *speed - *e.curveSpeed;
            }
            // An apply waits for the slip that follows it, while a release is complete and is
            // published at once.
            if (*engaged) {
                State::OpenApply open;
                open.event = e;
                open.commandMs = ms;
                s.apply = open;
            } else {
                // The slip comes from the last engaged record; in this one the clutch is already
                // open.
                if (s.lastSlip)
                    e.slipRpm = std::round(*s.lastSlip);
                publish(e);
            }
        }
        // An unreadable state keeps the last known one, so a gap in the values does not look like
        // an apply or a release.
        if (engaged)
            s.engaged = engaged;
        if (engaged.value_or(false))
            s.lastSlip = slip ? std::optional(std::abs(*slip)) : std::nullopt;
    }
    // --- output acceleration while no shift runs
    if (output && *output >= MinOutputRpm) {
        // The newest earlier record at least AccelerationSpanMs back.
        std::optional<std::pair<double, double>> base;
        // Goes back from the newest entry; the added size keeps the unsigned index from dropping
        // below zero. With a record every 10 ms the fourth one back is the first that is 40 ms
        // old.
        for (std::size_t k = 1; k <= s.recentCount && !base; ++k) {
            const auto& r = s.recentOutputs[(s.recentNext + s.recentOutputs.size() - k) %
                                            s.recentOutputs.size()];
            if (ms - r.first >= AccelerationSpanMs)
                base = r;
        }
        // Values are kept only without shift bits, but the output speeds below are stored in
        // either case, so the ring has no gap after a shift.
        if (key == 0 && base) {
            s.accelerations[s.accelerationNext] =
                (*output - base->second) * 1000.0 / (ms - base->first);
            s.accelerationNext = (s.accelerationNext + 1) % AccelerationRecords;
            s.accelerationCount = std::min(s.accelerationCount + 1, AccelerationRecords);
        }
        s.recentOutputs[s.recentNext] = {ms, *output};
        s.recentNext = (s.recentNext + 1) % s.recentOutputs.size();
        s.recentCount = std::min(s.recentCount + 1, s.recentOutputs.size());
    } else {
        // Output speed is missing or too low: the ring is emptied so that no acceleration is taken
        // across the gap. The accelerations already found remain.
        s.recentCount = 0;
    }
    if (gear)
        s.gear = gear;
}

// Needs an open shift. The event is copied out before the reset destroys it, and State holds no
// open shift any more when the listener is called.
void ShiftAnalyzer::finishShift() {
    State& s = *state_;
    State::OpenShift& open = *s.shift;
    const std::optional<double> ratioNew = newRatio(s, open);
    open.event.reportedShiftTimeMs = open.reported;
    measure(open.event, open.commandMs, open.ratioOld, ratioNew, open.samples, open.gearReachedMs,
            open.accelerationBefore);
    const ShiftEvent done = open.event;
    s.shift.reset();
    publish(done);
}

void ShiftAnalyzer::finishApply() {
    State& s = *state_;
    State::OpenApply& open = *s.apply;
    // An apply that ended before its window began has no slip samples and keeps slipRpm as it is.
    if (open.slips > 0)
        open.event.slipRpm = std::round(open.slipSum / open.slips);
    const LockupEvent done = open.event;
    s.apply.reset();
    publish(done);
}

// Closes whatever the last record left open, with the samples gathered until then. Another call
// right after it finds nothing open and publishes nothing twice.
void ShiftAnalyzer::finish() {
    State& s = *state_;
    if (s.shift)
        finishShift();
    if (s.apply)
        finishApply();
}

std::vector<ShiftSummary> ShiftAnalyzer::summary(bool bands) const {
    std::vector<ShiftSummary> out;
    // Curves or bands without events are left out, not listed with a count of 0.
    auto entry = [&](int curve, int band) {
        const auto it = state_->sums.find({curve, band});
        if (it == state_->sums.end())
            return;
        const Accumulator& a = it->second;
        ShiftSummary sum;
        sum.curve = curve;
        sum.band = band;
        sum.count = a.count;
        if (a.offsets > 0)
            sum.meanOffset = a.offsetSum / a.offsets;
        sum.maxOffset = a.maxOffset;
        if (a.times > 0)
            sum.meanShiftTimeMs = a.timeSum / a.times;
        out.push_back(sum);
    };
    // The totals of all curves come first, then the bands 0 to 9 curve by curve. Shifts and
    // applies still open are not included.
    for (int c = 0; c < static_cast<int>(curves_.curves.size()); ++c)
        entry(c, -1);
    if (bands)
        for (int c = 0; c < static_cast<int>(curves_.curves.size()); ++c)
            for (int b = 0; b < 10; ++b)
                entry(c, b);
    return out;
}
