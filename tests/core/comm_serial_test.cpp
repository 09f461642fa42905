// The serial link on real terminals: open errors, line settings, NUL dropping, time-outs;
// and the listing of serial ports from a sysfs tree.
#include "comm/portenumeration.h"
#include "comm/seriallink.h"
#include "support/fakesysfs.h"
#include "support/waituntil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A pseudo-terminal whose master end the test plays.
struct Pty {
    // The path stays empty if any setup step fails, so tests assert on it before use. The slave
    // end can be opened only after grantpt and unlockpt. O_NOCTTY keeps the terminal from becoming
    // the controlling terminal of the test process.
    int master = -1;
    std::string path;
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return;
        char name[128];
        if (::ptsname_r(master, name, sizeof name) == 0)
            path = name;
    }
    // Closing the master hangs up the slave end, which the hang-up test relies on.
    ~Pty() {
        if (master >= 0)
            ::close(master);
    }
    void send(const std::string& bytes) const {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Makes a single read of at most 256 bytes. The master is in blocking mode, so call this only
    // after something was written to the other end. An error gives an empty string.
    std::string receive() const {
        char buf[256];
        const ssize_t n = ::read(master, buf, sizeof buf);
        return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    }
};

using Clock = std::chrono::steady_clock;

TEST(SerialLink, OpenErrorsNameThePath) {
    std::string error;
    SerialLink missing("/dev/torquill-no-such-port");
    EXPECT_EQ(missing.Open(error, 9600), 0);
    EXPECT_EQ(error, "Could not open serial port /dev/torquill-no-such-port.  This port does not "
                     "appear to exist on this system.\n\nIf /dev/torquill-no-such-port is a "
                     "USB-to-serial adapter, please make sure that the device and the appropriate "
                     "driver are properly installed and try again.");

    // /dev/null opens, but asking for its terminal settings fails; 25 is ENOTTY on Linux. The
    // failed Open must not leave the link open.
    SerialLink notATerminal("/dev/null");
    EXPECT_EQ(notATerminal.Open(error, 9600), 0);
    EXPECT_EQ(error, "GetCommState failed for serial port /dev/null.  Error number = 25");
    EXPECT_FALSE(notATerminal.IsOpen());

    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    // Two links to one path: the second is refused while the first is open, and succeeds as soon
    // as the first is closed.
    SerialLink first(pty.path), second(pty.path);
    ASSERT_EQ(first.Open(error, 9600), 1) << error;
    EXPECT_EQ(second.Open(error, 9600), 0);
    EXPECT_EQ(error, "Could not open serial port " + pty.path +
                         ".  This port appears to be in use by another program.");
    first.Close();
    EXPECT_EQ(second.Open(error, 9600), 1) << error; // closing releases the port

    // An errno without a message of its own is reported by number; EIO is 5.
    EXPECT_EQ(SerialErrors::openFailed("/dev/x", EIO),
              "Could not open serial port /dev/x, due to an unexpected error.  Error number = 5");
}

TEST(SerialLink, APortTheUserMayNotOpenSaysHowToAllowIt) {
    // The whole expected text, path included, as both permission errors must give exactly this.
    const auto denied = [](const std::string& path) {
        return "Permission denied opening " + path +
               ". Your user is not allowed to use this port: add it to the 'dialout' group (sudo "
               "usermod -aG dialout $USER), then log out and in again.";
    };
    for (const int error : {EACCES, EPERM}) {
        const std::string text = SerialErrors::openFailed("/dev/ttyUSB0", error);
        EXPECT_EQ(text, denied("/dev/ttyUSB0"));
        // The error travels as text only, so the check must recognise the message itself. Changing
        // the wording in openFailed without the check would break this.
        EXPECT_TRUE(SerialErrors::isPermissionDenied(text));
    }
    EXPECT_FALSE(SerialErrors::isPermissionDenied(SerialErrors::openFailed("/dev/x", EBUSY)));
    // A real terminal whose mode is taken away (root opens any; the CLI test covers root).
    if (::geteuid() != 0) {
        Pty pty;
        ASSERT_FALSE(pty.path.empty());
        // Mode 0 denies even the owner, which is what makes the open fail for an ordinary user.
        ASSERT_EQ(::chmod(pty.path.c_str(), 0), 0);
        SerialLink link(pty.path);
        std::string error;
        EXPECT_EQ(link.Open(error, 9600), 0);
        EXPECT_EQ(error, denied(pty.path));
    }
}

TEST(SerialLink, LineIsRawEightBitsAt9600) {
    Pty pty;
    SerialLink link(pty.path);
    std::string error;
    ASSERT_EQ(link.Open(error, 9600), 1) << error;
    // Line settings belong to the terminal and not to a descriptor, so a second descriptor sees
    // what the link has set. The link must stay open meanwhile.
    const int fd = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios tio{};
    ASSERT_EQ(::tcgetattr(fd, &tio), 0);
    ::close(fd);
    EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B9600));
    // CSIZE is a field of several bits, so it is masked and compared as a whole.
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // No parity, one stop bit and no hardware flow control.
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    // CLOCAL makes the line ignore the modem control signals, so a cable without carrier detect
    // still works.
    EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
    // With these flags on, received XON and XOFF bytes would be taken as flow control and a
    // carriage return would arrive as a newline.
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    // Without this, input would be held back until a line ends, and received bytes would be echoed
    // to the sender.
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
}

TEST(SerialLink, ReadsDropNulBytesAndEndOnTheirTimeOuts) {
    Pty pty;
    SerialLink link(pty.path);
    std::string error;
    ASSERT_EQ(link.Open(error, 9600), 1) << error;
    char buf[16] = {};

    // The length is given because the literal contains NULs. Five bytes arrive and three are
    // delivered: dropped bytes do not count towards the request, so the read goes on until it has
    // "ABC".
    pty.send(std::string("A\0B\0C", 5));
    ASSERT_EQ(link.Read(buf, 3, false), 3);
    EXPECT_EQ(std::string(buf, 3), "ABC");

    // Two bytes of three: the read ends after the gap between bytes.
    pty.send("xy");
    auto start = Clock::now();
    EXPECT_EQ(link.Read(buf, 3, false), 2);
    EXPECT_LT(Clock::now() - start, HangLimit);

    // Nothing at all: 0 after the total time-out, never hanging.
    start = Clock::now();
    EXPECT_EQ(link.Read(buf, 4, false), 0);
    // The lower bound shows that the read really waited for data; the upper one is only a guard
    // against hanging.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_LT(Clock::now() - start, HangLimit);

    EXPECT_EQ(link.Write("s0000", 0), 5); // count 0: the text without its terminator
    EXPECT_EQ(pty.receive(), "s0000");
}

TEST(SerialLink, AHungUpTerminalReadsNothingAtOnce) {
    // Held by pointer so that the master can be closed while the link is still open.
    auto pty = std::make_unique<Pty>();
    SerialLink link(pty->path);
    std::string error;
    ASSERT_EQ(link.Open(error, 9600), 1) << error;
    pty.reset(); // the far end is gone
    char buf[4];
    // Were each read to wait for its time-out (100 + 5 x 4 ms), these would take 6 s.
    constexpr int Reads = 50;
    const auto start = Clock::now();
    for (int i = 0; i < Reads; ++i)
        EXPECT_EQ(link.Read(buf, 4, false), 0);
    // The limit is half of the full waiting time: 50 x 120 / 2 = 3000 ms. It leaves room for a
    // slow machine, yet fails if the reads wait for their time-outs.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(Reads * 120 / 2));
}

TEST(PortEnumeration, ListsRealPortsWithUsbNamesIdsAndStableLinks) {
    const FakeTtyClass tree;
    const std::string dev = tree.devRoot();
    // Both roots are passed in, so the result depends on the fake tree and not on the machine. The
    // order of the result is checked too.
    const auto ports = EnumerateSerialPorts(tree.classRoot(), dev);
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].path, dev + "/ttyS0");
    // A port without USB data is still listed, with these fields empty.
    EXPECT_EQ(ports[0].description, "");
    EXPECT_EQ(ports[0].byIdPath, "");
    EXPECT_EQ(ports[0].vendorId, "");
    EXPECT_EQ(ports[1].path, dev + "/ttyS10");
    EXPECT_EQ(ports[2].path, dev + "/ttyUSB0");
    EXPECT_EQ(ports[2].description, "FT232R USB UART (FTDI)");
    EXPECT_EQ(ports[2].byIdPath, dev + "/serial/by-id/" + FakeTtyClass::UsbById);
    EXPECT_EQ(ports[2].vendorId, "0403");
    EXPECT_EQ(ports[2].productId, "6001");
    EXPECT_TRUE(EnumerateSerialPorts(tree.nowhere()).empty());
}

// libudev and sysfs list the same ports of this machine (whatever it has).
TEST(PortEnumeration, UdevListsThePortsSysfsHas) {
    // The vectors are compared as they are, so both ways must also agree on the order. On a
    // machine without ports both are empty and the test passes.
    std::vector<std::string> throughUdev, fromSysfs;
    for (const SerialPortInfo& port : EnumerateSerialPorts())
        throughUdev.push_back(port.path);
    for (const SerialPortInfo& port : EnumerateSerialPorts("/sys/class/tty"))
        fromSysfs.push_back(port.path);
    EXPECT_EQ(throughUdev, fromSysfs);
}

} // namespace
