#pragma once

#include <cstdint>
#include <string>
#include <vector>

class VirtualController;
struct SimProfile;

// What a controller holds when it leaves the factory: table 1 programmed with the default
// calibration of its product, the defaults of the first definition file (in name order) of
// its product directory "<appDir>/PID<product major>/<firmware major>", built as a write to
// the controller builds its image.
namespace SimFactory {

// The image; empty when the product directory holds no definition that builds one.
std::vector<std::uint8_t> defaultCalibration(const SimProfile& profile, const std::string& appDir);

// Programs table 1 of `controller` with it; false (the controller left blank) when there is
// none or it does not fit.
bool program(VirtualController& controller, const std::string& appDir);

} // namespace SimFactory
