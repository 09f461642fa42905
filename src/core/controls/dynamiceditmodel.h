#pragma once

#include "controls/controlservices.h"
#include "controls/controltexts.h"
#include "formula/formulaparser.h"

#include <functional>
#include <optional>
#include <string>

class CGDXDoc;
class ControlPage;

// An edit box for one number, without its window: the value in stored units, shown through
// the display formula and format, typed values turned into stored values by the store
// formula, and up to three store targets (calibration variables) written on every store. A
// first target that is absent (no "=", or a name of fewer than 3 characters) keeps the value
// in the option-values text under the page's section header and the box's logical name.
//
// The window shows text(); the user's typing goes in with setTextFromView. User input enters
// through the On... handlers, each one change through the control change seam; Store,
// Display, Commit and Increment are the operations themselves.
class DynamicEditModel {
public:
    static constexpr const char* DefaultDisplayFormula = "%#.2f = x";
    static constexpr const char* DefaultDisplayFormat = "%#.2f";
    static constexpr std::size_t MaxTextLength = 70;
    static constexpr int WheelStep = 120;
    static constexpr int ShiftStep = 5;

    // A store formula: target variable and formula; `present` when its entry is not empty.
    struct Target {
        TargetType type = TargetType::None;
        std::string name;
        std::string formula;
        bool present = false;
    };

    explicit DynamicEditModel(ControlPage* page = nullptr);

    // Reads the edit box's keys from the definition reader's current block, takes its value
    // from the first target (or the option value), stores it back (clamped; only refreshing
    // the views, as the page is being built) and displays it.
    void Bind(CGDXDoc& doc);

    // Clamps the value to MinValue..MaxValue, writes the targets (the value takes an integer
    // target's rounded value) and applies GlobalInfluence (building: refresh flags only).
    void Store(bool building = false);
    // Shows the display formula applied to the value in the display format.
    void Display();
    // Reads the text as a number ('.' or ',' as the decimal separator, blanks around); when
    // it is one, the store formula of it becomes the value, stored; the document is modified
    // when the value changed. A typed text that is not a number, or whose value lies outside
    // MinValue..MaxValue, is refused with a message naming the box and its range (the value
    // stays). The text Display showed is taken as "%g" reads it. Then Display.
    // CommitSource::Action (a push button's computed text, already checked against its own
    // range) reads the text with "%g" and refuses nothing: a text that is no number changes
    // nothing, silently.
    enum class CommitSource { User, Action };
    void Commit(CommitSource source = CommitSource::User);
    // The message of a refused entry: `typed` is not a number (outOfRange false) or lies
    // outside the range; the range in the box's display units.
    std::string RefusalText(const std::string& typed, bool outOfRange);
    // The box's name in messages and undo steps: its label without the colon, else its
    // logical name.
    std::string fieldName() const;
    // Adds n steps of DeltaIncrement and stores; modified when the value changed.
    void Increment(int n);

    // --- user input: each a change through the seam -------------------------------------
    enum class Key { Enter, Space, Up, Down, Other };
    // Enter and Space commit; Up and Down step by repeat (x5 with Shift). True when handled
    // as a commit (the key is then not inserted).
    bool OnKey(Key key, int repeat, bool shift);
    // Adds a wheel delta; every whole 120 steps once (towards the user: down).
    void OnWheel(int delta);
    void OnFocusLost();

    // --- the window text ----------------------------------------------------------------
    const std::string& text() const { return text_; }
    // Sets the text and tells the window (onTextChanged) when it differs.
    void setText(const std::string& text);
    // The user typed: the window already shows `text`.
    void setTextFromView(std::string text) { text_ = std::move(text); }
    std::function<void(const std::string&)> onTextChanged;

    // --- state ------------------------------------------------------------------------------
    // The seams; Bind takes the page's. Set them after Bind for a box without a page.
    ControlServices services;
    std::string logicalName;
    std::string label; // its label's text, for change descriptions
    int index = -1;    // among its page's edit boxes
    float value() const { return value_; }
    void setValue(float value) { value_ = value; }
    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    float deltaIncrement() const { return deltaIncrement_; }
    int globalInfluence() const { return globalInfluence_; }
    int wheelAccumulator() const { return wheel_; }
    const std::string& displayFormat() const { return displayFormat_; }
    const std::string& displayFormula() const { return displayFormula_; }
    const Target& target(int i) const { return targets_[i]; }
    // True when the value is kept in the option-values text.
    bool keepsOptionValue() const;
    CFormulaParser& parser() { return parser_; }
    CGDXDoc* document() const { return doc_; }
    ControlPage* page() const { return page_; }

private:
    void readFormulas();
    // The number a commit takes from the text, or none (refused with a message, or the shown
    // text that is no number).
    std::optional<float> committedNumber(CommitSource source);
    // The store formula applied to a typed number.
    float storedValueOf(float typed);
    // The display formula applied to a value.
    double shownValueOf(float value);
    // A number in the display format ("%g" when the format does not fit).
    std::string shownText(double value) const;
    void readInitialValue();
    void storeTarget(const Target& target, double value, bool updateValue);
    double evaluate(const std::string& formula, double x);
    void userChange(ControlChangeKind kind, const std::function<void()>& change);
    std::string owner() const;

    ControlPage* page_;
    CGDXDoc* doc_ = nullptr;
    CFormulaParser parser_;
    std::string text_;
    std::string displayed_; // the text Display last showed
    float value_ = 1.0f;
    float deltaIncrement_ = 1.0f;
    std::string displayFormat_ = DefaultDisplayFormat;
    std::string displayFormula_ = "x";
    Target targets_[3] = {{TargetType::None, "", "x", true}, {}, {}};
    float minValue_ = 0.1f;
    float maxValue_ = 10000.0f;
    int globalInfluence_ = 0;
    int wheel_ = 0;
};
