#pragma once

#include <string>

// The identity of the loaded definition: the [ApplicationID] values and the definition file
// name. The members are declared in the order in which calibration files store the fifteen
// identity strings; the reserved ones are carried through unchanged.
struct ApplicationIdentity {
    // The transmission type of the generic definition: no real definition is loaded.
    static constexpr const char* NoTransmissionType = "None";

    std::string logicalName;
    std::string schema;
    std::string transmissionType; // NoTransmissionType: no real definition is loaded
    std::string subType;
    std::string reserved4;
    std::string definitionFileName;
    std::string description;
    std::string reserved7;
    std::string prodId;
    std::string prodName;
    std::string minFwVer;
    std::string maxFwVer;
    std::string minHwVer;
    std::string reserved13;
    std::string reserved14;

    bool operator==(const ApplicationIdentity&) const = default;
};
