#pragma once

#include "report/reportlayout.h"

#include <ctime>
#include <functional>
#include <string>

class CGDXDoc;

// The local time the report is stamped with.
using ReportClock = std::function<std::tm()>;
std::tm LocalTimeNow();

// The diagnostic report: reads the controller's operating state and adaptive-learning memory
// and writes it as "<directory>/<name>.txt" and "<directory>/<name>.html" (same content; the
// text file also carries the variable listing and hexadecimal dumps of the raw regions).
//
// While it reads, the live stream is stopped and the sampling gate closed, so that no live-data
// request interleaves with the reads; both are restored afterwards. A region whose read failed
// has shown its message and is reported as not read; once one failed the controller is taken as
// gone and the regions after it are not tried.
class CDiagnosticReport {
public:
    static constexpr const char* BaseName = "DiagnosticReport";
    static constexpr const char* ReadingText = "Reading controller operating state...";
    static constexpr const char* CompleteText = "Controller operating state read complete";

    CDiagnosticReport(CGDXDoc& doc, std::string directory, ReportClock clock = LocalTimeNow);

    // Appends the time suffix to `name` ("_%b%d,%Y_%H.%M.%S", English month names), then
    // reads the controller and writes both files, each through a temporary file renamed over
    // it when complete. False, having read nothing, when either file cannot be created; false
    // too when writing them failed.
    bool WriteDiagnosticReport(std::string& name);

    std::string TextPath(const std::string& name) const;
    std::string HtmlPath(const std::string& name) const;
    const std::string& directory() const { return directory_; }
    // Whether the last report read every region in full.
    bool ReadsComplete() const { return readsComplete_; }

    // "_Dec14,2026_15.40.12" and "Dec 14, 2026 15:40:12".
    static std::string NameSuffix(const std::tm& time);
    static std::string RunTimeText(const std::tm& time);

private:
    // Reads the four regions in the report's order; the run time is taken after the first two.
    ReportMemory readMemory(std::string& runTime);

    CGDXDoc& doc_;
    std::string directory_;
    ReportClock clock_;
    bool readsComplete_ = false;
};
