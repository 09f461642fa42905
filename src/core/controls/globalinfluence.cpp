/*
 * Turns influence flags into refresh calls: the document's views come first, with FullRebuild
 * winning when both view flags are set, then the page is asked for its rebuilds.
 */
#include "controls/globalinfluence.h"

#include "controls/controlpage.h"
#include "document/gdxdoc.h"

void ApplyGlobalInfluence(CGDXDoc& doc, ControlPage* page, int flags, bool building) {
    if ((flags & GlobalInfluence::FullRebuild) != 0)
        doc.RefreshViews(true);
    else if ((flags & GlobalInfluence::RefreshViews) != 0)
        doc.RefreshViews(false);
    if (building || page == nullptr)
        return;
    if ((flags & GlobalInfluence::RebuildPages) != 0)
        page->RequestRebuildPages();
    if ((flags & GlobalInfluence::RebuildControls) != 0)
        page->RequestRebuildOptionControls();
}
