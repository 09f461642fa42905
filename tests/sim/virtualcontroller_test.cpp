// The virtual controller itself: its driving cycle, EEPROM pages, live frames, fault texts
// and the torquill-sim program.
#include "comm/xcu_monitor.h"
#include "drivingcycle.h"
#include "simlink.h"
#include "support/simprocess.h"
#include "virtualcontroller.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Clock = VirtualController::Clock;

TEST(DrivingCycle, PullsAwayShiftsCruisesAndStops) {
    for (int gears : {4, 5, 6}) {
        SCOPED_TRACE(gears);
        DrivingCycle cycle(gears);
        std::vector<int> sequence;
        // Sampling every 50 ms and keeping a gear only when it differs from the last one turns the
        // cycle into its order of shifts; a gear held for less than 50 ms could slip through
        // unseen.
        for (std::int64_t ms = 0; ms < DrivingCycle::CycleMs; ms += 50) {
            const int g = cycle.gear(ms);
            if (sequence.empty() || sequence.back() != g)
                sequence.push_back(g);
        }
        // For four gears the expected order is 0, 1, 2, 3, 4, 3, 2, 1. It ends in first because
        // neutral returns only with the next cycle, which the loop stops short of.
        std::vector<int> expected{0};
        for (int g = 1; g <= gears; ++g)
            expected.push_back(g);
        for (int g = gears - 1; g >= 1; --g)
            expected.push_back(g);
        EXPECT_EQ(sequence, expected);
        EXPECT_EQ(cycle.converterClutch(30000), 3);
        EXPECT_EQ(cycle.converterClutch(50000), 0);
        EXPECT_TRUE(cycle.speedSensorFault(34000));
        EXPECT_FALSE(cycle.speedSensorFault(36000));
        EXPECT_DOUBLE_EQ(cycle.speedKmh(30000), 100.0);
        // 30 s into the second minute the signal repeats the 100.0 km/h of the first, as 1000, so
        // it carries tenths of a km/h.
        EXPECT_EQ(cycle.value(SimSignal::VehicleSpeed, 60000 + 30000), 1000);
        // Pulling away from 0 to 1 is not counted as a shift: four gears give 3 upshifts and 3
        // downshifts, 6 in all.
        EXPECT_EQ(cycle.value(SimSignal::ShiftCounter, DrivingCycle::CycleMs), 2 * (gears - 1));
    }
}

TEST(VirtualController, EepromPagesAndTheRunningTableMirror) {
    auto controller = std::make_shared<VirtualController>(SimProfile::pid4());
    CXCU_Monitor monitor(std::make_unique<SimLink>(controller));
    monitor.set_connected(1, false);
    std::string error;
    ASSERT_EQ(monitor.ram_cmd('f', 0x44, 1, error), 1); // table 2's page
    // The write names only offset 5, so the page chosen before it decides which table changes; the
    // 0xFF still in table 0 shows that it stayed out of the other one.
    ASSERT_EQ(monitor.nvm_cmd('e', 0x05, 0x11, error), 1) << error;
    EXPECT_EQ(controller->table(1)[5], 0x11);
    EXPECT_EQ(controller->table(0)[5], 0xFF);
    std::uint16_t value = 0;
    // 0x105 is 1 * 256 + 5, the byte just written.
    ASSERT_EQ(monitor.read_NVM('l', 0x105, value, error), 1); // all tables in a row
    EXPECT_EQ(value, 0x11);

    std::vector<std::uint8_t> image(256, 0);
    // The marked bytes run from 0x1F to 0x3A and hold 0xA0 to 0xBB, each different, so a shifted
    // copy would show.
    for (int i = 0; i < 28; ++i)
        image[static_cast<std::size_t>(0x1F + i)] = static_cast<std::uint8_t>(0xA0 + i);
    ASSERT_TRUE(controller->setTable(1, image));
    ASSERT_EQ(monitor.ram_cmd('f', 0x45, 0, error), 1); // run from table 2
    // Table offset 0x1F appears at RAM 0x5F, 0x40 higher, and the last of the 28 bytes, 0x3A, at
    // 0x7A. Checking both ends pins the start and the length of the mirror.
    EXPECT_EQ(controller->ram(0x5F), 0xA0);
    EXPECT_EQ(controller->ram(0x7A), 0xA0 + 27);
}

TEST(VirtualController, StreamsTheFourFrameTypesUntilStopped) {
    auto controller = std::make_shared<VirtualController>(SimProfile::pid6());
    const auto t0 = Clock::now();
    const std::string start = "s0103";
    controller->receive({reinterpret_cast<const std::uint8_t*>(start.data()), start.size()}, t0);
    std::vector<std::uint8_t> out(4096);
    // Time is passed in by the test, so nothing here waits. The command comes back as an echo
    // ahead of any frame, and taking it first keeps it out of the reports read below.
    std::size_t n = controller->take(out.data(), out.size(), t0);
    ASSERT_EQ(std::string(out.begin(), out.begin() + 5), start);
    std::set<int> types;
    std::vector<int> counters;
    for (int step = 1; step <= 30; ++step) {
        const auto now = t0 + std::chrono::milliseconds(10 * step);
        controller->advance(now);
        // Several frames may be due at one step, so reports are drained until none is left. Byte
        // 63 of each holds its type and, in type 30, byte 60 holds a running counter.
        while ((n = controller->takeReport(out.data(), 64, now)) > 0) {
            ASSERT_EQ(n, 64u);
            types.insert(out[63]);
            if (out[63] == 30)
                counters.push_back(out[60]);
        }
    }
    EXPECT_EQ(types, (std::set<int>{30, 45, 60, 75}));
    // The lower bound keeps the loop below from passing on an empty or very short list.
    ASSERT_GE(counters.size(), 20u);
    // The mask lets the counter wrap from 255 to 0 without counting as a gap.
    for (std::size_t i = 1; i < counters.size(); ++i)
        EXPECT_EQ(counters[i], (counters[i - 1] + 1) & 0xFF);

    const std::string stop = "s0000";
    // The stop comes after the last step at 300 ms, so the controller's time never runs backwards.
    const auto t1 = t0 + std::chrono::milliseconds(400);
    controller->receive({reinterpret_cast<const std::uint8_t*>(stop.data()), stop.size()}, t1);
    EXPECT_FALSE(controller->streaming());
    // Bytes already queued are removed first; anything found two seconds later would then have
    // been produced after the stop.
    controller->take(out.data(), out.size(), t1); // what was under way
    controller->advance(t1 + std::chrono::seconds(2));
    EXPECT_EQ(controller->take(out.data(), out.size(), t1 + std::chrono::seconds(2)), 0u);
}

TEST(VirtualController, FaultTexts) {
    SimFault f;
    // The full form is kind, command, phase, index and stall time in milliseconds, separated by
    // colons.
    ASSERT_TRUE(parseSimFault("stall:d:data:3:500", f));
    EXPECT_EQ(f.kind, SimFaultKind::Stall);
    EXPECT_EQ(f.command, 'd');
    EXPECT_EQ(f.phase, SimPhase::Data);
    EXPECT_EQ(f.index, 3);
    EXPECT_EQ(f.stallMs, 500);
    // Short forms bring their own phase: "echo" corrupts a byte in the head, "noc" acts on the
    // confirmation and "badsum" on the trailer, the last even without a command.
    ASSERT_TRUE(parseSimFault("echo:f", f));
    EXPECT_EQ(f.kind, SimFaultKind::CorruptByte);
    EXPECT_EQ(f.phase, SimPhase::Head);
    ASSERT_TRUE(parseSimFault("noc:e", f));
    EXPECT_EQ(f.phase, SimPhase::Confirm);
    EXPECT_EQ(f.command, 'e');
    ASSERT_TRUE(parseSimFault("badsum", f));
    EXPECT_EQ(f.phase, SimPhase::Trailer);
    // In order: empty text, an unknown kind, a command of two letters, an unknown phase, an index
    // that is no number, and a sixth field.
    for (const char* bad :
         {"", "melt", "drop:ee", "drop:e:nowhere", "stall:d:data:x", "drop:e:head:0:5:9"})
        EXPECT_FALSE(parseSimFault(bad, f)) << bad;
}

TEST(VirtualController, StallDelaysTheAnswer) {
    auto controller = std::make_shared<VirtualController>(SimProfile::pid4());
    controller->arm(SimFault::stall('v', SimPhase::Reply, 0, 300));
    CXCU_Monitor monitor(std::make_unique<SimLink>(controller));
    // The reply comes 300 ms late: past the read time-out, so the identity fails.
    EXPECT_EQ(monitor.read_identity(nullptr, nullptr, nullptr, nullptr), 0);
    // The fault is used up once it strikes, so a count of 0 ties the failed identity to the stall.
    EXPECT_EQ(controller->armedFaults(), 0u);
}

TEST(TorquillSim, RejectsBadOptions) {
    std::string out, err;
    EXPECT_EQ(runProgram({TORQUILL_SIM_PATH, "--pty", "--product", "pid9"}, out, err), 2);
    EXPECT_EQ(err, "torquill-sim: unknown product \"pid9\"\n");
    EXPECT_EQ(runProgram({TORQUILL_SIM_PATH, "--pty", "--fault", "melt"}, out, err), 2);
    // Leaving out every option is refused with the same exit status 2 as a wrong value.
    EXPECT_EQ(runProgram({TORQUILL_SIM_PATH}, out, err), 2);
}

} // namespace
