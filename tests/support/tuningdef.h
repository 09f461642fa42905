#pragma once

#include "support/testdefinition.h"

#include <string>

// A small definition for the tuning view: four curves on tables 0 to 3, a formula-mode trace
// whose display value is twice its native value (trace 0), a downshift curve sharing its row
// (EnableButton 2, linked to trace 0), a proxy curve, a control button whose state 1 hides
// trace 2 through its DisableCondition (and turns trace 0's unit from km/h to mph), the link
// button and a text row.
inline std::string tuningDefinition() {
    return testDefinition("Up12 T8 10:0 NVM:0:0:1 Def:20,25,30,35,40,45,50,55,60,65\n"
                          "Dn21 T8 10:1 NVM:10:0:1 Def:10,12,14,16,18,20,22,24,26,28\n"
                          "Up23 T8 10:2 NVM:20:0:1 Def:40,45,50,55,60,65,70,75,80,85\n"
                          "Prx T8 10:3 NVM:30:0:1 Def:1,2,3,4,5,6,7,8,9,10\n"
                          "Tow I8 1:4 Def:0\n"
                          "UseProxy I8 1:5 Def:1\n",
                          {},
                          R"([GraphicalTuning]
GraphElement Label {
LogicalName Lbl
DisplayName Shift Schedule
}
GraphElement ControlButton {
LogicalName TowButton
DisplayName Tow/Haul
BackColor 0xC0C0C0
BitValState0 @Tow I:0
BitValState1 @Tow I:1
HelpText Tow schedule.\nSecond line.
StatusBarTxt Switch the tow schedule
ToolTip Tow/haul
}
GraphElement Trace {
LogicalName Up12
DisplayName 1-2 Up
TraceNum 0
TraceColor 0x0000E0
EnableButton 1
CallOutFmt %s: %.0f
UnitText km/h
UnitTextAlt mph
UnitTextAltEnable @Tow I:1
Link 1
TraceMode 1
StoreToIntFormula x
IntToStoreFormula x
DispToIntFormula x/2
IntToDispFormula x*2
MaxNativeValueFormula 255
MinNativeValueFormula 0
}
GraphElement Trace {
LogicalName Dn21
DisplayName 2-1 Down
TraceNum 1
TraceColor 0x8080FF
EnableButton 2
Link 0
}
GraphElement Trace {
LogicalName Up23
DisplayName 2-3 Up
DisableCondition @Tow I:1
TraceNum 2
TraceColor 0x00A000
EnableButton 0
}
GraphElement Trace {
LogicalName Up23Proxy
DisplayName 2-3 Proxy
TraceNum 3
EnableButton 2
ProxyEnable @UseProxy I:1
}
GraphElement TraceLinkButton {
LogicalName Link
DisplayName Link curves
TextColor 0x000000
}
)");
}
