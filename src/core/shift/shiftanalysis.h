#pragma once

#include "shift/shiftcurves.h"
#include "shift/shiftkeys.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CGDXDoc;
class RecordFormula;
class VariableTable;
class TableStore;

// Reads the value of one data item from records, for the shift analysis. A formula with one
// live reference whose other references are calibration constants is reduced once to a
// function of that live value (a straight line where it is one), so that a record costs a few
// loads; any other formula is substituted and evaluated for every record.
class ShiftItemReader {
public:
    // `formula` is the item's DisplayFormula after its "=". `slow` computes other formulas.
    ShiftItemReader(const std::string& formula, VariableTable& variables, TableStore& tables,
                    RecordFormula& slow);
    // The value in `record`; nothing when a reference cannot be served.
    std::optional<double> read(std::span<const std::uint8_t> record);

private:
    enum class Mode { Missing, Linear, Formula, Slow };
    Mode mode_ = Mode::Missing;
    // The live value: byte offset, width in bytes, signed.
    std::size_t offset_ = 0;
    int width_ = 1;
    bool signed_ = false;
    double a_ = 0.0; // Linear: a + b * live value
    double b_ = 1.0;
    std::string formula_; // Formula: in X; Slow: the item's formula
    RecordFormula* slow_ = nullptr;
    std::array<std::int64_t, 64> cacheKey_{};
    std::array<double, 64> cacheValue_{};
    std::int64_t liveValue(std::span<const std::uint8_t> record) const;
    double evaluate(std::int64_t live);
};

// The data items the definition marks with ShiftRole, ready to read records.
class ShiftItems {
public:
    // From the [DataItems] of the document's definition, over its variables and tables.
    explicit ShiftItems(CGDXDoc& doc);
    ~ShiftItems();
    ShiftItems(const ShiftItems&) = delete;
    ShiftItems& operator=(const ShiftItems&) = delete;

    bool has(ShiftRole role) const { return readers_[index(role)] != nullptr; }
    std::optional<double> read(ShiftRole role, std::span<const std::uint8_t> record) {
        ShiftItemReader* r = readers_[index(role)].get();
        return r != nullptr ? r->read(record) : std::nullopt;
    }
    // The EngagedMask of the ConverterState item (default DefaultEngagedMask).
    int engagedMask() const { return engagedMask_; }

private:
    static std::size_t index(ShiftRole role) { return static_cast<std::size_t>(role); }
    std::unique_ptr<RecordFormula> slow_;
    std::array<std::unique_ptr<ShiftItemReader>, ShiftRoleCount> readers_;
    int engagedMask_ = DefaultEngagedMask;
};

// One upshift or downshift found in a log or stream. Times in ms, speeds in the unit of the
// shown curves, throttle in percent, speeds of shafts in rpm; nothing where the log cannot
// give a field.
struct ShiftEvent {
    std::uint64_t record = 0; // the command's record, counted from 0
    double time = 0.0;        // seconds on the log's time line (as log info counts)
    ShiftKind kind = ShiftKind::Up;
    int from = 0;
    int to = 0;
    std::optional<double> throttle;
    std::optional<double> speed;
    int curve = -1; // index of the governing curve in the ShiftCurveSet; -1 none
    std::optional<double> curveSpeed;
    std::optional<double> offset;      // speed - curveSpeed
    std::optional<double> responseMs;  // command to ratio progress 0.1
    std::optional<double> inertiaMs;   // progress 0.1 to 0.9
    std::optional<double> shiftTimeMs; // command to 0.9 (or to the gear's change)
    std::optional<double> flareRpm;    // upshifts: largest turbine overspeed, 0 when none
    // Output deceleration in the torque phase (command to progress 0.1) below the median
    // output acceleration of the records before the command, rpm/s, 0 when none: both
    // clutches holding at once.
    std::optional<double> tieUpRpmPerS;
    std::optional<int> samples; // records with progress strictly between 0.1 and 0.9
    bool lowConfidence = true;  // fewer than MinSamples samples, or no ratio change seen
    std::optional<double> reportedShiftTimeMs; // the controller's own, after the shift
};

// One converter clutch apply or release.
struct LockupEvent {
    std::uint64_t record = 0;
    double time = 0.0;
    ShiftKind kind = ShiftKind::Apply;
    std::optional<int> gear;
    std::optional<double> throttle;
    std::optional<double> speed;
    int curve = -1;
    std::optional<double> curveSpeed;
    std::optional<double> offset;
    // Apply: the mean slip 0.5 s to 1.5 s after the command while applied; release: the slip
    // of the last applied record.
    std::optional<double> slipRpm;
};

// The events of one curve, in all (band -1) or in one throttle band (ThrottleBand: 0..8 from
// column band to band + 1, 9 from the last column to wide open).
struct ShiftSummary {
    int curve = -1;
    int band = -1;
    int count = 0;
    std::optional<double> meanOffset;
    std::optional<double> maxOffset; // the offset farthest from 0, with its sign
    std::optional<double> meanShiftTimeMs;
};

// Finds the shifts and converter clutch engagements of a record stream in one pass and in
// constant memory besides the events themselves (a shift in progress keeps at most
// MaxShiftSamples speed samples). Feed it records in order; call finish at the end.
class ShiftAnalyzer {
public:
    static constexpr int MinSamples = 5;
    static constexpr std::size_t MaxShiftSamples = 2048;

    // Called for each event once it is complete (a shift: some records after it ended).
    struct Listener {
        std::function<void(const ShiftEvent&)> shift;
        std::function<void(const LockupEvent&)> lockup;
    };

    // `curves` and `items` must outlive the analyzer. With `keepEvents` off only the listener
    // and the summary see the events.
    ShiftAnalyzer(const ShiftCurveSet& curves, ShiftItems& items, bool keepEvents = true);
    ~ShiftAnalyzer();
    ShiftAnalyzer(const ShiftAnalyzer&) = delete;
    ShiftAnalyzer& operator=(const ShiftAnalyzer&) = delete;

    void setListener(Listener listener) { listener_ = std::move(listener); }
    // The next record (at least 4 bytes: the timestamp, 2000 ticks per second).
    void add(std::span<const std::uint8_t> record);
    // Completes the events still open (the end of the log or of the stream).
    void finish();

    const std::vector<ShiftEvent>& shifts() const { return shifts_; }
    const std::vector<LockupEvent>& lockups() const { return lockups_; }
    std::uint64_t records() const { return records_; }
    // Per curve (band -1, in curve order), then per curve and band when `bands`.
    std::vector<ShiftSummary> summary(bool bands = false) const;

    struct State; // what the pass keeps between records

private:
    void publish(const ShiftEvent& e);
    void publish(const LockupEvent& e);
    // The open shift (lock-up apply) measured, published and closed.
    void finishShift();
    void finishApply();

    const ShiftCurveSet& curves_;
    ShiftItems& items_;
    bool keep_;
    Listener listener_;
    std::unique_ptr<State> state_;
    std::vector<ShiftEvent> shifts_;
    std::vector<LockupEvent> lockups_;
    std::uint64_t records_ = 0;
};
