#pragma once

#include "items/itemsource.h"

#include <cstdint>
#include <span>
#include <string>

// What the live engine needs of the calibration document besides its data items: live
// references substituted in a formula, and the names a data log is created with.
class LiveDocument : public ItemSource {
public:
    // Replaces the references of `formula` by values (live ones from `liveRecord` when given,
    // else from the controller); the last live value read, or -1000 when a read failed.
    virtual int SubstituteReferences(std::string& formula, float cellPosition,
                                     std::span<const std::uint8_t> liveRecord) = 0;
    // The calibration's file name, or "Untitled".
    virtual std::string GetTitle() const = 0;
    // The definition file name a data log records.
    virtual std::string DefinitionFileName() const = 0;
};

// Who identifies the controller when the sampling timer looks for it (the document: it
// reloads the definition when the controller changed and marks the monitor connected).
class ControllerIdentifier {
public:
    virtual ~ControllerIdentifier() = default;
    // False when no controller answered.
    virtual bool IdentifyController() = 0;
};
