#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CGDXDoc;
class CGraphEngine;

// What a printed page of the tuning view says besides the graph: a title (the calibration's
// file name), a line of details (product, transmission type, the date given) and the legend of
// the shown curves with their pens and units.
struct TuningPrintout {
    struct LegendEntry {
        std::string name;
        std::string unit;
        std::uint32_t colour = 0;   // as the definition writes it (red in the low byte)
        std::uint32_t penStyle = 0; // the curve's pen style
        int width = 1;
    };

    std::string title;
    std::string details;
    std::vector<LegendEntry> legend;

    // `date` as it is to be printed ("2027-01-04 19:10"). The title is the file name of the
    // calibration's path, else its document title; the details leave out what is not known.
    static TuningPrintout Describe(const CGDXDoc& doc, const CGraphEngine& engine,
                                   const std::string& date);
};
