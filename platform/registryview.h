// The other registry view of a 64-bit Windows: a 64-bit process reads the
// 64-bit view and a 32-bit process the 32-bit one (Windows picks it for
// them), and each view has its own drivers. Where there is one view only
// (Linux, a 32-bit Windows) there is no other.
#ifndef ASIOPROBE_PLATFORM_REGISTRYVIEW_H
#define ASIOPROBE_PLATFORM_REGISTRYVIEW_H

#include <cstddef>

#include <wx/string.h>

namespace platform
{

// The bitness of the view this process reads unless told otherwise: its
// own on Windows; on Linux 64, the own view of a 64-bit Wine prefix.
int OwnViewBits();

// How many keys HKLM `path` holds in the view this process does not read,
// and that view's bitness (32 or 64). False, and silent, when there is no
// other view or the key is missing or unreadable there.
bool CountKeysInOtherView(const wxString& path, int& bits, size_t& count);

} // namespace platform

#endif
