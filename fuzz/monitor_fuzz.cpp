// The monitor and the USB report stream fed with arbitrary controller bytes: every command
// must end with a result, never reading or writing outside its buffers.
#include "comm/hidlink.h"
#include "comm/xcu_monitor.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Answers every read from the input; writes vanish. An exhausted input reads as silence.
struct InputLink : ByteLink {
    // A view into the fuzzer's input, not a copy: Read moves data forward and shrinks size
    // together, so the bytes must outlive the link.
    const std::uint8_t* data;
    std::size_t size;
    InputLink(const std::uint8_t* d, std::size_t n) : data(d), size(n) {}
    int Open(std::string& e, int) override {
        e.clear();
        return 1;
    }
    void Close() override {}
    int Purge() override { return 1; }
    int Read(char* buffer, int count, bool) override {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), size);
        std::memcpy(buffer, data, n);
        data += n;
        size -= n;
        return static_cast<int>(n);
    }
    // Returns 0 and leaves the buffer untouched once the input is used up.
    int ReadChar(char* buffer) override { return Read(buffer, 1, false); }
    int Write(const char* d, int count) override { return effectiveWriteCount(d, count); }
    int WriteChar(char) override { return 1; }
    int IsUsbDirect() const override { return 0; }
    // Stays true even after Close, so the end of the input shows only as reads of zero bytes.
    bool IsOpen() const override { return true; }
};

// Input reports cut from the input, 1 + 64 bytes each.
struct InputHid : HidDevice {
    const std::uint8_t* data;
    std::size_t size;
    InputHid(const std::uint8_t* d, std::size_t n) : data(d), size(n) {}
    std::size_t inputReportLength() const override { return 65; }
    std::size_t outputReportLength() const override { return 65; }
    int readReport(std::uint8_t* report, std::size_t length, int) override {
        if (size == 0)
            return 0;
        // The last report may be short: 70 bytes left give one report of 65 bytes, if length
        // allows it, and then one of 5.
        const std::size_t n = std::min({length, size, std::size_t{65}});
        std::memcpy(report, data, n);
        data += n;
        size -= n;
        return static_cast<int>(n);
    }
    int writeReport(const std::uint8_t*, std::size_t length) override {
        return static_cast<int>(length);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::uint8_t selector = data[0];
    const std::uint8_t argument = data[1];
    data += 2;
    size -= 2;
    // Selectors 0xF0 to 0xFF drive the report stream; all lower ones go to the monitor below.
    if (selector >= 0xF0) {
        // The pointer and size are captured by value after the two control bytes were skipped, so
        // each call of this function makes a device that starts again at the first payload byte.
        HidLink link([data, size] { return HidSearch(std::make_unique<InputHid>(data, size)); });
        std::string error;
        link.Open(error, 9600);
        char buffer[80];
        // The count stays within 1 to 80, the size of buffer: argument 70 with i = 1 gives 83 % 80
        // = 3, so 4 bytes are asked for.
        for (int i = 0; i < 16 && link.IsOpen(); ++i)
            link.Read(buffer, 1 + (argument + i * 13) % 80, (i & 1) != 0);
        return 0;
    }
    CXCU_Monitor monitor(std::make_unique<InputLink>(data, size));
    monitor.set_nvm_type(selector & 3);
    monitor.set_connected(1, false);
    std::string error, progress;
    std::vector<std::uint8_t> buffer(300);
    std::uint16_t value = 0;
    int v = 0;
    // The low two bits already chose the NVM type, so the command comes from the bits above them:
    // selector 0x2B gives type 3 and 10 % 11 = 10, the default case.
    switch ((selector >> 2) % 11) {
    case 0:
        monitor.read_identity(&value, &value, &value, &value);
        break;
    case 1:
        monitor.read_NVM('e', argument, value, error);
        break;
    case 2:
        monitor.nvm_cmd('e', argument, argument ^ 0x5A, error);
        break;
    case 3:
        monitor.ram_cmd_value('f', argument * 37, v, error);
        break;
    case 4:
        // The second and fourth arguments together reach at most 39 + 240 = 279, for argument 239,
        // which is below the 300 bytes of buffer.
        monitor.block_read(buffer, argument % 40, 0x100, argument + 1, progress);
        break;
    case 5:
        monitor.block_write(buffer, argument % 40, 0x100, argument + 1, selector & 3, progress);
        break;
    case 6:
        monitor.flash_to_buffer(argument * 3, argument, error);
        break;
    case 7:
        monitor.buffer_to_flash(argument * 3, argument, error);
        break;
    case 8:
        monitor.start_stream(argument, 3);
        break;
    case 9: // the stream reader's frames, on this thread
        for (int i = 0; i < 64 && monitor.read_frame(); ++i) {
        }
        break;
    default: {
        // The name takes up to 12 payload bytes without using them up: the link keeps its own
        // position and still answers with the same bytes.
        const std::string name(reinterpret_cast<const char*>(data),
                               std::min<std::size_t>(size, 12));
        monitor.frame_value(name, (argument & 1) != 0);
        monitor.frame_value(name, true, std::span<const std::uint8_t>(buffer.data(), 128));
        break;
    }
    }
    return 0;
}
