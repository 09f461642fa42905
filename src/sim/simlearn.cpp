/*
 * Computes learned clutch pressures from fixed formulas and lays them out as bytes of a
 * controller's RAM and flash. fillMemory() stores the results of currentValue() in RAM and,
 * through fillHistory(), as records in flash that end on the same values, so both memories agree.
 * No state is kept, and the same profile gives the same bytes each time.
 */
#include "simlearn.h"

#include <algorithm>
#include <cmath>

namespace SimLearn {

namespace {

constexpr int ReleaseOffset = -9;    // a clutch lets go at a lower pressure than it applies
constexpr int ReverseGarageAdd = 15; // reverse garage shifts apply harder
// Must not be below the largest record count of a column, 2 + 3 = 5, or the newest records would
// be cut off.
constexpr int HistoryRounds = 6;
constexpr int SolenoidCheckTempC = 24;
// Learned table behind each element of the initial learn block (-1: element unused).
constexpr int ElementTable[9] = {6, 0, 1, 2, 3, -1, 4, 5, GarageTable};

// Stores the low byte first. A word that does not fit whole is dropped, so no half word is written
// at the end.
void put16(std::vector<std::uint8_t>& memory, long long address, int value) {
    if (address < 0 || address + 1 >= static_cast<long long>(memory.size()))
        return;
    memory[static_cast<std::size_t>(address)] = static_cast<std::uint8_t>(value & 0xFF);
    memory[static_cast<std::size_t>(address + 1)] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void put8(std::vector<std::uint8_t>& memory, long long address, int value) {
    if (address >= 0 && address < static_cast<long long>(memory.size()))
        memory[static_cast<std::size_t>(address)] = static_cast<std::uint8_t>(value);
}

// Columns learned per table and direction: the highest loads are reached by few drives.
int lastColumn(int table, int direction) {
    // Gives 10 to 14; table 1 in direction 0 reaches 10 + 3 = 13.
    return 10 + (table * 3 + direction * 2) % 5;
}

// A learning history of one table: rounds of records over the columns, each column converging
// on its current value; the last records of validated columns carry the validation bit.
void fillHistory(const SimVehicle& vehicle, int table, long long at, int words,
                 std::vector<std::uint8_t>& flash) {
    int position = 0;
    for (int round = 0; round < HistoryRounds; ++round)
        for (int column = 0; column < Columns; ++column)
            for (int direction = 0; direction < 2; ++direction) {
                const int value = currentValue(vehicle, table, direction, column);
                const int records = 2 + (table + column + direction) % 4;
                if (value == None || round >= records || position >= words)
                    continue;
                // Counts back from the newest record, which therefore holds the current value
                // itself. With base 55, table 1, direction 0, column 2 has value 59 and five
                // records: 51, 53, 55, 57, 59, the last two validated.
                const int behind = records - 1 - round;
                const int step = (table + column) % 2 == 0 ? 2 : -2;
                const int learned = std::clamp(value + behind * step, 1, 254);
                const bool valid = validated(table, direction, column) && behind <= 1;
                // Column in bits 12 to 15, direction in bit 10, validation in bit 9, value in the
                // low byte: column 2, direction 0, validated, 59 gives 0x223B.
                const int record =
                    (column << 12) | (direction << 10) | (valid ? 1 << 9 : 0) | learned;
                // `position` advances only for written records, so they follow each other without
                // gaps.
                put16(flash, at + 2LL * position++, record);
            }
}

} // namespace

int loadColumn(double loadPercent) {
    // Written as a negation so that NaN also lands in column 0 and is never cast to int.
    if (!(loadPercent >= 0.0))
        return 0;
    // Steps of 5 up to 55, then of 10: 52 gives column 10, 62 gives 11, and 95 is capped at 14.
    if (loadPercent < 55.0)
        return std::min(10, static_cast<int>(loadPercent / 5.0));
    return 11 + std::min(3, static_cast<int>((loadPercent - 55.0) / 10.0));
}

int currentValue(const SimVehicle& vehicle, int table, int direction, int column) {
    if (table < 0 || table >= Tables || direction < 0 || direction > 1 || column < 0 ||
        column >= Columns)
        return None;
    const int base = vehicle.learnBase[static_cast<std::size_t>(table)];
    if (base <= 0 || (table == 0 && direction == 1) || column > lastColumn(table, direction))
        return None;
    const int offset =
        direction == 0 ? 0 : (table == GarageTable ? ReverseGarageAdd : ReleaseOffset);
    // A fixed variation of -2 to 2. Table 2 with base 58, direction 1, column 4 gives 58 - 9 + 6 -
    // 1 = 54. The clamp to 254 keeps a learned value distinct from None.
    const int spread = (table * 7 + direction * 5 + column * 3) % 5 - 2;
    return std::clamp(base + offset + column * 3 / 2 + spread, 1, 254);
}

bool validated(int table, int direction, int column) {
    return column <= 8 - (table + direction) % 3;
}

void fillMemory(const SimProfile& profile, std::vector<std::uint8_t>& ram,
                std::vector<std::uint8_t>& flash) {
    const SimLearnMemory& m = profile.learn;
    const SimVehicle& v = profile.vehicle;
    // 30 bytes per table, 15 per direction: table 2, direction 1, column 4 lies at offset 79.
    // Columns without a value hold 255.
    if (m.currentRam >= 0)
        for (int t = 0; t < Tables; ++t)
            for (int d = 0; d < 2; ++d)
                for (int c = 0; c < Columns; ++c)
                    put8(ram, m.currentRam + 30LL * t + 15LL * d + c, currentValue(v, t, d, c));
    if (m.solenoidTempRam >= 0) {
        // Temperatures are stored with 40 added, so 24 becomes 64.
        put8(ram, m.solenoidTempRam, SolenoidCheckTempC + 40);
        for (int s = 0; s < SimSolenoidCount; ++s)
            if (m.solenoidRam[static_cast<std::size_t>(s)] > 0)
                put16(ram, m.solenoidRam[static_cast<std::size_t>(s)],
                      static_cast<int>(
                          std::lround(v.solenoidOhms[static_cast<std::size_t>(s)] * 10.0)));
    }
    // The profile may reserve more tables than exist here, so the smaller count bounds the loop. A
    // record takes two bytes, hence half of tableBytes as words.
    if (m.dynamicFlash >= 0)
        for (int t = 0; t < std::min(m.tables, Tables); ++t)
            fillHistory(v, t, m.dynamicFlash + static_cast<long long>(m.tableBytes) * t,
                        m.tableBytes / 2, flash);
    if (m.initialFlash >= 0)
        for (int k = 0; k < 9; ++k) {
            const int t = ElementTable[k];
            if (t < 0 || v.learnBase[static_cast<std::size_t>(t)] <= 0)
                continue; // left erased: "none"
            // The garage element holds the reverse pressure: base 60 gives 75 to apply and 66 to
            // release.
            const int apply = v.learnBase[static_cast<std::size_t>(t)] +
                              (t == GarageTable ? ReverseGarageAdd : 0);
            const long long at = m.initialFlash + 8LL * k;
            put16(flash, at, apply);
            put16(flash, at + 2, apply + ReleaseOffset);
            put16(flash, at + 4, 40 + (k * 7) % 20); // 0.01 s
            put16(flash, at + 6, 25 + (k * 5) % 15);
        }
}

} // namespace SimLearn
