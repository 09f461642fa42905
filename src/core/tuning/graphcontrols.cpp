#include "tuning/graphcontrols.h"

#include "calibration/assignments.h"
#include "definition/definitiontext.h"
#include "document/gdxdoc.h"
#include "graph/graphengine.h"

#include <algorithm>
#include <array>
#include <cstdio>

using namespace GraphControlsLayout;

namespace {

constexpr const char* Section = "[GraphicalTuning]";
constexpr const char* ElementKeyword = "GraphElement";
constexpr std::size_t NameLength = 50;
constexpr std::size_t DisplayNameLength = 80;
constexpr std::size_t StatusLength = 120;
constexpr std::size_t ToolTipLength = 80;
constexpr std::size_t CallOutLength = 80;
constexpr std::size_t UnitsLength = 20;
constexpr std::int32_t DefaultTraceStyle = 0x12000;
constexpr std::int32_t DefaultLegendWidth = 5;
constexpr std::int32_t NoButton = -1;
// A button row without a BackColor key: a light grey that black text reads well on.
constexpr std::int32_t DefaultBackColour = 0xC0C0C0;

// The return code is dropped because the value starts as the fallback. A caller therefore cannot
// tell a missing key from one that holds the fallback.
std::int32_t readInt(const DefinitionText& d, const char* key, std::int32_t fallback) {
    std::int32_t value = fallback;
    d.ReadEntryInt(key, value, BlockScope, fallback);
    return value;
}

// A label's TextColor, when the definition gives one.
void readTextColour(const DefinitionText& d, GraphControlLabel& label) {
    std::int32_t value = 0;
    label.textColourGiven = d.ReadEntryInt("TextColor", value, BlockScope, 0) == 1;
    label.textColour = static_cast<std::uint32_t>(value);
}

std::string readText(const DefinitionText& d, const char* key, std::size_t length) {
    std::string value;
    d.ReadEntryText(key, value, length, BlockScope, "");
    return value;
}

// "\n" (backslash, n) in a help text is a line break.
std::string helpText(const DefinitionText& d) {
    std::string raw;
    d.ReadEntry("HelpText", raw, BlockScope, "");
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A lone backslash at the end of the text is kept, since the bounds test fails there.
        // There is no escape for the pair itself: two backslashes and an n give one backslash and
        // a line break.
        if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == 'n') {
            text += '\n';
            ++i;
        } else {
            text += raw[i];
        }
    }
    return text;
}

class Builder {
public:
    Builder(CGDXDoc& doc, CGraphEngine& engine)
        : doc_(doc), d_(doc.definition()), engine_(engine) {}

    std::vector<GraphControlRow> run() {
        for (int t = 0; t < MaxTraces; ++t)
            engine_.SetTraceVisible(t, false);
        if (d_.FindSection(Section)) {
            std::string kind;
            for (bool more = d_.FindBlock(ElementKeyword, kind, false); more;
                 more = d_.FindBlock(ElementKeyword, kind, true))
                element(kind);
        }
        clearUnreadFormulas();
        return std::move(rows_);
    }

private:
    // A trace this build did not read keeps no formula of an earlier definition: the graph is
    // filled over every trace, and those formulas would name that definition's variables.
    void clearUnreadFormulas() {
        for (int t = 0; t < MaxTraces; ++t)
            if (!read_[static_cast<std::size_t>(t)])
                doc_.traces().ClearFormulas(t);
    }

    void element(const std::string& kind) {
        if (kind == "Trace") {
            if (doc_.BlockConditionsMet())
                trace();
        } else if (kind == "TraceLinkButton") {
            if (doc_.BlockConditionsMet())
                buttonRow(GraphControlKind::LinkButton);
        } else if (kind == "ControlButton") {
            buttonRow(GraphControlKind::ControlButton);
        } else if (kind == "Label") {
            labelRow();
        }
    }

    bool roomForRow() const { return rows_.size() < static_cast<std::size_t>(MaxRows); }

    GraphControlRow newRow(GraphControlKind kind) const {
        GraphControlRow row;
        row.kind = kind;
        row.logicalName = readText(d_, "LogicalName", NameLength);
        row.helpText = helpText(d_);
        row.statusText = readText(d_, "StatusBarTxt", StatusLength);
        row.toolTip = readText(d_, "ToolTip", ToolTipLength);
        return row;
    }

    // With y_ at 5, the text stands from 20 to 36 and y_ becomes 31. A button row after it then
    // starts at 41, five pixels nearer than the text's bottom edge would give.
    void labelRow() {
        if (!roomForRow())
            return;
        GraphControlRow row = newRow(GraphControlKind::Label);
        const int top = y_ + LabelRowGap;
        GraphControlLabel label;
        label.rect = {Left, top, Right, top + LabelRowHeight};
        label.text = readText(d_, "DisplayName", DisplayNameLength);
        row.labels.push_back(std::move(label));
        y_ = top + LabelRowHeight - LabelRowOverlap;
        rows_.push_back(std::move(row));
    }

    // Places a check-box row and returns it (top = y + 10, 20 high).
    GraphControlRow& placeButtonRow(GraphControlRow row, BarRect labelRect) {
        // Only left and right of labelRect count; its top and bottom are replaced by the row's
        // own. The row must already hold its label, because front() is written below. From y_ = 5
        // the row spans 15 to 35.
        const int top = y_ + ButtonRowGap;
        const int bottom = top + ButtonRowHeight;
        row.button = BarRect{Left, top, Left + ButtonWidth, bottom};
        row.labels.front().rect = {labelRect.left, top, labelRect.right, bottom};
        y_ = bottom;
        rows_.push_back(std::move(row));
        return rows_.back();
    }

    void buttonRow(GraphControlKind kind) {
        if (!roomForRow())
            return;
        GraphControlRow row = newRow(kind);
        GraphControlLabel label;
        label.text = readText(d_, "DisplayName", DisplayNameLength);
        readTextColour(d_, label);
        label.backColour = static_cast<std::uint32_t>(readInt(d_, "BackColor", DefaultBackColour));
        if (kind == GraphControlKind::LinkButton) {
            row.state = doc_.displayState().linkMode() ? 1 : 0;
            engine_.SetLinkMode(row.state);
            label.look = LabelLook::Text;
        } else {
            int state = 0;
            if (!doc_.FindMatchingState("BitValState%d", BlockScope, state))
                state = 0;
            row.state = state;
            label.look = LabelLook::Filled;
        }
        row.labels.push_back(std::move(label));
        placeButtonRow(std::move(row), {Left + LabelOffset, 0, Right, 0});
    }

    void trace() {
        const int t = readInt(d_, "TraceNum", -1);
        const auto colour = static_cast<std::uint32_t>(readInt(d_, "TraceColor", 0));
        const std::int32_t style = readInt(d_, "TraceStyle", DefaultTraceStyle);
        const std::string name = readText(d_, "DisplayName", DisplayNameLength);
        engine_.SetTraceColour(t, colour);
        engine_.SetTraceWidth(t, readInt(d_, "TraceWidth", -1));
        engine_.SetTracePenStyle(t, static_cast<std::uint32_t>(style));
        engine_.SetTraceText(t, name, readText(d_, "CallOutFmt", CallOutLength));
        // The unit of the display values, another one while UnitTextAltEnable matches (the
        // conversion follows a units option).
        const bool alternative =
            doc_.BlockCondition("UnitTextAltEnable") == CGDXDoc::Condition::Matches;
        engine_.SetTraceUnit(t,
                             readText(d_, alternative ? "UnitTextAlt" : "UnitText", UnitsLength));
        doc_.ReadTraceAttributes(t);
        const bool validTrace = t >= 0 && t < MaxTraces;
        if (validTrace)
            read_[static_cast<std::size_t>(t)] = true;

        GraphControlLabel label;
        label.text = name;
        readTextColour(d_, label);
        label.backColour = colour;
        label.look = LabelLook::Underlined;
        label.underlineWidth = readInt(d_, "LegendLineWidth", DefaultLegendWidth);
        label.underlineStyle = static_cast<std::uint32_t>(readInt(d_, "LegendLineStyle", style));

        switch (const int button = readInt(d_, "EnableButton", NoButton)) {
        case 0:
        case 1: {
            if (!roomForRow())
                return;
            const bool wholeRow = button == 0 || doc_.BlockCondition("SingleLabelEnable") ==
                                                     CGDXDoc::Condition::Matches;
            GraphControlRow row = newRow(GraphControlKind::Legend);
            const bool shown = doc_.displayState().traceVisible(t);
            row.state = shown ? 1 : 0;
            if (validTrace)
                row.traces.push_back(t);
            engine_.SetTraceVisible(t, shown);
            row.labels.push_back(std::move(label));
            placeButtonRow(std::move(row),
                           {Left + LabelOffset, 0, wholeRow ? Right : halfway(), 0});
            break;
        }
        case 2:
            if (doc_.BlockCondition("ProxyEnable") == CGDXDoc::Condition::Matches) {
                if (validTrace)
                    doc_.traces().at(t).proxy = 1;
                return;
            }
            secondLegend(t, validTrace, std::move(label));
            break;
        default:
            break; // -1, 255 and any other value: no row, the curve stays hidden
        }
    }

    // 5 + 18 + 107 / 2 = 76, so the two labels cover 23 to 76 and 76 to 130 without overlapping,
    // the right edge being exclusive.
    static int halfway() { return Left + LabelOffset + (Right - Left - LabelOffset) / 2; }

    // EnableButton 2: a second label in the right half of the previous legend row, whose check
    // box then shows and hides this curve too.
    void secondLegend(int t, bool validTrace, GraphControlLabel label) {
        if (rows_.empty() || rows_.back().kind != GraphControlKind::Legend)
            return; // nothing to share a row with
        GraphControlRow& row = rows_.back();
        const BarRect& first = row.labels.front().rect;
        label.rect = {halfway(), first.top, Right, first.bottom};
        label.textColour = 0;
        label.textColourGiven = false;
        row.labels.push_back(std::move(label));
        if (validTrace && row.traces.size() < 10)
            row.traces.push_back(t);
        engine_.SetTraceVisible(t, row.state != 0);
    }

    CGDXDoc& doc_;
    DefinitionText& d_;
    CGraphEngine& engine_;
    std::vector<GraphControlRow> rows_;
    std::array<bool, MaxTraces> read_{};
    // Where the next row's gap is measured from: the bottom of the last button row, or slightly
    // above the bottom of a text row.
    int y_ = FirstBottom;
};

} // namespace

std::vector<GraphControlRow> GraphControls::Build(CGDXDoc& doc, CGraphEngine& engine) {
    return Builder(doc, engine).run();
}

void GraphControls::SetLegend(CGDXDoc& doc, CGraphEngine& engine, const GraphControlRow& row,
                              bool on) {
    // Both sides are written because the next Build takes the visibility from the display state,
    // not from the engine.
    for (const int t : row.traces) {
        engine.SetTraceVisible(t, on);
        doc.displayState().setTraceVisible(t, on);
    }
    doc.SetModifiedFlag(true);
}

void GraphControls::SetLinkMode(CGDXDoc& doc, CGraphEngine& engine, bool on) {
    doc.displayState().setLinkMode(on);
    engine.SetLinkMode(on ? 1 : 0);
    doc.SetModifiedFlag(true);
}

bool GraphControls::ApplyControlButton(CGDXDoc& doc, const std::string& logicalName, int state) {
    DefinitionText& d = doc.definition();
    if (!d.FindSection(Section))
        return false;
    std::string kind;
    for (bool more = d.FindBlock(ElementKeyword, kind, false); more;
         more = d.FindBlock(ElementKeyword, kind, true)) {
        // The name is read with the same length limit as in newRow, so the name of a built row
        // compares equal. The first element that fits decides, even if its list then fails.
        if (kind != "ControlButton" || readText(d, "LogicalName", NameLength) != logicalName)
            continue;
        char key[32];
        std::snprintf(key, sizeof key, "BitValState%d", state);
        // With no match pointer the list is applied, not compared as in condition(). Any result
        // but 1 is reported as failure.
        return doc.ApplyAssignments(key, BlockScope, nullptr, nullptr) == 1;
    }
    return false;
}

std::string GraphControls::ShownUnits(const CGraphEngine& engine) {
    std::int16_t traceCount = 0;
    std::uint16_t pointCount = 0;
    engine.GetCounts(traceCount, pointCount);
    std::vector<std::string> units;
    for (int t = 0; t < traceCount; ++t) {
        const GraphTrace* trace = engine.GetTrace(t);
        if (trace != nullptr && trace->visible != 0 && !trace->unit.empty() &&
            std::find(units.begin(), units.end(), trace->unit) == units.end())
            units.push_back(trace->unit);
    }
    std::string text;
    for (const std::string& unit : units)
        text += (text.empty() ? "" : ", ") + unit;
    return text;
}
