#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CGDXDoc;
class CGraphEngine;

// The graph controls bar of the tuning view without its widgets: the rows that the
// "[GraphicalTuning]" section of the definition gives for the calibration's current option
// values, in the bar's pixel coordinates, and what clicking a row's button does to the
// calibration and the tuning graph. The window creates one check box and its labels per row.

// A rectangle of the bar, in pixels: left and top inclusive, right and bottom exclusive.
struct BarRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const BarRect&) const = default;
};

// The bar's fixed geometry: rows between x 5 and 130, the first below y 5, at most 35 rows.
namespace GraphControlsLayout {
inline constexpr int Left = 5;
inline constexpr int Right = 130;
inline constexpr int FirstBottom = 5;
inline constexpr int MaxRows = 35;
inline constexpr int ButtonWidth = 10;
inline constexpr int LabelOffset = 18; // label left = Left + LabelOffset
inline constexpr int ButtonRowGap = 10;
inline constexpr int ButtonRowHeight = 20;
inline constexpr int LabelRowGap = 15;
inline constexpr int LabelRowHeight = 16;
inline constexpr int LabelRowOverlap = 5;
} // namespace GraphControlsLayout

// What a row's check box does: the button kind codes of the dynamic controls.
enum class GraphControlKind : int {
    Label = 0,         // text only
    Legend = 4,        // shows and hides its curves
    ControlButton = 6, // switches a calibration option
    LinkButton = 7,    // link mode of the graph
};

// How a row's label looks.
enum class LabelLook {
    Plain,      // centred text in the bar's own colours (text rows)
    Filled,     // centred text in its colours over its background (control buttons)
    Underlined, // text over the bar with a line below it in the background colour (legends)
    Text,       // text over the bar in the text colour, no line (the link button)
};

struct GraphControlLabel {
    BarRect rect;
    std::string text;
    LabelLook look = LabelLook::Plain;
    std::uint32_t textColour = 0; // 0x00BBGGRR
    // Whether the definition gave the text colour (TextColor); without it a label drawn on
    // the window's background takes the palette's text colour.
    bool textColourGiven = false;
    std::uint32_t backColour = 0; // background, or the legend's line
    int underlineWidth = 5;
    std::uint32_t underlineStyle = 0x12000;
};

struct GraphControlRow {
    GraphControlKind kind = GraphControlKind::Label;
    std::string logicalName;
    std::optional<BarRect> button; // the check box; none for a text row
    std::vector<GraphControlLabel> labels;
    std::vector<int> traces; // the curves a legend shows and hides
    int state = 0;           // check state (a control button: its matching option state)
    std::string helpText;    // "\n" already turned into line breaks
    std::string statusText;
    std::string toolTip;
};

class GraphControls {
public:
    // Reads "[GraphicalTuning]" of the document's definition: sets the engine's attributes of
    // every shown curve (colour, width, pen, name and call-out format, conversion attributes
    // and link through ReadTraceAttributes), the curves' visibility from the calibration's
    // visible flags, the proxy flags and the engine's link mode, and returns the rows. Every
    // curve starts hidden. Nothing (an empty list) without the section.
    static std::vector<GraphControlRow> Build(CGDXDoc& doc, CGraphEngine& engine);

    // A legend's check box turned to `on`: its curves are shown or hidden and the calibration's
    // visible flags follow. A link button: the calibration's link mode and the engine's.
    // Both mark the calibration modified.
    static void SetLegend(CGDXDoc& doc, CGraphEngine& engine, const GraphControlRow& row, bool on);
    static void SetLinkMode(CGDXDoc& doc, CGraphEngine& engine, bool on);
    // A control button turned to `state`: applies its "BitValState<state>" list to the
    // calibration. False when its element or list is not found. The caller rebuilds the bar.
    static bool ApplyControlButton(CGDXDoc& doc, const std::string& logicalName, int state);

    // The units of the shown curves (their "UnitText", or "UnitTextAlt" while
    // "UnitTextAltEnable" matches), each once in trace order, joined by ", "; empty when no shown
    // curve has one.
    static std::string ShownUnits(const CGraphEngine& engine);
};
