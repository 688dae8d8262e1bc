// COM for the driver layer: Windows' own where there is one, our stand-in
// elsewhere.
#ifndef ASIOPROBE_PLATFORM_COM_H
#define ASIOPROBE_PLATFORM_COM_H

#ifdef _WIN32
#include <wx/msw/wrapwin.h>
#include <objbase.h>
#else
#include "platform/unix/com.h"
#endif

#include <wx/string.h>

namespace platform
{

// Before a driver is created: the library of its class as the scan found
// it in the driver's own view, so that creating the class reads no registry
// of ours (a child has none) and takes the view's library, not the first
// view's that registers the class. Windows' COM reads the system's
// registry in the process's own view, and needs nothing.
void SetServerPath(const wxString& clsid, const wxString& path);

} // namespace platform

#endif
