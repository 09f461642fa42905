/*
 * Drives the controller's monitor protocol over one ByteLink: echoed character commands, flash and
 * RAM block transfers, the identity query and the live stream. Character commands are built from
 * send_char, send_cmd and send_data, and their failures end the connection through set_connected,
 * which informs the listener and the document. A successful stream start launches a reader thread
 * that puts frames into liveFrames_ under liveMutex_. That thread and the commands share the link,
 * so a command sequence takes a LinkHold first: the outermost hold stops the stream and its
 * release starts it again.
 */
#include "comm/xcu_monitor.h"

#include "base/memorynames.h"
#include "base/notifier.h"
#include "base/printable.h"
#include "comm/monitordocument.h"
#include "comm/monitorwire.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

constexpr const char* ReadWrtPrefix = "Error in function CXCU_Monitor::read_wrt_cmd: ";
constexpr const char* TestAndWritePrefix = "Error in function CXCU_Monitor::test_and_write_NVM: ";
constexpr const char* ReadNvmPrefix = "Error in function CXCU_Monitor::read_NVM: ";
constexpr const char* SendFailedText = "Comm. Send Failed.";

// Writes with these letters are answered by one extra Confirm byte. send_data must read it, or the
// next command would take it for its own echo.
bool confirmsWrite(char letter) {
    return letter == 'e' || letter == 'i' || letter == 'l';
}

// The clamp keeps the result at exactly two digits, which the command texts rely on: 10 gives "0A"
// and 300 gives "FF".
std::string hexByte(int value) {
    char text[4];
    std::snprintf(text, sizeof text, "%.2X", std::clamp(value, 0, 255));
    return text;
}

// NoValue becomes an empty text, which the commands below take as a read without a write.
std::string valueTextOf(int value) {
    return value == CXCU_Monitor::NoValue ? "" : hexByte(value);
}

// A flash buffer command ('r' or 'b'): block number in three hex digits, count - 1 in two.
std::string flashCommand(char letter, int block, int count) {
    char command[16];
    // Both clamps fix the length at six characters, on which the callers' write lengths and
    // command[5] depend. Letter 'r', block 18 and count 256 give "r012FF".
    std::snprintf(command, sizeof command, "%c%.3X%.2X", letter, std::clamp(block, 0, 0xFFF),
                  std::clamp(count - 1, 0, 255));
    return command;
}

} // namespace

CXCU_Monitor::CXCU_Monitor(std::unique_ptr<ByteLink> link, Notifier* notifier)
    : link_(std::move(link)), notifier_(notifier) {
    set_stream_reader([this] { return read_frame(); });
    // A link may have opened itself already, as CSerialPort does in its constructor. A failed open
    // is not fatal here: the link object is kept and can be opened again through reopen.
    if (!link_->IsOpen()) {
        std::string ignored;
        link_->Open(ignored, 9600);
    }
}

CXCU_Monitor::~CXCU_Monitor() {
    // The reader thread uses this object and its link, so it must be joined before the members go;
    // destroying a joinable std::thread would also terminate the program.
    end_reader();
}

// --- character commands ---------------------------------------------------------------------

int CXCU_Monitor::send_char(char c, std::string& errorText) {
    // The controller echoes what it receives, so a character counts as sent only when the same one
    // comes back. Error text is appended, because callers have already put their prefix in
    // errorText.
    if (link_->WriteChar(c) < 1) {
        errorText += SendFailedText;
        return 0;
    }
    char rx = 0;
    const int got = link_->ReadChar(&rx);
    if (got == 1 && rx == c)
        return 1;
    char text[96];
    char received[8] = "NULL";
    if (got == 1)
        std::snprintf(received, sizeof received, "'%c'", rx);
    std::snprintf(text, sizeof text, "Comm. Readback Error: RX = %s, expected '%c'.\n", received,
                  c);
    errorText += text;
    return 0;
}

int CXCU_Monitor::send_cmd(char letter, const std::string& addressText, std::string& reply,
                           std::string& errorText) {
    // The letter and the first address character are echoed one at a time; the rest goes out in
    // one write and its echo is read together with the two value characters. For 'f' and "0123",
    // "123" is written and up to 5 bytes are read: "1234A" leaves "4A" as the reply.
    reply.clear();
    if (!send_char(letter, errorText))
        return 0;
    if (addressText.empty())
        return 1;
    if (!send_char(addressText[0], errorText))
        return 0;
    // At most eight characters are taken, so the read of k + 2 bytes stays well inside rx and
    // leaves a terminating NUL behind it. A one-character address gives an empty rest, and only
    // the two reply characters are read.
    const std::string rest = addressText.substr(1, 8);
    const int k = static_cast<int>(rest.size());
    if (k > 0 && link_->Write(rest.data(), k) < k) {
        errorText += SendFailedText;
        return 0;
    }
    char rx[20] = {};
    link_->Read(rx, k + 2, false);
    if (std::strncmp(rx, rest.c_str(), static_cast<std::size_t>(k)) == 0) {
        const char* after = rx + k;
        // The letters 's' and 't' may be answered with fewer than two characters, so for them the
        // reply can be short or empty. For other letters a missing character is an error.
        if (letter != 's' && letter != 't' && std::strlen(after) != 2) {
            errorText += "Comm. Result Error: RX = " + std::string(after) + ", expected 2 bytes.\n";
            return 0;
        }
        reply.assign(after, std::min<std::size_t>(std::strlen(after), 2));
        return 1;
    }
    if (rx[0] == '\0')
        errorText += "Comm. Readback Error: RX = NULL, expected '" + rest + "'.\n";
    else
        errorText +=
            "Comm. Readback Error: RX = " + std::string(rx) + ", expected '" + rest + "'.\n";
    return 0;
}

int CXCU_Monitor::send_data(bool confirm, const std::string& valueText, std::string& errorText) {
    // An empty text means there is nothing to write and counts as success. Otherwise at most the
    // first two characters are sent, each checked by its echo.
    if (valueText.empty())
        return 1;
    if (!send_char(valueText[0], errorText))
        return 0;
    if (valueText.size() > 1 && !send_char(valueText[1], errorText))
        return 0;
    if (!confirm)
        return 1;
    char rx = 0;
    // A missing or wrong confirmation returns 0 without adding to errorText, so the caller is left
    // with its prefix alone.
    return link_->ReadChar(&rx) == 1 && rx == MonitorWire::Confirm ? 1 : 0;
}

int CXCU_Monitor::read_wrt_cmd(char letter, const std::string& addressText, std::string& valueText,
                               std::string& errorText) {
    errorText = ReadWrtPrefix;
    std::string reply;
    // The reply arrives before the new digits are sent. After a write valueText therefore holds
    // what the controller reported beforehand, not a read-back of the new value.
    if (!send_cmd(letter, addressText, reply, errorText)) {
        set_connected(0, false);
        return 0;
    }
    if (!valueText.empty() && !send_data(confirmsWrite(letter), valueText, errorText)) {
        valueText = reply;
        set_connected(0, true);
        return 0;
    }
    if (!reply.empty()) {
        valueText = reply;
        // On success errorText carries the reply, or the bare prefix if there was none, followed
        // by a newline. Callers must judge by the return value and not by whether the text is
        // empty.
        errorText = reply;
    }
    errorText += "\n";
    return 1;
}

int CXCU_Monitor::test_and_write_NVM(char letter, const std::string& addressText,
                                     std::string& valueText, std::string& errorText) {
    errorText = TestAndWritePrefix;
    if (!connected_)
        return 0;
    std::string reply;
    if (!send_cmd(letter, addressText, reply, errorText)) {
        set_connected(0, true);
        return 0;
    }
    // An equal value is not written again. The comparison is between texts, so valueText needs the
    // same two-digit form and letter case as the controller's reply.
    if (valueText == reply) {
        errorText.clear();
        return 1;
    }
    // An empty valueText asks for a read only: the reply is handed back in both texts and nothing
    // is written.
    if (valueText.empty()) {
        valueText = reply;
        errorText = reply;
        return 1;
    }
    // Each round sends the digits for the command already begun, then issues the command again,
    // whose reply serves as the read-back. That same command is the one the next round's digits
    // complete, so the order of the two calls matters.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!send_data(confirmsWrite(letter), valueText, errorText) ||
            !send_cmd(letter, addressText, reply, errorText)) {
            set_connected(0, true);
            return 0;
        }
        if (reply == valueText) {
            errorText.clear();
            return 1;
        }
    }
    // Three writes were echoed correctly but the read-back still differs. The link itself works,
    // so the connection is kept and the caller gets the value the controller last reported.
    valueText = reply;
    errorText = reply;
    return 0;
}

int CXCU_Monitor::modeForLetter(char letter) const {
    switch (letter) {
    case 'e':
    case 'i':
        return eiMode_;
    case 'f':
    case 'n':
        return ramMode_;
    case 'l':
        return lMode_;
    default:
        // Other letters have no addressing mode of their own. The callers pass the 0 on to
        // formatAddress and report an undefined mode if it refuses.
        return 0;
    }
}

int CXCU_Monitor::read_NVM(char letter, int address, std::uint16_t& value, std::string& errorText) {
    errorText = ReadNvmPrefix;
    if (!connected_)
        return 0;
    std::string addressText;
    if (!MonitorWire::formatAddress(modeForLetter(letter), address, addressText)) {
        errorText = UndefinedNvmModeText;
        return 0;
    }
    std::string reply;
    if (!send_cmd(letter, addressText, reply, errorText)) {
        set_connected(0, true);
        return 0;
    }
    if (reply.size() < 2)
        return 0;
    // The output is assigned only from here on, so a failed read leaves the caller's value
    // untouched. A reply of "1F" becomes 31.
    errorText.clear();
    value = static_cast<std::uint16_t>(std::strtoul(reply.c_str(), nullptr, 16));
    return 1;
}

int CXCU_Monitor::ram_cmd(char letter, int address, int value, std::string& errorText) {
    // The parameter is a copy, so the answer that ram_cmd_value stores in it is dropped; callers
    // that need the answer use ram_cmd_value directly.
    return ram_cmd_value(letter, address, value, errorText);
}

int CXCU_Monitor::ram_cmd_value(char letter, int address, int& value, std::string& errorText) {
    std::string addressText;
    if (!MonitorWire::formatAddress(ramMode_, address, addressText)) {
        errorText = UndefinedRamModeText;
        return 0;
    }
    // The value works in both directions: NoValue requests a read, any other number is clamped to
    // one byte and written. On success it is replaced by the controller's reply, on failure it
    // stays as passed in.
    std::string valueText = valueTextOf(value);
    if (!read_wrt_cmd(letter, addressText, valueText, errorText))
        return 0;
    value = static_cast<int>(std::strtol(valueText.c_str(), nullptr, 16));
    return 1;
}

int CXCU_Monitor::nvm_cmd(char letter, int address, int value, std::string& errorText) {
    std::string addressText;
    if (!MonitorWire::formatAddress(modeForLetter(letter), address, addressText)) {
        errorText = UndefinedNvmModeText;
        return 0;
    }
    std::string valueText = valueTextOf(value);
    // With NoValue this only reads, and the hex digits read come back in errorText, since the
    // value itself is not returned.
    return test_and_write_NVM(letter, addressText, valueText, errorText);
}

int CXCU_Monitor::eeprom_write_enable() {
    purge();
    return eeprom_write_switch(0x09, 0x80, "EEPROM Write Enable Error:");
}

int CXCU_Monitor::eeprom_write_disable() {
    return eeprom_write_switch(0x08, 0x00, "EEPROM Write Disable Error:");
}

int CXCU_Monitor::eeprom_write_switch(int pageValue, int readAddress, const char* caption) {
    std::string errorText;
    // The page register is written first and the read follows only if that succeeded. Either
    // failure is shown with the text of the step that failed, and the connection is given up.
    if (ram_cmd('f', MonitorWire::PageRegister, pageValue, errorText) &&
        ram_cmd('n', readAddress, NoValue, errorText))
        return 1;
    if (notifier_ != nullptr)
        notifier_->message(errorText, caption, MessageIcon::Error);
    set_connected(0, true);
    return 0;
}

// Returns 0 when the identity is refused, otherwise 1 combined with flags for what changed against
// the caller's stored numbers. A stored product major of 1 that is now 2 gives 0x41. Success does
// not mark the controller as connected; that is left to the caller.
int CXCU_Monitor::read_identity(std::uint16_t* productMajor, std::uint16_t* productMinor,
                                std::uint16_t* firmwareMajor, std::uint16_t* firmwareMinor) {
    // A reader still on the link would take the answers to the commands below. This waits for it
    // to end but sends no stop command.
    wait_stream_end();
    std::string fw, pv, errorText;
    // Digits are compared as unsigned codes: product 205 arrives as 0xFD.
    auto digit = [](const std::string& text, std::size_t i) -> unsigned {
        // A missing character counts as 0, which lies below '0', so short or empty texts fail the
        // range checks.
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    identityError_.clear();
    auto refuse = [this](const std::string& why) {
        identityError_ = why;
        set_connected(0, true);
        return 0;
    };
    auto unrecognized = [&] {
        return "Controller identity not recognized: v = '" + PrintableBytes(pv) + "', w = '" +
               PrintableBytes(fw) + "'.";
    };
    if (!read_wrt_cmd('w', "00", fw, errorText)) {
        fw = "10"; // a controller that does not answer 'w' has firmware revision 1.0
    } else if (digit(fw, 0) < '1' || digit(fw, 1) < '0') {
        return refuse(unrecognized());
    }
    // Drops late bytes of the 'w' exchange, above all after it failed, so that they are not read
    // as the echo of 'v'.
    purge();
    if (!read_wrt_cmd('v', "00", pv, errorText))
        return refuse(errorText);
    // A product major above 1 is not accepted together with firmware 1.0, which is also what a
    // controller silent on 'w' is taken to have.
    if (digit(pv, 0) < '1' || digit(pv, 1) < '0' || (digit(pv, 0) > '1' && fw == "10"))
        return refuse(unrecognized());
    // Subtracting the code of '0' also covers codes beyond '9': 0xFD - 0x30 is 205.
    identity_ = {static_cast<std::uint16_t>(digit(pv, 0) - 0x30),
                 static_cast<std::uint16_t>(digit(pv, 1) - 0x30),
                 static_cast<std::uint16_t>(digit(fw, 0) - 0x30),
                 static_cast<std::uint16_t>(digit(fw, 1) - 0x30)};
    int flags = 1;
    int firmwareFlags = 0;
    auto compare = [](std::uint16_t* stored, std::uint16_t now, int grew, int shrank, int& target,
                      bool assign) {
        // A null pointer means the caller does not keep this number, so it sets no flag. Kept
        // numbers are updated, and a second call with the same controller returns just 1.
        if (stored == nullptr)
            return;
        if (now > *stored)
            target = assign ? grew : (target | grew);
        else if (now < *stored)
            target = assign ? shrank : (target | shrank);
        *stored = now;
    };
    compare(productMajor, identity_.productMajor, 0x40, 0x80, flags, false);
    compare(productMinor, identity_.productMinor, 0x10, 0x20, flags, false);
    // The minor number is compared first because the firmware flags are assigned, not combined,
    // and a change of the major number must win. Going from 2.5 to 3.1 sets 8 for the minor, then
    // 4 for the major, and 4 is returned.
    compare(firmwareMinor, identity_.firmwareMinor, 4, 8, firmwareFlags, true);
    compare(firmwareMajor, identity_.firmwareMajor, 4, 8, firmwareFlags, true);
    return flags | firmwareFlags;
}

// --- flash and block commands -----------------------------------------------------------------

int CXCU_Monitor::flash_to_buffer(int block, int count, std::string& errorText) {
    // Returns 0 on success and 1 on failure, the reverse of the character commands. The answer
    // expected is the six echoed characters and Confirm, seven bytes in all.
    errorText.clear();
    const std::string command = flashCommand('r', block, count);
    link_->Write(command.data(), 6);
    char rx[8] = {};
    const int got = link_->Read(rx, 7, false);
    if (got == 7 && std::memcmp(rx, command.data(), 6) == 0 && rx[6] == MonitorWire::Confirm)
        return 0;
    errorText = "Could not read flash memory due to a communication error.";
    link_->WriteChar(static_cast<char>(MonitorWire::Abandon));
    char ignored = 0;
    // Takes the byte that may answer Abandon, so that it is not left for the next command to read.
    link_->ReadChar(&ignored);
    return 1;
}

// Returns 0 on success, 1 if the command was not echoed correctly, and 0xFF if the write was not
// confirmed.
int CXCU_Monitor::buffer_to_flash(int block, int count, std::string& errorText) {
    errorText.clear();
    const std::string command = flashCommand('b', block, count);
    // The last count digit is held back until the first five characters have come back unchanged,
    // so a garbled command is not completed. For "b012FF", "b012F" goes first and the final 'F'
    // follows.
    link_->Write(command.data(), 5);
    char rx[8] = {};
    if (link_->Read(rx, 5, false) != 5 || std::memcmp(rx, command.data(), 5) != 0) {
        errorText = "Could not invoke flash memory write due to communication error.";
        link_->WriteChar(static_cast<char>(MonitorWire::Abandon));
        return 1;
    }
    link_->WriteChar(command[5]);
    char done[4] = {};
    if (link_->Read(done, 2, false) == 2 && done[0] == command[5] &&
        done[1] == MonitorWire::Confirm)
        return 0;
    char where[8] = {};
    // What follows a failed write is shown as the address. The zeroed buffer is longer than the
    // read, so the text is terminated even if fewer bytes arrive, or none.
    link_->Read(where, 6, false);
    errorText = "Flash memory write verification failed at address 0x" + std::string(where);
    link_->WriteChar(static_cast<char>(MonitorWire::Abandon));
    return 0xFF;
}

int CXCU_Monitor::read_escaped_byte() {
    // Results up to 0xFF are data bytes. 0x1000 means that no byte arrived in time and 0x2000 that
    // an unknown code followed the escape lead, so callers test for values above 0xFF.
    char c = 0;
    if (link_->ReadChar(&c) != 1)
        return 0x1000;
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte != MonitorWire::EscapeLead)
        return byte;
    if (link_->ReadChar(&c) != 1)
        return 0x1000;
    const int value = MonitorWire::unescapeCode(static_cast<std::uint8_t>(c));
    return value < 0 ? 0x2000 : value;
}

void CXCU_Monitor::showProgress(std::string& progressText, int index) {
    if (index % 20 != 0 || document_ == nullptr)
        return;
    // The text is shown before its dot is added, so a transfer starting at index 0 first shows the
    // caller's text as it is. Index 20 shows it with one dot, index 40 with two.
    document_->ShowStatusText(progressText);
    progressText += ".";
}

namespace {

// The header of a block command: letter, RAM address (3 or 4 digits, clamped), count - 1.
// Sets `sum` to what the header adds to the block sum.
std::string blockHeader(char letter, int ramMode, int ramAddress, int n, std::uint16_t& sum) {
    const int digits = MonitorWire::blockAddressDigits(ramMode);
    const int address = std::clamp(ramAddress, 0, digits == 4 ? 0xFFFF : 0xFFF);
    char header[16];
    // With four address digits, letter 'd', address 0x1A0 and n = 15 the header is "d01A00F".
    std::snprintf(header, sizeof header, "%c%.*X%.2X", letter, digits, address, n);
    sum = MonitorWire::blockHeaderSum(letter, address, n);
    return header;
}

// Here n is the count minus one, so first + n is the last index used and must lie below size. With
// 64 bytes, first 0 and n 63 fit, while first 1 and n 63 do not.
bool rangeFits(std::size_t size, int first, int n) {
    return first >= 0 && static_cast<std::size_t>(first) + static_cast<std::size_t>(n) < size;
}

} // namespace

// Returns 0 on success, 0x1000 for a bad range, a time-out or a wrong echo, 0x2000 for a bad
// escape or a missing Confirm, and 0xF000 for a wrong trailer. Bytes are stored as they arrive,
// before the sum is checked, so the destination must not be used after a nonzero result.
int CXCU_Monitor::block_read(std::span<std::uint8_t> destination, int first, int ramAddress,
                             int count, std::string& progressText) {
    std::uint16_t sum = 0;
    // The protocol sends count - 1, so a count of 0 or less still transfers one byte and more than
    // 256 is cut to 256.
    const int n = std::clamp(count - 1, 0, 255);
    if (!rangeFits(destination.size(), first, n))
        return 0x1000;
    const std::string header = blockHeader('d', ramMode_, ramAddress, n, sum);
    const int headerLength = static_cast<int>(header.size());
    link_->Write(header.data(), headerLength);
    char echo[16] = {};
    link_->Read(echo, headerLength, false);
    for (int i = first; i <= first + n; ++i) {
        showProgress(progressText, i);
        const int value = read_escaped_byte();
        if (value > 0xFF)
            return value;
        destination[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value);
        sum = static_cast<std::uint16_t>(sum + value);
    }
    // The echo is judged only now, after the data bytes have been taken off the line; the short
    // read removes the trailer as well, so the next command starts without these leftovers.
    if (std::memcmp(echo, header.data(), header.size()) != 0) {
        char ignored[8];
        link_->Read(ignored, 4, false);
        return 0x1000;
    }
    // The trailer mark is part of the sum, which wraps at 16 bits and arrives low byte first:
    // 0x1234 comes as 0x34, then 0x12.
    sum = static_cast<std::uint16_t>(sum + MonitorWire::BlockTrailer);
    int trailer[4];
    // Error codes from read_escaped_byte cannot match a byte, so a time-out in the first three
    // places ends as 0xF000 and one in the last as 0x2000.
    for (int& t : trailer)
        t = read_escaped_byte();
    if (trailer[0] != MonitorWire::BlockTrailer || trailer[1] != (sum & 0xFF) ||
        trailer[2] != (sum >> 8))
        return 0xF000;
    return trailer[3] == MonitorWire::Confirm ? 0 : 0x2000;
}

// Returns 0 when the whole block was echoed and confirmed, 1 when the echo or the confirmation is
// wrong, and 0xFF for a bad range or when the echo stalls.
int CXCU_Monitor::block_write(std::span<const std::uint8_t> source, int first, int ramAddress,
                              int count, int nvmType, std::string& progressText) {
    std::uint16_t sum = 0;
    const int n = std::clamp(count - 1, 0, 255);
    if (!rangeFits(source.size(), first, n))
        return 0xFF;
    const std::string header = blockHeader('u', ramMode_, ramAddress, n, sum);
    std::vector<std::uint8_t> tx(header.begin(), header.end());
    for (int i = first; i <= first + n; ++i) {
        showProgress(progressText, i);
        const std::uint8_t byte = source[static_cast<std::size_t>(i)];
        MonitorWire::appendEscaped(tx, byte);
        // The sum is taken over the plain bytes, not their escaped form, matching how block_read
        // adds up what it has unescaped.
        sum = static_cast<std::uint16_t>(sum + byte);
    }
    sum = static_cast<std::uint16_t>(sum + MonitorWire::BlockTrailer);
    MonitorWire::appendEscaped(tx, MonitorWire::BlockTrailer);
    MonitorWire::appendEscaped(tx, static_cast<std::uint8_t>(sum & 0xFF));
    MonitorWire::appendEscaped(tx, static_cast<std::uint8_t>(sum >> 8));

    const int length = static_cast<int>(tx.size());
    int expected = length; // bytes not yet echoed; -1 once the echo and the 'c' are in
    std::vector<char> rx(tx.size() + 2, 0);
    int sent = 0, received = 0, emptyReads = 0;
    const bool usb = link_->IsUsbDirect() != 0;
    while (true) {
        if (expected < -1)
            return 0xFF;
        // The next piece goes out only when at most one byte sent is still without its echo. With
        // 300 bytes on a serial link and nvmType 1, 250 are sent, and the other 50 follow once 249
        // have come back.
        if (sent - received < 2 && sent < length) {
            int chunk = length - sent;
            if (usb)
                chunk = std::min(chunk, 62); // one output report
            else if (nvmType < 2)
                chunk = std::min(chunk, 250);
            // A negative result from a failed write counts as nothing sent, so the same bytes are
            // offered again on the next pass.
            sent +=
                std::max(0, link_->Write(reinterpret_cast<const char*>(tx.data()) + sent, chunk));
        }
        // Asks for the rest of the echo plus the confirmation byte, so the last read can deliver
        // both at once.
        const int got = link_->Read(rx.data() + received, expected + 1, false);
        if (got <= 0) {
            // The counter is not reset by a successful read: five empty reads over the whole
            // transfer end it.
            if (++emptyReads >= 5)
                return 0xFF;
            continue;
        }
        expected -= got;
        received += got;
        if (expected == -1) {
            const bool echoed =
                std::memcmp(rx.data(), tx.data(), static_cast<std::size_t>(received - 1)) == 0;
            return echoed && rx[static_cast<std::size_t>(received - 1)] == MonitorWire::Confirm ? 0
                                                                                                : 1;
        }
    }
}

// --- live stream ------------------------------------------------------------------------------

void CXCU_Monitor::set_stream_parameters(int rate, int mode) {
    // Only remembered for the next release of a hold; a stream already running keeps its rate and
    // mode.
    streamRate_ = rate;
    streamMode_ = mode;
}

void CXCU_Monitor::set_stream_reader(std::function<bool()> readFrame) {
    // Takes effect at the next stream start, because a running thread works on its own copy of the
    // function.
    streamReader_ = std::move(readFrame);
}

bool CXCU_Monitor::stream_reader_running() const {
    std::lock_guard lock(readerMutex_);
    return reader_.joinable() && !readerDone_;
}

int CXCU_Monitor::start_stream(int rate, int mode) {
    if (held()) {
        // While the link is held nothing is sent. The start is noted for the last release, and 1
        // means accepted, not streaming.
        streamRate_ = rate;
        streamMode_ = mode;
        resumeStream_ = true;
        return 1;
    }
    return send_stream_start(rate, mode);
}

int CXCU_Monitor::send_stream_start(int rate, int mode) {
    if (rate == 0)
        return 0; // a rate of 0 never streams
    std::string valueText = hexByte(mode), errorText;
    // The rate takes the place of the address and the mode that of the value: rate 10 with mode 1
    // sends "s0A" and then "01".
    const int ok = read_wrt_cmd('s', hexByte(rate), valueText, errorText);
    if (ok && streamReader_) {
        end_reader(); // an earlier reader that outlived wait_stream_end
        // These resets must follow end_reader, which sets readerStop_, and precede the new thread,
        // which would otherwise end at once or start with old frame bytes.
        readerStop_ = false;
        streamStopping_ = false;
        frameReader_.reset();
        streamFramed_ = false;
        {
            std::lock_guard lock(readerMutex_);
            readerDone_ = false;
        }
        reader_ = std::thread([this, body = streamReader_] {
            while (!readerStop_.load() && body()) {
            }
            {
                // The flag is set under the mutex so that wait_stream_end cannot miss the wake-up
                // between testing it and going to sleep.
                std::lock_guard lock(readerMutex_);
                readerDone_ = true;
            }
            readerEnded_.notify_all();
        });
    }
    return ok;
}

void CXCU_Monitor::stop_stream() {
    if (held()) {
        // Under a hold the stream is already stopped, so it is enough to cancel its restart at the
        // release.
        resumeStream_ = false;
        return;
    }
    send_stream_stop();
}

void CXCU_Monitor::send_stream_stop() {
    // From now on the reader ends at its first read without a frame: it still drains the
    // frames already under way, then stops as soon as the line is quiet.
    const bool readerRan = stream_reader_running();
    // Must be set before the command goes out, because the echo can reach the reader at once and
    // would otherwise count as a break in the stream.
    streamStopping_ = true;
    link_->Write(MonitorWire::StopStream, MonitorWire::StopStreamBytes);
    wait_stream_end();
    if (!readerRan) {
        // No reader takes the echo: a controller that was not streaming sends the command back
        // like any other, and the next command must not read it as its answer.
        char echo[MonitorWire::StopStreamBytes];
        link_->Read(echo, MonitorWire::StopStreamBytes, false);
        purge();
    }
}

void CXCU_Monitor::wait_stream_end() {
    if (!reader_.joinable())
        return;
    {
        // Waits for the flag instead of joining, since a join has no time limit. The predicate
        // also covers a reader that ended before the wait began.
        std::unique_lock lock(readerMutex_);
        readerEnded_.wait_for(lock, std::chrono::milliseconds(1500),
                              [this] { return readerDone_; });
    }
    // A reader still running after 1.5 s (the controller keeps streaming) is asked to end
    // after its current read, so that no command the caller sends next races it on the link.
    end_reader();
}

void CXCU_Monitor::end_reader() {
    // The flag is tested between frame reads, so the join can last as long as one read. Calling
    // this on the reader thread, for instance from process_frame, would make the thread join
    // itself.
    readerStop_ = true;
    if (reader_.joinable())
        reader_.join();
    std::lock_guard lock(readerMutex_);
    readerDone_ = true;
}

// --- the stream reader's frame read -----------------------------------------------------------

bool CXCU_Monitor::take_frame(LiveFrameReader::Frame& frame) {
    std::size_t skipped = 0;
    const bool got = frameReader_.next(frame, skipped);
    // Bytes lost inside a running stream cost a frame; the stop command's echo does not count.
    if (skipped > 0 && streamFramed_ && !streamStopping_)
        ++streamBreaks_;
    // Bytes skipped before the first frame of a stream are not counted as a break, as reading may
    // begin in the middle of a frame.
    streamFramed_ = streamFramed_ || got;
    return got;
}

// The result tells the reader loop whether to go on, not whether a frame was stored. A type-30
// frame is also passed to the sink, together with the latest frames of the other types.
bool CXCU_Monitor::read_frame() {
    LiveFrameReader::Frame frame{};
    bool accepted = false;
    if (take_frame(frame)) {
        const std::uint8_t type = frame[LiveFrameBytes - 1];
        if (type == 30) {
            bool repeated = false;
            {
                std::lock_guard lock(liveMutex_);
                // A sample counts as repeated when its first four bytes equal those of the type-30
                // frame stored last, which lies at the start of the buffer.
                repeated = std::memcmp(frame.data(), liveFrames_.data(), 4) == 0;
            }
            if (repeated) {
                // The controller sent this sample twice: take the frame after it instead, if
                // that is a new type-30 frame.
                LiveFrameReader::Frame next{};
                if (take_frame(next) && next[LiveFrameBytes - 1] == 30) {
                    frame = next;
                    accepted = true;
                }
            } else {
                accepted = true;
            }
            if (accepted) {
                LiveFrameBuffer snapshot;
                {
                    std::lock_guard lock(liveMutex_);
                    std::copy(frame.begin(), frame.end(), liveFrames_.begin());
                    snapshot = liveFrames_;
                }
                // The sink gets a copy and is called after the lock is released, so it may call
                // live_frames or frame_value without blocking on liveMutex_. The pointer is loaded
                // once, so it cannot change between the test and the call.
                if (FrameSink* sink = frameSink_.load())
                    sink->process_frame(snapshot);
            }
        } else {
            accepted = store_live_frame(frame);
        }
    }
    if (accepted) {
        missedFrames_ = 0;
        // After the stop command the line going quiet after this frame ends the reader.
        return !(streamStopping_ && frameReader_.paused());
    }
    // After the stop command the first quiet read ends the reader; otherwise three do.
    return ++missedFrames_ <= MaxMissedFrames && !streamStopping_;
}

// --- RAM names and live values ----------------------------------------------------------------

int CXCU_Monitor::read_ram_by_name(std::string_view name) {
    const int code = MemoryNames::addressOf(name);
    // An unknown name returns 0 without touching the link, which the result alone does not tell
    // from a stored 0.
    if (code == 0)
        return 0;
    // Keeps the stream off the link during the command; it resumes when the hold goes out of
    // scope.
    const LinkHold hold = hold_link();
    int value = NoValue;
    std::string errorText;
    if (!ram_cmd_value('f', code, value, errorText))
        value = NoValue;
    // After a failed read these are the low 16 bits of NoValue.
    return value & 0xFFFF;
}

std::int32_t CXCU_Monitor::frame_value(std::string_view name, bool isSigned,
                                       std::span<const std::uint8_t> record) const {
    // A record passed in belongs to the caller and needs no lock; without one the value comes from
    // the newest live frames.
    if (!record.empty())
        return MemoryNames::liveValueIn(name, isSigned, record);
    std::lock_guard lock(liveMutex_);
    return MemoryNames::liveValueIn(name, isSigned, liveFrames_);
}

bool CXCU_Monitor::store_live_frame(std::span<const std::uint8_t> frame) {
    if (frame.size() < LiveFrameBytes)
        return false;
    std::size_t offset = 0;
    // The last byte names the frame type and selects a fixed slot, so a new frame replaces only
    // the older one of its type. Type 60, for example, goes to offset 128; unknown types are
    // refused and leave the buffer unchanged.
    switch (frame[LiveFrameBytes - 1]) {
    case 30:
        offset = 0;
        break;
    case 45:
        offset = 64;
        break;
    case 60:
        offset = 128;
        break;
    case 75:
        offset = 192;
        break;
    default:
        return false;
    }
    std::lock_guard lock(liveMutex_);
    std::copy_n(frame.begin(), LiveFrameBytes, liveFrames_.begin() + static_cast<long>(offset));
    return true;
}

LiveFrameBuffer CXCU_Monitor::live_frames() const {
    std::lock_guard lock(liveMutex_);
    return liveFrames_;
}

// --- link and connection ----------------------------------------------------------------------

int CXCU_Monitor::purge() {
    return link_->Purge();
}

int CXCU_Monitor::reopen(std::string& errorText, int baud) {
    // Neither stops a running stream nor changes the connection state; both are left to the
    // caller.
    link_->Close();
    return link_->Open(errorText, baud);
}

int CXCU_Monitor::replace_link(std::unique_ptr<ByteLink> link, std::string& errorText) {
    errorText.clear();
    if (!link)
        return 0;
    // The old controller stops sending before its link goes; with the connection lost the
    // stream stays stopped when the hold goes, and the next tick identifies the new one.
    const LinkHold hold = hold_link(StreamStop::IfReading);
    // Since the link is held here, this only cancels the restart, so releasing the hold does not
    // start a stream on the new link.
    stop_stream();
    // The reader must be joined before link_ is exchanged, because it reads through that pointer.
    end_reader();
    link_->Close();
    link_ = std::move(link);
    set_stream_lost(false);
    set_connected(0, true);
    return link_->IsOpen() ? 1 : link_->Open(errorText, 9600);
}

// --- holds ------------------------------------------------------------------------------------

CXCU_Monitor::LinkHold::LinkHold(CXCU_Monitor& monitor, StreamStop stop) : monitor_(&monitor) {
    monitor_->acquire_hold(stop);
}

CXCU_Monitor::LinkHold& CXCU_Monitor::LinkHold::operator=(LinkHold&& other) noexcept {
    if (this != &other) {
        // The hold owned so far is given back first, then the other object is emptied so that the
        // hold taken over is released only once.
        release();
        monitor_ = other.monitor_;
        other.monitor_ = nullptr;
    }
    return *this;
}

void CXCU_Monitor::LinkHold::release() {
    if (monitor_ == nullptr)
        return;
    CXCU_Monitor* monitor = monitor_;
    // Cleared before the call, so releasing the same object again does nothing.
    monitor_ = nullptr;
    monitor->release_hold();
}

// Holds nest, and only the outermost one stops the stream. StreamStop::Always sends the stop
// command even if no reader runs here, and the release then starts a stream with the remembered
// parameters, unless the rate is 0.
void CXCU_Monitor::acquire_hold(StreamStop stop) {
    if (holds_++ > 0)
        return;
    const bool streams = nvmType_ > 2 && (stream_reader_running() || stop == StreamStop::Always);
    resumeStream_ = streams;
    if (!streams) {
        wait_stream_end();
        return;
    }
    // The direct send is needed because the hold is already counted: stop_stream would now only
    // clear resumeStream_.
    send_stream_stop();
    purge();
}

void CXCU_Monitor::release_hold() {
    // A release without a matching hold is ignored, and an inner release leaves the stream
    // stopped.
    if (holds_ == 0 || --holds_ > 0)
        return;
    const bool resume = resumeStream_;
    resumeStream_ = false;
    // The type is tested again because it may have changed while the link was held.
    if (resume && nvmType_ > 2)
        send_stream_start(streamRate_, streamMode_);
}

// Only a change between 0 and 1 is reported, so a series of failing commands announces the loss
// once. The first failure decides the notify value the document sees; a new connection is shown
// with true.
void CXCU_Monitor::set_connected(int state, bool notify) {
    const int previous = connected_;
    connected_ = state;
    const bool lost = previous == 1 && state == 0;
    const bool found = previous == 0 && state == 1;
    if (!lost && !found)
        return;
    if (listener_ != nullptr)
        listener_->connection_changed(state);
    if (document_ == nullptr)
        return;
    if (lost)
        document_->ShowConnectionState(DisconnectedText, notify);
    else
        document_->ShowConnectionState(connected_status_text(), true);
}

// Product major 205 is described as a simulator and without a product version. The name is cut to
// 35 characters, which keeps the whole text inside the buffer.
std::string CXCU_Monitor::connected_status_text() const {
    const std::string name = document_ != nullptr ? document_->ProdName() : "Controller";
    char text[256];
    if (identity_.productMajor == 205)
        std::snprintf(text, sizeof text,
                      "%.35s Transmission Simulator connected: Firmware Revision %d.%d",
                      name.c_str(), identity_.firmwareMajor, identity_.firmwareMinor);
    else
        std::snprintf(text, sizeof text,
                      "%.35s connected: Product Version %d.%d, Firmware Revision %d.%d",
                      name.c_str(), identity_.productMajor, identity_.productMinor,
                      identity_.firmwareMajor, identity_.firmwareMinor);
    return text;
}

// Sets all three addressing modes anew, so modes given through set_addressing_modes must be set
// after this call or they are lost.
void CXCU_Monitor::set_nvm_type(int type) {
    nvmType_ = type;
    lMode_ = MonitorWire::LAddressingMode;
    eiMode_ = MonitorWire::EIAddressingMode;
    ramMode_ = MonitorWire::ramAddressingModeFor(type);
}

void CXCU_Monitor::set_addressing_modes(int lMode, int eiMode, int ramMode) {
    // nvmType_ stays as it is, so whether holds stop and resume the stream does not depend on
    // these modes.
    lMode_ = lMode;
    eiMode_ = eiMode;
    ramMode_ = ramMode;
}
