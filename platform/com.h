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

#endif
