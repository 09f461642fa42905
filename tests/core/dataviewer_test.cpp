// The data viewer's model: legend, page loading with labels and gap markers, zoom and scroll
// arithmetic, the filtered view, saving, live samples, and a log far too large for memory.
#include "base/workprogress.h"
#include "support/docfixture.h"
#include "support/logbuilder.h"
#include "support/recordingcanvas.h"
#include "viewer/dataviewermodel.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

const char* ViewerItems = R"([DataItems]
DataItem NumericValue {
LogicalName Tach1
DisplayName Engine RPM
DisplayFormula %.0f = U:\0x4006:
MaxValue 8000
DefLogState 1
GraphDisplayColor 0x0000FF
TraceWidth 3
TraceMultiplier 0.01
CallOutFmt %s s: %.0f rpm
HelpText First line\nsecond line
}
DataItem NumericValue {
LogicalName NotPlotted
DisplayFormula 1
DefMonState 1
}
DataItem NumericValue {
LogicalName Advanced
DisplayFormula 1
DefLogState 2
}
DataItem NumericValue {
LogicalName Index
DisplayName Record index
DisplayFormula U:\0x8008:
MaxValue 1000000000
DefLogState 1
DefDisplayColor 0x00FF00
}
DataItem NumericValue {
LogicalName OSSRPM1Avg
DisplayName Output
DisplayFormula U:\0x400C:
MaxValue 100
DefLogState 1
}
)";

// Record i: its index at bytes 8..11, engine rpm 1000 + i at 6, output speed i % 200 at 12.
void indexed(std::uint64_t i, LogFormat::Record& r) {
    for (int b = 0; b < 4; ++b)
        r[8 + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(i >> (8 * b));
    const auto rpm = static_cast<std::uint16_t>(1000 + i);
    r[6] = static_cast<std::uint8_t>(rpm);
    r[7] = static_cast<std::uint8_t>(rpm >> 8);
    r[12] = static_cast<std::uint8_t>(i % 200);
}

struct ViewerFixture {
    ViewerFixture() : viewer(&f.doc, nullptr) {
        f.doc.definition().LoadDefinitionContent(ViewerItems);
        EXPECT_TRUE(viewer.BuildLegend());
    }
    std::string log(const std::string& name, std::uint64_t count,
                    const std::function<void(std::uint64_t, LogFormat::Record&)>& fill = indexed) {
        return writeTestLog(f.scratch, name + ".LOG", count, fill);
    }
    // The record index plotted in column c (trace 1 holds it).
    float column(int c) { return viewer.engine().GetColumnValue(1, c); }
    std::string label(int c) { return std::string(viewer.engine().GetXLabel(c)->view()); }

    DocFixture f;
    CDataViewerModel viewer;
};

TEST(DataViewer, LegendFromThePlottedItems) {
    ViewerFixture x;
    const auto& traces = x.viewer.traces();
    ASSERT_EQ(traces.size(), 3u); // DefLogState 1 only at data level 1
    EXPECT_EQ(traces[0].colour, 0x0000FFu);
    EXPECT_EQ(traces[0].width, 3);
    EXPECT_EQ(traces[0].penStyle, 0x12000u);
    EXPECT_EQ(traces[0].legendLineWidth, 5);
    EXPECT_EQ(traces[0].helpText, "First line\nsecond line");
    EXPECT_TRUE(traces[0].shown);  // Tach1
    EXPECT_FALSE(traces[1].shown); // Index
    EXPECT_TRUE(traces[2].shown);  // contains OSSRPM1
    EXPECT_EQ(traces[1].colour, 0x00FF00u);
    EXPECT_EQ(traces[2].x0, 185);
    EXPECT_EQ(traces[2].top, 60);
    EXPECT_EQ(traces[2].bottom, 80);
    EXPECT_EQ(traces[2].x1, 310);
    const GraphTrace* t0 = x.viewer.engine().GetTrace(0);
    EXPECT_EQ(t0->width, 3);
    EXPECT_FLOAT_EQ(t0->multiplier, 0.01f);
    EXPECT_EQ(t0->callOutFormat, "%s s: %.0f rpm");
    EXPECT_EQ(t0->visible, 1);
    EXPECT_EQ(x.viewer.engine().GetTrace(3)->visible, 0);

    x.viewer.SetTraceShown(1, true);
    EXPECT_EQ(x.f.settings.getInt("GraphicalDataViewerItems", "Index", 0), 1);
    EXPECT_EQ(x.viewer.engine().GetTrace(1)->visible, 1);
}

TEST(DataViewer, OpenShowsTheWholeLogAndRejectsShortFiles) {
    ViewerFixture x;
    const std::string thousand = x.log("thousand", 1000);
    ASSERT_TRUE(x.viewer.OpenLogFile(thousand));
    EXPECT_EQ(x.viewer.zoom(), 4u); // 5 records per column
    EXPECT_EQ(x.viewer.scrollLimit(), 19);
    EXPECT_EQ(x.viewer.caption(), "Log File Data Viewer: " + thousand);
    EXPECT_TRUE(x.viewer.saveEnabled());
    EXPECT_EQ(x.viewer.mode(), ViewerMode::Log);
    EXPECT_FLOAT_EQ(x.column(199), 995.0f);
    EXPECT_EQ(x.label(1), "0.05"); // 5 records of 20 ticks
    // The vertical range covers every column of the page.
    EXPECT_FLOAT_EQ(x.viewer.engine().GetTrace(1)->minimum, 0.0f);
    EXPECT_FLOAT_EQ(x.viewer.engine().GetTrace(1)->maximum, 995.0f);

    // 150 records at zoom 0: 150 columns, the rest without label or line.
    ASSERT_TRUE(x.viewer.OpenLogFile(x.log("short", 150)));
    EXPECT_EQ(x.viewer.zoom(), 0u);
    EXPECT_EQ(x.viewer.scrollLimit(), 14);
    EXPECT_EQ(x.viewer.engine().GetValidCount(), 150);
    EXPECT_EQ(x.label(149), "1.49");
    EXPECT_EQ(x.label(150), "");
    EXPECT_EQ(x.label(199), "");
    // The multiplier scales the plotted value.
    EXPECT_FLOAT_EQ(x.viewer.engine().GetColumnValue(0, 3), 10.03f);
    // Out of the item's limits: missing (output speed above 100).
    EXPECT_EQ(x.viewer.engine().GetPoint(2, 100)->missing, 0);
    EXPECT_EQ(x.viewer.engine().GetPoint(2, 101)->missing, 1);
    EXPECT_FLOAT_EQ(x.viewer.engine().GetTrace(2)->maximum, 100.0f); // missing ones left out

    // Header and reserved block alone: a valid log without records, shown as such.
    const std::string empty = x.log("empty", 0);
    ASSERT_TRUE(x.viewer.OpenLogFile(empty));
    EXPECT_EQ(x.viewer.mode(), ViewerMode::Log);
    EXPECT_EQ(x.viewer.recordCount(), 0u);
    EXPECT_EQ(x.viewer.zoom(), 0u);
    EXPECT_EQ(x.viewer.engine().GetValidCount(), 0);
    EXPECT_EQ(x.label(0), "");
    x.viewer.Zoom(+1);
    x.viewer.Scroll(ViewerScroll::End);
    EXPECT_EQ(x.viewer.zoom(), 0u);
    EXPECT_EQ(x.viewer.firstRecord(), 0u);
    x.viewer.ApplyFilter(true, {});
    EXPECT_EQ(x.viewer.mode(), ViewerMode::FilteredLog);
    EXPECT_EQ(x.viewer.recordCount(), 0u);

    // Shorter than header and reserved block: rejected, the viewer empty.
    std::filesystem::resize_file(empty, 4223);
    EXPECT_FALSE(x.viewer.OpenLogFile(empty));
    EXPECT_EQ(x.viewer.mode(), ViewerMode::Empty);
    EXPECT_EQ(x.viewer.caption(), "Graphical Data Viewer");
    EXPECT_FALSE(x.viewer.saveEnabled());
    EXPECT_EQ(x.viewer.engine().GetValidCount(), 0);
}

TEST(DataViewer, GapMarkersAndLabels) {
    ViewerFixture x;
    // 20 ticks apart, except a step of 100 ticks before record 5 and one of 65 before 8.
    const std::string path = x.log("gaps", 20, [](std::uint64_t i, LogFormat::Record& r) {
        std::uint32_t ts = 1000 + 20 * static_cast<std::uint32_t>(i);
        if (i >= 5)
            ts += 80;
        if (i >= 8)
            ts += 45;
        for (int b = 0; b < 4; ++b)
            r[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(ts >> (8 * b));
    });
    ASSERT_TRUE(x.viewer.OpenLogFile(path));
    for (int c = 0; c < 20; ++c)
        EXPECT_EQ(x.viewer.engine().GetXLabel(c)->gapMarker, c == 5 ? 1 : 0) << c;
    EXPECT_EQ(x.label(4), "0.04");
    EXPECT_EQ(x.label(5), "0.09");

    // Zoomed out (10 records a column, 200 ticks), a drop-out is marked only from half a
    // column's time on (more than 335 ticks between columns): 100 ticks missing before
    // record 500 are not marked, 150 before record 1500 are.
    const std::string wide = x.log("wide", 2000, [](std::uint64_t i, LogFormat::Record& r) {
        const std::uint32_t ts = 1000 + 20 * static_cast<std::uint32_t>(i) + (i >= 500 ? 100 : 0) +
                                 (i >= 1500 ? 150 : 0);
        for (int b = 0; b < 4; ++b)
            r[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(ts >> (8 * b));
    });
    ASSERT_TRUE(x.viewer.OpenLogFile(wide));
    ASSERT_EQ(x.viewer.zoom(), 9u);
    for (int c = 0; c < 200; ++c)
        EXPECT_EQ(x.viewer.engine().GetXLabel(c)->gapMarker, c == 150 ? 1 : 0) << c;
}

// Timestamps of a log whose controller restarted before record `restart`: 20 ticks apart,
// the first part after about an hour of running, the second from 40 after the power-up.
void restartingClock(std::uint64_t i, LogFormat::Record& r, std::uint64_t restart) {
    const std::uint32_t ts = i < restart ? 7200000u + 20 * static_cast<std::uint32_t>(i)
                                         : 40 + 20 * static_cast<std::uint32_t>(i - restart);
    for (int b = 0; b < 4; ++b)
        r[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(ts >> (8 * b));
    indexed(i, r);
}

TEST(DataViewer, AControllerRestartIsANewSegmentNotAJump) {
    ViewerFixture x;
    const std::string path = x.log(
        "restart", 20, [](std::uint64_t i, LogFormat::Record& r) { restartingClock(i, r, 12); });
    ASSERT_TRUE(x.viewer.OpenLogFile(path));
    // The time goes on from where the first segment ended; one gap marker at the restart.
    for (int c = 0; c < 20; ++c)
        EXPECT_EQ(x.viewer.engine().GetXLabel(c)->gapMarker, c == 12 ? 1 : 0) << c;
    EXPECT_EQ(x.label(11), "0.11");
    EXPECT_EQ(x.label(12), "0.11");
    EXPECT_EQ(x.label(13), "0.12");
    EXPECT_EQ(x.label(19), "0.18");

    LogTimeline line;
    ASSERT_TRUE(line.scan(path));
    ASSERT_EQ(line.segments().size(), 2u);
    EXPECT_EQ(line.segments()[1].firstRecord, 12u);
    EXPECT_DOUBLE_EQ(line.duration(), (11 * 20 + 7 * 20) / 2000.0);
    // A step forward across the 32-bit wrap stays in its segment.
    LogTimeline wrap;
    EXPECT_FALSE(wrap.add(0xFFFFFFF0u));
    EXPECT_FALSE(wrap.add(0x00000004u));
    EXPECT_EQ(wrap.segments().size(), 1u);
    EXPECT_DOUBLE_EQ(wrap.duration(), 20 / 2000.0);
}

// Times as seconds (the default) or as a clock that fits the 8 characters of a column label;
// the choice is kept in the settings and relabels the page.
TEST(DataViewer, TimeLabelsAsSecondsOrClock) {
    ViewerFixture x;
    const struct {
        double seconds;
        const char* plain;
        const char* clock;
    } cases[] = {
        {0.0, "0.00", "0:00.00"},
        {83.456, "83.46", "1:23.45"},
        {3599.999, "3600.00", "59:59.99"},
        {3723.5, "3723.50", "1:02:03"},
        {359999.0, "359999.00", "99:59:59"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(x.viewer.TimeLabel(c.seconds), c.plain);
        x.viewer.SetClockTime(true);
        EXPECT_EQ(x.viewer.TimeLabel(c.seconds), c.clock);
        EXPECT_LE(std::string(c.clock).size(), kGraphXLabelLength);
        x.viewer.SetClockTime(false);
    }
    ASSERT_TRUE(x.viewer.OpenLogFile(x.log("clock", 20000)));
    x.viewer.SetClockTime(true);
    EXPECT_EQ(x.f.settings.getInt("GraphicalDataViewer", "ClockTime", 0), 1);
    EXPECT_EQ(x.label(199), "3:19.00"); // record 19900, 10 ms apart
    CDataViewerModel again(&x.f.doc, nullptr);
    EXPECT_TRUE(again.clockTime());
}

// A restart past the part of the time line read when the log opens: the background pass
// completes the time line, and the labels, the cursor and a full scan (as `log info` and
// `controller log` make it) agree to the record.
TEST(DataViewer, TimesAreRightPastAMillionRecordsWithARestart) {
    ViewerFixture x;
    constexpr std::uint64_t Count = LogTimeline::ScanLimit + 60000;
    constexpr std::uint64_t Restart = LogTimeline::ScanLimit + 20000;
    const std::string path = x.log("million", Count, [](std::uint64_t i, LogFormat::Record& r) {
        restartingClock(i, r, Restart);
    });
    const double last = static_cast<double>((Restart - 1) * 20 + (Count - 1 - Restart) * 20) / 2000;
    LogTimeline full;
    ASSERT_TRUE(full.scan(path));
    EXPECT_DOUBLE_EQ(full.duration(), last);
    EXPECT_EQ(full.segments().size(), 2u);

    ASSERT_TRUE(x.viewer.OpenLogFile(path));
    x.viewer.WaitForSummary();
    EXPECT_EQ(x.viewer.timeline().segments().size(), 2u);
    x.viewer.Scroll(ViewerScroll::End);
    int lastColumn = CDataViewerModel::Columns - 1;
    while (lastColumn > 0 && x.label(lastColumn).empty())
        --lastColumn;
    const std::uint64_t record = x.viewer.firstRecord() + lastColumn * (x.viewer.zoom() + 1ull);
    ASSERT_GT(record, Restart);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.2f",
                  static_cast<double>((Restart - 1) * 20 + (record - Restart) * 20) / 2000);
    EXPECT_EQ(x.label(lastColumn), expected);
}

// Steps are taken modulo 2^32: a controller that started again (its clock steps back) leaves a
// gap, a clock that wraps does not.
TEST(DataViewer, GapMarkersOfAClockThatStartsAgainOrWraps) {
    ViewerFixture x;
    const std::string path = x.log("restart", 20, [](std::uint64_t i, LogFormat::Record& r) {
        std::uint32_t ts = 0xFFFFFF00u + 20 * static_cast<std::uint32_t>(i); // wraps at 13
        if (i >= 16)
            ts = 40 + 20 * static_cast<std::uint32_t>(i - 16); // started again
        for (int b = 0; b < 4; ++b)
            r[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(ts >> (8 * b));
    });
    ASSERT_TRUE(x.viewer.OpenLogFile(path));
    for (int c = 0; c < 20; ++c)
        EXPECT_EQ(x.viewer.engine().GetXLabel(c)->gapMarker, c == 16 ? 1 : 0) << c;
}

// The highest value drawn for `trace` on the page: its plotted samples and column spans.
float drawnPeak(CGraphEngine& engine, int trace) {
    float peak = -1e30f;
    for (int p = 0; p < CDataViewerModel::Columns; ++p) {
        if (!engine.GetPoint(trace, p)->missing)
            peak = std::max(peak, engine.GetPoint(trace, p)->value);
        if (const GraphRange* r = engine.GetRange(trace, p))
            peak = std::max(peak, r->high);
    }
    return peak;
}

// A one-record flare of engine speed stays on the page at every zoom, while the columns keep
// their plotted samples (the cursor and call-outs read those): before the background pass
// from the records themselves up to DirectSpan records a column, after it at any zoom.
TEST(DataViewer, AOneRecordSpikeIsDrawnAtEveryZoom) {
    ViewerFixture x;
    constexpr std::uint64_t Spike = 123457;
    const std::string path = x.log("spike", 200000, [](std::uint64_t i, LogFormat::Record& r) {
        indexed(i, r);
        const std::uint16_t rpm = i == Spike ? 7000 : 1000;
        r[6] = static_cast<std::uint8_t>(rpm);
        r[7] = static_cast<std::uint8_t>(rpm >> 8);
    });
    ASSERT_TRUE(x.viewer.OpenLogFile(path));
    auto pageOnSpike = [&] {
        const std::uint64_t unit = (x.viewer.zoom() + 1ull) * 10;
        x.viewer.Scroll(ViewerScroll::Home);
        x.viewer.Scroll(ViewerScroll::Thumb, static_cast<int>(Spike / unit));
    };
    // Zoomed in no further than DirectSpan records a column, the page needs no summary.
    while (x.viewer.zoom() + 1 > CDataViewerModel::DirectSpan)
        x.viewer.Zoom(-1);
    pageOnSpike();
    EXPECT_FLOAT_EQ(drawnPeak(x.viewer.engine(), 0), 70.0f) << "zoom " << x.viewer.zoom();

    x.viewer.WaitForSummary();
    ASSERT_NE(x.viewer.summary(), nullptr);
    x.viewer.OpenLogFile(path); // the whole log again: the summary of the same file is kept
    x.viewer.WaitForSummary();
    std::uint32_t last = ~0u;
    while (x.viewer.zoom() != last) {
        last = x.viewer.zoom();
        pageOnSpike();
        EXPECT_FLOAT_EQ(drawnPeak(x.viewer.engine(), 0), 70.0f) << "zoom " << x.viewer.zoom();
        EXPECT_FLOAT_EQ(x.viewer.engine().GetTrace(0)->maximum, 70.0f);
        x.viewer.Zoom(-1);
    }
    EXPECT_EQ(last, 0u);
    // The plotted samples are the records the columns begin with, as before.
    x.viewer.Zoom(+1);
    x.viewer.Scroll(ViewerScroll::Home);
    EXPECT_FLOAT_EQ(x.viewer.engine().GetColumnValue(0, 3), 10.0f);
    EXPECT_EQ(x.viewer.engine().GetRange(0, 3)->low, 10.0f);
}

// The wheel and the keys zoom around a column (the pointer's, the cursor's): the record drawn
// there stays there. A dragged range fills the page; Zoom Back returns page by page.
TEST(DataViewer, ZoomAroundAColumnToARangeAndBack) {
    ViewerFixture x;
    ASSERT_TRUE(x.viewer.OpenLogFile(x.log("anchor", 100000)));
    for (int i = 0; i < 10; ++i)
        x.viewer.Zoom(-1);
    x.viewer.Scroll(ViewerScroll::Thumb, static_cast<int>(x.viewer.scrollLimit() / 2));
    const struct {
        float column;
        int step;
    } cases[] = {{40.0f, -1}, {40.0f, +1}, {0.0f, -1}, {180.0f, +1}, {199.0f, -1}};
    for (const auto& c : cases) {
        const int column = static_cast<int>(c.column);
        const float before = x.column(column);
        x.viewer.HandleWheel(c.step < 0 ? 120 : -120, c.column);
        EXPECT_NEAR(x.column(column), before, x.viewer.zoom() + 1.0f)
            << "column " << c.column << " step " << c.step;
    }

    const std::uint32_t zoom = x.viewer.zoom();
    const std::uint64_t first = x.viewer.firstRecord();
    const float at50 = x.column(50);
    const float at150 = x.column(150);
    ASSERT_TRUE(x.viewer.ZoomToColumns(150.0f, 50.0f));
    EXPECT_FLOAT_EQ(x.column(0), at50);
    EXPECT_EQ(x.viewer.zoom(), static_cast<std::uint32_t>((at150 - at50) / 200));
    EXPECT_TRUE(x.viewer.canZoomBack());
    ASSERT_TRUE(x.viewer.ZoomBack());
    EXPECT_EQ(x.viewer.zoom(), zoom);
    EXPECT_EQ(x.viewer.firstRecord(), first);
    EXPECT_FALSE(x.viewer.canZoomBack());
}

TEST(DataViewer, ZoomAndScrollArithmetic) {
    ViewerFixture x;
    ASSERT_TRUE(x.viewer.OpenLogFile(x.log("big", 100000)));
    EXPECT_EQ(x.viewer.zoom(), 499u);
    // All the way in, then out step by step: 1, 2, ... 9, then 11.
    while (x.viewer.zoom() > 0)
        x.viewer.Zoom(-1);
    EXPECT_EQ(x.viewer.firstRecord(), 49900u); // 100 records per zoom step, to the right
    x.viewer.Zoom(-1);                         // in from 0: nothing changes
    EXPECT_EQ(x.viewer.zoom(), 0u);
    for (int i = 0; i < 9; ++i)
        x.viewer.Zoom(+1);
    EXPECT_EQ(x.viewer.zoom(), 9u);
    EXPECT_EQ(x.viewer.scrollLimit(), 999);
    x.viewer.Scroll(ViewerScroll::Thumb, 10);
    EXPECT_EQ(x.viewer.firstRecord(), 1000u);
    EXPECT_FLOAT_EQ(x.column(0), 1000.0f);
    EXPECT_FLOAT_EQ(x.column(1), 1010.0f);
    x.viewer.Zoom(+1); // 9 -> 11, the middle of the page stays
    EXPECT_EQ(x.viewer.zoom(), 11u);
    EXPECT_EQ(x.viewer.firstRecord(), 800u);
    EXPECT_EQ(x.viewer.scrollPosition(), 6);
    EXPECT_FLOAT_EQ(x.column(1), 812.0f);
    x.viewer.Zoom(-1); // 11 -> 9
    EXPECT_EQ(x.viewer.zoom(), 9u);
    EXPECT_EQ(x.viewer.firstRecord(), 1000u);

    const struct {
        ViewerScroll action;
        int position;
        std::int64_t expected;
    } steps[] = {{ViewerScroll::LineRight, 0, 11},  {ViewerScroll::PageRight, 0, 31},
                 {ViewerScroll::PageLeft, 0, 11},   {ViewerScroll::LineLeft, 0, 10},
                 {ViewerScroll::End, 0, 999},       {ViewerScroll::PageRight, 0, 999},
                 {ViewerScroll::LineRight, 0, 999}, {ViewerScroll::Home, 0, 0},
                 {ViewerScroll::LineLeft, 0, 0},    {ViewerScroll::PageLeft, 0, 0},
                 {ViewerScroll::Thumb, 5000, 999},  {ViewerScroll::Thumb, 42, 42}};
    x.viewer.Scroll(ViewerScroll::Thumb, 10);
    for (const auto& s : steps) {
        x.viewer.Scroll(s.action, s.position);
        EXPECT_EQ(x.viewer.scrollPosition(), s.expected);
        EXPECT_EQ(x.viewer.firstRecord(), static_cast<std::uint64_t>(s.expected) * 100);
    }
    // Keys and the wheel route to the same steps.
    EXPECT_TRUE(x.viewer.HandleKey(kGraphKeyPageDown));
    EXPECT_EQ(x.viewer.scrollPosition(), 62);
    EXPECT_TRUE(x.viewer.HandleKey(kGraphKeyLeft));
    EXPECT_EQ(x.viewer.scrollPosition(), 61);
    EXPECT_TRUE(x.viewer.HandleKey(kGraphKeyDown));
    EXPECT_EQ(x.viewer.zoom(), 11u);
    x.viewer.HandleWheel(120); // away from the user: in
    EXPECT_EQ(x.viewer.zoom(), 9u);
    EXPECT_FALSE(x.viewer.HandleKey(kGraphKeyHome));

    // Out of a small log: never further than the whole log.
    ASSERT_TRUE(x.viewer.OpenLogFile(x.log("small", 300)));
    EXPECT_EQ(x.viewer.zoom(), 1u);
    x.viewer.Zoom(+1);
    EXPECT_EQ(x.viewer.zoom(), 1u);
}

// Records with an upshift at 500, gear byte 2 and throttle 80 everywhere.
void shifts(std::uint64_t i, LogFormat::Record& r) {
    indexed(i, r);
    r[35] = 2;
    r[41] = 80;
    if (i == 500)
        r[4] = 1;
}

TEST(DataViewer, FilteredViewAndCancel) {
    ViewerFixture x;
    const std::string path = x.log("filter", 1000, shifts);
    ASSERT_TRUE(x.viewer.OpenLogFile(path));
    LogFilter::Options upshifts;
    upshifts.upshifts = true;
    x.viewer.ApplyFilter(true, upshifts);
    EXPECT_EQ(x.viewer.mode(), ViewerMode::FilteredLog);
    EXPECT_EQ(x.viewer.caption(), "Log File Data Viewer: " + path + ", Filtered View");
    const std::string filtered = x.viewer.filteredPath();
    ASSERT_NE(filtered.find("~QMDLog"), std::string::npos);
    EXPECT_EQ(x.viewer.recordCount(), 1u + 199u); // record 0 and 401 .. 599
    EXPECT_EQ(x.viewer.zoom(), 0u);
    EXPECT_FLOAT_EQ(x.column(0), 0.0f);
    EXPECT_FLOAT_EQ(x.column(1), 401.0f);
    EXPECT_FLOAT_EQ(x.column(199), 599.0f);
    EXPECT_EQ(x.viewer.path(), path);

    // The copy name marks edited data; saving only the filtered data makes the copy current.
    EXPECT_EQ(x.viewer.ProposedCopyName(true), LogFormat::logCopyName(path, true));
    EXPECT_EQ(x.viewer.ProposedCsvName(), LogFormat::csvExportName(path));
    const std::string whole = x.f.scratch.path() + "/whole.LOG";
    ASSERT_TRUE(x.viewer.SaveCopy(whole, false)); // the entire log: path and caption stay
    EXPECT_EQ(std::filesystem::file_size(whole), std::filesystem::file_size(path));
    EXPECT_EQ(x.viewer.path(), path);
    EXPECT_EQ(x.viewer.caption(), "Log File Data Viewer: " + path + ", Filtered View");
    const std::string csv = x.f.scratch.path() + "/filtered.CSV";
    ASSERT_TRUE(x.viewer.SaveCsv(csv, true));
    EXPECT_GT(std::filesystem::file_size(csv), 0u);

    // Cancel: the whole log again, and the filtered file is gone.
    x.viewer.ApplyFilter(false, {});
    EXPECT_EQ(x.viewer.mode(), ViewerMode::Log);
    EXPECT_EQ(x.viewer.caption(), "Log File Data Viewer: " + path);
    EXPECT_EQ(x.viewer.recordCount(), 1000u);
    EXPECT_EQ(x.viewer.zoom(), 4u);
    EXPECT_FALSE(std::filesystem::exists(filtered));
    EXPECT_TRUE(x.viewer.filteredPath().empty());

    // Gear and throttle bounds: gear 3 only keeps everything, a throttle floor above it none
    // (the first record is always copied).
    LogFilter::Options gear3;
    gear3.minGear = gear3.maxGear = 3;
    x.viewer.ApplyFilter(true, gear3);
    EXPECT_EQ(x.viewer.recordCount(), 1000u);
    LogFilter::Options throttle;
    throttle.minTps = 41;
    x.viewer.ApplyFilter(true, throttle);
    EXPECT_EQ(x.viewer.recordCount(), 1u);

    // Saving the filtered data under a name makes that the current log.
    const std::string edit = x.f.scratch.path() + "/edit.LOG";
    ASSERT_TRUE(x.viewer.SaveCopy(edit, true));
    EXPECT_EQ(x.viewer.path(), edit);
    EXPECT_EQ(x.viewer.caption(), "Log File Data Viewer: " + edit);
}

// The names of the files in `dir`, sorted.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each long operation, cancelled while it runs, leaves no file behind (neither its target nor
// a temporary one) and the view as it was; run whole, it does what the command does.
TEST(DataViewer, CancelledJobsLeaveNothingAndTheViewAsItWas) {
    ViewerFixture x;
    // Filtered files go to the temporary directory: here, one of the test's own.
    const std::string temporary = x.f.scratch.path() + "/tmp";
    std::filesystem::create_directory(temporary);
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string restore = oldTmp != nullptr ? oldTmp : "";
    ::setenv("TMPDIR", temporary.c_str(), 1);
    const std::string path = x.log("jobs", 5000, shifts);
    ASSERT_TRUE(x.viewer.OpenLogFile(path));
    x.viewer.WaitForSummary();
    const std::string csv = x.f.scratch.path() + "/jobs.CSV";
    const std::string copy = x.f.scratch.path() + "/copy.LOG";
    LogFilter::Options upshifts;
    upshifts.upshifts = true;
    const std::vector<std::string> before = filesIn(x.f.scratch.path());
    for (int which = 0; which < 3; ++which) {
        ViewerJob job = which == 0   ? x.viewer.SaveCsvJob(csv, false)
                        : which == 1 ? x.viewer.SaveCopyJob(copy, false)
                                     : x.viewer.FilterJob(upshifts);
        WorkProgress progress;
        progress.cancel();
        EXPECT_FALSE(job.work(progress)) << job.title;
        EXPECT_GT(progress.total(), 0u) << job.title;
        job.finish(false, true);
        EXPECT_EQ(filesIn(x.f.scratch.path()), before) << job.title;
        EXPECT_EQ(x.viewer.mode(), ViewerMode::Log) << job.title;
        EXPECT_EQ(x.viewer.caption(), "Log File Data Viewer: " + path);
        EXPECT_EQ(x.viewer.recordCount(), 5000u);
    }
    // Run whole, with progress counted to the end.
    ViewerJob job = x.viewer.SaveCsvJob(csv, false);
    WorkProgress progress;
    ASSERT_TRUE(job.work(progress));
    job.finish(true, false);
    EXPECT_EQ(progress.done(), 5000u);
    EXPECT_TRUE(std::filesystem::exists(csv));
    ViewerJob filter = x.viewer.FilterJob(upshifts);
    ASSERT_TRUE(filter.work(progress));
    filter.finish(true, false);
    EXPECT_EQ(x.viewer.mode(), ViewerMode::FilteredLog);
    EXPECT_LT(x.viewer.recordCount(), 5000u);
    EXPECT_EQ(x.viewer.filteredPath().rfind(temporary, 0), 0u);
    if (oldTmp != nullptr)
        ::setenv("TMPDIR", restore.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

TEST(DataViewer, FilteredCopyToANamedTarget) {
    ViewerFixture x;
    const std::string path = x.log("named", 300, shifts);
    const auto size = std::filesystem::file_size(path);
    // Without a log nothing is copied, and an existing target is left alone.
    EXPECT_FALSE(x.viewer.WriteFilteredLog(path));
    EXPECT_EQ(std::filesystem::file_size(path), size);

    ASSERT_TRUE(x.viewer.OpenLogFile(path));
    // Over the log itself: refused, and the log stays whole.
    EXPECT_FALSE(x.viewer.WriteFilteredLog(path));
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), size);
    EXPECT_EQ(x.viewer.path(), path);

    // Elsewhere: the copy (no filter set: every record) becomes the current path.
    const std::string copy = x.f.scratch.path() + "/named_copy.LOG";
    ASSERT_TRUE(x.viewer.WriteFilteredLog(copy));
    EXPECT_EQ(std::filesystem::file_size(copy), size);
    EXPECT_EQ(x.viewer.path(), copy);
    EXPECT_TRUE(x.viewer.filteredPath().empty());
}

TEST(DataViewer, FilterBeforeAnyLog) {
    ViewerFixture x;
    x.viewer.ApplyFilter(true, {});
    EXPECT_EQ(x.viewer.caption(), "Log File Data Viewer: , Filtered View");
    EXPECT_EQ(x.viewer.recordCount(), 0u);
    EXPECT_TRUE(x.viewer.filteredPath().empty());
    EXPECT_EQ(x.viewer.engine().GetValidCount(), 0);
}

TEST(DataViewer, LiveSamplesFillTheRingAndRelabel) {
    ViewerFixture x;
    ASSERT_TRUE(x.viewer.OpenLogFile(x.log("before_live", 400)));
    // Not live: samples are dropped.
    x.viewer.SetLiveValue(0, 1.0f, false);
    x.viewer.LiveSampleDone();
    EXPECT_EQ(x.viewer.liveSampleCount(), 0u);

    // A hover call-out over the log goes with it.
    ASSERT_TRUE(x.viewer.engine().SetCallOut(0, 150));
    int repaints = 0;
    x.viewer.setRepaintRequest([&] { ++repaints; });
    x.viewer.ViewLiveData();
    int callOutTrace = 0, callOutPoint = 0;
    x.viewer.engine().GetCallOut(callOutTrace, callOutPoint);
    EXPECT_EQ(callOutTrace, -1);
    EXPECT_EQ(callOutPoint, -1);
    EXPECT_EQ(x.label(150), "15") << "no time of the log stays behind";
    EXPECT_EQ(x.viewer.mode(), ViewerMode::Live);
    EXPECT_EQ(x.viewer.caption(), "Live Data Viewer");
    EXPECT_FALSE(x.viewer.saveEnabled());
    EXPECT_FALSE(x.viewer.viewLiveEnabled());
    EXPECT_EQ(x.viewer.path(), "");
    EXPECT_EQ(x.viewer.recordCount(), 0u);
    EXPECT_FALSE(x.viewer.SetLiveValue(50, 1.0f, false));
    for (int s = 0; s < 205; ++s) {
        EXPECT_TRUE(x.viewer.SetLiveValue(0, static_cast<float>(s), false));
        x.viewer.SetLiveValue(1, 0.0f, s % 2 == 1);
        x.viewer.LiveSampleDone();
    }
    EXPECT_EQ(x.viewer.liveSampleCount(), 205u);
    EXPECT_EQ(repaints, 205);
    // The ring scrolled by 5 columns: column 0 shows sample 5, value x multiplier.
    EXPECT_EQ(x.viewer.engine().GetRingStart(), 5);
    EXPECT_FLOAT_EQ(x.viewer.engine().GetColumnValue(0, 0), 0.05f);
    EXPECT_FLOAT_EQ(x.viewer.engine().GetTrace(0)->minimum, 0.05f); // the range follows the ring
    EXPECT_FLOAT_EQ(x.viewer.engine().GetTrace(0)->maximum, 2.04f);
    EXPECT_EQ(x.label(0), "21"); // (205 + 5) / 10
    EXPECT_EQ(x.label(10), "22");
    EXPECT_EQ(x.label(15), "22.5") << "every column has its time for a call-out";
    for (int c = 0; c < 200; ++c)
        EXPECT_EQ(x.viewer.engine().GetXLabel(c)->gapMarker, 0);

    // A lost stream: the sample after it follows a gap, and its marker scrolls with it.
    auto markers = [&x] {
        std::vector<int> at;
        for (int c = 0; c < 200; ++c)
            if (x.viewer.engine().GetXLabel(c)->gapMarker != 0)
                at.push_back(c);
        return at;
    };
    x.viewer.LiveStreamGap();
    EXPECT_EQ(markers(), std::vector<int>{}); // nothing until the stream comes back
    x.viewer.LiveSampleDone();                // sample 205, in the last column
    EXPECT_EQ(markers(), std::vector<int>{199});
    for (int s = 0; s < 199; ++s)
        x.viewer.LiveSampleDone();
    EXPECT_EQ(markers(), std::vector<int>{0});
    x.viewer.LiveSampleDone();
    EXPECT_EQ(markers(), std::vector<int>{});
    // A new live view starts without gaps.
    x.viewer.LiveStreamGap();
    x.viewer.ViewLiveData();
    x.viewer.LiveSampleDone();
    EXPECT_EQ(markers(), std::vector<int>{});
}

TEST(DataViewer, ATenGigabyteLogOpensAtOnce) {
    ViewerFixture x;
    // A sparse file: header, reserved block and first record written, the rest a hole.
    const std::string path = x.log("huge", 1);
    constexpr std::uint64_t Size = 10ull * 1024 * 1024 * 1024;
    std::error_code error;
    std::filesystem::resize_file(path, Size, error);
    if (error)
        GTEST_SKIP() << "no sparse file here: " << error.message();
    ASSERT_TRUE(x.viewer.OpenLogFile(path));
    const std::uint64_t records = (Size - 4224) / 128;
    EXPECT_EQ(x.viewer.recordCount(), records);
    EXPECT_EQ(x.viewer.zoom(), static_cast<std::uint32_t>((records - 1) / 200));
    EXPECT_EQ(x.viewer.engine().GetValidCount(), 200);
    x.viewer.Scroll(ViewerScroll::End);
    const std::uint64_t step = x.viewer.zoom() + 1;
    const std::uint64_t first = x.viewer.firstRecord();
    EXPECT_EQ(first, static_cast<std::uint64_t>(x.viewer.scrollLimit()) * 10 * step);
    EXPECT_EQ(x.viewer.engine().GetValidCount(), (records - first + step - 1) / step);

    // Zoomed in, the zoom steps out no further than 9999 and more; Fit Whole Log goes all the
    // way, and Zoom Back returns.
    x.viewer.Zoom(-1);
    while (x.viewer.zoom() > 9999)
        x.viewer.Zoom(-1);
    for (int i = 0; i < 5; ++i)
        x.viewer.Zoom(+1);
    EXPECT_LT(x.viewer.zoom(), 12000u);
    const std::uint32_t stepped = x.viewer.zoom();
    x.viewer.FitWholeLog();
    EXPECT_EQ(x.viewer.zoom(), static_cast<std::uint32_t>((records - 1) / 200));
    EXPECT_EQ(x.viewer.firstRecord(), 0u);
    ASSERT_TRUE(x.viewer.ZoomBack());
    EXPECT_EQ(x.viewer.zoom(), stepped);
    EXPECT_FALSE(x.viewer.ZoomBack());
}

} // namespace

// The vertical cursor: a click places it on the record drawn there, the arrow keys move it one
// record (scrolling the page when it leaves it), and it reads every shown item there.
TEST(DataViewer, CursorPlacedByClickMovedByKeysReadsTheShownItems) {
    ViewerFixture x;
    CGraphEngine& engine = x.viewer.engine();
    EXPECT_FALSE(x.viewer.PlaceCursor(100)) << "nothing shown";
    ASSERT_TRUE(x.viewer.OpenLogFile(x.log("cursor", 1000)));
    ASSERT_EQ(x.viewer.zoom(), 4u);
    RecordingCanvas canvas;
    engine.SetGeometry(20, 20, 820, 400);
    engine.MeasureXLabels(canvas);
    engine.Draw(canvas);

    ASSERT_TRUE(x.viewer.PlaceCursor(engine.ColumnToX(10.0f) + 1));
    EXPECT_EQ(x.viewer.cursorRecord(), 50u);
    EXPECT_FLOAT_EQ(x.viewer.CursorColumn(), 10.0f);
    CursorReadout r = x.viewer.ReadCursor();
    EXPECT_EQ(r.time, x.label(10) + " s");
    // Shown by default: engine speed and output speed; the record index is hidden.
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_EQ(r.items[0].name, "Engine RPM");
    EXPECT_EQ(r.items[0].value, "1050");
    EXPECT_EQ(r.items[1].name, "Output");
    EXPECT_EQ(r.items[1].value, "50");

    // One record per key, between the columns of a zoomed-out page.
    EXPECT_TRUE(x.viewer.HandleKey(kGraphKeyRight));
    EXPECT_EQ(x.viewer.cursorRecord(), 51u);
    EXPECT_FLOAT_EQ(x.viewer.CursorColumn(), 10.2f);
    EXPECT_EQ(x.viewer.ReadCursor().items[0].value, "1051");
    EXPECT_EQ(x.viewer.firstRecord(), 0u) << "the keys move the cursor, not the page";
    for (int i = 0; i < 100; ++i)
        x.viewer.HandleKey(kGraphKeyLeft);
    EXPECT_EQ(x.viewer.cursorRecord(), 0u) << "stops at the first record";

    // A value out of its item's range reads as missing, as the page leaves it out.
    x.viewer.MoveCursor(150);
    EXPECT_EQ(x.viewer.ReadCursor().items[1].value, "--");

    // Zoomed in, the page scrolls to keep the cursor in view.
    while (x.viewer.zoom() > 0)
        x.viewer.Zoom(-1);
    x.viewer.MoveCursor(600);
    EXPECT_EQ(x.viewer.cursorRecord(), 750u);
    EXPECT_GT(x.viewer.firstRecord(), 550u);
    EXPECT_GE(x.viewer.CursorColumn(), 0.0f);
    EXPECT_LE(x.viewer.CursorColumn(), 199.0f);

    x.viewer.ViewLiveData();
    EXPECT_FALSE(x.viewer.cursorPlaced());
    EXPECT_TRUE(x.viewer.ReadCursor().items.empty());

    // Live: the cursor stands on a column; its time follows the column labels.
    for (int s = 0; s < 205; ++s) {
        x.viewer.SetLiveValue(0, static_cast<float>(1000 + s), false);
        x.viewer.SetLiveValue(2, 0.0f, true);
        x.viewer.LiveSampleDone();
    }
    ASSERT_TRUE(x.viewer.PlaceCursor(engine.ColumnToX(12.0f)));
    r = x.viewer.ReadCursor();
    EXPECT_EQ(r.time, "22.2 s"); // label 22 on column 10, then 0.1 s a column
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_EQ(r.items[0].value, "1017"); // sample 17 in column 12 of the scrolled ring
    EXPECT_EQ(r.items[1].value, "--");
    EXPECT_TRUE(x.viewer.HandleKey(kGraphKeyRight));
    EXPECT_EQ(x.viewer.ReadCursor().items[0].value, "1018");

    // Newer samples scroll the picture: the cursor stays on its sample, a column further left
    // per sample, until that sample leaves the picture.
    auto feed = [&](int samples) {
        for (int s = 0; s < samples; ++s) {
            x.viewer.SetLiveValue(0, 0.0f, false);
            x.viewer.LiveSampleDone();
        }
    };
    const std::string at18 = x.viewer.ReadCursor().time;
    feed(3);
    EXPECT_FLOAT_EQ(x.viewer.CursorColumn(), 10.0f);
    EXPECT_EQ(x.viewer.ReadCursor().items[0].value, "1018");
    EXPECT_EQ(x.viewer.ReadCursor().time, at18) << "its time stays too";
    feed(11);
    EXPECT_LT(x.viewer.CursorColumn(), 0.0f);
    EXPECT_EQ(x.viewer.ReadCursor().time, "--");
}

// Filtering from the live view shows the filtered log with the way back to live data open.
TEST(DataViewer, FilterFromTheLiveViewKeepsViewLiveAvailable) {
    ViewerFixture x;
    const std::string path = x.log("live_filter", 1000, shifts);
    ASSERT_TRUE(x.viewer.OpenLogFile(path));
    x.viewer.ViewLiveData();
    EXPECT_FALSE(x.viewer.viewLiveEnabled());
    LogFilter::Options upshifts;
    upshifts.upshifts = true;
    x.viewer.ApplyFilter(true, upshifts);
    EXPECT_EQ(x.viewer.mode(), ViewerMode::FilteredLog);
    EXPECT_TRUE(x.viewer.viewLiveEnabled());
    EXPECT_TRUE(x.viewer.saveEnabled());
    x.viewer.ViewLiveData();
    EXPECT_EQ(x.viewer.mode(), ViewerMode::Live);
    x.viewer.ApplyFilter(false, upshifts);
    EXPECT_TRUE(x.viewer.viewLiveEnabled());
}
