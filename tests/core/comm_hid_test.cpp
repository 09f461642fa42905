// The USB report stream against a scripted device, and CSerialPort's choice between the USB
// device and the configured port.
#include "base/inifile.h"
#include "comm/commsettings.h"
#include "comm/hidlink.h"
#include "comm/serialport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace {

// Answers reads from a script of input reports; -1 entries mean "the device failed".
struct ScriptedHid {
    // One scripted answer to readReport; bytes matter only when result is positive.
    struct Report {
        int result; // bytes, 0 time-out, -1 failure
        std::vector<std::uint8_t> bytes;
    };
    std::deque<Report> script;
    std::vector<std::vector<std::uint8_t>> written;
    // Counts read calls, including those that find the script empty, so tests can prove that a
    // read was served without the device.
    int reads = 0;
    bool failWrites = false;

    // Builds a full 65-byte report: the id in byte 0, then the payload, then zeros that end the
    // text. The payload must not exceed 64 bytes, or the copy runs past the report.
    void text(const std::string& payload, std::uint8_t reportId = 0) {
        std::vector<std::uint8_t> r(65, 0);
        r[0] = reportId;
        std::memcpy(r.data() + 1, payload.data(), payload.size());
        script.push_back({65, r});
    }
    // Same layout with report id 0. Zeros inside the payload are kept, so a 64-byte frame fills
    // the report exactly.
    void binary(const std::vector<std::uint8_t>& payload) {
        std::vector<std::uint8_t> r(65, 0);
        std::copy(payload.begin(), payload.end(), r.begin() + 1);
        script.push_back({65, r});
    }
};

// Keeps no state of its own: the script is shared with the test, which can therefore add reports
// or make writes fail after the link has taken ownership of the device.
class FakeHidDevice : public HidDevice {
public:
    explicit FakeHidDevice(std::shared_ptr<ScriptedHid> s) : s_(std::move(s)) {}
    std::size_t inputReportLength() const override { return 65; }
    std::size_t outputReportLength() const override { return 65; }
    // An empty script answers 0 at once, as a time-out would, without waiting. Otherwise each call
    // uses up one scripted report, failures included.
    int readReport(std::uint8_t* report, std::size_t size, int) override {
        ++s_->reads;
        if (s_->script.empty())
            return 0;
        auto r = s_->script.front();
        s_->script.pop_front();
        if (r.result > 0)
            std::memcpy(report, r.bytes.data(), std::min(size, r.bytes.size()));
        return r.result;
    }
    int writeReport(const std::uint8_t* report, std::size_t size) override {
        // A failing write is not recorded, so written holds only the reports that the device
        // accepted.
        if (s_->failWrites)
            return -1;
        s_->written.emplace_back(report, report + size);
        return static_cast<int>(size);
    }

private:
    std::shared_ptr<ScriptedHid> s_;
};

// The flag is read through the pointer at each search, so a test can remove and return the device
// between two opens; it must outlive the finder. A null pointer means the device is present at
// every search. Each search makes a new device over the same script.
HidDeviceFinder finderFor(std::shared_ptr<ScriptedHid> script, bool* present = nullptr) {
    return [script, present]() -> std::unique_ptr<HidDevice> {
        if (present != nullptr && !*present)
            return nullptr;
        return std::make_unique<FakeHidDevice>(script);
    };
}

// The script must stay declared before the link, because members are initialised in that order and
// the link's finder copies the pointer.
struct OpenHidLink {
    std::shared_ptr<ScriptedHid> script = std::make_shared<ScriptedHid>();
    HidLink link{finderFor(script)};
    OpenHidLink() {
        std::string error;
        link.Open(error, 9600);
    }
};

// A report may carry more bytes than the caller asked for, and the rest is held for later reads.
// "XYZ12" read by two leaves "Z12"; the next read of five takes those three and "AB" from one new
// report.
TEST(HidLink, TextReadsTakeTheHeldReportThenOneNewReport) {
    OpenHidLink h;
    h.script->text("XYZ12"); // two bytes now, three held
    char buf[8] = {};
    ASSERT_EQ(h.link.Read(buf, 2, false), 2);
    EXPECT_EQ(std::string(buf, 2), "XY");

    h.script->text("AB");
    ASSERT_EQ(h.link.Read(buf, 5, false), 5);
    EXPECT_EQ(std::string(buf, 5), "Z12AB");

    // Nothing is held any more: the next read takes a new report.
    h.script->text("ABCDEF");
    ASSERT_EQ(h.link.Read(buf, 2, false), 2);
    EXPECT_EQ(std::string(buf, 2), "AB");
    ASSERT_EQ(h.link.Read(buf, 4, false), 4);
    EXPECT_EQ(std::string(buf, 4), "CDEF");
    // Four reads of the link, but three of the device: "CDEF" came wholly from the held bytes.
    EXPECT_EQ(h.script->reads, 3);
}

// A read takes at most one new report after the held bytes, so a short count is a normal result
// and callers must be ready to loop. Here "EF" stays in the script.
TEST(HidLink, ARequestNeedingThreeReportsGetsTwo) {
    OpenHidLink h;
    h.script->text("AB");
    char buf[8] = {};
    ASSERT_EQ(h.link.Read(buf, 1, false), 1); // "B" held
    h.script->text("CD");
    h.script->text("EF");
    EXPECT_EQ(h.link.Read(buf, 6, false), 3); // "B" + "CD"; the caller reads again
    EXPECT_EQ(std::string(buf, 3), "BCD");
}

// The last of the 64 payload bytes decides how a binary read treats the report. With 30 there, all
// 64 bytes are delivered although the first is already 0; as a text the frame would have been
// empty.
TEST(HidLink, BinaryReadOfAFrameKeepsItsZeroBytes) {
    OpenHidLink h;
    std::vector<std::uint8_t> frame(64, 0);
    frame[5] = 0x12;
    frame[63] = 30;
    h.script->binary(frame);
    std::vector<char> buf(64, 'x');
    ASSERT_EQ(h.link.Read(buf.data(), 64, true), 64);
    EXPECT_EQ(std::memcmp(buf.data(), frame.data(), 64), 0);

    // A frame whose last byte is 0 is taken as a text: up to its first zero.
    std::vector<std::uint8_t> noType(64, 0);
    noType[0] = 'Q';
    h.script->binary(noType);
    EXPECT_EQ(h.link.Read(buf.data(), 64, true), 1);
}

// A result of 0 from the device is only silence and leaves the link open, unlike the -1 in the
// next test.
TEST(HidLink, TimeOutDeliversNothingAndKeepsTheDevice) {
    OpenHidLink h;
    char buf[4] = {};
    EXPECT_EQ(h.link.Read(buf, 2, false), 0);
    EXPECT_TRUE(h.link.IsOpen());
}

// Variant 0 sends report id 2 where 0 is expected, variant 1 fails a read, and variant 2 fails a
// write. The caller gets 0 in each, the same as for a time-out, so only IsOpen tells them apart.
// Each variant needs its own link because the previous one ends closed.
TEST(HidLink, AWrongReportIdOrAFailureClosesTheDevice) {
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        OpenHidLink h;
        if (variant == 0)
            h.script->text("AB", 2);
        else if (variant == 1)
            h.script->script.push_back({-1, {}});
        else
            h.script->failWrites = true;
        char buf[4] = {};
        if (variant < 2)
            EXPECT_EQ(h.link.Read(buf, 2, false), 0);
        else
            EXPECT_EQ(h.link.Write("AB", 2), 0);
        EXPECT_FALSE(h.link.IsOpen());
    }
}

// The report always has the full 65 bytes: id 0, the six characters, then a zero. The returned
// count covers the text alone, 6 and not 65.
TEST(HidLink, AWriteIsOneZeroTerminatedOutputReport) {
    OpenHidLink h;
    EXPECT_EQ(h.link.Write("r12305", 6), 6);
    ASSERT_EQ(h.script->written.size(), 1u);
    const auto& r = h.script->written[0];
    ASSERT_EQ(r.size(), 65u);
    EXPECT_EQ(std::vector<std::uint8_t>(r.begin(), r.begin() + 8),
              (std::vector<std::uint8_t>{0x00, 0x72, 0x31, 0x32, 0x33, 0x30, 0x35, 0x00}));
    EXPECT_EQ(h.link.Write("AB", 0), 2); // count 0: the text without its terminator
}

TEST(CSerialPort, UsbDeviceWinsWithoutAPortSetting) {
    auto script = std::make_shared<ScriptedHid>();
    IniFile settings; // COMPortNumber missing = 0
    // Declared before the port because the constructor already looks for a connection, and may
    // call the lambda that refers to this flag.
    bool portTried = false;
    CSerialPort port(&settings, {finderFor(script), [&](const std::string&) {
                                     portTried = true;
                                     return std::unique_ptr<ByteLink>();
                                 }});
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.IsUsbDirect(), 1);
    EXPECT_FALSE(portTried);
}

// A missing setting and a stored "0" both mean that no port is chosen, so the port opener must not
// be called at all.
TEST(CSerialPort, NoPortChosenAndNoUsbDevice) {
    for (const char* stored : {"", "0"}) {
        IniFile settings;
        if (*stored != '\0')
            settings.writeString("Communication Settings", "COMPortNumber", stored);
        bool portTried = false;
        CSerialPort port(&settings, {[] { return std::unique_ptr<HidDevice>(); },
                                     [&](const std::string&) {
                                         portTried = true;
                                         return std::unique_ptr<ByteLink>();
                                     }});
        // Starts with old text to show that Open replaces the message and does not append to it.
        std::string error = "old";
        EXPECT_EQ(port.Open(error, 9600), 0);
        EXPECT_EQ(error, "No COM port has been selected, so no port could be opened.  Choose "
                         "Communication Setup from the View menu to select a communication port.");
        EXPECT_FALSE(portTried);
    }
}

// A USB device present whose node the user may not open is passed over like an absent one;
// its reason is the error only when no port is chosen to try instead.
TEST(CSerialPort, AUsbDeviceThatMayNotBeOpenedIsToldWhenNoPortIsChosen) {
    // The finder returns a search result without a device but with the reason, here for EACCES,
    // which gets its own advice about the udev rule.
    const HidDeviceFinder unopened = [] { return HidSearch::unopened("/dev/hidraw3", EACCES); };
    IniFile settings;
    CSerialPort port(&settings, {unopened, nullptr});
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.IsUsbDirect(), 0);
    EXPECT_TRUE(port.openError().starts_with(
        "A controller is connected by USB (/dev/hidraw3), but your user is not allowed to open "
        "it. The udev rule that comes with Torquill (70-torquill.rules) allows it"))
        << port.openError();

    ASSERT_TRUE(CommSettings::writePortPath(settings, "/dev/ttyUSB3"));
    std::string opened;
    // The constructor alone must reach the port opener with the stored path; Open is not called
    // here.
    CSerialPort chosen(&settings, {unopened, [&](const std::string& path) {
                                       opened = path;
                                       return std::unique_ptr<ByteLink>();
                                   }});
    EXPECT_EQ(opened, "/dev/ttyUSB3");

    // Another reason for a failed open is named as it is.
    EXPECT_EQ(HidSearch::unopened("/dev/hidraw3", EIO).openError(),
              "A controller is connected by USB (/dev/hidraw3), but it could not be opened "
              "(Input/output error).");
    // A search that found no device at all has no reason to report.
    EXPECT_EQ(HidSearch().openError(), "");
}

TEST(CSerialPort, PortSettingIsADevicePath) {
    IniFile settings;
    ASSERT_TRUE(CommSettings::writePortPath(settings, "/dev/ttyUSB3"));
    EXPECT_EQ(CommSettings::readPortPath(&settings), "/dev/ttyUSB3");
    std::string opened;
    // With a null finder there is no USB search, and the configured path is tried directly.
    CSerialPort port(&settings, {nullptr, [&](const std::string& path) {
                                     opened = path;
                                     return std::unique_ptr<ByteLink>();
                                 }});
    EXPECT_EQ(opened, "/dev/ttyUSB3");
    // Choosing no port is stored as "0", not as an empty string, and is read back as an empty
    // path.
    ASSERT_TRUE(CommSettings::writePortPath(settings, ""));
    EXPECT_EQ(settings.getString("Communication Settings", "COMPortNumber", "?"), "0");
    EXPECT_EQ(CommSettings::readPortPath(&settings), "");
}

TEST(CSerialPort, AFailedUsbDeviceEndsUsbModeUntilTheNextOpen) {
    auto script = std::make_shared<ScriptedHid>();
    bool present = true;
    CSerialPort port(nullptr, {finderFor(script, &present), nullptr});
    ASSERT_EQ(port.IsUsbDirect(), 1);
    // One failure is enough: the read that meets it returns 0 and ends USB mode. The script entry
    // is used up, so the device found by a later Open works again.
    script->script.push_back({-1, {}});
    char buf[4];
    EXPECT_EQ(port.Read(buf, 2, false), 0);
    EXPECT_EQ(port.IsUsbDirect(), 0);
    // From here reads and writes must return 0 without reaching the device, and must not search
    // for it again by themselves, although it is still present.
    const int readsBefore = script->reads;
    EXPECT_EQ(port.Read(buf, 2, false), 0);
    EXPECT_EQ(port.Write("x", 1), 0);
    EXPECT_EQ(script->reads, readsBefore); // no device is touched
    EXPECT_TRUE(script->written.empty());

    std::string error;
    // An Open while the device is away fails, but does not prevent a later one from finding it.
    present = false;
    EXPECT_EQ(port.Open(error, 9600), 0);
    present = true;
    port.Close();
    EXPECT_EQ(port.Open(error, 9600), 1);
    EXPECT_EQ(port.IsUsbDirect(), 1);
}

} // namespace
