#include "calibration/assignments.h"

int AssignmentLists::ApplyAssignments(std::string_view, EntryScope, const AssignmentValue*, int*,
                                      bool*) {
    return AssignmentKeyMissing;
}
bool AssignmentLists::FindMatchingState(std::string_view, EntryScope, int&) {
    return false;
}
