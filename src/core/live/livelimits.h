#pragma once

#include <cstddef>

// Periods, receiver slots and stream parameters of the live-data engine, and the capacities of
// the fault display.
namespace LiveLimits {

// Receivers: entry 1 is the dashboard's.
inline constexpr int ReceiverCount = 4;
inline constexpr int DashboardReceiver = 1;

// Slots of the receiver protocol (besides the items' own slots from 0).
inline constexpr int CommunicationLostSlot = -1000;
inline constexpr int CycleMarkerSlot = -2000;
// The controller answers again (the connection state turned to 1); -1000 tells the opposite.
// Both come at the moment the state changes, also while a transfer holds the ticks back.
inline constexpr int ConnectionFoundSlot = -3000;
// Live values are withheld (the definition is not the connected controller's): sent on every
// tick instead of the items' values.
inline constexpr int ValuesWithheldSlot = -4000;
inline constexpr int CrosshairXSlot = 10000;
inline constexpr int CrosshairYSlot = 10001;
inline constexpr int CrosshairBSlot = 10002;

// Sampling timer periods in ms.
inline constexpr int ReconnectPeriodMs = 1000;
inline constexpr int LoadedPeriodMs = 200;
inline constexpr int SuspendPeriodMs = 2000;
inline constexpr int DefaultDashboardUpdatePeriodMs = 200;

// Stream parameters: rate 10 normally, 1 while a data log is written; mode 3.
inline constexpr int NormalStreamRate = 10;
inline constexpr int LoggingStreamRate = 1;
inline constexpr int StreamMode = 3;

// Viewer tick sum that means "the viewer is not fed", and the sum that feeds a sample.
inline constexpr int ViewerNotFed = 0xFFFF;
inline constexpr int ViewerFeedThreshold = 9;

// Fault display: groups and labels per group.
inline constexpr std::size_t MaxFaultGroups = 50;
inline constexpr int MaxFaultBits = 16;

} // namespace LiveLimits
