#pragma once

#include "comm/bytelink.h"

#include <atomic>
#include <string>

// Read and write time-outs of the serial link, in milliseconds.
struct SerialTimeouts {
    int readInterval = 50;    // longest gap between two received bytes
    int readTotalPerByte = 5; // total read time-out: constant + per byte x count
    int readTotalConstant = 100;
    int writeTotalPerByte = 50; // total write time-out: constant + per byte x count
    int writeTotalConstant = 10;

    int readTotal(int count) const { return readTotalConstant + readTotalPerByte * count; }
    int writeTotal(int count) const { return writeTotalConstant + writeTotalPerByte * count; }
};

// A serial device (a tty: /dev/ttyUSB0, /dev/ttyS0, a pty, ...) as the controller link:
// raw 8N1 at the given baud rate, no flow control, modem lines ignored (CLOCAL), DTR and RTS
// off. Text reads drop received NUL bytes; binary reads (live frames) keep them. The device is
// opened exclusively.
//
// A read returns as soon as `count` bytes have arrived, after 50 ms without a new byte, or
// after 100 + 5 x count ms in total. A write returns when the bytes have left the driver.
class SerialLink : public ByteLink {
public:
    explicit SerialLink(std::string path);
    ~SerialLink() override;
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    const std::string& path() const { return path_; }

    int Open(std::string& errorText, int baud) override;
    void Close() override;
    int Purge() override;
    int Read(char* buffer, int count, bool binary) override;
    int ReadChar(char* buffer) override;
    int Write(const char* data, int count) override;
    int WriteChar(char c) override;
    int IsUsbDirect() const override { return 0; }
    // False after Close, and once the device hung up or failed (an unplugged adapter): reads
    // and writes then transfer nothing at once, until the next Open.
    bool IsOpen() const override { return fd_ >= 0 && !hungUp_; }

private:
    bool configure(int baud, std::string& errorText);

    std::string path_;
    int fd_ = -1;
    // The device reported a hang-up or an error; set by the reader or the writer thread.
    std::atomic<bool> hungUp_{false};
    SerialTimeouts timeouts_;
};

// The texts of a failed open, with the port's path where the design names the port number.
// A port the user may not open (EACCES, EPERM: not in the group that owns serial devices) is
// told as such; a port held by another program (EBUSY, a lock) as in use.
namespace SerialErrors {
inline constexpr const char* PermissionDeniedPrefix = "Permission denied opening ";
inline constexpr const char* PermissionDeniedAdvice =
    ". Your user is not allowed to use this port: add it to the 'dialout' group (sudo usermod "
    "-aG dialout $USER), then log out and in again.";

std::string openFailed(const std::string& path, int error);
std::string permissionDenied(const std::string& path);
// Whether `errorText` is the text of permissionDenied.
bool isPermissionDenied(const std::string& errorText);
std::string getStateFailed(const std::string& path, int error);
std::string setStateFailed(const std::string& path, int error);
} // namespace SerialErrors
