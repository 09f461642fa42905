// The start and stop data log commands: the logging switch, the dashboard restart, the live
// log file created in the working directory under the calibration's name, and a dashboard
// that shows nothing.
#include "base/inifile.h"
#include "base/timerservice.h"
#include "document/gdxdoc.h"
#include "live/datalogcommands.h"
#include "live/livesampler.h"
#include "live/recordingstatus.h"
#include "simlink.h"
#include "support/recordingnotifier.h"
#include "support/scratchdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

// The raw string keeps the backslash of the DisplayFormula line as it is; in an ordinary literal
// it would begin an escape sequence.
const char* Items = R"([DataItems]
DataItem NumericValue {
LogicalName Rpm
DisplayName Engine RPM
DisplayFormula %.0f = U:\0x4006:
DefMonState 1
DefLogState 1
}
)";

// The dashboard's rule: it starts the live data only when it shows an item.
struct TestDashboard : DashboardControl {
    // Both references point into the rig's document, so a TestDashboard must not outlive the
    // CommandRig it was built from.
    CGDXDoc& doc;
    LiveSampler& sampler;
    explicit TestDashboard(CGDXDoc& d) : doc(d), sampler(*d.sampler()) {}
    // False means only that the definition has no [DataItems] section. With the section present
    // but no item shown it still returns true, without loading anything into the sampler.
    bool StartDashboard() override {
        if (!doc.definition().FindSection("[DataItems]"))
            return false;
        bool shows = false;
        ForEachDataItemBlock(doc.definition(), [&](const DataItemBlock& item) {
            const int state = DashboardStateOf(doc.settings(), item);
            // Keeps an earlier hit: once one item has state 1 or 2, later hidden items cannot
            // clear it.
            shows = shows || state == 1 || state == 2;
            return true;
        });
        if (shows)
            sampler.load_data_items(&doc, [](int, const char*, const float*) {});
        return true;
    }
    void StopDashboard() override { sampler.unload_data_items(1); }
};

// Builds a document on a simulated controller and makes a scratch directory the working directory,
// so that logs created under a relative name land there. The working directory belongs to the
// whole process, hence the restore in the destructor.
struct CommandRig {
    explicit CommandRig(const SimProfile& profile = SimProfile::pid205(),
                        int nvmType = 0x00020003) {
        auto owned = std::make_unique<CXCU_Monitor>(
            std::make_unique<SimLink>(std::make_shared<VirtualController>(profile)));
        doc = std::make_unique<CGDXDoc>(notifier, settings, TORQUILL_APP_DIR, std::move(owned),
                                        &timer);
        doc->monitor()->set_nvm_type(nvmType);
        doc->definition().LoadDefinitionContent(Items);
        // Two dots in the name: only the last extension is dropped, giving "Truck.old" as the
        // start of the log's name.
        doc->SetPathName("/somewhere/Truck.old.gdc");
        // Must be read before the change on the next line, or the destructor would have nothing to
        // return to.
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    // Runs before the members are destroyed, so the process has left the scratch directory by the
    // time dir goes.
    ~CommandRig() { std::filesystem::current_path(previous); }
    // Lists every entry of the scratch directory, not just logs, so an empty result means that
    // nothing at all was created.
    std::vector<std::string> logs() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        return names;
    }

    // Members are destroyed in reverse order: doc is declared after the timer, notifier and
    // settings it was given, so it goes before them.
    ManualTimerService timer;
    RecordingNotifier notifier;
    IniFile settings;
    ScratchDir dir;
    std::unique_ptr<CGDXDoc> doc;
    std::filesystem::path previous;
};

TEST(DataLogCommands, StartCreatesALiveLogAndStopClosesIt) {
    CommandRig rig;
    LiveSampler& sampler = *rig.doc->sampler();
    TestDashboard dashboard(*rig.doc);
    EXPECT_TRUE(DataLogCommands::StartDataLogEnabled(sampler));
    EXPECT_FALSE(DataLogCommands::StopDataLogEnabled(sampler));

    EXPECT_TRUE(DataLogCommands::StartDataLog(sampler, dashboard, rig.notifier));
    EXPECT_EQ(sampler.logging_switch(), 1);
    EXPECT_TRUE(rig.notifier.messages.empty());
    EXPECT_FALSE(DataLogCommands::StartDataLogEnabled(sampler));
    EXPECT_TRUE(DataLogCommands::StopDataLogEnabled(sampler));
    EXPECT_EQ(sampler.monitor().stream_rate(), 1);
    std::vector<std::string> names = rig.logs();
    // Fatal on purpose, because names[0] is read below.
    ASSERT_EQ(names.size(), 1u);
    // "Truck.old" and "_%b%d,%Y_%H.%M.%S.log", English month, in the working directory.
    EXPECT_EQ(names[0].rfind("Truck.old_", 0), 0u) << names[0];
    // The time in the name varies from run to run, so only the length is compared; the date here
    // is just a sample of the same width.
    EXPECT_EQ(names[0].size(), std::string("Truck.old_Dec14,2026_15.03.25.log").size());
    EXPECT_EQ(sampler.log_file_path(), names[0]);

    DataLogCommands::StopDataLog(sampler, dashboard);
    EXPECT_EQ(sampler.logging_switch(), 0);
    EXPECT_EQ(sampler.log_file_path(), "");
    EXPECT_EQ(sampler.item_count(), 1); // the dashboard runs again, without a log
    // 4224 bytes are the header and reserved block alone: the log holds no records.
    EXPECT_EQ(std::filesystem::file_size(rig.dir.path() + "/" + names[0]), 4224u);
    EXPECT_EQ(rig.logs().size(), 1u);
}

TEST(DataLogCommands, NothingShownOrNoItems) {
    CommandRig rig;
    LiveSampler& sampler = *rig.doc->sampler();
    TestDashboard dashboard(*rig.doc);
    // No item shown: the dashboard starts without loading the items, so no file, switch on.
    rig.settings.writeInt("Dashboard Data Items", "Rpm", 0);
    // StartDashboard returns true here without calling load_data_items, so logging stays on
    // although no file exists.
    DataLogCommands::StartDataLog(sampler, dashboard, rig.notifier);
    EXPECT_EQ(sampler.logging_switch(), 1);
    EXPECT_TRUE(rig.logs().empty());

    // A dashboard that cannot start turns logging off again.
    rig.doc->definition().LoadDefinitionContent("[Declarations]\n");
    // The start above left the switch at 1; the second start has to begin from off.
    sampler.set_logging_switch(0);
    DataLogCommands::StartDataLog(sampler, dashboard, rig.notifier);
    EXPECT_EQ(sampler.logging_switch(), 0);
    EXPECT_TRUE(rig.logs().empty());
}

TEST(DataLogCommands, APolledControllerHasNoFramesToLogAndSaysSo) {
    CommandRig rig(SimProfile::pid4(), 0);
    LiveSampler& sampler = *rig.doc->sampler();
    TestDashboard dashboard(*rig.doc);
    // Unlike the dashboard that shows nothing, this start is refused outright: it returns false,
    // leaves the switch off and gives one message.
    EXPECT_FALSE(DataLogCommands::StartDataLog(sampler, dashboard, rig.notifier));
    EXPECT_EQ(sampler.logging_switch(), 0);
    EXPECT_TRUE(rig.logs().empty()) << "no header-only log";
    ASSERT_EQ(rig.notifier.messages.size(), 1u);
    EXPECT_EQ(rig.notifier.messages[0].text,
              "This controller sends no live frames, so there is nothing to log. Its live data "
              "is shown on the dashboard only.");
    EXPECT_EQ(rig.notifier.messages[0].caption, "Start Data Log");
}

} // namespace

// The recording indicator's words: the file's name, minutes and seconds (hours past an hour),
// the records grouped by thousands.
TEST(RecordingStatus, NameTimeAndRecords) {
    // Fractions of a second are cut, not rounded: 83.9 s reads 1:23. From an hour on the minutes
    // get two digits, so 3723 s = 3600 + 2 x 60 + 3 reads 1:02:03. A count of one takes the
    // singular "record".
    const struct {
        double seconds;
        std::uint64_t records;
        const char* text;
    } cases[] = {
        {0.4, 0, "Recording DATA0001.LOG: 0:00, 0 records"},
        {83.9, 1, "Recording DATA0001.LOG: 1:23, 1 record"},
        {3723.0, 1234567, "Recording DATA0001.LOG: 1:02:03, 1 234 567 records"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordingStatus::text("/home/me/logs/DATA0001.LOG", c.seconds, c.records),
                  c.text);
    // The caption is kept whole and the recording is appended to it, again with the file's name
    // and not its directory.
    EXPECT_EQ(RecordingStatus::dashboardCaption("Dashboard - Connected", "/x/DATA0002.LOG"),
              "Dashboard - Connected - Recording DATA0002.LOG");
}
