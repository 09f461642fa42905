#pragma once

#include <string>

// Where in a command the controller is when it sends a byte.
enum class SimPhase {
    Any,
    Head,    // echo of the command letter and its address / header characters
    Reply,   // the 2-character reply after the address
    Value,   // echo of the value characters
    Confirm, // the closing 'c' (or the failure marker of a flash command)
    Data,    // block data and live frames
    Trailer, // block trailer (0x77, sum low, sum high) and flash failure addresses
};

enum class SimFaultKind {
    DropByte,     // the byte is not sent
    CorruptByte,  // the byte is sent with its lowest bit flipped (wrong echo, bad reply, bad sum)
    Stall,        // the byte and all after it are delayed by `stallMs`
    Unplug,       // the controller vanishes before the byte (for `unplugMs`, 0 = until replug)
    FlashVerify,  // the next flash program command reports a verification failure
    StoreCorrupt, // the byte at table offset `index` (0 when -1) of the next table write is kept
                  // with its lowest bit flipped, confirmed as usual (an EEPROM byte flips after
                  // its own readback, when the write is disabled)
};

// One armed fault. It fires on bytes of `command` (0: any command) in `phase` whose index
// within that phase of the command is `index` (-1: any index); the first `skip` matching
// bytes pass, then it fires `times` times and is used up.
struct SimFault {
    SimFaultKind kind = SimFaultKind::DropByte;
    char command = 0;
    SimPhase phase = SimPhase::Any;
    int index = -1;
    int skip = 0;
    int times = 1;
    int stallMs = 0;
    int unplugMs = 0;

    static SimFault dropByte(char command, SimPhase phase, int index = -1, int times = 1) {
        return {SimFaultKind::DropByte, command, phase, index, 0, times, 0, 0};
    }
    static SimFault wrongEcho(char command, int index = 0) {
        return {SimFaultKind::CorruptByte, command, SimPhase::Head, index, 0, 1, 0, 0};
    }
    static SimFault corrupt(char command, SimPhase phase, int index = -1, int skip = 0,
                            int times = 1) {
        return {SimFaultKind::CorruptByte, command, phase, index, skip, times, 0, 0};
    }
    static SimFault missingConfirm(char command) {
        return {SimFaultKind::DropByte, command, SimPhase::Confirm, -1, 0, 1, 0, 0};
    }
    static SimFault badBlockSum() {
        return {SimFaultKind::CorruptByte, 'd', SimPhase::Trailer, 1, 0, 1, 0, 0};
    }
    static SimFault stall(char command, SimPhase phase, int index, int ms) {
        return {SimFaultKind::Stall, command, phase, index, 0, 1, ms, 0};
    }
    static SimFault unplug(char command, SimPhase phase, int index = 0, int ms = 0) {
        return {SimFaultKind::Unplug, command, phase, index, 0, 1, 0, ms};
    }
    static SimFault storeCorrupt(int index = 0) {
        return {SimFaultKind::StoreCorrupt, 0, SimPhase::Any, index, 0, 1, 0, 0};
    }
    static SimFault flashVerifyFailure() {
        return {SimFaultKind::FlashVerify, 'b', SimPhase::Any, -1, 0, 1, 0, 0};
    }
};

// Parses a fault given on the command line: KIND[:COMMAND[:PHASE[:INDEX[:MS]]]], e.g.
// "drop:e:reply:0", "echo:f", "noc:e", "badsum", "stall:d:data:3:500", "unplug:v:head:0:2000",
// "verify", "store:::5". Returns false for a text it does not understand.
bool parseSimFault(const std::string& text, SimFault& fault);
