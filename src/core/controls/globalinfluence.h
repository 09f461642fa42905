#pragma once

class CGDXDoc;
class ControlPage;

// The refresh after a user change of a push button, edit box or text box: FullRebuild
// refreshes the views with a full rebuild, otherwise RefreshViews without; then RebuildPages
// and RebuildControls are asked of the page (which carries them out after the current event).
// While the page is being built only the view refreshes apply.
void ApplyGlobalInfluence(CGDXDoc& doc, ControlPage* page, int flags, bool building = false);
