#pragma once

#include <vector>

// Where the option controls of a settings page stand, in the page's design pixels: two
// columns (left x 10 to 340, right x 350 to 680) filled from the top by one cursor each.
// xPosition 0 places a control in the left column, 2 beside the control before it in the left
// column (x 175), 3 beside it in the right column (x 515), 4 a text box across both columns,
// anything else (1 normally) in the right column. The window scales these pixels to its font.

// A rectangle: left and top inclusive, right and bottom exclusive.
struct SettingsRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const SettingsRect&) const = default;
};

namespace SettingsGeometry {
inline constexpr int LeftColumn = 10;
inline constexpr int LeftColumnEnd = 340;
inline constexpr int RightColumn = 350;
inline constexpr int RightColumnEnd = 680;
inline constexpr int FullWidthEnd = 690;
inline constexpr int LeftBeside = 175;  // xPosition 2
inline constexpr int RightBeside = 515; // xPosition 3
inline constexpr int FixedWidth = 140;  // push buttons, edit and text boxes
inline constexpr int Top = 5;           // both cursors on a page without master combo
inline constexpr int BelowMaster = 210; // both cursors after the master combo area
inline constexpr int LabelHeight = 20;
inline constexpr int ComboListBottom = 195; // the combo's rectangle includes its list
inline constexpr int LabelledAdvance = 60;  // combo, edit and text boxes
inline constexpr int ButtonHeight = 20;     // check boxes, radio items; push buttons are 25
inline constexpr int ButtonAdvance = 25;
inline constexpr int TextBoxWideBottom = 150;
inline constexpr int MasterAreaHeight = 205;
// The page the layout was made for (the sheet's page template), in the same pixels.
inline constexpr int PageWidth = 706;
inline constexpr int PageHeight = 426;
} // namespace SettingsGeometry

class SettingsLayout {
public:
    struct Labelled {
        SettingsRect label;
        SettingsRect control; // a combo box's includes its drop-down list
    };
    struct MasterArea {
        SettingsRect label;
        SettingsRect combo;
        SettingsRect description;
        SettingsRect picture;
    };
    struct RadioGroup {
        std::vector<SettingsRect> items;
        SettingsRect group;
    };

    int leftY = SettingsGeometry::Top;
    int rightY = SettingsGeometry::Top;

    // Both cursors back to the top, below the master combo area when the page has one.
    void Reset(bool masterCombo);
    // An option's ySpace goes to the left cursor for xPosition 0, 2 and 4, else to the right.
    void AddSpace(int xPosition, int ySpace);

    // The master combo's label, combo and description in the left column and its picture in
    // the right one.
    MasterArea PlaceMasterCombo();
    // Combo boxes know two columns only: xPosition 0 left, anything else right.
    Labelled PlaceComboBox(int xPosition);
    Labelled PlaceEditBox(int xPosition);
    // xPosition 4: across both columns and 130 pixels high, advancing the right cursor.
    Labelled PlaceTextBox(int xPosition);
    SettingsRect PlaceCheckBox(int xPosition);
    SettingsRect PlacePushButton(int xPosition);
    // `items` radio items stacked in a group box. xPosition 2 and 3 stack in the left and the
    // right column from x 175 and 515.
    RadioGroup PlaceRadioGroup(int xPosition, int items);

private:
    enum class Kind { Button, Labelled, TextBox };
    struct Slot {
        int* cursor;
        int y;
        int x0;
        int x1;
    };
    Slot slot(int xPosition, Kind kind, int height);
};
