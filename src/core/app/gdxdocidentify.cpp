// Controller identification of the document.

#include "app/gdxdoc.h"

bool CGDXDoc::IdentifyController(int /*rebuild*/, bool /*warn*/) {
    // Without a monitor nobody can answer.
    if (!monitor_)
        return false;
    return false;
}
