#pragma once

#include "calibration/calibrationfile.h"

#include <string>
#include <string_view>

class CGDXDoc;

// Calibration files read into and written from the document.

// The GDC03 file of the document, byte for byte.
std::string StoreCalibration(const CGDXDoc& doc);

enum class CalibrationLoadStatus {
    Loaded,        // a GDC02/GDC03 file was read and the load steps ran
    OldImported,   // a file of the former program was imported
    InvalidHeader, // not a calibration file: nothing changed
    Damaged,       // unreadable content: nothing changed
    Unreadable     // the file could not be opened or is too large: nothing changed
};

struct CalibrationLoadResult {
    CalibrationLoadStatus status = CalibrationLoadStatus::Unreadable;
    CalibrationFormat format = CalibrationFormat::Unknown;
    // The file was written by another program version or for other definition versions:
    // the document was marked modified and the next identification sees a changed controller.
    bool revisionChanged = false;

    bool ok() const {
        return status == CalibrationLoadStatus::Loaded ||
               status == CalibrationLoadStatus::OldImported;
    }
};

// Loads a calibration from the bytes of a file into the document (the document's load
// serialisation). A GDC02/GDC03 file is read in full first: when it cannot be read, the
// document stays exactly as it was and a message says why. Then the load steps run: the
// definition file name cut to its base name, the HardwareProfile firmware of the same product
// taken over, the definition reloaded from the product directory and merged, the revision
// check, the software version fields, identification and the view refreshes.
CalibrationLoadResult LoadCalibration(CGDXDoc& doc, std::string_view bytes);

// File Open: reads the file (at most MaxCalibrationFileBytes) and loads it. On success the
// document takes the path and is modified exactly when the revision changed; on failure
// path and modified flag stay.
CalibrationLoadResult OpenCalibrationFile(CGDXDoc& doc, const std::string& path);

// File Save: writes the GDC03 file through a temporary file beside it, renamed over the
// target only when complete, so a failed save leaves the old file intact. On success the
// document takes the path and is not modified; on failure a message says so.
bool SaveCalibrationFile(CGDXDoc& doc, const std::string& path);
