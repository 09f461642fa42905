/*
 * Gathers the texts and curve list that a printed tuning page shows besides the graph. The title
 * and details come from the document, the legend from the engine's visible traces, and neither of
 * the two is changed.
 */
#include "tuning/tuningprintout.h"

#include "definition/applicationidentity.h"
#include "document/gdxdoc.h"
#include "graph/graphengine.h"

TuningPrintout TuningPrintout::Describe(const CGDXDoc& doc, const CGraphEngine& engine,
                                        const std::string& date) {
    TuningPrintout p;
    const std::string& path = doc.GetPathName();
    const std::size_t slash = path.find_last_of('/');
    // A path without a slash is taken whole; "/a/b/car.cal" gives "car.cal".
    p.title =
        path.empty() ? doc.GetTitle() : path.substr(slash == std::string::npos ? 0 : slash + 1);
    std::vector<std::string> parts;
    if (!doc.identity().prodName.empty())
        parts.push_back(doc.identity().prodName);
    const std::string& type = doc.identity().transmissionType;
    if (!type.empty() && type != ApplicationIdentity::NoTransmissionType)
        parts.push_back("Transmission " + type);
    if (!date.empty())
        parts.push_back(date);
    // The separator goes between parts alone, so a missing product or date leaves no stray bar.
    for (const std::string& part : parts)
        p.details += (p.details.empty() ? "" : "   |   ") + part;

    std::int16_t traceCount = 0;
    std::uint16_t pointCount = 0;
    engine.GetCounts(traceCount, pointCount);
    for (int t = 0; t < traceCount; ++t) {
        const GraphTrace* trace = engine.GetTrace(t);
        if (trace == nullptr || trace->visible == 0)
            continue;
        // An unnamed curve is numbered by its engine index, hidden curves counted.
        p.legend.push_back({trace->name.empty() ? "Curve " + std::to_string(t) : trace->name,
                            trace->unit, trace->colour, trace->penStyle, trace->width});
    }
    return p;
}
