// The registry views of a 64-bit Windows: a 64-bit process reads the
// 64-bit view and a 32-bit process the 32-bit one unless it asks for the
// other, and each view has its own drivers. A 32-bit Windows has the 32-bit
// view only; the Linux stand-in serves both, as a 64-bit Wine prefix holds
// them.
#ifndef ASIOPROBE_PLATFORM_REGISTRYVIEW_H
#define ASIOPROBE_PLATFORM_REGISTRYVIEW_H

#include <cstddef>

#include <wx/string.h>

#include "platform/registry.h"

namespace platform
{

// The bitness of the view this process reads unless told otherwise: its
// own on Windows; on Linux 64, the own view of a 64-bit Wine prefix.
int OwnViewBits();

// True when the system has the view of that bitness, 32 or 64.
bool HasView(int bits);

// The mode that opens a key in the view of that bitness; any other number
// opens it in the view the system gives this process.
inline RegistryKey::WOW64ViewMode ViewMode(int bits)
{
    return bits == 32 ? RegistryKey::WOW64ViewMode_32
        : bits == 64 ? RegistryKey::WOW64ViewMode_64
        : RegistryKey::WOW64ViewMode_Default;
}

// How many keys HKLM `path` holds in the view this process does not read,
// and that view's bitness (32 or 64). False, and silent, when there is no
// other view or the key is missing or unreadable there.
bool CountKeysInOtherView(const wxString& path, int& bits, size_t& count);

} // namespace platform

#endif
