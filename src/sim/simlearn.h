#pragma once

#include "simprofile.h"

#include <cstdint>
#include <vector>

// The adaptive learning of the simulated controller: one set of learned values, shown live
// (last learned pressure) and kept in the learn memory that the diagnostic report reads.
namespace SimLearn {

inline constexpr int Columns = 15; // load 0, 5, .. 50, 60, 70, 80, 90+ %
inline constexpr int Tables = 12;
inline constexpr int GarageTable = 11; // direction 1: apply into reverse, not a release
inline constexpr int None = 255;

// The load column of an engine load in percent.
int loadColumn(double loadPercent);
// The current learned value of a table, direction (0 apply, 1 release) and load column, in
// counts of about 0.5 psi; None where nothing was learned.
int currentValue(const SimVehicle& vehicle, int table, int direction, int column);
// Whether that value has been validated.
bool validated(int table, int direction, int column);
// Writes the profile's learn memory: current values and solenoid check results into RAM, the
// learning histories and the initial learn block into flash. Nothing without one.
void fillMemory(const SimProfile& profile, std::vector<std::uint8_t>& ram,
                std::vector<std::uint8_t>& flash);

} // namespace SimLearn
