/*
 * Hands out rectangles for a page's controls by advancing two vertical cursors, leftY and rightY.
 * Reset sets both, AddSpace widens the gap before a control, and each Place method returns its
 * rectangles and moves the cursors on, so the calls must come in the order the controls appear.
 * slot() turns an xPosition into a cursor, a top and a horizontal range for edit boxes, text boxes
 * and buttons; combo boxes and radio groups choose their column themselves.
 */
#include "settings/settingslayout.h"

using namespace SettingsGeometry;

void SettingsLayout::Reset(bool masterCombo) {
    leftY = rightY = masterCombo ? BelowMaster : Top;
}

void SettingsLayout::AddSpace(int xPosition, int ySpace) {
    if (xPosition == 0 || xPosition == 2 || xPosition == 4)
        leftY += ySpace;
    else
        rightY += ySpace;
}

// Positions 2 and 3 stand beside the control before them: their top is the cursor less the
// control's height (buttons) or less a labelled control's advance (edit and text boxes).
SettingsLayout::Slot SettingsLayout::slot(int xPosition, Kind kind, int height) {
    // An edit box at top 5 moves its cursor to 65; one beside it starts at 65 - 60 = 5 and sets
    // the cursor to 65 again, so the pair takes one row. A check box at 5 leaves 30; one beside it
    // starts at 30 - 20 = 10 and leaves 35.
    const int beside = kind == Kind::Button ? height : LabelledAdvance;
    switch (xPosition) {
    case 0:
        return {&leftY, leftY, LeftColumn, LeftColumnEnd};
    case 2:
        return {&leftY, leftY - beside, LeftBeside, LeftColumnEnd};
    case 3:
        return {&rightY, rightY - beside, RightBeside, RightColumnEnd};
    case 4:
        // Other kinds have no full-width form and drop to the right column below.
        if (kind == Kind::TextBox)
            return {&rightY, leftY, LeftColumn, FullWidthEnd};
        break;
    default:
        break;
    }
    return {&rightY, rightY, RightColumn, RightColumnEnd};
}

// Both cursors move by the same height: from Top, 5 + 205 = 210, which is BelowMaster, the value
// Reset(true) sets.
SettingsLayout::MasterArea SettingsLayout::PlaceMasterCombo() {
    const int y = leftY;
    MasterArea area;
    area.label = {LeftColumn, y, LeftColumnEnd, y + LabelHeight};
    area.combo = {LeftColumn, y + LabelHeight, LeftColumnEnd, y + ComboListBottom};
    area.description = {LeftColumn, y + LabelledAdvance, LeftColumnEnd, y + 200};
    area.picture = {RightColumn, rightY, RightColumnEnd, rightY + 200};
    rightY += MasterAreaHeight;
    leftY = y + MasterAreaHeight;
    return area;
}

SettingsLayout::Labelled SettingsLayout::PlaceComboBox(int xPosition) {
    const bool left = xPosition == 0;
    int& cursor = left ? leftY : rightY;
    const int x0 = left ? LeftColumn : RightColumn;
    const int x1 = left ? LeftColumnEnd : RightColumnEnd;
    const int y = cursor;
    // The advance covers the closed combo only. The rectangle reaches down to y + 195 for the
    // drop-down list and so overlaps the controls placed next.
    cursor = y + LabelledAdvance;
    return {{x0, y, x1, y + LabelHeight}, {x0, y + LabelHeight, x1, y + ComboListBottom}};
}

SettingsLayout::Labelled SettingsLayout::PlaceEditBox(int xPosition) {
    const Slot s = slot(xPosition, Kind::Labelled, 0);
    *s.cursor = s.y + LabelledAdvance;
    const int x1 = s.x0 + FixedWidth;
    return {{s.x0, s.y, x1, s.y + LabelHeight}, {s.x0, s.y + LabelHeight, x1, s.y + 40}};
}

SettingsLayout::Labelled SettingsLayout::PlaceTextBox(int xPosition) {
    const Slot s = slot(xPosition, Kind::TextBox, 0);
    *s.cursor = s.y + LabelledAdvance;
    if (xPosition == 4)
        return {{s.x0, s.y, s.x1, s.y + LabelHeight},
                {s.x0, s.y + LabelHeight, s.x1, s.y + TextBoxWideBottom}};
    const int x1 = s.x0 + FixedWidth;
    return {{s.x0, s.y, x1, s.y + LabelHeight}, {s.x0, s.y + LabelHeight, x1, s.y + 40}};
}

SettingsRect SettingsLayout::PlaceCheckBox(int xPosition) {
    const Slot s = slot(xPosition, Kind::Button, ButtonHeight);
    *s.cursor = s.y + ButtonAdvance;
    return {s.x0, s.y, s.x1, s.y + ButtonHeight};
}

SettingsRect SettingsLayout::PlacePushButton(int xPosition) {
    const Slot s = slot(xPosition, Kind::Button, ButtonHeight);
    *s.cursor = s.y + ButtonAdvance;
    // A push button fills its whole advance of 25, so the next control touches it, while a check
    // box leaves 5 pixels free.
    return {s.x0, s.y, s.x0 + FixedWidth, s.y + ButtonAdvance};
}

// Positions 2 and 3 shift only the left edge here; the group starts at the cursor, not back beside
// the previous control. With the cursor at 5 and three items, the items start at 30, 55 and 80,
// the frame runs from 10 to 110 and the cursor ends at 125.
SettingsLayout::RadioGroup SettingsLayout::PlaceRadioGroup(int xPosition, int items) {
    const bool left = xPosition == 0 || xPosition == 2;
    int& cursor = left ? leftY : rightY;
    const int x0 = xPosition == 0   ? LeftColumn
                   : xPosition == 2 ? LeftBeside
                   : xPosition == 3 ? RightBeside
                                    : RightColumn;
    const int x1 = left ? LeftColumnEnd : RightColumnEnd;
    const int c = cursor;
    RadioGroup group;
    for (int i = 0; i < items; ++i) {
        const int y = c + ButtonAdvance * (i + 1);
        group.items.push_back({x0 + 15, y, x1 - 15, y + ButtonHeight});
    }
    group.group = {x0, c + 5, x1, c + 30 + ButtonAdvance * items};
    cursor = c + 45 + ButtonAdvance * items;
    return group;
}
