#include "platform/registry.h"

namespace platform
{

// wxRegKey reads the registry of the system itself.
void GetRegistrySource(wxString& kind, wxString& path)
{
    kind = "system";
    path.clear();
}

} // namespace platform
