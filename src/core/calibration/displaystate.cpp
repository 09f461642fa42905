/*
 * Resets the display state by zeroing both records before setting the flags, which would otherwise
 * be wiped.
 */
#include "calibration/displaystate.h"

void DisplayState::Reset() {
    record1.fill(0);
    record2.fill(0);
    setTraceVisible(0, true);
    setTraceVisible(1, true);
    setLinkMode(true);
}
