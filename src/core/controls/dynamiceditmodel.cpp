/*
 * Moves a number between a document value and the text of an edit box. Bind reads the formulas and
 * limits, fetches the value, stores it once and shows it. After that, keys, the wheel and a loss
 * of focus go through userChange to Commit or Increment, which change value_, call Store to clamp
 * and write it, and call Display to show the result. value_ is in stored units; the display
 * formula turns it into the shown number, and the first store formula turns a typed number back.
 * The text last shown tells typed input from an untouched box.
 */
#include "controls/dynamiceditmodel.h"

#include "base/numeric.h"
#include "base/scannumber.h"
#include "base/typednumber.h"
#include "controls/controlpage.h"
#include "controls/globalinfluence.h"
#include "document/gdxdoc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr std::size_t MinTargetNameLength = 3;
constexpr const char* StoreFormulaKeys[] = {"StoreFormula", "StoreFormula2", "StoreFormula3"};

} // namespace

DynamicEditModel::DynamicEditModel(ControlPage* page) : page_(page) {}

std::string DynamicEditModel::owner() const {
    return page_ != nullptr ? page_->sectionHeader() : std::string();
}

// Without a variable to write to, the value lives as an option of the page's section under the
// logical name. The default store formula "x" has no "=", so its name is empty and it lands here,
// as does a two-letter name such as in "F@ab=x".
bool DynamicEditModel::keepsOptionValue() const {
    return targets_[0].name.size() < MinTargetNameLength;
}

void DynamicEditModel::setText(const std::string& text) {
    // A callback that comes back here with the same text ends at this test, since text_ is set
    // before the call.
    if (text == text_)
        return;
    text_ = text;
    if (onTextChanged)
        onTextChanged(text_);
}

double DynamicEditModel::evaluate(const std::string& formula, double x) {
    int errorPosition = 0;
    std::string errorText;
    return parser_.Evaluate(formula, x, errorPosition, errorText, true);
}

void DynamicEditModel::Bind(CGDXDoc& doc) {
    doc_ = &doc;
    if (page_ != nullptr)
        services = page_->services();
    // The order matters: the first target decides where the initial value is read from, and the
    // limits must be known before Store clamps. DefValue is read before readInitialValue so that
    // it stands in when the variable does not resolve.
    readFormulas();
    const DefinitionText& definition = doc.definition();
    definition.ReadEntryFloat("MinValue", minValue_, BlockScope);
    definition.ReadEntryFloat("MaxValue", maxValue_, BlockScope);
    definition.ReadEntryFloat("DeltaIncrement", deltaIncrement_, BlockScope);
    definition.ReadEntryFloat("DefValue", value_, BlockScope);
    std::int32_t influence = 0;
    definition.ReadEntryInt("GlobalInfluence", influence, BlockScope, 0);
    globalInfluence_ = influence;
    readInitialValue();
    Store(true);
    Display();
}

void DynamicEditModel::readFormulas() {
    const DefinitionText& definition = doc_->definition();
    std::string text;
    definition.ReadEntry("DisplayFormula", text, BlockScope, DefaultDisplayFormula);
    std::string format;
    // Without an "=" the whole text becomes the display formula and displayFormat_ keeps the
    // format it had.
    if (SplitAtEquals(text, format, displayFormula_))
        displayFormat_ = format;
    for (int i = 0; i < 3; ++i) {
        // Only the first formula has a default; an empty second or third one is marked as not
        // present and Store skips it.
        definition.ReadEntry(StoreFormulaKeys[i], text, BlockScope, i == 0 ? "x" : "");
        Target& target = targets_[i];
        target = Target{};
        target.present = !text.empty();
        std::string left;
        // Without an "=" the target keeps type None and an empty name, and its formula is the
        // whole text.
        if (SplitAtEquals(text, left, target.formula)) {
            const StoreTarget parsed = ParseStoreTarget(left);
            target.type = parsed.type;
            target.name = parsed.name;
        }
    }
}

void DynamicEditModel::readInitialValue() {
    const Target& first = targets_[0];
    if (keepsOptionValue()) {
        doc_->ExchangeOptionFloat(owner(), logicalName, value_, OptionGet);
        return;
    }
    switch (first.type) {
    case TargetType::Signed:
        // The cast to a signed number makes the bits 0xFFFFFFFF read as -1; the unsigned case
        // below takes them as a large positive number.
        if (const IntegerRef ref = doc_->ResolveInteger(first.name))
            value_ = static_cast<float>(static_cast<std::int32_t>(ref.get()));
        break;
    case TargetType::Unsigned:
        if (const IntegerRef ref = doc_->ResolveInteger(first.name))
            value_ = static_cast<float>(ref.get());
        break;
    case TargetType::Float:
        if (const FloatRef ref = doc_->ResolveFloat(first.name))
            value_ = ref.get();
        break;
    case TargetType::None:
        break;
    }
}

// Writes one target. `updateValue` is set for the first target alone, so value_ takes on the
// rounded integer and the box shows what was stored; the other targets hold derived numbers that
// must not replace it.
void DynamicEditModel::storeTarget(const Target& target, double value, bool updateValue) {
    switch (target.type) {
    case TargetType::Signed:
        if (const IntegerRef ref = doc_->ResolveInteger(target.name)) {
            // Adding 0.5 before the fraction is cut rounds positive values to the nearest integer:
            // 2.4 gives 2 and 2.6 gives 3.
            const std::int32_t n = numeric::truncToInt32(value + 0.5);
            ref.set(static_cast<std::uint32_t>(n));
            if (updateValue)
                value_ = static_cast<float>(n);
        }
        break;
    case TargetType::Unsigned:
        if (const IntegerRef ref = doc_->ResolveInteger(target.name)) {
            // The way through 64 bits keeps the upper half of the unsigned range: 3000000000 does
            // not fit a signed 32-bit number.
            const auto n = static_cast<std::uint32_t>(numeric::truncToInt64(value + 0.5));
            ref.set(n);
            if (updateValue)
                value_ = static_cast<float>(n);
        }
        break;
    case TargetType::Float:
        if (const FloatRef ref = doc_->ResolveFloat(target.name))
            ref.set(static_cast<float>(value));
        break;
    case TargetType::None:
        break;
    }
}

void DynamicEditModel::Store(bool building) {
    if (doc_ == nullptr)
        return;
    // Callers may leave value_ out of range and rely on this: with limits 0 and 100, a value of
    // 120 is stored as 100.
    if (value_ > maxValue_)
        value_ = maxValue_;
    else if (value_ < minValue_)
        value_ = minValue_;
    if (keepsOptionValue())
        doc_->ExchangeOptionFloat(owner(), logicalName, value_, OptionSet);
    else
        storeTarget(targets_[0], value_, true);
    // The further targets come after the first because they are computed from value_ as clamped
    // and rounded there: a typed 2.6 in an integer target reaches them as 3.
    for (int i = 1; i < 3; ++i) {
        const Target& target = targets_[i];
        if (!target.present)
            continue;
        // SubstituteReferences changes the string it is given, so it works on a copy; the target's
        // formula keeps its references for the next store.
        std::string formula = target.formula;
        doc_->SubstituteReferences(formula, 0.0f);
        storeTarget(target, evaluate(formula, value_), false);
    }
    ApplyGlobalInfluence(*doc_, page_, globalInfluence_, building);
}

double DynamicEditModel::shownValueOf(float value) {
    std::string formula = displayFormula_;
    if (doc_ != nullptr)
        doc_->SubstituteReferences(formula, 0.0f);
    return evaluate(formula, value);
}

std::string DynamicEditModel::shownText(double value) const {
    std::string text;
    // A format that does not fit its one number shows the default format instead.
    if (!FormatControlValue(displayFormat_, value, text))
        FormatControlValue(DefaultDisplayFormat, value, text);
    return text;
}

void DynamicEditModel::Display() {
    // displayed_ is kept beside text_ so that committedNumber can tell whether the user has
    // changed the text since.
    displayed_ = shownText(shownValueOf(value_));
    setText(displayed_);
}

// Undoes the display formula for a typed number: with "%.0f=x*100" for display and "F@Slip=x/100"
// for storing, a typed 25 becomes 0.25. It needs a bound document.
float DynamicEditModel::storedValueOf(float typed) {
    std::string formula = targets_[0].formula;
    doc_->SubstituteReferences(formula, 0.0f);
    return static_cast<float>(evaluate(formula, typed));
}

std::string DynamicEditModel::fieldName() const {
    return ControlFieldName(label, logicalName);
}

std::string DynamicEditModel::RefusalText(const std::string& typed, bool outOfRange) {
    double lo = shownValueOf(minValue_);
    // A falling display formula turns the ends around: with 100/x, limits 1 and 10 show as 100 and
    // 10, and the message should still read from low to high.
    double hi = shownValueOf(maxValue_);
    if (hi < lo)
        std::swap(lo, hi);
    const std::string field = fieldName();
    const std::string what = outOfRange ? typed + " is outside the range of " + field + "."
                                        : "\"" + typed + "\" is not a number.";
    return what + "\n\n" + field + " takes a number from " + shownText(lo) + " to " +
           shownText(hi) + ".";
}

std::optional<float> DynamicEditModel::committedNumber(CommitSource source) {
    // Such text gets no range check and no refusal message; if it does not scan as a number,
    // nothing is committed and Commit shows the old value again.
    if (source == CommitSource::Action || text_ == displayed_) {
        // What the box shows itself, in its own format: read as always.
        float shown = 0.0f;
        return scan::scanFloat(text_, shown) == 1 ? std::optional<float>(shown) : std::nullopt;
    }
    const std::string typed(scan::trimSpace(text_));
    const std::optional<double> number = typed::parseNumber(typed);
    bool accepted = number.has_value();
    if (accepted) {
        // In range as stored, or as the box shows its ends (a rounded end typed as shown).
        const float stored = storedValueOf(static_cast<float>(*number));
        // The slack takes up float rounding and grows with the limits: for 0 to 5000 it is 0.005.
        // Whatever it lets through is clamped in Store.
        const double slack =
            1e-6 * std::max({1.0, std::fabs(double(minValue_)), std::fabs(double(maxValue_))});
        double lo = 0.0, hi = 0.0;
        const std::string loText = shownText(shownValueOf(minValue_));
        const std::string hiText = shownText(shownValueOf(maxValue_));
        const bool shownEnds =
            scan::scanDouble(loText, lo) == 1 && scan::scanDouble(hiText, hi) == 1;
        if (hi < lo)
            std::swap(lo, hi);
        // The second test lets the user type an end as the box shows it. A maximum of 2.96 in
        // "%.1f=x" shows as 3.0; typing 3.0 exceeds the stored limit but not the shown one, so it
        // is accepted and Store makes it 2.96. If a shown end does not scan as a number, the first
        // test decides alone.
        accepted = (stored >= minValue_ - slack && stored <= maxValue_ + slack) ||
                   (shownEnds && *number >= lo && *number <= hi);
    }
    if (accepted)
        return static_cast<float>(*number);
    // The old value is shown again before the message, so that the focus the message takes
    // commits nothing new.
    const std::string refusal = RefusalText(typed, number.has_value());
    Display();
    doc_->notifier().message(refusal, fieldName(), MessageIcon::Warning);
    return std::nullopt;
}

void DynamicEditModel::Commit(CommitSource source) {
    // A part of a wheel step gathered before the commit is dropped, so it does not add to later
    // turns.
    wheel_ = 0;
    if (doc_ != nullptr) {
        if (const std::optional<float> number = committedNumber(source)) {
            const float old = value_;
            value_ = storedValueOf(*number);
            Store();
            // Compared after Store, as clamping or rounding may bring the value back to the old
            // one; the document is then not marked as modified.
            if (value_ != old)
                doc_->SetModifiedFlag(true);
        }
    }
    Display();
}

void DynamicEditModel::Increment(int n) {
    if (doc_ == nullptr)
        return;
    const float old = value_;
    // The step is in stored units, before the display formula: with a deltaIncrement_ of 0.5, n =
    // -2 takes 10 to 9. At a limit Store clamps the value back, so nothing counts as modified.
    value_ = value_ + static_cast<float>(n) * deltaIncrement_;
    Store();
    Display();
    if (value_ != old)
        doc_->SetModifiedFlag(true);
}

void DynamicEditModel::userChange(ControlChangeKind kind, const std::function<void()>& change) {
    ControlChangeInfo info;
    info.kind = kind;
    info.owner = owner();
    info.instance = page_ != nullptr ? page_->instanceName() : std::string();
    info.logicalName = logicalName;
    info.description = CaptionWithoutMnemonics(label);
    info.globalInfluence = globalInfluence_;
    // `change` runs before this call returns, so the lambdas passed in may refer to this model.
    RunControlChange(services.changes, info, change);
}

// True is returned for Enter and Space alone; the arrow keys step the value and return false. A
// repeat count of 3 with Shift makes one change of 3 * ShiftStep steps.
bool DynamicEditModel::OnKey(Key key, int repeat, bool shift) {
    const int step = shift ? ShiftStep : 1;
    switch (key) {
    case Key::Enter:
    case Key::Space:
        userChange(ControlChangeKind::EditCommit, [this] { Commit(); });
        return true;
    case Key::Up:
        userChange(ControlChangeKind::EditIncrement, [=, this] { Increment(repeat * step); });
        return false;
    case Key::Down:
        userChange(ControlChangeKind::EditIncrement, [=, this] { Increment(-(repeat * step)); });
        return false;
    case Key::Other:
        break;
    }
    return false;
}

void DynamicEditModel::OnWheel(int delta) {
    wheel_ += delta;
    if (std::abs(wheel_) < WheelStep)
        return;
    const int n = wheel_ / WheelStep;
    // The rest stays for the next event, so small deltas add up. If WheelStep were 120, three
    // deltas of 50 would give one step and leave 30; the division cuts toward zero, so turning
    // back works the same with negative numbers.
    wheel_ -= WheelStep * n;
    userChange(ControlChangeKind::EditIncrement, [=, this] { Increment(n); });
}

// Leaving the box commits even untouched text; committedNumber then takes the path without a range
// check, so no refusal message appears.
void DynamicEditModel::OnFocusLost() {
    userChange(ControlChangeKind::EditCommit, [this] { Commit(); });
}
