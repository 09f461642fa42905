/*
 * Converts the identification record between its 16-bit fields and its stored bytes. One table of
 * offsets and members drives both directions, so they cannot disagree on the layout, and bytes
 * outside the fields travel through `raw`.
 */
#include "calibration/identificationrecord.h"

#include <algorithm>
#include <utility>

namespace {

using Field = std::pair<std::size_t, std::uint16_t IdentificationRecord::*>;

// A field missing here is neither read nor written, and equality, which compares the stored forms,
// ignores it too. Each offset needs two bytes inside the record.
constexpr std::array<Field, 11> Fields{{
    {IdentificationRecord::DeviceTypeOffset, &IdentificationRecord::DeviceType},
    {IdentificationRecord::HardwareVersionOffset, &IdentificationRecord::HardwareVersion},
    {IdentificationRecord::FirmwareVersionOffset, &IdentificationRecord::FirmwareVersion},
    {IdentificationRecord::FirmwareVersionMinorOffset, &IdentificationRecord::FirmwareVersionMinor},
    {IdentificationRecord::SoftwareMajorOffset, &IdentificationRecord::softwareMajor},
    {IdentificationRecord::SoftwareMinorOffset, &IdentificationRecord::softwareMinor},
    {IdentificationRecord::IdentityConfirmed2Offset, &IdentificationRecord::identityConfirmed2},
    {IdentificationRecord::IdentityConfirmedOffset, &IdentificationRecord::identityConfirmed},
    {IdentificationRecord::FreshCalibrationOffset, &IdentificationRecord::freshCalibration},
    {IdentificationRecord::NumNvmTablesOffset, &IdentificationRecord::numNvmTables},
    {IdentificationRecord::PackageLetterOffset, &IdentificationRecord::packageLetter},
}};

} // namespace

IdentificationRecord::Bytes IdentificationRecord::toBytes() const {
    // Starting from `raw` preserves the reserved bytes; the loop then overwrites any stale field
    // bytes. A value of 0x0102 is stored as 02 01.
    Bytes bytes = raw;
    for (const auto& [offset, member] : Fields) {
        const std::uint16_t v = this->*member;
        bytes[offset] = static_cast<std::uint8_t>(v & 0xFF);
        bytes[offset + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    return bytes;
}

void IdentificationRecord::fromBytes(
    std::span<const std::uint8_t, IdentificationRecordBytes> bytes) {
    std::copy(bytes.begin(), bytes.end(), raw.begin());
    for (const auto& [offset, member] : Fields)
        this->*member = static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}
