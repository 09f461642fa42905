// The live-data engine against the virtual controller through a real pseudo-terminal: polling
// order, streaming cycles and the receiver protocol, stream loss and reconnection, the data log
// and the live viewer fed by the stream reader thread. Every suite here starts with "Live" so
// that the threaded tests run together under ThreadSanitizer (--gtest_filter='Live*').
#include "live/faultmodel.h"
#include "live/livelimits.h"
#include "log/logfile.h"
#include "simlink.h"
#include "support/filesizelimit.h"
#include "support/framelog.h"
#include "support/liverig.h"
#include "support/waituntil.h"
#include "viewer/dataviewermodel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace {

const std::string TransSimDef = std::string(TORQUILL_APP_DIR) + "/PID205/1/TransSim.def";

// Three polled items with tick periods 1, 1 and 3; the first moves the crosshair.
const char* PolledItems = R"([DataItems]
DashboardUpdatePeriod 250
DataItem NumericValue {
LogicalName Throttle
DisplayName Throttle
DisplayFormula %.0f = M:TPS:/2.55
DefMonState 1
CrosshairMode X
CrosshairFormula x*2
}
DataItem EnumeratedText {
LogicalName Gear
DisplayName Gear
DisplayFormula M:GEAR:
DefMonState 2
EnumText0 Park
EnumText1 First
EnumText2 Second
EnumText3 Third
EnumText4 Fourth
}
DataItem NumericValue {
LogicalName Speed
DisplayName Output speed
DisplayFormula %.0f = M:VSSFRQ:*32
MaxValue 20000
NumTicks 3
DefMonState 1
}
)";

std::vector<int> displaySlots(const LiveRig& rig) {
    std::vector<int> out;
    for (const ReceiverCall& c : rig.calls)
        if (c.slot > -1000 && c.slot < 10000)
            out.push_back(c.slot);
    return out;
}

// The RAM addresses of the 'f' reads the PC sent, in order.
std::vector<std::string> ramReads(const std::string& pc) {
    std::vector<std::string> out;
    for (std::size_t i = pc.find('f'); i != std::string::npos && i + 2 < pc.size();
         i = pc.find('f', i + 1))
        out.push_back(pc.substr(i + 1, 2));
    return out;
}

TEST(LivePolling, ItemsFallDueByTheirTickPeriods) {
    LiveRig rig(SimProfile::pid4());
    ASSERT_TRUE(rig.opened);
    rig.useDataItems(PolledItems);
    ASSERT_TRUE(rig.connect());
    ASSERT_EQ(rig.load(), 1);
    EXPECT_EQ(rig.timer.periodMs(), 200);
    EXPECT_EQ(rig.sampler->dashboard_count(), 3);
    EXPECT_FALSE(rig.monitor->stream_reader_running()); // polled: no stream
    rig.controller->clearTranscripts();

    for (int tick = 0; tick < 10; ++tick)
        rig.timer.fire();
    // Every item is due at once; then the third on every third visit.
    EXPECT_EQ(displaySlots(rig), (std::vector<int>{0, 1, 2, 0, 1, 0, 1, 0, 1, 2}));
    EXPECT_EQ(
        ramReads(rig.controller->pcTranscript()),
        (std::vector<std::string>{"2C", "2F", "52", "2C", "2F", "2C", "2F", "2C", "2F", "52"}));
    // Texts: throttle and speed formatted, the gear as its enumerated text (cut to 6).
    std::optional<std::string> throttle;
    for (const ReceiverCall& c : rig.calls) {
        if (c.slot == 0)
            throttle = c.text;
        if (c.slot == 1) {
            ASSERT_TRUE(c.text);
            EXPECT_TRUE(*c.text == "Park" || *c.text == "First" || *c.text == "Second" ||
                        *c.text == "Third" || *c.text == "Fourth")
                << *c.text;
        }
        if (c.slot == 10000) { // crosshair X follows the throttle item: 2 x its value
            ASSERT_TRUE(c.value);
            EXPECT_FALSE(c.text);
            ASSERT_TRUE(throttle);
            EXPECT_NEAR(*c.value, 2.0 * std::atof(throttle->c_str()), 1.0) << *throttle;
        }
    }
    EXPECT_EQ(rig.count(10000), 4);
}

TEST(LivePolling, AFailedReadReportsLossAndResumesAtTheLastItem) {
    LiveRig rig(SimProfile::pid4());
    ASSERT_TRUE(rig.opened);
    rig.useDataItems(PolledItems);
    ASSERT_TRUE(rig.connect());
    ASSERT_EQ(rig.load(), 1);
    rig.timer.fire(); // item 0
    rig.controller->arm(SimFault::dropByte('f', SimPhase::Reply, -1, 2));
    rig.timer.fire(); // item 1 fails
    EXPECT_EQ(rig.slots().back(), -1000);
    EXPECT_EQ(rig.sampler->current_item(), 2);
    EXPECT_EQ(rig.monitor->connected(), 0); // the failed command dropped the connection
    EXPECT_EQ(rig.timer.periodMs(), 1000);
    rig.calls.clear();
    rig.timer.fire(); // reconnection: identified again
    EXPECT_EQ(rig.monitor->connected(), 1);
    // The receiver hears of the answer at once, as the status bar does.
    EXPECT_EQ(rig.slots(), std::vector<int>{LiveLimits::ConnectionFoundSlot});
    EXPECT_EQ(rig.timer.periodMs(), 250); // DashboardUpdatePeriod after a reconnection
    rig.calls.clear();
    rig.timer.fire();
    rig.timer.fire();
    EXPECT_EQ(displaySlots(rig), (std::vector<int>{2, 0}));
}

TEST(LiveStreaming, CyclesDeliverEveryItemFromConsistentFrames) {
    LiveRig rig(SimProfile::pid205());
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.loadDefinition(TransSimDef));
    ASSERT_TRUE(rig.connect());
    ASSERT_EQ(rig.load(), 1);
    EXPECT_TRUE(rig.monitor->stream_reader_running());
    EXPECT_EQ(rig.monitor->stream_rate(), 10);
    EXPECT_EQ(rig.timer.periodMs(), 200);
    const int shown = rig.sampler->dashboard_count();
    ASSERT_GT(shown, 5);

    ASSERT_TRUE(rig.runUntil([&] { return rig.count(-2000) >= 8; }));
    // Each cycle: "F", one text per shown item, crosshair values, "T".
    bool inCycle = false;
    int texts = 0;
    int cycles = 0;
    for (const ReceiverCall& c : rig.calls) {
        if (c.slot == -2000) {
            ASSERT_TRUE(c.text);
            if (*c.text == "F") {
                EXPECT_FALSE(inCycle);
                inCycle = true;
                texts = 0;
            } else {
                EXPECT_EQ(*c.text, "T");
                EXPECT_TRUE(inCycle);
                EXPECT_EQ(texts, shown);
                inCycle = false;
                ++cycles;
            }
            continue;
        }
        EXPECT_TRUE(inCycle);
        if (c.slot >= 10000) {
            EXPECT_LE(c.slot, 10002);
            EXPECT_TRUE(c.value);
        } else {
            EXPECT_GE(c.slot, 0);
            EXPECT_LT(c.slot, shown);
            ++texts;
        }
    }
    EXPECT_GE(cycles, 4);
    // Engine rpm (slot 0, "%5.0f") comes from real frames: at least idle speed.
    const auto last = std::find_if(rig.calls.rbegin(), rig.calls.rend(),
                                   [](const ReceiverCall& c) { return c.slot == 0; });
    ASSERT_NE(last, rig.calls.rend());
    EXPECT_GE(std::atof(last->text->c_str()), 700.0) << *last->text;
    rig.sampler->unload_data_items(1);
    EXPECT_FALSE(rig.controller->streaming());
    EXPECT_FALSE(rig.monitor->stream_reader_running());
    EXPECT_EQ(rig.sampler->item_count(), 0);
}

TEST(LiveReconnect, UnpluggingReportsLossAndReconnectionRestoresData) {
    LiveRig rig(SimProfile::pid205());
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.loadDefinition(TransSimDef));
    ASSERT_TRUE(rig.connect());
    ASSERT_EQ(rig.load(), 1);
    ASSERT_TRUE(rig.runUntil([&] { return rig.count(0) >= 2; }));

    rig.controller->arm(SimFault::unplug('s', SimPhase::Data, -1));
    // Three reads without a frame end the reader; the next tick finds the stream lost.
    ASSERT_TRUE(rig.runUntil([&] { return rig.monitor->connected() == 0; }));
    EXPECT_FALSE(rig.monitor->stream_reader_running());
    EXPECT_EQ(rig.timer.periodMs(), 1000);
    ASSERT_FALSE(rig.identifier.status.empty());
    EXPECT_EQ(rig.identifier.status.back(), "Controller Disconnected");
    // Every reconnection attempt that finds no controller tells the receiver.
    rig.calls.clear();
    ASSERT_TRUE(rig.runUntil([&] { return rig.count(-1000) >= 1; }));
    const int attempts = rig.identifier.attempts;

    rig.controller->replug();
    rig.calls.clear();
    ASSERT_TRUE(rig.runUntil([&] { return rig.count(0) >= 2; }));
    EXPECT_EQ(rig.monitor->connected(), 1);
    EXPECT_GT(rig.identifier.attempts, attempts);
    EXPECT_EQ(rig.timer.periodMs(), 100); // the definition's DashboardUpdatePeriod
    EXPECT_TRUE(rig.controller->streaming());
}

TEST(LiveReconnect, PowerSuspendClosesTheLinkAndTheTicksReconnect) {
    LiveRig rig(SimProfile::pid205());
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.loadDefinition(TransSimDef));
    ASSERT_TRUE(rig.connect());
    ASSERT_EQ(rig.load(), 1);
    ASSERT_TRUE(rig.runUntil([&] { return rig.count(0) >= 1; }));
    rig.sampler->power_suspend(1); // other power events change nothing
    EXPECT_EQ(rig.timer.periodMs(), 200);
    rig.sampler->power_suspend(4);
    EXPECT_EQ(rig.timer.periodMs(), 2000);
    EXPECT_FALSE(rig.monitor->link().IsOpen());
    EXPECT_FALSE(rig.monitor->stream_reader_running());
    EXPECT_EQ(rig.monitor->connected(), 1); // the state is left to the next tick
    rig.timer.fire();
    EXPECT_EQ(rig.monitor->connected(), 0);
    EXPECT_EQ(rig.timer.periodMs(), 1000);
    rig.timer.fire(); // reconnection: the link opens again and the controller answers
    EXPECT_TRUE(rig.monitor->link().IsOpen());
    EXPECT_EQ(rig.monitor->connected(), 1);
    rig.calls.clear();
    ASSERT_TRUE(rig.runUntil([&] { return rig.count(0) >= 2; }));
}

TEST(LiveLogging, AMinuteOfDrivingGivesOneRecordPerFrameAndFeedsTheViewer) {
    // The driving cycle runs 20 times faster: a minute of driving in about three seconds.
    LiveRig rig(SimProfile::pid205(), 20);
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.loadDefinition(TransSimDef));
    ASSERT_TRUE(rig.connect());
    CFaultModel faults(rig.doc.get(), rig.sampler);
    ASSERT_TRUE(faults.LoadFaultCodes());
    CDataViewerModel viewer(rig.doc.get(), rig.sampler);
    ASSERT_TRUE(viewer.BuildLegend());
    viewer.ViewLiveData();
    const std::string path = rig.scratch.path() + "/minute.LOG";
    rig.sampler->set_log_file_name(path);
    rig.sampler->set_logging_switch(1);
    ASSERT_EQ(rig.load(), 1);
    EXPECT_EQ(rig.monitor->stream_rate(), 1); // a data log takes every frame
    EXPECT_EQ(rig.sampler->log_file_path(), path);

    std::vector<std::string> currentFaults;
    faults.setListsChanged([&] {
        for (const std::string& f : faults.currentFaults())
            currentFaults.push_back(f);
    });
    // The cycle drops the output speed signal at 33..35 s of every minute; the controller keeps
    // the fault in its history (bit 5 of the word at 68) from then on. Runs until the frames
    // span a minute and the history holds the fault, however long a busy machine takes.
    const std::vector<std::string> stored{"P0720 Output speed sensor circuit (stored)"};
    std::optional<std::uint32_t> firstTimestamp;
    std::uint32_t timestamp = 0;
    auto minuteWithTheFault = [&] {
        const LiveFrameBuffer frames = rig.monitor->live_frames();
        if (frames[63] != 30)
            return false;
        timestamp = LogFormat::timestampOf(frames.data());
        if (!firstTimestamp)
            firstTimestamp = timestamp;
        return LogFormat::elapsedSeconds(*firstTimestamp, timestamp) >= 60.0 &&
               (frames[68] & 0x20) != 0 && faults.faultHistory() == stored;
    };
    ASSERT_TRUE(rig.runUntil(minuteWithTheFault, 60000));
    // The stream ends before the log closes, so that every frame the reader took (the one seen
    // last among them) is logged, and every frame the viewer got.
    rig.monitor->stop_stream();
    rig.sampler->unload_data_items(1);
    EXPECT_EQ(rig.sampler->logging_switch(), 0);
    EXPECT_EQ(rig.sampler->log_file_path(), "");

    LogFile log;
    ASSERT_TRUE(log.open(path));
    const std::uint64_t records = log.recordCount();
    ASSERT_GE(records, 2u);
    EXPECT_TRUE(oneRecordPerFrame(log, EveryFrameTicks));
    LogFormat::Record r;
    ASSERT_TRUE(log.readRecord(records - 1, r));
    EXPECT_GE(LogFormat::timestampOf(r.data()), timestamp);
    EXPECT_GE(LogFormat::elapsedSeconds(log.timeBase(), LogFormat::timestampOf(r.data())), 60.0);
    // The recorded fault bits (timestamps count from the controller's power-up): the current
    // one only from 33 s on and never without the history one; the history one, once set, in
    // every later record.
    bool history = false;
    for (std::uint64_t i = 0; i < records; ++i) {
        ASSERT_TRUE(log.readRecord(i, r));
        const bool current = (r[64] & 0x20) != 0;
        const bool before = history;
        history = (r[68] & 0x20) != 0;
        if (current || history) {
            ASSERT_GE(LogFormat::timestampOf(r.data()) / LogFormat::TicksPerSecond, 33.0) << i;
        }
        ASSERT_TRUE(history || !current) << i;
        ASSERT_TRUE(history || !before) << i;
    }
    EXPECT_TRUE(history);
    // The viewer got every tenth frame.
    EXPECT_EQ(viewer.liveSampleCount(), records / 10);
    // The fault lists: the stored fault in the history; current faults, whenever the lists
    // were rebuilt, none or the output speed sensor's.
    EXPECT_EQ(faults.faultHistory(), stored);
    for (const std::string& f : currentFaults)
        EXPECT_TRUE(f == CFaultModel::NoCurrentFaultsText ||
                    f == "P0720 Output speed sensor circuit")
            << f;
}

// The stream reader feeds the viewer from its own snapshot while the main thread edits every
// variable and table cell, puts the old values back (as undo does) and switches the definition
// twice (rows renamed): under ThreadSanitizer nothing races, and the viewer keeps its samples.
TEST(LiveSnapshot, TheReaderNeverReadsWhatTheWindowChanges) {
    LiveRig rig(SimProfile::pid205(), 20);
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.loadDefinition(TransSimDef));
    ASSERT_TRUE(rig.connect());
    CDataViewerModel viewer(rig.doc.get(), rig.sampler);
    ASSERT_TRUE(viewer.BuildLegend());
    viewer.ViewLiveData();
    ASSERT_EQ(rig.load(), 1);
    const std::string generic = std::string(TORQUILL_APP_DIR) + "/PID205/1/generic.init";
    int round = 0;
    std::uint64_t samplesAtLastSwitch = 0;
    const bool fed = rig.runUntil([&] {
        for (VariableEntry& row : rig.doc->variables().rows())
            row.value ^= 1; // an edit; the next round undoes it
        rig.doc->tables().setCell(round % MaxTables, round % CellsPerTable,
                                  static_cast<std::int16_t>(round & 0xFF));
        if (++round == 10 || round == 20) {
            EXPECT_TRUE(rig.doc->LoadDefinitionText(generic));
            rig.doc->ParseDeclarations(1);
            EXPECT_TRUE(rig.loadDefinition(TransSimDef));
            samplesAtLastSwitch = viewer.liveSampleCount();
        }
        return round > 20 && viewer.liveSampleCount() >= samplesAtLastSwitch + 20;
    });
    EXPECT_TRUE(fed) << viewer.liveSampleCount() << " samples after " << round << " rounds";
}

TEST(LiveLogging, StartAndStopDataLogCreateAndCloseFiles) {
    LiveRig rig(SimProfile::pid205());
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.loadDefinition(TransSimDef));
    ASSERT_TRUE(rig.connect());
    // A log that cannot be created leaves logging off.
    rig.sampler->set_log_file_name(rig.scratch.path() + "/no/such/dir/x.LOG");
    rig.sampler->set_logging_switch(1);
    ASSERT_EQ(rig.load(), 1);
    EXPECT_EQ(rig.sampler->logging_switch(), 0);
    EXPECT_EQ(rig.monitor->stream_rate(), 10);
    rig.sampler->unload_data_items(1);

    rig.sampler->set_log_file_name(rig.scratch.path() + "/run.LOG");
    rig.sampler->set_logging_switch(1);
    ASSERT_EQ(rig.load(), 1);
    // Runs until the frame counter (byte 60) shows six frames more than at first; the stream
    // ends before the log closes, so that each of them is logged.
    std::optional<std::uint8_t> firstCounter;
    ASSERT_TRUE(rig.runUntil([&] {
        const LiveFrameBuffer frames = rig.monitor->live_frames();
        if (frames[63] != 30)
            return false;
        if (!firstCounter)
            firstCounter = frames[60];
        return rig.count(0) >= 2 && static_cast<std::uint8_t>(frames[60] - *firstCounter) >= 6;
    }));
    rig.monitor->stop_stream();
    rig.sampler->unload_data_items(1);
    LogFile log;
    ASSERT_TRUE(log.open(rig.scratch.path() + "/run.LOG"));
    EXPECT_GT(log.recordCount(), 5u);
    std::uint8_t header[LogFormat::DataOffset];
    ASSERT_TRUE(log.readPreamble(header));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header) + 14), "TransSim.def");
    EXPECT_EQ(header[128], 0xFF);
}

// The frame counter (byte 60) of every record of a log, in order.
std::vector<int> frameCounters(const std::string& path) {
    LogFile log;
    EXPECT_TRUE(log.open(path));
    std::vector<int> counters;
    LogFormat::Record r;
    for (std::uint64_t i = 0; log.readRecord(i, r); ++i)
        counters.push_back(r[60]);
    return counters;
}

// Records whose frame counter did not step by one from the record before.
int countSkips(const std::vector<int>& counters) {
    int skips = 0;
    for (std::size_t i = 1; i < counters.size(); ++i)
        skips += counters[i] != ((counters[i - 1] + 1) & 0xFF);
    return skips;
}

TEST(LiveLogging, ALostByteCostsOneFrameAndIsCounted) {
    LiveRig rig(SimProfile::pid205());
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.loadDefinition(TransSimDef));
    ASSERT_TRUE(rig.connect());
    const std::string path = rig.scratch.path() + "/lost-byte.LOG";
    rig.sampler->set_log_file_name(path);
    rig.sampler->set_logging_switch(1);
    // A byte in the middle of the 51st frame never arrives.
    rig.controller->arm(SimFault::dropByte('s', SimPhase::Data, 50 * 64 + 20));
    ASSERT_EQ(rig.load(), 1);
    rig.run(1500);
    EXPECT_EQ(rig.controller->armedFaults(), 0u);
    EXPECT_EQ(rig.monitor->connected(), 1) << "the stream went on";
    EXPECT_TRUE(rig.sampler->log_stream_losses().empty());
    EXPECT_EQ(rig.monitor->stream_breaks(), 1);
    rig.sampler->unload_data_items(1);
    EXPECT_EQ(rig.monitor->stream_breaks(), 1) << "the stop is no break";
    const std::vector<int> counters = frameCounters(path);
    EXPECT_GT(counters.size(), 100u);
    EXPECT_LE(countSkips(counters), 1) << "at most the sample of the broken frame is missing";
}

TEST(LiveLogging, ALostStreamIsToldKeptAndShownAsAGap) {
    LiveRig rig(SimProfile::pid205());
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.loadDefinition(TransSimDef));
    ASSERT_TRUE(rig.connect());
    CDataViewerModel live(rig.doc.get(), rig.sampler);
    ASSERT_TRUE(live.BuildLegend());
    live.ViewLiveData();
    const std::string path = rig.scratch.path() + "/lost.LOG";
    rig.sampler->set_log_file_name(path);
    rig.sampler->set_logging_switch(1);
    ASSERT_EQ(rig.load(), 1);
    ASSERT_TRUE(rig.runUntil([&] { return live.liveSampleCount() >= 5; }, 3000));

    rig.controller->arm(SimFault::unplug('s', SimPhase::Data, -1));
    ASSERT_TRUE(rig.runUntil([&] { return rig.monitor->connected() == 0; }, 5000));
    ASSERT_EQ(rig.sampler->log_stream_losses().size(), 1u);
    const double lostAt = rig.sampler->log_stream_losses().front();
    EXPECT_GT(lostAt, 0.0);
    ASSERT_FALSE(rig.notifier.statusTexts.empty());
    char expected[64];
    std::snprintf(expected, sizeof expected, LiveSampler::LogStreamLostFormat, lostAt);
    EXPECT_EQ(rig.notifier.statusTexts.back(), expected);
    EXPECT_EQ(rig.identifier.status.back(), "Controller Disconnected");

    // The controller comes back: the same log goes on after the gap.
    const std::uint64_t before = live.liveSampleCount();
    rig.controller->replug();
    ASSERT_TRUE(rig.runUntil([&] { return live.liveSampleCount() >= before + 3; }, 5000));
    rig.sampler->unload_data_items(1);
    EXPECT_EQ(rig.sampler->log_stream_losses().size(), 1u);
    bool liveGap = false;
    {
        auto lock = live.engineLock();
        for (int c = 0; c < CDataViewerModel::Columns; ++c)
            liveGap = liveGap || live.engine().GetXLabel(c)->gapMarker != 0;
    }
    EXPECT_TRUE(liveGap) << "the live view marks where the stream came back";

    CDataViewerModel viewer(rig.doc.get(), nullptr);
    ASSERT_TRUE(viewer.BuildLegend());
    ASSERT_TRUE(viewer.OpenLogFile(path));
    int gaps = 0;
    for (int c = 0; c < CDataViewerModel::Columns; ++c)
        gaps += viewer.engine().GetXLabel(c)->gapMarker != 0;
    EXPECT_EQ(gaps, 1) << "the log shows the gap";
}

// The disk fills while logging (a file size limit that ends in the middle of record 40): the
// log ends with the records before, logging is off, and the failure is shown and kept.
TEST(LiveLogging, AFullDiskEndsTheLogKeepsItsRecordsAndSaysSo) {
    LiveRig rig(SimProfile::pid205());
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.loadDefinition(TransSimDef));
    ASSERT_TRUE(rig.connect());
    const std::string path = rig.scratch.path() + "/full.LOG";
    rig.sampler->set_log_file_name(path);
    rig.sampler->set_logging_switch(1);
    std::optional<LogWriteFailure> failure;
    {
        const FileSizeLimit full(LogFormat::DataOffset + 40 * LogFormat::RecordSize + 50);
        ASSERT_TRUE(full.active());
        ASSERT_EQ(rig.load(), 1);
        ASSERT_TRUE(rig.runUntil([&] { return rig.sampler->log_write_failure().has_value(); }));
        failure = rig.sampler->log_write_failure();
    }
    EXPECT_EQ(rig.sampler->logging_switch(), 0);
    EXPECT_EQ(rig.sampler->log_file_path(), "");
    EXPECT_EQ(failure->error, EFBIG);
    EXPECT_EQ(failure->records, 40u);
    const std::string text = failure->text();
    EXPECT_EQ(
        text.rfind("Data log: could not write " + path + " (File too large) after 40 records, ", 0),
        0u)
        << text;
    ASSERT_EQ(rig.notifier.messages.size(), 1u);
    EXPECT_EQ(rig.notifier.messages[0].text, text);
    EXPECT_EQ(rig.notifier.messages[0].caption, LiveSampler::LogWriteFailedCaption);
    EXPECT_EQ(rig.notifier.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(rig.notifier.statusTexts.back(), text);
    // The partial record was cut off: a valid log of the 40 records, one per frame.
    EXPECT_EQ(std::filesystem::file_size(path), LogFormat::DataOffset + 40 * LogFormat::RecordSize);
    LogFile log;
    ASSERT_TRUE(log.open(path));
    EXPECT_EQ(log.recordCount(), 40u);
    EXPECT_TRUE(oneRecordPerFrame(log, EveryFrameTicks));
    // Unloading says nothing more; the next log starts afresh.
    rig.sampler->unload_data_items(1);
    EXPECT_EQ(rig.notifier.messages.size(), 1u);
    rig.sampler->set_log_file_name(rig.scratch.path() + "/next.LOG");
    rig.sampler->set_logging_switch(1);
    ASSERT_EQ(rig.load(), 1);
    EXPECT_FALSE(rig.sampler->log_write_failure().has_value());
    EXPECT_EQ(rig.sampler->logging_switch(), 1);
    rig.sampler->unload_data_items(1);
}

TEST(LiveLink, ReplacingTheLinkStopsTheStreamAndTheTicksIdentifyWhatAnswersThere) {
    LiveRig rig(SimProfile::pid205());
    ASSERT_TRUE(rig.opened);
    ASSERT_TRUE(rig.loadDefinition(TransSimDef));
    ASSERT_TRUE(rig.connect());
    ASSERT_EQ(rig.load(), 1);
    ASSERT_TRUE(rig.runUntil([&] { return rig.count(0) >= 2; }));
    ASSERT_TRUE(rig.controller->streaming());

    // A second controller of the same product in-process.
    auto other = std::make_shared<VirtualController>(SimProfile::pid205());
    std::string error;
    ASSERT_TRUE(rig.monitor->sampling_gate_open());
    EXPECT_EQ(rig.monitor->replace_link(std::make_unique<SimLink>(other), error), 1) << error;
    EXPECT_FALSE(rig.monitor->stream_reader_running());
    EXPECT_TRUE(rig.monitor->sampling_gate_open()); // as it was
    EXPECT_EQ(rig.monitor->connected(), 0);
    EXPECT_EQ(rig.identifier.status.back(), "Controller Disconnected");
    EXPECT_TRUE(rig.monitor->link().IsOpen());
    // The old controller was told to stop before its link closed.
    ASSERT_TRUE(waitUntil([&] { return !rig.controller->streaming(); }));

    // The next ticks identify the new controller and live data continues from it.
    rig.calls.clear();
    ASSERT_TRUE(rig.runUntil([&] { return rig.count(0) >= 2; }));
    EXPECT_EQ(rig.monitor->connected(), 1);
    EXPECT_TRUE(other->streaming());
    EXPECT_FALSE(rig.controller->streaming());

    // A link that cannot be opened says why; the ticks keep trying it without harm.
    const std::string missing = rig.scratch.path() + "/no-such-tty";
    EXPECT_EQ(rig.monitor->replace_link(std::make_unique<SerialLink>(missing), error), 0);
    EXPECT_NE(error.find("no-such-tty"), std::string::npos) << error;
    EXPECT_FALSE(rig.monitor->stream_reader_running());
    ASSERT_TRUE(waitUntil([&] { return !other->streaming(); }));
    rig.calls.clear();
    ASSERT_TRUE(rig.runUntil([&] { return rig.count(-1000) >= 1; }));
    EXPECT_EQ(rig.monitor->connected(), 0);

    // Back to the first controller's terminal: data flows again.
    EXPECT_EQ(
        rig.monitor->replace_link(std::make_unique<SerialLink>(rig.server->slavePath()), error), 1)
        << error;
    rig.calls.clear();
    ASSERT_TRUE(rig.runUntil([&] { return rig.count(0) >= 2; }));
    EXPECT_TRUE(rig.controller->streaming());
}

TEST(LiveLink, BinaryReadsKeepNulBytesOverPtyAndSimLink) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    char name[128];
    ASSERT_EQ(::ptsname_r(master, name, sizeof name), 0);
    SerialLink link(name);
    std::string error;
    ASSERT_EQ(link.Open(error, 9600), 1) << error;
    const std::string bytes("A\0B\0C", 5);
    char buf[8] = {};
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), 5);
    ASSERT_EQ(link.Read(buf, 5, true), 5);
    EXPECT_EQ(std::string(buf, 5), bytes);
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), 5);
    ASSERT_EQ(link.Read(buf, 3, false), 3); // text: NUL is line noise
    EXPECT_EQ(std::string(buf, 3), "ABC");
    link.Close();
    ::close(master);

    // Frames of the in-process controller keep their zero bytes too.
    auto controller = std::make_shared<VirtualController>(SimProfile::pid205());
    CXCU_Monitor monitor(std::make_unique<SimLink>(controller));
    monitor.set_nvm_type(3);
    monitor.set_connected(1, false);
    ASSERT_EQ(monitor.start_stream(10, 3), 1);
    EXPECT_TRUE(waitUntil([&] {
        const auto frames = monitor.live_frames();
        return frames[63] == 30 && frames[127] == 45;
    }));
    monitor.stop_stream();
    const auto frames = monitor.live_frames();
    EXPECT_EQ(frames[52], 0); // reserved bytes arrive as zeros, in place
}

} // namespace
