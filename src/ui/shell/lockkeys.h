#pragma once

// The states of the keyboard's lock keys, for the status bar's indicators.
struct LockKeyStates {
    bool capsLock = false;
    bool numLock = false;
    bool scrollLock = false;

    bool operator==(const LockKeyStates&) const = default;
};

// Reads them from the X server's keyboard indicators when the program runs on X11, else from
// the keyboard LEDs in sysfs (/sys/class/leds/*::capslock and the like); all off when
// neither is available.
LockKeyStates readLockKeyStates();
