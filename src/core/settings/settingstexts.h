#pragma once

// The fixed texts of the settings sheets.
namespace SettingsText {
inline constexpr const char* SystemSettingsCaption = "System Settings";
inline constexpr const char* InitialSetupCaption = "Initial Setup";
// The page that chooses the definition file.
inline constexpr const char* TransmissionTypeHeader = "[ApplicationID]";
inline constexpr const char* TransmissionTypeTitle = "Transmission Type";
inline constexpr const char* TransmissionTypeHelp =
    "Scroll through the list to select the correct transmission model.\nWhen you select a "
    "transmission, its picture and description will be shown.";
// Help asked for on the sheet itself rather than on one of its controls.
inline constexpr const char* SheetHelp =
    "Click on the tab for the category of settings that you want to modify in order to make "
    "your changes. You can also navigate between tabs and their various controls using the "
    "\"Tab\" key and between different tabs using the left and right arrow keys.";
// File New while the System Settings sheet is open: Yes closes it and goes on.
inline constexpr const char* CloseSheetFirst =
    "The \"System Settings\" window is open. Close it and start a new calibration?";
inline constexpr const char* CloseSheetFirstCaption = "New";
} // namespace SettingsText
