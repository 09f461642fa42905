// The monitor's exchanges, byte for byte, through a real pseudo-terminal to the virtual
// controller, and the ways they fail.
#include "support/linkfixture.h"
#include "support/waituntil.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>

namespace {

using Exchange = PtyRig::Exchange;

// The calls to exchange() hand back the traffic since the previous call, so a bare call throws
// away what connecting or setting up a table put on the line.
TEST(MonitorPty, CharacterCommandsMatchTheWireTable) {
    PtyRig rig(SimProfile::pid4()); // RAM addressing mode 0
    ASSERT_TRUE(rig.opened);
    rig.connect();
    std::string error;

    rig.controller->setRam(0x44, 0x09);
    rig.exchange();
    // On success the error string carries the answer: 'f' and the address 44 are echoed, the
    // controller adds 09, and ram_cmd leaves 09 with a newline in it.
    ASSERT_EQ(rig.monitor->ram_cmd('f', 0x44, CXCU_Monitor::NoValue, error), 1) << error;
    Exchange e = rig.exchange();
    EXPECT_EQ(e.pc, "f44");
    EXPECT_EQ(e.controller, "f4409");
    EXPECT_EQ(error, "09\n");

    ASSERT_EQ(rig.monitor->ram_cmd('f', 0x44, 0x08, error), 1) << error;
    e = rig.exchange();
    EXPECT_EQ(e.pc, "f4408");
    EXPECT_EQ(e.controller, "f440908"); // no 'c' after a RAM write
    EXPECT_EQ(rig.controller->ram(0x44), 0x08);

    // The verified NVM write: read 3F, write AB (confirmed), read back AB.
    rig.controller->setRam(0x44, 0x00); // page of table 1
    std::array<std::uint8_t, 256> image;
    image.fill(0xFF);
    image[0x12] = 0x3F;
    ASSERT_TRUE(rig.controller->setTable(0, image));
    rig.exchange();
    // The stored 3F differs from AB, so one write is due. The controller's e123FABce12AB splits
    // into echo e12, reply 3F, echo AB, confirmation c, then echo e12 and reply AB. AB simply
    // continues the read command, without a new head.
    ASSERT_EQ(rig.monitor->nvm_cmd('e', 0x12, 0xAB, error), 1) << error;
    e = rig.exchange();
    EXPECT_EQ(e.pc, "e12ABe12");
    EXPECT_EQ(e.controller, "e123FABce12AB");
    EXPECT_EQ(error, "");
    EXPECT_EQ(rig.controller->table(0)[0x12], 0xAB);

    // The same value again: only the command head travels.
    ASSERT_EQ(rig.monitor->nvm_cmd('e', 0x12, 0xAB, error), 1);
    EXPECT_EQ(rig.exchange().pc, "e12");
}

TEST(MonitorPty, BlockCommandsMatchTheWireTable) {
    PtyRig rig(profileWithNvmType(1)); // RAM addressing mode 1: 3-digit block addresses
    ASSERT_TRUE(rig.opened);
    rig.controller->setRam(0x100, 0x10);
    rig.controller->setRam(0x101, 0x00);
    rig.controller->setRam(0x102, 0x77);
    rig.exchange();
    std::array<std::uint8_t, 3> got{};
    std::string progress;
    ASSERT_EQ(rig.monitor->block_read(got, 0, 0x100, 3, progress), 0);
    EXPECT_EQ(got, (std::array<std::uint8_t, 3>{0x10, 0x00, 0x77}));
    Exchange e = rig.exchange();
    EXPECT_EQ(e.pc, "d10002");
    // The count travels as count - 1, so three bytes give 02. In the answer 00 becomes FE 01 and
    // the data byte 77 becomes FE 03, followed by a bare 77 as end mark. The sum covers letter,
    // address, count, plain data and end mark: 64+01+00+02+10+00+77+77 = 0x165, sent low byte
    // first as 65 01, then 'c'.
    EXPECT_EQ(e.controller,
              "d10002" + bytes({0x10, 0xFE, 0x01, 0xFE, 0x03, 0x77, 0x65, 0x01, 0x63}));

    const std::array<std::uint8_t, 2> data{0x00, 0xFE};
    ASSERT_EQ(rig.monitor->block_write(data, 0, 0x200, 2, 1, progress), 0);
    e = rig.exchange();
    // The same scheme in the other direction, but here the end mark 77 is itself escaped as FE 03:
    // 75+02+00+01+00+FE+77 = 0x1ED, sent as ED 01. FE has to become FE 02, otherwise it would read
    // as the start of an escape.
    const std::string sent =
        bytes({0x75, 0x32, 0x30, 0x30, 0x30, 0x31, 0xFE, 0x01, 0xFE, 0x02, 0xFE, 0x03, 0xED, 0x01});
    EXPECT_EQ(e.pc, sent);
    EXPECT_EQ(e.controller, sent + "c");
    EXPECT_EQ(rig.controller->ram(0x200), 0x00);
    EXPECT_EQ(rig.controller->ram(0x201), 0xFE);
}

TEST(MonitorPty, CharacterCommandFailures) {
    const std::string readWrt = "Error in function CXCU_Monitor::read_wrt_cmd: ";
    const std::string readNvm = "Error in function CXCU_Monitor::read_NVM: ";
    const std::string testWrite = "Error in function CXCU_Monitor::test_and_write_NVM: ";
    struct Case {
        const char* name;
        SimFault fault;
        char letter; // 'f': ram_cmd read, 'e': read_NVM, 'w': nvm_cmd write of AB
        std::string text;
    };
    // Byte positions count from 0 at the command letter, so Head 2 of e12 is the '2'. It returns
    // as '3', and the reply 3F read along with it gives RX = 33F. A position of -1 takes whichever
    // byte comes, which lets a count of 2 remove the whole reply.
    const Case cases[] = {
        {"wrong echo of the letter", SimFault::wrongEcho('f', 0), 'f',
         readWrt + "Comm. Readback Error: RX = 'g', expected 'f'.\n"},
        {"wrong echo of the address", SimFault::corrupt('e', SimPhase::Head, 2), 'e',
         readNvm + "Comm. Readback Error: RX = 33F, expected '2'.\n"},
        {"missing reply", SimFault::dropByte('e', SimPhase::Reply, -1, 2), 'e',
         readNvm + "Comm. Result Error: RX = , expected 2 bytes.\n"},
        {"short reply", SimFault::dropByte('e', SimPhase::Reply, 1), 'e',
         readNvm + "Comm. Result Error: RX = 3, expected 2 bytes.\n"},
        {"no echo at all", SimFault::dropByte('e', SimPhase::Head, -1, 3), 'e',
         readNvm + "Comm. Readback Error: RX = NULL, expected 'e'.\n"},
        {"missing 'c' after a write", SimFault::missingConfirm('e'), 'w', testWrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyRig rig(SimProfile::pid4());
        ASSERT_TRUE(rig.opened);
        std::array<std::uint8_t, 256> image;
        image.fill(0x3F);
        rig.controller->setTable(0, image);
        rig.connect();
        // Armed after connect(), so the fault meets the command under test rather than anything
        // sent while connecting.
        rig.controller->arm(c.fault);
        std::string error;
        std::uint16_t value = 0;
        int ok = 0;
        if (c.letter == 'f')
            ok = rig.monitor->ram_cmd('f', 0x44, CXCU_Monitor::NoValue, error);
        else if (c.letter == 'e')
            ok = rig.monitor->read_NVM('e', 0x12, value, error);
        else
            ok = rig.monitor->nvm_cmd('e', 0x12, 0xAB, error);
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(error, c.text);
        // A broken exchange drops the connection, in contrast to a failed read-back after intact
        // exchanges, which the next test covers.
        EXPECT_EQ(rig.monitor->connected(), 0);
    }
}

TEST(MonitorPty, ThreeReadBackMismatchesKeepTheConnection) {
    PtyRig rig(SimProfile::pid4());
    ASSERT_TRUE(rig.opened);
    std::array<std::uint8_t, 256> image;
    image.fill(0x3F);
    rig.controller->setTable(0, image);
    rig.controller->setNvmWriteProtected(true);
    rig.connect();
    std::string error;
    // Each of the three attempts is AB followed by a read-back e12 that still shows 3F, and that
    // read-back serves as the head of the next AB. Hence four heads for three writes.
    EXPECT_EQ(rig.monitor->nvm_cmd('e', 0x12, 0xAB, error), 0);
    EXPECT_EQ(error, "3F"); // the last read-back
    EXPECT_EQ(rig.monitor->connected(), 1);
    EXPECT_EQ(rig.exchange().pc, "e12ABe12ABe12ABe12");
}

TEST(MonitorPty, BlockReadFailures) {
    struct Case {
        const char* name;
        SimFault fault;
        int result;
    };
    // The result tells the stages apart: 0x1000 for a wrong header echo or missing data, 0x2000
    // for a broken escape or a missing 'c', 0xF000 for a wrong sum.
    const Case cases[] = {
        // FE 01 with the 01 turned into a NUL, which the serial line drops: FE FE is no escape.
        {"bad escape", SimFault::corrupt('d', SimPhase::Data, 2), 0x2000},
        {"bad sum", SimFault::badBlockSum(), 0xF000},
        {"no 'c'", SimFault::missingConfirm('d'), 0x2000},
        {"wrong header echo", SimFault::wrongEcho('d', 1), 0x1000},
        {"data bytes missing", {SimFaultKind::DropByte, 'd', SimPhase::Any, -1, 6, 100}, 0x1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyRig rig(profileWithNvmType(1));
        ASSERT_TRUE(rig.opened);
        rig.controller->setRam(0x100, 0x10); // the data travel as 10 FE 01 FE 01
        rig.controller->arm(c.fault);
        std::array<std::uint8_t, 3> got{};
        std::string progress;
        EXPECT_EQ(rig.monitor->block_read(got, 0, 0x100, 3, progress), c.result);
    }
}

TEST(MonitorPty, BlockWriteFailures) {
    struct Case {
        const char* name;
        SimFault fault;
        int result;
    };
    // 1 means a wrong byte came back, 0xFF that the confirmation stayed away.
    const Case cases[] = {
        {"wrong echo", SimFault::corrupt('u', SimPhase::Data, 3), 1},
        {"another byte instead of 'c'", SimFault::corrupt('u', SimPhase::Confirm), 1},
        {"no 'c'", SimFault::missingConfirm('u'), 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyRig rig(profileWithNvmType(1));
        ASSERT_TRUE(rig.opened);
        rig.controller->arm(c.fault);
        // None of these bytes needs an escape, so position 3 of the data is plainly the value 4.
        std::array<std::uint8_t, 8> data{1, 2, 3, 4, 5, 6, 7, 8};
        std::string progress;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(rig.monitor->block_write(data, 0, 0x200, 8, 1, progress), c.result);
        // A few empty reads of at most 100 + 5 x n ms each, never an endless wait.
        EXPECT_LT(std::chrono::steady_clock::now() - start, HangLimit);
    }
}

TEST(MonitorPty, UnpluggedLineFailsTheCommandAndTheNextOpenWorks) {
    PtyRig rig(SimProfile::pid4());
    ASSERT_TRUE(rig.opened);
    rig.connect();
    rig.controller->arm(SimFault::unplug('e', SimPhase::Reply, 0, 300));
    std::string error;
    std::uint16_t value = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(rig.monitor->read_NVM('e', 0x12, value, error), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, HangLimit);
    // Though the fault is set at the reply, the command already fails on the echo of the last
    // address digit, so this is a readback error and not a result error.
    EXPECT_EQ(error, "Error in function CXCU_Monitor::read_NVM: Comm. Readback Error: RX = "
                     "NULL, expected '2'.\n");
    EXPECT_EQ(rig.monitor->connected(), 0);

    // The terminal hung up; its path names nothing until the controller is back.
    EXPECT_FALSE(rig.monitor->link().IsOpen());
    // reopen() is repeated because early attempts can find no terminal. The identity exchange
    // after it shows that the new line really carries commands.
    ASSERT_TRUE(waitUntil([&] { return rig.monitor->reopen(error, 9600) == 1; })) << error;
    EXPECT_EQ(rig.monitor->read_identity(nullptr, nullptr, nullptr, nullptr), 1)
        << rig.monitor->last_identity_error() << " pc=" << rig.controller->pcTranscript()
        << " ctl=" << rig.controller->controllerTranscript();
}

} // namespace
