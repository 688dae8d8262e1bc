#include "platform/registry.h"

namespace platform
{

// wxRegKey reads the registry of the system itself.
void GetRegistrySource(wxString& kind, wxString& path)
{
    kind = "system";
    path.clear();
}

// Windows' own registry is always there.
bool LoadRegistry(wxString&)
{
    return true;
}

} // namespace platform
