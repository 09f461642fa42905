// Opens arbitrary bytes as a data log with the reader, then with one of its consumers, chosen
// by the input's bytes so that running an input alone repeats the choice: a filtered copy with
// options taken from the first bytes, the data viewer's page loading with zoom and scroll
// steps and its filtered view, or the CSV export. The files live in the scratch directory, on tmpfs
// when there is one, so that the atomic writes of the copy and the export cost no disk sync.
#include "base/inifile.h"
#include "base/notifier.h"
#include "document/gdxdoc.h"
#include "fuzzsupport.h"
#include "log/logcsv.h"
#include "log/logfile.h"
#include "log/logfilter.h"
#include "viewer/dataviewermodel.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace {

std::string scratchPath(const char* what) {
    return fuzz::scratchDirectory() + "/log" + what;
}

// Items reading every width, sign and place of a record, formats and kinds of every sort.
const char* Items = R"([DataItems]
DataItem NumericValue {
LogicalName Tach1
DisplayName Engine
DisplayFormula %5.0f = U:\0x4006:
MaxValue 8000
DefMonState 1
DefLogState 1
TraceMultiplier 0.01
}
DataItem EnumeratedText {
LogicalName CurrGear1
DisplayName Gear
DisplayFormula D:\0x23:+2
MinValue -3
EnumText0 R
EnumText1 N
EnumText2 1st
DefMonState 1
DefLogState 1
}
DataItem PRNDLDisplay {
LogicalName Range
DisplayFormula U:\0x1C:
DefMonState 2
DefLogState 1
}
DataItem IntegerValue {
LogicalName Word
DisplayFormula 0x%08X = L:\0x807C:
MaxValue 4294967295
DefMonState 1
DefLogState 1
}
DataItem NumericValue {
LogicalName Wide
DisplayFormula %s = D:\0xC07F:/D:\0x407E:
MinValue -100000
MaxValue 100000
DefMonState 1
DefLogState 1
}
DataItem NumericValue {
LogicalName Beyond
DisplayFormula %.2f = U:\0x4090:+M:TPS:
DefMonState 1
DefLogState 1
}
)";

struct Viewer {
    SilentNotifier notifier;
    IniFile settings;
    CGDXDoc doc{notifier, settings, "/nonexistent"};
    CDataViewerModel model{&doc, nullptr};
    Viewer() {
        doc.definition().LoadDefinitionContent(Items);
        model.BuildLegend();
    }
};

enum class Consumer { FilteredCopy, Viewer, Csv };

// The viewer computes every item of up to three pages of 200 columns, the export every item of
// every record: they take one input in eight and two in eight, so that the reader and the
// filtered copy run at full speed on the rest.
Consumer consumerOf(std::string_view input) {
    switch (std::hash<std::string_view>{}(input) % 8) {
    case 0:
        return Consumer::Viewer;
    case 1:
    case 2:
        return Consumer::Csv;
    default:
        return Consumer::FilteredCopy;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Viewer viewer;
    const std::string source = scratchPath(".LOG");
    const std::string target = scratchPath("_filtered.LOG");
    const std::string csv = scratchPath(".CSV");
    const std::string_view input = fuzz::bytes(data, size);
    fuzz::writeFile(source, input);
    const std::uint8_t pick = size > 20 ? data[20] : 0;
    const std::uint8_t steps = size > 22 ? data[22] : 0;
    LogFilter::Options options;
    options.upshifts = pick & 1;
    options.downshifts = pick & 2;
    options.tcc = pick & 4;
    options.faults = pick & 8;
    options.minGear = (pick >> 4) % 13 - 2;
    options.minTps = size > 21 ? data[21] % 101 : 0;

    const Consumer consumer = consumerOf(input);
    LogFile log;
    if (log.open(source)) {
        LogFormat::Record record;
        for (std::uint64_t i = 0; log.readRecord(i, record); ++i)
            (void)LogFormat::timestampOf(record.data());
        if (consumer == Consumer::FilteredCopy)
            LogFilter::writeFilteredLog(log, target, LogFilter::slotsFor(options));
    }

    if (consumer == Consumer::Viewer) {
        CDataViewerModel& v = viewer.model;
        if (v.OpenLogFile(source)) {
            if (steps & 1)
                v.Zoom(steps & 2 ? +1 : -1);
            else
                v.Scroll(static_cast<ViewerScroll>((steps >> 1) % 7), steps);
            if (pick & 0x80) {
                v.ApplyFilter(true, options);
                v.Scroll(ViewerScroll::End);
                v.ApplyFilter(false, options);
            }
        }
        v.CloseLog();
    }
    if (consumer == Consumer::Csv)
        ExportLogToCsv(&viewer.doc, csv, source);
    std::remove(source.c_str());
    std::remove(target.c_str());
    std::remove(csv.c_str());
    return 0;
}
