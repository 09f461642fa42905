#pragma once

#include "calibration/calibrationlimits.h"

#include <array>
#include <cstdint>
#include <span>

// The identification record of a calibration: which controller it was made for, the
// program version that wrote it and a few document flags. Calibration files store it as
// IdentificationRecordBytes bytes of 16-bit little-endian fields; the bytes no field covers
// are reserved and kept as read.
struct IdentificationRecord {
    // Byte offsets of the fields in the stored record.
    static constexpr std::size_t DeviceTypeOffset = 102;
    static constexpr std::size_t HardwareVersionOffset = 108;
    static constexpr std::size_t FirmwareVersionOffset = 116;
    static constexpr std::size_t FirmwareVersionMinorOffset = 118;
    static constexpr std::size_t SoftwareMajorOffset = 120;
    static constexpr std::size_t SoftwareMinorOffset = 122;
    static constexpr std::size_t IdentityConfirmed2Offset = 124;
    static constexpr std::size_t IdentityConfirmedOffset = 126;
    static constexpr std::size_t FreshCalibrationOffset = 128;
    static constexpr std::size_t NumNvmTablesOffset = 130;
    static constexpr std::size_t PackageLetterOffset = 132;

    using Bytes = std::array<std::uint8_t, IdentificationRecordBytes>;

    std::uint16_t DeviceType = 0;      // product major of the controller
    std::uint16_t HardwareVersion = 0; // product minor
    std::uint16_t FirmwareVersion = 0; // firmware major
    std::uint16_t FirmwareVersionMinor = 0;
    std::uint16_t softwareMajor = 0;
    std::uint16_t softwareMinor = 0;
    std::uint16_t identityConfirmed2 = 0; // set when a controller has answered
    std::uint16_t identityConfirmed = 0;  // likewise
    std::uint16_t freshCalibration = 0;   // 1 after every reset, until the settings sheet clears it
    std::uint16_t numNvmTables = 0;       // the value behind the name "NumNVMTables"
    std::uint16_t packageLetter = 0;      // the package letter of the writing program
    // The stored bytes as last read; fields overwrite their places when written.
    Bytes raw{};

    // Every field and reserved byte zero.
    void clear() { *this = IdentificationRecord{}; }
    // The stored form: the reserved bytes of `raw` with every field in its place.
    Bytes toBytes() const;
    // Reads every field from the stored form and keeps all bytes in `raw`.
    void fromBytes(std::span<const std::uint8_t, IdentificationRecordBytes> bytes);

    bool operator==(const IdentificationRecord& other) const {
        return toBytes() == other.toBytes();
    }
};
