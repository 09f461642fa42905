#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Where the live references of a formula (M:, D:, U:, L:) get their values: the controller
// monitor, a record of live frames, or a fake in tests.
class LiveValueSource {
public:
    virtual ~LiveValueSource() = default;

    // The controller memory location `name` read now: its signed 16-bit value, or -1000 when
    // the read failed.
    virtual int ReadMemory(std::string_view name) = 0;
    // The live value `name` (8, 16 or 32 bits, signed or zero-extended) from `record` when
    // given, else from the current live record.
    virtual std::int32_t LiveValue(std::string_view name, bool isSigned,
                                   std::span<const std::uint8_t> record) = 0;
};
