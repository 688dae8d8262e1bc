// The registry views a run reads, as --view=<64|32|all> names them.
#ifndef ASIOPROBE_CATALOGUE_VIEWS_H
#define ASIOPROBE_CATALOGUE_VIEWS_H

#include <vector>

#include <wx/string.h>

// The views the option's text names, by bitness, the 64-bit view first.
// False when it names none.
bool ParseViews(const wxString& text, std::vector<int>& views);

// The views asked for that a system with the 64-bit view, or one without
// it (a 32-bit Windows), can read: "all" reads the one view there is, and
// --verbose says so. False, and the reason logged, when none is left.
bool KeepViewsOfSystem(std::vector<int>& views, bool has64BitView);

#endif
