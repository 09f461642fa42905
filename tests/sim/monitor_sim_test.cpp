// The monitor's operations against the in-process virtual controller: identity, connection
// state, addressing, block limits, chunking over serial and USB, flash commands, the stream,
// live values by name, and a controller that goes away.
#include "base/memorynames.h"
#include "base/timerservice.h"
#include "comm/monitordocument.h"
#include "comm/monitorwire.h"
#include "comm/serialport.h"
#include "comm/xcu_monitor.h"
#include "live/livedocument.h"
#include "live/livesampler.h"
#include "simlink.h"
#include "support/recordingnotifier.h"
#include "support/waituntil.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Plays both the document and the identifier, so a test can read back the status texts and count
// the identification attempts. IdentifyController reports failure and connects nothing, so a rig
// that is not connected stays so and each later tick tries again.
struct FakeDocument : MonitorDocument, ControllerIdentifier {
    std::string name = "4L60E";
    std::vector<std::string> status;
    int identifications = 0;
    std::string ProdName() const override { return name; }
    void ShowStatusText(const std::string& text) override { status.push_back(text); }
    bool IdentifyController() override {
        ++identifications;
        return false;
    }
};

// A monitor on a SimLink to a fresh controller.
struct SimRig {
    // The monitor takes ownership of the link, so the raw pointer must be taken before the move.
    // It stays usable only as long as the monitor lives.
    explicit SimRig(SimProfile profile, TimerService* timer = nullptr, Notifier* notifier = nullptr)
        : controller(std::make_shared<VirtualController>(profile)) {
        auto l = std::make_unique<SimLink>(controller);
        link = l.get();
        monitor = std::make_unique<CXCU_Monitor>(std::move(l), notifier);
        monitor->set_nvm_type(profile.nvmType);
        if (timer != nullptr) // the live engine sets the timer's period
            sampler = std::make_unique<LiveSampler>(*monitor, timer, notifier);
    }
    // Reading also clears, so each call returns only the bytes sent since the previous one. A bare
    // call that ignores the result throws away bytes the next check should not see.
    std::string pc() {
        std::string s = controller->pcTranscript();
        controller->clearTranscripts();
        return s;
    }
    std::shared_ptr<VirtualController> controller;
    SimLink* link = nullptr;
    std::unique_ptr<CXCU_Monitor> monitor;
    // Declared after the monitor it refers to, so it is destroyed first. Moving it above the
    // monitor would leave it with a dangling reference during teardown.
    std::unique_ptr<LiveSampler> sampler;
};

// Takes the profile by value, so the caller's preset is changed only in the returned copy.
SimProfile withIdentity(SimProfile p, int pMaj, int pMin, int fMaj, int fMin) {
    p.productMajor = pMaj;
    p.productMinor = pMin;
    p.firmwareMajor = fMaj;
    p.firmwareMinor = fMin;
    return p;
}

// The result combines bit 0, set in each row here, with bits for the direction of change. A stored
// firmware of 5.2 or 6.0 against the controller's 5.1 adds 0x08 and gives 0x09, so a revision is
// compared major first and the minor counts only when the majors agree.
TEST(MonitorIdentity, ChangeFlagsCompareWithTheCallersValues) {
    struct Case {
        std::array<std::uint16_t, 4> stored; // product major, minor, firmware major, minor
        int flags;
    };
    const Case cases[] = {
        {{4, 3, 5, 1}, 0x01}, // the same controller
        {{0, 0, 0, 0}, 0x55}, // everything grew
        {{9, 9, 9, 9}, 0xA9}, // everything shrank
        {{4, 3, 6, 0}, 0x09}, // minor grew, major shrank: the major decides
        {{4, 3, 5, 2}, 0x09},
    };
    for (const Case& c : cases) {
        SimRig rig(SimProfile::pid4());
        // The four values are both input and output: read_identity compares against them and then
        // overwrites them with the controller's own. The copy keeps the case table intact.
        auto v = c.stored;
        EXPECT_EQ(rig.monitor->read_identity(&v[0], &v[1], &v[2], &v[3]), c.flags);
        EXPECT_EQ(v, (std::array<std::uint16_t, 4>{4, 3, 5, 1}));
    }
}

TEST(MonitorIdentity, RefusedAnswersAndTheFirmwareFallback) {
    // No answer to 'w': firmware 1.0, acceptable only for product major 1.
    {
        // The controller holds firmware 7.7, but its reply is lost, so 1.0 below can only come
        // from the fallback.
        SimRig rig(withIdentity(SimProfile::pid4(), 1, 4, 7, 7));
        rig.controller->arm(SimFault::dropByte('w', SimPhase::Reply, -1, 2));
        std::uint16_t pMaj = 0, pMin = 0, fMaj = 0, fMin = 0;
        EXPECT_NE(rig.monitor->read_identity(&pMaj, &pMin, &fMaj, &fMin), 0);
        EXPECT_EQ(fMaj, 1);
        EXPECT_EQ(fMin, 0);
    }
    {
        // Product 4.3 with no firmware answer is refused, since the fallback is acceptable only
        // for product major 1. The rig is marked connected first so that the drop to 0 is visible.
        SimRig rig(SimProfile::pid4());
        rig.monitor->set_connected(1, false);
        rig.controller->arm(SimFault::dropByte('w', SimPhase::Reply, -1, 2));
        EXPECT_EQ(rig.monitor->read_identity(nullptr, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(rig.monitor->connected(), 0);
    }
    {
        SimRig rig(withIdentity(SimProfile::pid4(), 4, 3, 0, 9)); // firmware major 0
        rig.monitor->set_connected(1, false);
        EXPECT_EQ(rig.monitor->read_identity(nullptr, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(rig.monitor->connected(), 0);
        EXPECT_EQ(rig.monitor->last_identity_error(),
                  "Controller identity not recognized: v = '', w = '09'.");
    }
    {
        // Product 205 arrives as the byte 0xFD: shown escaped, never as a raw byte.
        SimRig rig(withIdentity(SimProfile::pid205(), 205, 1, 7, 7));
        // Version numbers travel as the character '0' plus the number: 205 + 48 = 253, which is
        // 0xFD, followed by '1' for the minor. With the firmware reply lost, the message shows the
        // fallback 1.0 as '10'.
        rig.controller->arm(SimFault::dropByte('w', SimPhase::Reply, -1, 2));
        EXPECT_EQ(rig.monitor->read_identity(nullptr, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(rig.monitor->last_identity_error(),
                  "Controller identity not recognized: v = '\\xFD1', w = '10'.");
    }
}

TEST(MonitorConnection, StatusTextsAndTimerPeriods) {
    ManualTimerService timer;
    FakeDocument doc;
    SimRig rig(SimProfile::pid205(), &timer);
    EXPECT_EQ(timer.periodMs(), 1000); // the reconnection rhythm from the start
    EXPECT_EQ(rig.monitor->connected(), 0);
    rig.monitor->attach_document(&doc);

    ASSERT_NE(rig.monitor->read_identity(nullptr, nullptr, nullptr, nullptr), 0);
    rig.monitor->set_connected(1, false);
    ASSERT_EQ(doc.status.size(), 1u);
    // Product 205 gets its own wording, with no product version. The ordinary form, with both
    // versions, is checked further down with the other rig.
    EXPECT_EQ(doc.status.back(), "4L60E Transmission Simulator connected: Firmware Revision 1.2");
    EXPECT_EQ(timer.periodMs(), 1000); // no data items: the timer is left alone

    rig.monitor->set_connected(0, false);
    EXPECT_EQ(doc.status.size(), 1u); // no notice without notify
    // Set while disconnected: the item count and the period are only remembered here and take
    // effect at the next connection, where the timer goes to 250 ms.
    rig.sampler->set_active_item_counts(2, 0);
    rig.sampler->set_dashboard_update_period(250);
    // Longer than the status text allows: of the 40 characters, 35 survive in the message below.
    doc.name = std::string(40, 'N');
    // This rig has no timer and so no sampler. It shares the document, but connecting it cannot
    // disturb the period checked on the first rig.
    SimRig other(SimProfile::pid4());
    ASSERT_NE(other.monitor->read_identity(nullptr, nullptr, nullptr, nullptr), 0);
    other.monitor->attach_document(&doc);
    other.monitor->set_connected(1, true);
    EXPECT_EQ(doc.status.back(),
              std::string(35, 'N') + " connected: Product Version 4.3, Firmware Revision 5.1");
    rig.monitor->set_connected(1, true);
    EXPECT_EQ(timer.periodMs(), 250);
    // Losing the connection puts the timer back to the one-second reconnection rhythm, whatever
    // period the dashboard asked for.
    rig.monitor->set_connected(0, true);
    EXPECT_EQ(doc.status.back(), "Controller Disconnected");
    EXPECT_EQ(timer.periodMs(), 1000);
}

TEST(MonitorConnection, TimerTicksOnlyThroughAnOpenGate) {
    ManualTimerService timer;
    FakeDocument doc;
    SimRig rig(SimProfile::pid4(), &timer);
    rig.monitor->attach_document(&doc);
    rig.sampler->attach_identifier(&doc);
    // Three periods pass, so an open gate would have given three attempts. Attaching the
    // identifier alone is not enough to start them.
    timer.advance(3000);
    EXPECT_EQ(doc.identifications, 0); // the gate starts closed
    rig.monitor->arm_sampling(true);
    timer.advance(2000);
    EXPECT_EQ(doc.identifications, 2); // one reconnection attempt per second
}

// Holds nest: the first stops the stream, the last starts it again (once, with the rate asked
// for meanwhile) and only then opens the gate; no tick talks to the controller in between.
TEST(MonitorHold, NestedHoldsOwnTheLinkUntilTheLastGoes) {
    ManualTimerService timer;
    FakeDocument doc;
    SimRig rig(SimProfile::pid6(), &timer);
    rig.monitor->attach_document(&doc);
    rig.sampler->attach_identifier(&doc);
    rig.monitor->arm_sampling(true);
    // Captured by reference and declared after the rig, so it is destroyed before it. The stream
    // has to be stopped by the end of the test, or the reader could touch a dead variable.
    int missed = 0;
    rig.monitor->set_stream_reader([&] {
        char frame[64];
        // A full frame resets the count. Two short reads in a row are tolerated and the third ends
        // the reader.
        missed = rig.link->Read(frame, 64, true) == 64 ? 0 : missed + 1;
        return missed <= 2;
    });
    rig.monitor->set_stream_parameters(10, 3);
    ASSERT_EQ(rig.monitor->start_stream(10, 3), 1);
    // Throws away the start command, so that the next transcript shows only what taking the hold
    // sends.
    rig.pc();

    // Kept in an optional so that the outer hold can be dropped in the middle of the test with
    // reset, after the inner one has gone.
    std::optional<CXCU_Monitor::LinkHold> outer(rig.monitor->hold_link());
    EXPECT_EQ(rig.pc(), "s0000");
    EXPECT_FALSE(rig.monitor->stream_reader_running());
    CXCU_Monitor::LinkHold inner = rig.monitor->hold_link();
    EXPECT_EQ(rig.monitor->hold_count(), 2);
    EXPECT_EQ(rig.monitor->start_stream(20, 3), 1) << "recorded, not sent";
    timer.advance(3000); // not connected: each tick would identify
    EXPECT_EQ(doc.identifications, 0);
    EXPECT_FALSE(rig.monitor->sampling_gate_open());

    // Moving passes the hold on without taking another, so the count stays at 2. The emptied
    // source must not release it a second time.
    CXCU_Monitor::LinkHold moved = std::move(inner);
    inner.release(); // gave its hold away: nothing
    EXPECT_EQ(rig.monitor->hold_count(), 2);
    // One hold is still left, so this brings the count to 1 and sends nothing: neither the restart
    // nor the gate may come before the last release.
    moved.release();
    EXPECT_EQ(rig.pc(), "");
    EXPECT_FALSE(rig.monitor->sampling_gate_open());
    // The last hold goes. The restart uses the rate recorded meanwhile, 20, which is 14 in hex,
    // followed by 03, and not the 10 the stream was first started with.
    outer.reset();
    EXPECT_EQ(rig.pc(), "s1403") << "started once, at the rate asked for under the hold";
    EXPECT_TRUE(rig.monitor->sampling_gate_open());
    EXPECT_TRUE(rig.controller->streaming());

    // stop_stream under a hold: the stream stays stopped afterwards.
    {
        const CXCU_Monitor::LinkHold hold = rig.monitor->hold_link();
        // Taking the hold has already sent the stop. This call withdraws the pending restart, so
        // the release sends nothing and the transcript holds a single s0000.
        rig.monitor->stop_stream();
    }
    EXPECT_EQ(rig.pc(), "s0000");
    EXPECT_FALSE(rig.controller->streaming());
    // One period gives one attempt. The ticks that passed under the holds are not made up for, or
    // the count would be higher.
    timer.advance(1000);
    EXPECT_EQ(doc.identifications, 1) << "the gate is open again";
}

TEST(MonitorAddressing, ModesClampAndUndefinedModesSendNothing) {
    SimRig rig(SimProfile::pid4());
    std::string error;
    // This profile sends addresses as two hex digits, so 0x1234 is clamped to FF rather than cut
    // to its low byte, 34. NoValue leaves the value digits out of the command altogether.
    rig.monitor->ram_cmd('f', 0x1234, CXCU_Monitor::NoValue, error);
    EXPECT_EQ(rig.pc(), "fFF");
    rig.monitor->ram_cmd('f', -5, 300, error);
    EXPECT_EQ(rig.pc(), "f00FF"); // the value is clamped too
    // The third argument selects the RAM mode and the second the NVM mode. Here 3 is undefined for
    // RAM; further down 7 is undefined for NVM while the RAM mode is valid again.
    rig.monitor->set_addressing_modes(1, 0, 3);
    EXPECT_EQ(rig.monitor->ram_cmd('f', 0x44, CXCU_Monitor::NoValue, error), 0);
    EXPECT_EQ(error, "Undefined RAM Addressing Mode Set in Monitor Module");
    rig.monitor->set_addressing_modes(1, 7, 0);
    rig.monitor->set_connected(1, false);
    std::uint16_t value = 0;
    EXPECT_EQ(rig.monitor->read_NVM('e', 0x12, value, error), 0);
    EXPECT_EQ(error, "Undefined NVM Addressing Mode Set in Monitor Module");
    EXPECT_EQ(rig.pc(), "");
    // Setting the NVM type also chooses the RAM mode, replacing the one set by hand: type 2 gives
    // mode 2 and type 4 gives mode 0.
    rig.monitor->set_nvm_type(2);
    EXPECT_EQ(rig.monitor->ram_addressing_mode(), 2);
    rig.monitor->set_nvm_type(4);
    EXPECT_EQ(rig.monitor->ram_addressing_mode(), 0);
}

TEST(MonitorCommands, StreamHeadNeedsNoReplyAndEepromEnableSequence) {
    RecordingNotifier notifier;
    SimRig rig(SimProfile::pid4(), nullptr, &notifier);
    EXPECT_EQ(rig.monitor->start_stream(10, 3), 1);
    EXPECT_EQ(rig.pc(), "s0A03");
    rig.monitor->stop_stream();
    EXPECT_EQ(rig.pc(), "s0000");

    ASSERT_EQ(rig.monitor->eeprom_write_enable(), 1);
    // Two commands in a fixed order: 09 is written to address 44, then n80 is sent. Disabling
    // mirrors it with 08 and n00.
    EXPECT_EQ(rig.pc(), "f4409n80");
    ASSERT_EQ(rig.monitor->eeprom_write_disable(), 1);
    EXPECT_EQ(rig.pc(), "f4408n00");
    EXPECT_TRUE(notifier.messages.empty());

    rig.monitor->set_connected(1, false);
    // The fault hits only the second command of the sequence, so the first one still passes. The
    // failure must reach the user through the notifier and also drop the connection.
    rig.controller->arm(SimFault::dropByte('n', SimPhase::Any, -1, 10));
    EXPECT_EQ(rig.monitor->eeprom_write_enable(), 0);
    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_EQ(notifier.messages[0].caption, "EEPROM Write Enable Error:");
    EXPECT_EQ(notifier.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(notifier.messages[0].text, "Error in function CXCU_Monitor::read_wrt_cmd: Comm. "
                                         "Readback Error: RX = NULL, expected 'n'.\n");
    EXPECT_EQ(rig.monitor->connected(), 0);
}

TEST(MonitorBlocks, CountsAreClampedAndBuffersChecked) {
    SimRig rig(SimProfile::pid205()); // RAM mode 2: four address digits
    // Larger than the 256-byte limit and filled with a marker, so that a byte written past the
    // clamped count shows up.
    std::vector<std::uint8_t> dest(300, 0xAA);
    std::string progress;
    rig.controller->setRam(0x100, 0x42);
    // The count travels as one less than the number of bytes, so 1 is sent as 00 and 256 as FF. A
    // count of 0 is raised to 1, and 300 is lowered to 256.
    ASSERT_EQ(rig.monitor->block_read(dest, 0, 0x100, 0, progress), 0);
    EXPECT_EQ(rig.pc(), "d010000");
    EXPECT_EQ(dest[0], 0x42);
    EXPECT_EQ(dest[1], 0xAA);
    ASSERT_EQ(rig.monitor->block_read(dest, 0, 0x100, 300, progress), 0);
    EXPECT_EQ(rig.pc(), "d0100FF");
    EXPECT_EQ(dest[256], 0xAA); // 256 bytes at most

    std::array<std::uint8_t, 4> small{};
    // Offset 2 plus 4 bytes needs 6, but the buffer has 4. Reading and writing report this with
    // different codes, 0x1000 and 0xFF, so a caller cannot test both for the same value.
    EXPECT_EQ(rig.monitor->block_read(small, 2, 0x100, 4, progress), 0x1000);
    EXPECT_EQ(rig.monitor->block_write(small, 2, 0x100, 4, 3, progress), 0xFF);
    EXPECT_EQ(rig.pc(), ""); // refused before anything is sent
}

TEST(MonitorBlocks, WritesAreChunkedFor250ByteSerialBuffers) {
    // Types 0 and 1 must stay within 250 bytes per write; type 2 gets the whole message in one.
    // Each pass builds a new rig, so the logged sizes belong to one block write.
    for (int nvmType : {0, 1, 2}) {
        SCOPED_TRACE(nvmType);
        SimRig rig(SimProfile::pid205());
        // An escaped byte takes two on the line, which makes this the longest message for 256
        // bytes: limits that counted data bytes before escaping would be exceeded.
        std::vector<std::uint8_t> data(256, 0x77); // every byte escaped
        std::string progress;
        ASSERT_EQ(rig.monitor->block_write(data, 0, 0x0100, 256, nvmType, progress), 0);
        const auto sizes = rig.link->writeSizes();
        int largest = 0, total = 0;
        for (int s : sizes) {
            largest = std::max(largest, s);
            total += s;
        }
        EXPECT_EQ(total, 523); // header of 7, 512 escaped data, FE 03, sum
        if (nvmType < 2)
            EXPECT_LE(largest, 250);
        else
            EXPECT_EQ(largest, 523);
        // The last address of the block, 0x0100 + 255, shows that the chunks were put together to
        // the end.
        EXPECT_EQ(rig.controller->ram(0x01FF), 0x77);
    }
}

// A monitor whose link is CSerialPort over the controller's USB device.
struct UsbRig {
    // The write log is shared with the device finder, so sizes recorded by the device can be read
    // here while the monitor owns the port. As in SimRig, the raw link pointer is taken before the
    // move.
    explicit UsbRig(SimProfile profile)
        : controller(std::make_shared<VirtualController>(profile)),
          writes(std::make_shared<std::vector<std::size_t>>()) {
        auto port = std::make_unique<CSerialPort>(
            nullptr, LinkOpeners{simHidDeviceFinder(controller, writes), nullptr});
        link = port.get();
        monitor = std::make_unique<CXCU_Monitor>(std::move(port));
        monitor->set_nvm_type(profile.nvmType);
    }
    std::shared_ptr<VirtualController> controller;
    HidWriteLog writes;
    CSerialPort* link = nullptr;
    std::unique_ptr<CXCU_Monitor> monitor;
};

TEST(MonitorUsb, BlockWritesFitOneReportEach) {
    UsbRig rig(SimProfile::pid6());
    ASSERT_EQ(rig.link->IsUsbDirect(), 1);
    std::vector<std::uint8_t> data(256);
    // Each byte value occurs once, so the block includes whatever values need escaping, and a lost
    // or misplaced chunk shows up when it is read back.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i);
    std::string progress;
    ASSERT_EQ(rig.monitor->block_write(data, 0, 0x2600, 256, 3, progress), 0);
    ASSERT_FALSE(rig.writes->empty());
    for (std::size_t w : *rig.writes)
        EXPECT_LE(w, 62u);
    std::vector<std::uint8_t> back(256);
    ASSERT_EQ(rig.monitor->block_read(back, 0, 0x2600, 256, progress), 0);
    EXPECT_EQ(back, data);
}

TEST(MonitorUsb, UnplugInTheMiddleOfACommandAndBack) {
    UsbRig rig(SimProfile::pid6());
    rig.monitor->set_connected(1, false);
    // The device disappears while the answer to 'e' is due, after the command has been accepted
    // for sending. This is the point where a read without a limit would wait for good.
    rig.controller->arm(SimFault::unplug('e', SimPhase::Reply, 0));
    std::string error;
    std::uint16_t value = 0;
    const auto start = Clock::now();
    EXPECT_EQ(rig.monitor->read_NVM('e', 0x12, value, error), 0);
    EXPECT_LT(Clock::now() - start, HangLimit); // the command fails rather than waits
    EXPECT_EQ(error, "Error in function CXCU_Monitor::read_NVM: Comm. Readback Error: RX = NULL, "
                     "expected '2'.\n");
    EXPECT_EQ(rig.monitor->connected(), 0);
    EXPECT_EQ(rig.link->IsUsbDirect(), 0);
    EXPECT_EQ(rig.monitor->read_identity(nullptr, nullptr, nullptr, nullptr), 0);

    // Reopening a missing device fails but leaves the port usable: the same monitor and link
    // succeed once the device is back, with no new objects needed.
    EXPECT_EQ(rig.monitor->reopen(error, 9600), 0); // still unplugged
    rig.controller->replug();
    ASSERT_EQ(rig.monitor->reopen(error, 9600), 1);
    EXPECT_EQ(rig.link->IsUsbDirect(), 1);
    std::uint16_t pMaj = 0;
    // An open port alone does not prove that commands work again, so the identity is read through
    // it as well.
    EXPECT_NE(rig.monitor->read_identity(&pMaj, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(pMaj, 6);
}

TEST(MonitorUsb, PurgeDropsAnswersAlreadyQueued) {
    // A stop command the controller answers although no stream runs: its echo waits in the
    // device's queue, and a purge must drop it before the next command.
    UsbRig rig(SimProfile::pid205());
    // Written straight to the link, past the monitor, so nobody reads the echo and it stays
    // queued.
    rig.link->Write(MonitorWire::StopStream, 5);
    // Gives the echo time to arrive. A purge that ran earlier would find nothing to drop, and the
    // late echo would then be taken for the start of the identity answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    rig.monitor->purge();
    EXPECT_NE(rig.monitor->read_identity(nullptr, nullptr, nullptr, nullptr), 0)
        << rig.monitor->last_identity_error();
}

TEST(MonitorFlash, BufferCommandsAndTheirFailures) {
    SimRig rig(SimProfile::pid205()); // flash blocks of 64 bytes, table 1 at block 0x200
    std::vector<std::uint8_t> image(512);
    // Steps of 7 make neighbouring bytes differ, so data copied from a shifted position would not
    // match.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_TRUE(rig.controller->setTable(0, image));
    std::string error;
    // Block 0x200 times 64 bytes is flash address 0x8000. The count is sent as one less, so two
    // blocks give 01, and 128 bytes land in RAM from 0x0100. Byte 100 lies in the second block,
    // which shows that both were copied.
    ASSERT_EQ(rig.monitor->flash_to_buffer(0x200, 2, error), 0) << error;
    EXPECT_EQ(rig.pc(), "r20001");
    EXPECT_EQ(rig.controller->ram(0x0100 + 100), image[100]);

    rig.controller->setRam(0x0100, 0x5A);
    // The other direction: RAM from 0x0100 goes to block 0x210, and 0x210 times 64 is 0x8400,
    // where the changed first byte must appear.
    ASSERT_EQ(rig.monitor->buffer_to_flash(0x210, 1, error), 0) << error;
    EXPECT_EQ(rig.controller->flash(0x8400), 0x5A);

    rig.pc();
    // Each of the three failures below ends with 'w' as the last byte sent. Since pc also clears,
    // each check sees only the bytes of its own command.
    rig.controller->arm(SimFault::missingConfirm('r'));
    EXPECT_EQ(rig.monitor->flash_to_buffer(0x200, 2, error), 1);
    EXPECT_EQ(error, "Could not read flash memory due to a communication error.");
    EXPECT_EQ(rig.pc().back(), 'w');

    rig.controller->arm(SimFault::wrongEcho('b', 2));
    EXPECT_EQ(rig.monitor->buffer_to_flash(0x210, 1, error), 1);
    EXPECT_EQ(error, "Could not invoke flash memory write due to communication error.");
    EXPECT_EQ(rig.pc().back(), 'w');

    // Drops what the wrong echo may have left unread, so that the next failure comes from the
    // verification and not from stale bytes.
    rig.monitor->purge();
    rig.controller->arm(SimFault::flashVerifyFailure());
    // A failed verification returns 0xFF, while the communication failures above return 1. The
    // message gives the byte address, 0x8400, not the block number.
    EXPECT_EQ(rig.monitor->buffer_to_flash(0x210, 1, error), 0xFF);
    EXPECT_EQ(error, "Flash memory write verification failed at address 0x008400");
    EXPECT_EQ(rig.pc().back(), 'w');
}

TEST(MonitorLive, StreamReaderFillsTheFrameBufferUntilStopped) {
    UsbRig rig(SimProfile::pid6());
    int missed = 0;
    rig.monitor->set_stream_reader([&] {
        std::array<std::uint8_t, 64> frame{};
        const int n = rig.link->Read(reinterpret_cast<char*>(frame.data()), 64, true);
        // Only a complete frame of a known type counts as received; a refused one adds to the
        // misses just like a short read.
        if (n == 64 && rig.monitor->store_live_frame(frame)) {
            missed = 0;
            return true;
        }
        return ++missed <= 2;
    });
    ASSERT_EQ(rig.monitor->start_stream(1, 3), 1);
    EXPECT_TRUE(rig.controller->streaming());

    // The first frame of each type comes at once; the reader stores them as they arrive.
    EXPECT_TRUE(waitUntil([&] {
        // The buffer holds four slots of 64 bytes, one for each frame type, and the last byte of a
        // slot is the type: 30, 45, 60 and 75 at 63, 127, 191 and 255.
        const auto frames = rig.monitor->live_frames();
        return frames[63] == 30 && frames[127] == 45 && frames[191] == 60 && frames[255] == 75;
    }));
    // The reader must have ended by the time this returns, since it uses a local variable by
    // reference. The stored frames stay readable afterwards.
    rig.monitor->stop_stream();
    EXPECT_FALSE(rig.controller->streaming());
    EXPECT_FALSE(rig.monitor->stream_reader_running());
    const auto frames = rig.monitor->live_frames();
    EXPECT_EQ(frames[63], 30);
    EXPECT_EQ(frames[127], 45);
    EXPECT_EQ(frames[191], 60);
    EXPECT_EQ(frames[255], 75);
    // 0x4000 marks a 16-bit value and the rest is the offset, here 6. The next name has no such
    // mark, so it reads a single byte at 0x55, which is in the second slot.
    EXPECT_GE(rig.monitor->frame_value("\\0x4006", false), 700); // engine rpm
    EXPECT_EQ(rig.monitor->frame_value("\\0x0055", false), 1);   // running table
}

TEST(MonitorLive, FrameValuesByName) {
    SimRig rig(SimProfile::pid4());
    std::array<std::uint8_t, 64> frame{};
    frame[0] = 0x10;
    frame[1] = 0x34;
    frame[2] = 0x82;
    frame[3] = 0xFF;
    frame[44] = 0xF6; // TPS
    frame[63] = 30;
    ASSERT_TRUE(rig.monitor->store_live_frame(frame));
    frame[63] = 12;
    EXPECT_FALSE(rig.monitor->store_live_frame(frame)); // not a frame type
    const auto& m = *rig.monitor;
    // 16385 is 0x4001. The low byte comes first, so 34 82 reads as 0x8234; taken as signed it is
    // 0x8234 - 0x10000 = -0x7DCC.
    EXPECT_EQ(m.frame_value("\\16385", false), 0x8234); // 16 bits at offset 1
    EXPECT_EQ(m.frame_value("\\16385", true), -0x7DCC);
    // 0x8000 marks a 32-bit value: the bytes 10 34 82 FF, low byte first.
    EXPECT_EQ(m.frame_value("\\0x8000", false), static_cast<std::int32_t>(0xFF823410));
    // Names are found whatever their case. TPS is one byte at 44, and 0xF6 as a signed byte is 246
    // - 256 = -10.
    EXPECT_EQ(m.frame_value("tps", true), -10);
    // Two bytes from offset 255 would need index 256, one past the four slots, so the result is 0
    // rather than a partial value.
    EXPECT_EQ(m.frame_value("\\0x40FF", false), 0); // would run past the buffer
    std::array<std::uint8_t, 128> record{};
    record[100] = 7;
    // When a record is passed, the value comes from it and not from the stored frames, whose byte
    // 100 was not set by this test.
    EXPECT_EQ(m.frame_value("\\100", false, record), 7);
    EXPECT_EQ(m.frame_value("\\200", false, record), 0); // beyond the record
}

TEST(MonitorLive, RamNames) {
    EXPECT_EQ(MemoryNames::addressOf("TPS"), 44);
    EXPECT_EQ(MemoryNames::addressOf("tps"), 44);
    EXPECT_EQ(MemoryNames::addressOf("CSTONDLY"), MemoryNames::addressOf("HEDFON"));
    EXPECT_EQ(MemoryNames::addressOf("TXTPTR"), 175);
    EXPECT_EQ(MemoryNames::addressOf("\\0x4001"), 16385);
    // A leading zero means octal here: 010 is 8, not 10. Numbers after the backslash may thus be
    // decimal, hex or octal.
    EXPECT_EQ(MemoryNames::addressOf("\\010"), 8);
    EXPECT_EQ(MemoryNames::addressOf("\\-1"), 0xFFFF);
    // Unreadable numbers and unknown names both give 0, so a result of 0 cannot be told apart from
    // a real address 0.
    EXPECT_EQ(MemoryNames::addressOf("\\abc"), 0);
    EXPECT_EQ(MemoryNames::addressOf("TPSX"), 0);
    EXPECT_EQ(MemoryNames::addressOf(""), 0);
}

TEST(MonitorLive, ReadRamByName) {
    {
        SimRig rig(SimProfile::pid4());
        // An unknown name is refused before anything is sent, as the empty transcript shows.
        EXPECT_EQ(rig.monitor->read_ram_by_name("NOSUCH"), 0);
        EXPECT_EQ(rig.pc(), "");
        rig.controller->setRam(126, 0x5C); // MLPSCHK is not driven by the cycle
        EXPECT_EQ(rig.monitor->read_ram_by_name("mlpschk"), 0x5C);
        EXPECT_EQ(rig.pc(), "f7E");
        EXPECT_FALSE(rig.monitor->held());
        rig.controller->arm(SimFault::dropByte('f', SimPhase::Reply, -1, 2));
        // A failed read returns 0xFC18, which is -1000 in 16 bits. A byte read successfully is at
        // most 0xFF, so the two cannot be confused.
        EXPECT_EQ(rig.monitor->read_ram_by_name("MLPSCHK"), 0xFC18);
    }
    {
        SimRig rig(SimProfile::pid6()); // streaming: paused around the read
        int missed = 0;
        rig.monitor->set_stream_reader([&] { // drains the line like the live-data reader
            char frame[64];
            missed = rig.link->Read(frame, 64, true) == 64 ? 0 : missed + 1;
            return missed <= 2;
        });
        rig.monitor->set_stream_parameters(10, 3);
        ASSERT_EQ(rig.monitor->start_stream(10, 3), 1);
        rig.controller->setRam(126, 0x11);
        rig.pc();
        EXPECT_EQ(rig.monitor->read_ram_by_name("MLPSCHK"), 0x11);
        // The read takes the link for itself: stop the stream, read address 7E (126) with the four
        // digits this profile uses, then restart at the earlier rate. Without the stop, frames
        // would mix with the answer.
        EXPECT_EQ(rig.pc(), "s0000f007Es0A03");
        EXPECT_TRUE(rig.controller->streaming());
        // Ends the reader before the counter it refers to goes out of scope.
        rig.monitor->stop_stream();
    }
}

} // namespace
