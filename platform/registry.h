// The registry as the catalogue reads it: wxRegKey on Windows, our reader of
// registry files elsewhere; and where its contents come from.
#ifndef ASIOPROBE_PLATFORM_REGISTRY_H
#define ASIOPROBE_PLATFORM_REGISTRY_H

#include <wx/string.h>

#ifdef _WIN32
#include <wx/msw/registry.h>
typedef wxRegKey RegistryKey;
#else
#include "platform/unix/regkey.h"
typedef RegKey RegistryKey;
#endif

namespace platform
{

// "system" (Windows' own registry), "file" (the file that `path` names),
// "winePrefix" (the system.reg of the Wine prefix that `path` names) or
// "none"; `path` is empty for the first and the last.
void GetRegistrySource(wxString& kind, wxString& path);

} // namespace platform

#endif
