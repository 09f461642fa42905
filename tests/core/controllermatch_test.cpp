/*
 * Runs ControllerMatch::admits over a table of cases, each pairing a definition's product and
 * version limits with one controller's identification record and the expected answer. Two builders
 * fill just the fields the cases vary, and a single loop compares every answer.
 */
#include "document/controllermatch.h"

#include <gtest/gtest.h>

namespace {

// The limits stay text, so a case can pass an empty, blank or unreadable one.
ApplicationIdentity definition(std::string prodId, std::string minFw, std::string maxFw,
                               std::string minHw) {
    ApplicationIdentity id;
    id.prodId = std::move(prodId);
    id.minFwVer = std::move(minFw);
    id.maxFwVer = std::move(maxFw);
    id.minHwVer = std::move(minHw);
    return id;
}

IdentificationRecord controller(int product, int hardware, int firmware, int firmwareMinor) {
    IdentificationRecord r;
    r.DeviceType = static_cast<std::uint16_t>(product);
    r.HardwareVersion = static_cast<std::uint16_t>(hardware);
    r.FirmwareVersion = static_cast<std::uint16_t>(firmware);
    r.FirmwareVersionMinor = static_cast<std::uint16_t>(firmwareMinor);
    return r;
}

} // namespace

TEST(ControllerMatch, ProductFirmwareAndHardwareRanges) {
    struct Case {
        ApplicationIdentity def;
        IdentificationRecord ctl;
        bool admits;
    };
    // Major and minor firmware numbers count together: 3.4 lies within 3.2 to 3.9, while 4.0 is
    // above it although its minor number 0 is less than 9.
    const ApplicationIdentity sixSpeed = definition("6", "3.2", "3.9", "2");
    const Case cases[] = {
        {sixSpeed, controller(6, 2, 3, 4), true},
        {sixSpeed, controller(205, 1, 1, 2), false}, // another product
        {sixSpeed, controller(6, 2, 3, 1), false},   // firmware below the range
        {sixSpeed, controller(6, 2, 4, 0), false},   // above it
        {sixSpeed, controller(6, 2, 3, 9), true},    // the range's ends belong to it
        {sixSpeed, controller(6, 2, 3, 2), true},
        {sixSpeed, controller(6, 1, 3, 4), false},                           // hardware too old
        {definition("", "", "", ""), controller(99, 0, 0, 0), true},         // nothing said
        {definition("x", "new", "3.a", " "), controller(99, 0, 0, 0), true}, // unreadable
        {definition(" 205 ", "1", "", ""), controller(205, 1, 1, 2), true},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so the streamed values are needed to tell
    // which case failed.
    for (const Case& c : cases)
        EXPECT_EQ(ControllerMatch::admits(c.def, c.ctl), c.admits)
            << c.def.prodId << " " << c.def.minFwVer << ".." << c.def.maxFwVer << " vs "
            << c.ctl.DeviceType << " fw " << c.ctl.FirmwareVersion << "."
            << c.ctl.FirmwareVersionMinor;
}
