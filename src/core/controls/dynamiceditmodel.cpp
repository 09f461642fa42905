/*
 * Keeps an edit box's number in step with its text, the calibration and the option values. Bind
 * reads formulas and limits, fetches the start value, then stores and displays it once. After that
 * a key, wheel or focus event goes through userChange to Commit or Increment; both use Store,
 * which clamps value_ and writes the targets, and then Display, which rebuilds the text. Store may
 * alter value_, so Display has to come second.
 */
#include "controls/dynamiceditmodel.h"

#include "base/numeric.h"
#include "base/scannumber.h"
#include "controls/controlpage.h"
#include "controls/globalinfluence.h"
#include "document/gdxdoc.h"

#include <cstdlib>

namespace {

constexpr std::size_t MinTargetNameLength = 3;
constexpr const char* StoreFormulaKeys[] = {"StoreFormula", "StoreFormula2", "StoreFormula3"};

} // namespace

DynamicEditModel::DynamicEditModel(ControlPage* page) : page_(page) {}

std::string DynamicEditModel::owner() const {
    return page_ != nullptr ? page_->sectionHeader() : std::string();
}

bool DynamicEditModel::keepsOptionValue() const {
    // The default StoreFormula "x" has no "=", so its name is empty and the number is kept as an
    // option value under owner and logicalName.
    return targets_[0].name.size() < MinTargetNameLength;
}

void DynamicEditModel::setText(const std::string& text) {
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
    // The formulas come first because targets_[0] decides where readInitialValue looks; the limits
    // have to be in place before Store clamps.
    readFormulas();
    const DefinitionText& definition = doc.definition();
    definition.ReadEntryFloat("MinValue", minValue_, BlockScope);
    definition.ReadEntryFloat("MaxValue", maxValue_, BlockScope);
    definition.ReadEntryFloat("DeltaIncrement", deltaIncrement_, BlockScope);
    // Read before readInitialValue, so this default stands when the variable cannot be resolved.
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
    // Without an "=" the text is the formula alone and displayFormat_ stays as it was.
    if (SplitAtEquals(text, format, displayFormula_))
        displayFormat_ = format;
    for (int i = 0; i < 3; ++i) {
        definition.ReadEntry(StoreFormulaKeys[i], text, BlockScope, i == 0 ? "x" : "");
        Target& target = targets_[i];
        target = Target{};
        target.present = !text.empty();
        std::string left;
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
        // The stored bits are read as signed: 0xFFFFFFFF gives -1 here, but about 4.29 billion in
        // the unsigned case.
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

// With updateValue, value_ takes over the whole number written, so later formulas and the display
// match the variable. Derived targets pass false, because value_ must stay the first target's
// number.
void DynamicEditModel::storeTarget(const Target& target, double value, bool updateValue) {
    switch (target.type) {
    case TargetType::Signed:
        if (const IntegerRef ref = doc_->ResolveInteger(target.name)) {
            const std::int32_t n = numeric::truncToInt32(value + 0.5);
            ref.set(static_cast<std::uint32_t>(n));
            if (updateValue)
                value_ = static_cast<float>(n);
        }
        break;
    case TargetType::Unsigned:
        if (const IntegerRef ref = doc_->ResolveInteger(target.name)) {
            // Adding 0.5 before truncating turns 2.6 into 3. The 64-bit step leaves room for
            // numbers above the signed 32-bit range, such as 3000000000.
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
    if (value_ > maxValue_)
        value_ = maxValue_;
    else if (value_ < minValue_)
        value_ = minValue_;
    if (keepsOptionValue())
        doc_->ExchangeOptionFloat(owner(), logicalName, value_, OptionSet);
    else
        storeTarget(targets_[0], value_, true);
    // value_ is clamped by now and, for an integer target, whole: 2.6 was stored as 3, so a second
    // formula "x*2" yields 6, not 5.2.
    for (int i = 1; i < 3; ++i) {
        const Target& target = targets_[i];
        if (!target.present)
            continue;
        // Substitution works on a copy, so the references are resolved afresh at the next Store.
        std::string formula = target.formula;
        doc_->SubstituteReferences(formula, 0.0f);
        storeTarget(target, evaluate(formula, value_), false);
    }
    ApplyGlobalInfluence(*doc_, page_, globalInfluence_, building);
}

void DynamicEditModel::Display() {
    std::string formula = displayFormula_;
    if (doc_ != nullptr)
        doc_->SubstituteReferences(formula, 0.0f);
    const double shown = evaluate(formula, value_);
    std::string text;
    // A format that does not fit its one number shows the default format instead.
    if (!FormatControlValue(displayFormat_, shown, text))
        FormatControlValue(DefaultDisplayFormat, shown, text);
    setText(text);
}

void DynamicEditModel::Commit() {
    wheel_ = 0;
    float number = 0.0f;
    // Text that does not scan as a number leaves value_ alone, and Display below restores the box
    // from it.
    if (doc_ != nullptr && scan::scanFloat(text_, number) == 1) {
        const float old = value_;
        std::string formula = targets_[0].formula;
        doc_->SubstituteReferences(formula, 0.0f);
        // The typed number is the x of the first store formula: with "x*10", 2.5 becomes 25 before
        // Store applies the limits.
        value_ = static_cast<float>(evaluate(formula, number));
        Store();
        // Compared after Store, since clamping or rounding can bring back the old number: with
        // formula "x", a maximum of 100 and value_ at 100, typing 150 does not mark the document.
        if (value_ != old)
            doc_->SetModifiedFlag(true);
    }
    Display();
}

void DynamicEditModel::Increment(int n) {
    if (doc_ == nullptr)
        return;
    const float old = value_;
    // Steps value_ itself, without the first store formula: with a DeltaIncrement of 0.5, n = -3
    // takes 10 to 8.5.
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
    RunControlChange(services.changes, info, change);
}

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
    // Part steps add up in wheel_: half a step is kept, a second half makes Increment(1) and
    // leaves 0, and two and a half at once make Increment(2) and keep the half. Division truncates
    // toward zero, so turning down works alike.
    const int n = wheel_ / WheelStep;
    wheel_ -= WheelStep * n;
    userChange(ControlChangeKind::EditIncrement, [=, this] { Increment(n); });
}

void DynamicEditModel::OnFocusLost() {
    // Commits even when nothing was typed; the text is scanned again either way.
    userChange(ControlChangeKind::EditCommit, [this] { Commit(); });
}
