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

// In a process that questions a driver for another: the library of the
// driver's class as the other's scan found it, so that creating the class
// reads no registry of ours. Windows' COM reads the system's registry,
// which both processes share, and needs nothing.
void SetServerPath(const wxString& clsid, const wxString& path);

} // namespace platform

#endif
