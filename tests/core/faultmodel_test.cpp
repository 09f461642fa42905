// The fault display's model: groups from [FaultCodes], values from the live frame buffer, the
// two lists with their "no faults" lines, and change detection.
#include "comm/xcu_monitor.h"
#include "live/faultmodel.h"
#include "live/livesampler.h"
#include "simlink.h"
#include "support/docfixture.h"

#include <gtest/gtest.h>

namespace {

const char* FaultCodes = R"([FaultCodes]
FaultBits Byte {
LogicalName B
DisplayName Byte at 10
DataAddress 10
ErrorLabel0 B0
ErrorLabel1 B1
ErrorLabel2 B2
}
FaultBits word {
LogicalName W
DisplayName Word at 10
DataAddress 10
ErrorLabel0 W0
ErrorLabel2 W2
ErrorLabel8 W8
ErrorLabel9 W9
ErrorLabel10 W10
ErrorLabel11 W11
ErrorLabel12 W12
ErrorLabel13 W13
ErrorLabel14 W14
ErrorLabel15 W15
}
FaultBits Thermometer {
DataAddress 10
ErrorLabel0 never
}
FaultBits HistoryByte {
LogicalName H
DisplayName History at the last byte
ErrorLabel0 H0
ErrorLabel1 H1
ErrorLabel3 H3
ErrorLabel6 H6
}
)";

struct FaultRig {
    FaultRig()
        : monitor(std::make_unique<SimLink>(
              std::make_shared<VirtualController>(SimProfile::pid205()))) {
        f.doc.definition().LoadDefinitionContent(FaultCodes);
    }
    // Stores a frame of `type` whose bytes `at` hold `bytes`.
    void frame(int type, std::size_t at, std::vector<std::uint8_t> bytes) {
        std::array<std::uint8_t, 64> frame{};
        std::copy(bytes.begin(), bytes.end(), frame.begin() + static_cast<long>(at));
        frame[63] = static_cast<std::uint8_t>(type);
        monitor.store_live_frame(frame);
    }
    DocFixture f;
    CXCU_Monitor monitor;
    LiveSampler sampler{monitor, nullptr, nullptr};
};

TEST(FaultModel, ListsFromTheLiveFrameBuffer) {
    FaultRig rig;
    CFaultModel faults(&rig.f.doc, &rig.sampler);
    ASSERT_TRUE(faults.LoadFaultCodes());
    ASSERT_EQ(faults.groups().size(), 3u); // the block of an unknown kind is left out
    EXPECT_EQ(faults.groups()[1].width, 16);
    EXPECT_EQ(faults.groups()[2].address, 255); // the default address
    EXPECT_TRUE(faults.groups()[2].history);
    EXPECT_EQ(faults.currentFaults(), std::vector<std::string>{CFaultModel::NoCurrentFaultsText});
    EXPECT_EQ(faults.faultHistory(), std::vector<std::string>{CFaultModel::NoFaultHistoryText});

    rig.frame(30, 10, {0x05, 0xFF});
    faults.RefreshFaults(false);
    // The byte group reads one byte; the word group both; unnamed bits are "Undefined Error".
    EXPECT_EQ(faults.currentFaults(),
              (std::vector<std::string>{"B0", "B2", "W0", "W2", "W8", "W9", "W10", "W11", "W12",
                                        "W13", "W14", "W15"}));
    rig.frame(30, 10, {0x02, 0x00});
    faults.RefreshFaults(false);
    EXPECT_EQ(faults.currentFaults(), (std::vector<std::string>{"B1", "Undefined Error"}));

    // A byte group at 255 reads the last byte of the buffer (the type byte of frame 75).
    rig.frame(75, 0, {});
    faults.RefreshFaults(false);
    EXPECT_EQ(faults.faultHistory(), (std::vector<std::string>{"H0", "H1", "H3", "H6"}));
}

TEST(FaultModel, UnchangedValuesLeaveTheListsAlone) {
    FaultRig rig;
    CFaultModel faults(&rig.f.doc, &rig.sampler);
    int changes = 0;
    faults.setListsChanged([&] { ++changes; });
    ASSERT_TRUE(faults.LoadFaultCodes());
    EXPECT_EQ(changes, 1); // the forced refresh
    faults.RefreshFaults(false);
    rig.frame(30, 20, {0xFF}); // bytes no group reads
    faults.RefreshFaults(false);
    EXPECT_EQ(changes, 1);
    faults.RefreshFaults(true);
    EXPECT_EQ(changes, 2);
    rig.frame(30, 11, {0x01});
    faults.RefreshFaults(false);
    EXPECT_EQ(changes, 3);

    // A word group at 255 keeps to the buffer: its high byte reads as 0.
    FaultGroup word;
    word.address = 255;
    std::array<std::uint8_t, 256> bytes{};
    bytes[255] = 0x81;
    EXPECT_EQ(CFaultModel::ValueIn(word, bytes), 0x81);
    word.address = 0xFFFF;
    EXPECT_EQ(CFaultModel::ValueIn(word, bytes), 0);
}

TEST(FaultModel, WithoutSectionOrDocument) {
    FaultRig rig;
    rig.f.doc.definition().LoadDefinitionContent("[DataItems]\n");
    CFaultModel faults(&rig.f.doc, &rig.sampler);
    EXPECT_FALSE(faults.LoadFaultCodes());
    CFaultModel none(nullptr, &rig.sampler);
    EXPECT_FALSE(none.LoadFaultCodes());
}

} // namespace
