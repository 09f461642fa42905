#include "tuning/curvegrid.h"

#include "base/typednumber.h"
#include "calibration/traceattributes.h"
#include "document/gdxdoc.h"
#include "graph/graphengine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

namespace {

// The cells of each row, by column.
std::map<int, std::vector<int>> byRow(const std::vector<CurveGrid::Cell>& cells) {
    std::map<int, std::vector<int>> rows;
    for (const CurveGrid::Cell& c : cells)
        rows[c.row].push_back(c.column);
    return rows;
}

} // namespace

CurveGrid::CurveGrid(CGDXDoc& doc, CGraphEngine& engine) : doc_(doc), engine_(engine) {
    refresh();
}

void CurveGrid::refresh() {
    traces_.clear();
    std::int16_t traceCount = 0;
    std::uint16_t pointCount = 0;
    engine_.GetCounts(traceCount, pointCount);
    for (int t = 0; t < traceCount; ++t) {
        const GraphTrace* trace = engine_.GetTrace(t);
        if (trace != nullptr && trace->visible != 0)
            traces_.push_back(t);
    }
}

int CurveGrid::trace(int row) const {
    return row >= 0 && row < rowCount() ? traces_[static_cast<std::size_t>(row)] : -1;
}

int CurveGrid::rowOf(int trace) const {
    const auto it = std::find(traces_.begin(), traces_.end(), trace);
    return it == traces_.end() ? -1 : static_cast<int>(it - traces_.begin());
}

std::string CurveGrid::rowName(int row) const {
    const GraphTrace* t = engine_.GetTrace(trace(row));
    if (t == nullptr)
        return {};
    return t->name.empty() ? "Curve " + std::to_string(trace(row)) : t->name;
}

std::string CurveGrid::columnName(int column) {
    if (column <= 0)
        return "Idle";
    if (column >= Columns - 1)
        return "WOT";
    return std::to_string(10 * column) + "%";
}

bool CurveGrid::valid(const Cell& cell) const {
    return cell.row >= 0 && cell.row < rowCount() && cell.column >= 0 && cell.column < Columns;
}

double CurveGrid::value(const Cell& cell) const {
    return valid(cell) ? engine_.GetColumnValue(trace(cell.row), cell.column) : 0.0;
}

std::string CurveGrid::formatNumber(double value) {
    const double rounded = std::round(value * 100.0) / 100.0;
    std::array<char, 32> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.2f", rounded == 0.0 ? 0.0 : rounded);
    std::string text(buffer.data());
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text;
}

std::string CurveGrid::text(const Cell& cell) const {
    return valid(cell) ? formatNumber(value(cell)) : std::string();
}

CurveGrid::Limit CurveGrid::limit(const Cell& cell) const {
    if (!valid(cell))
        return Limit::None;
    const int t = trace(cell.row);
    if (doc_.traces().at(t).mode == TraceModeNone)
        return Limit::None; // every value converts to 0: no range to stand at the end of
    const auto point = static_cast<std::int16_t>(cell.column);
    const auto stored =
        static_cast<float>(doc_.GraphStoreValue(static_cast<std::int16_t>(t), point));
    // One native step further, as a key step computes it: no further means at the limit.
    const int native = doc_.TraceValueToNative(t, stored, StoreToIntFormula, 0, 0.0f);
    const int up = doc_.TraceValueToNative(t, stored, StoreToIntFormula, 1, 0.0f);
    const int down = doc_.TraceValueToNative(t, stored, StoreToIntFormula, -1, 0.0f);
    if (up <= native)
        return Limit::Top;
    if (down >= native)
        return Limit::Bottom;
    return Limit::None;
}

std::vector<CurveGrid::Cell> CurveGrid::cleaned(const std::vector<Cell>& cells) const {
    std::vector<Cell> result;
    for (const Cell& c : cells)
        if (valid(c) && std::find(result.begin(), result.end(), c) == result.end())
            result.push_back(c);
    std::sort(result.begin(), result.end(), [](const Cell& a, const Cell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    return result;
}

std::vector<CurveGrid::Proposal> CurveGrid::propose(Operation op, const std::vector<Cell>& cells,
                                                    double argument) const {
    const std::vector<Cell> selected = cleaned(cells);
    std::vector<Proposal> proposals;
    const auto add = [&](const Cell& c, double v) {
        proposals.push_back({trace(c.row), c.column, v});
    };
    switch (op) {
    case Operation::Set:
        for (const Cell& c : selected)
            add(c, argument);
        break;
    case Operation::Add:
        for (const Cell& c : selected)
            add(c, value(c) + argument);
        break;
    case Operation::Scale:
        for (const Cell& c : selected)
            add(c, value(c) * argument / 100.0);
        break;
    case Operation::Interpolate:
        for (const auto& [row, columns] : byRow(selected)) {
            const int first = columns.front();
            const int last = columns.back();
            if (last - first < 2)
                continue; // no cell between the ends
            const double from = value({row, first});
            const double to = value({row, last});
            for (const int c : columns)
                if (c != first && c != last)
                    add({row, c}, from + (to - from) * (c - first) / (last - first));
        }
        break;
    case Operation::Smooth:
        for (const Cell& c : selected) {
            const double left = value({c.row, std::max(0, c.column - 1)});
            const double right = value({c.row, std::min(Columns - 1, c.column + 1)});
            add(c, (left + 2.0 * value(c) + right) / 4.0);
        }
        break;
    }
    return proposals;
}

std::optional<std::string> CurveGrid::proposePaste(std::string_view text, const Cell& topLeft,
                                                   std::vector<Proposal>& proposals) const {
    proposals.clear();
    if (!valid(topLeft))
        return std::string("Select the cell where the pasted numbers begin.");
    std::vector<std::vector<double>> block;
    std::size_t widest = 0;
    for (const std::string_view line : typed::splitLines(text)) {
        const typed::NumberLine numbers = typed::parseLine(line);
        if (numbers.badCell)
            return "\"" + *numbers.badCell + "\" is not a number.";
        widest = std::max(widest, numbers.values.size());
        block.push_back(numbers.values);
    }
    while (!block.empty() && block.back().empty())
        block.pop_back();
    if (widest == 0)
        return std::string("The clipboard holds no numbers.");
    const int rows = static_cast<int>(block.size());
    const int columns = static_cast<int>(widest);
    if (topLeft.row + rows > rowCount() || topLeft.column + columns > Columns)
        return "The " + std::to_string(rows) + " x " + std::to_string(columns) +
               " numbers do not fit from " + rowName(topLeft.row) + " at " +
               columnName(topLeft.column) + ": " + std::to_string(rowCount() - topLeft.row) +
               " curve(s) and " + std::to_string(Columns - topLeft.column) + " column(s) are left.";
    for (int r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < block[static_cast<std::size_t>(r)].size(); ++c)
            proposals.push_back({trace(topLeft.row + r), topLeft.column + static_cast<int>(c),
                                 block[static_cast<std::size_t>(r)][c]});
    return std::nullopt;
}

std::string CurveGrid::copyText(const std::vector<Cell>& cells) const {
    const std::vector<Cell> selected = cleaned(cells);
    if (selected.empty())
        return {};
    int top = Columns * 1000, bottom = -1, left = Columns, right = -1;
    for (const Cell& c : selected) {
        top = std::min(top, c.row);
        bottom = std::max(bottom, c.row);
        left = std::min(left, c.column);
        right = std::max(right, c.column);
    }
    std::string text;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            if (c > left)
                text += '\t';
            text += this->text({r, c});
        }
        text += '\n';
    }
    return text;
}

void CurveGrid::write(const std::vector<Proposal>& proposals) {
    std::vector<int> touched;
    for (const Proposal& p : proposals) {
        std::int16_t adjustment = 0; // a drag's proposal: the display value itself
        const auto t = static_cast<std::int16_t>(p.trace);
        const auto point = static_cast<std::int16_t>(p.column);
        const float shown =
            doc_.GraphValueChanged(t, point, static_cast<float>(p.value), adjustment);
        engine_.SetPointValue(p.trace, p.column, shown);
        if (std::find(touched.begin(), touched.end(), p.trace) == touched.end())
            touched.push_back(p.trace);
    }
    for (const int t : touched)
        engine_.UpdateTraceRange(t);
}

std::string CurveGrid::curvesName(std::vector<int> traces) const {
    std::sort(traces.begin(), traces.end());
    traces.erase(std::unique(traces.begin(), traces.end()), traces.end());
    if (traces.empty())
        return {};
    std::string name = rowName(rowOf(traces.front()));
    const std::size_t others = traces.size() - 1;
    if (others == 1)
        name += " and 1 more curve";
    else if (others > 1)
        name += " and " + std::to_string(others) + " more curves";
    return name;
}

std::string CurveGrid::operationName(Operation op, const std::vector<Cell>& cells,
                                     double argument) const {
    std::vector<int> traces;
    for (const Cell& c : cleaned(cells))
        traces.push_back(trace(c.row));
    const std::string curves = curvesName(traces);
    switch (op) {
    case Operation::Set:
        return "Set " + curves + " to " + formatNumber(argument);
    case Operation::Add:
        return "Add " + formatNumber(argument) + " to " + curves;
    case Operation::Scale:
        return "Scale " + curves + " by " + formatNumber(argument) + "%";
    case Operation::Interpolate:
        return "Interpolate " + curves;
    case Operation::Smooth:
        return "Smooth " + curves;
    }
    return curves;
}

std::string CurveGrid::pasteName(const std::vector<Proposal>& proposals) const {
    std::vector<int> traces;
    for (const Proposal& p : proposals)
        traces.push_back(p.trace);
    return "Paste into " + curvesName(traces);
}
