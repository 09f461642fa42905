#pragma once

#include "definition/definitionlimits.h"

#include <cstddef>
#include <cstdint>

// Fixed capacities, record sizes and sentinels of the calibration document.

// Traces of the tuning view: trace t is table t of the table store.
inline constexpr int MaxTraces = MaxTables;
// Formula texts kept per trace.
inline constexpr int TraceFormulaCount = 7;
// Pairs of a trace's conversion table.
inline constexpr int ConvTablePairs = 20;
// Longest ConvTable text read from a definition.
inline constexpr std::size_t MaxConvTableText = 400;

// Sizes of the records a calibration file stores.
inline constexpr std::size_t IdentificationRecordBytes = 142;
inline constexpr std::size_t DisplayRecord1Bytes = 508;
inline constexpr std::size_t DisplayRecord2Bytes = 188;
inline constexpr std::size_t ReservedBlockBytes = 1024;

// The program's version, written into every calibration.
inline constexpr std::uint16_t SoftwareMajor = 5;
inline constexpr std::uint16_t SoftwareMinor = 13;

// "No value": an unresolved reference, a failed live read.
inline constexpr int NoValue = -1000;
// SubstituteReferences: no live value was used.
inline constexpr int NoLiveValue = 1000;

// Longest name of a reference (I:name:) and of an assignment target (@name).
inline constexpr std::size_t MaxReferenceName = 80;
// Longest assignment list read from a definition.
inline constexpr std::size_t MaxAssignmentList = 1600;
// Numbered keys FindMatchingState tries.
inline constexpr int MaxMatchingStates = 100;

// Option-values text: owner and name are cut to 60 characters in a key; an appended entry
// keeps at most 100 characters of its key and 50 of its value.
inline constexpr std::size_t MaxOptionOwner = 60;
inline constexpr std::size_t MaxOptionName = 60;
inline constexpr std::size_t MaxOptionKeyAppended = 100;
inline constexpr std::size_t MaxOptionValueAppended = 50;

// Pad rule: longest variable name.
inline constexpr std::size_t MaxPadVariableName = 70;
