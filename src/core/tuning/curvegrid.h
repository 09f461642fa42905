#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CGDXDoc;
class CGraphEngine;

// The tuning view's curves as a table of numbers, without its window: one row per shown curve
// (in trace order), one column per throttle column (Idle .. WOT), the display values the graph
// shows. Operations on a selection of cells propose new display values; Write puts them into
// the calibration exactly as a drag does (the document's graph callback converts, clamps to the
// native range and stores each cell, the graph point takes the value the controller can hold).
//
// Operations, each on the selected cells, taking the values from before the operation:
//   Set         every cell = the argument
//   Add         every cell + the argument
//   Scale       every cell x the argument / 100 (a percentage: 110 is 10 % more)
//   Interpolate in each row, the cells between the row's first and last selected column lie on
//               the straight line between those two cells' values (the ends stay)
//   Smooth      in each row, every selected cell = (left + 2 x cell + right) / 4 of its
//               neighbours in the row; at Idle and WOT the missing neighbour is the cell itself
//
// The user-interface thread only, like the engine it reads.
class CurveGrid {
public:
    static constexpr int Columns = 10;

    enum class Operation { Set, Add, Scale, Interpolate, Smooth };
    // A cell of the grid: row (a shown curve) and column.
    struct Cell {
        int row = 0;
        int column = 0;
        bool operator==(const Cell&) const = default;
    };
    // A new display value for the cell of `trace` and `column`.
    struct Proposal {
        int trace = 0;
        int column = 0;
        double value = 0.0;
    };
    // Where a cell stands in the range the controller can store: at its top (a drag upwards
    // stops there) or bottom, or inside.
    enum class Limit { None, Top, Bottom };

    CurveGrid(CGDXDoc& doc, CGraphEngine& engine);

    // Takes the shown curves (visible traces) from the engine again.
    void refresh();

    int rowCount() const { return static_cast<int>(traces_.size()); }
    // The trace of a row; -1 out of range.
    int trace(int row) const;
    // The row of a trace; -1 when it is not shown.
    int rowOf(int trace) const;
    // The curve's legend text, "Curve <t>" without one.
    std::string rowName(int row) const;
    // "Idle", "10%" .. "80%", "WOT".
    static std::string columnName(int column);

    // The display value of a cell, as the graph shows it.
    double value(const Cell& cell) const;
    // The value as the grid shows it: at most two decimals, no trailing zeros ("52.4", "40").
    std::string text(const Cell& cell) const;
    Limit limit(const Cell& cell) const;

    // The new values of an operation on `cells` (duplicates and cells outside the grid are
    // ignored); `argument` is used by Set, Add and Scale.
    std::vector<Proposal> propose(Operation op, const std::vector<Cell>& cells,
                                  double argument = 0.0) const;
    // The values of a pasted text (lines of tab-separated cells, '.' or ',' decimal) written
    // from `topLeft` to the right and down. The text of the refusal when a cell is not a
    // number, the text holds none, or the block does not fit into the grid from there.
    std::optional<std::string> proposePaste(std::string_view text, const Cell& topLeft,
                                            std::vector<Proposal>& proposals) const;
    // The bounding rectangle of `cells` as lines of tab-separated texts, each line ending in
    // a line feed; empty without cells.
    std::string copyText(const std::vector<Cell>& cells) const;

    // Writes the proposals into the calibration as a drag does and updates the graph's points
    // and ranges. Marks the document modified (through the callback).
    void write(const std::vector<Proposal>& proposals);

    // The name of the undo step of an operation: "Set 1-2 Up to 40", "Add 5 to 1-2 Up and 2
    // more curves", "Scale 1-2 Up by 110%", "Interpolate 1-2 Up", "Smooth 1-2 Up".
    std::string operationName(Operation op, const std::vector<Cell>& cells,
                              double argument = 0.0) const;
    // "Paste into 1-2 Up" (and more curves), for the rows of `proposals`.
    std::string pasteName(const std::vector<Proposal>& proposals) const;

    // A number as the grid writes it (at most two decimals, no trailing zeros).
    static std::string formatNumber(double value);

private:
    bool valid(const Cell& cell) const;
    // The cells of `cells` inside the grid, each once, by row then column.
    std::vector<Cell> cleaned(const std::vector<Cell>& cells) const;
    // "1-2 Up", "1-2 Up and 1 more curve", "1-2 Up and 3 more curves" for a set of traces.
    std::string curvesName(std::vector<int> traces) const;

    CGDXDoc& doc_;
    CGraphEngine& engine_;
    std::vector<int> traces_; // the shown curves, in trace order
};
