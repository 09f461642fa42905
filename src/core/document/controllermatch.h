#pragma once

#include "calibration/identificationrecord.h"
#include "definition/applicationidentity.h"

#include <string>

// Whether a calibration belongs to the controller that answered: the [ApplicationID] of its
// definition names the product (ProdID), the firmware range (MinFWVer..MaxFWVer, "major.minor")
// and the lowest hardware version (MinHWVer) it was made for. A key that is missing or does not
// read as a number constrains nothing, so definitions without these keys still work everywhere.
namespace ControllerMatch {

// True when `controller` (product major/minor, firmware major/minor) is one `definition` admits.
bool admits(const ApplicationIdentity& definition, const IdentificationRecord& controller);

// What the user is told when a calibration meets another controller, naming both and saying
// what to do: "This calibration was made for the <calibrationProduct> (<transmissionType>), but
// the connected controller is the <controllerName> (product P, firmware F.f). Read the
// calibration from this controller (File > Read Calibration from Controller), or open a
// calibration made for it."
std::string mismatchText(const std::string& calibrationProduct, const std::string& transmissionType,
                         const std::string& controllerName, const IdentificationRecord& controller);

// The refusal of a write: "Nothing was written. " followed by mismatchText.
inline constexpr const char* WriteRefusedPrefix = "Nothing was written. ";
inline constexpr const char* WriteRefusedCaption = "Calibration for Another Controller";
// The dashboard's caption and the status text's addition while live values are withheld.
inline constexpr const char* DashboardCaption =
    "Dashboard - No Live Values: calibration for another controller. Use File > Read "
    "Calibration from Controller, or open one made for it";
inline constexpr const char* LiveWithheldText =
    " - no live values: another controller's calibration (File > Read Calibration)";

} // namespace ControllerMatch
