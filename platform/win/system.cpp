#include "platform/system.h"
#include "platform/registry.h"

namespace platform
{

const char* GetSystemName()
{
    return "windows";
}

void GetRegistrySource(wxString& kind, wxString& path)
{
    kind = "system";
    path.clear();
}

} // namespace platform
