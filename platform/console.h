// The console: its window handle (what a driver's init() receives) and the
// character set of what the report writes.
#ifndef ASIOPROBE_PLATFORM_CONSOLE_H
#define ASIOPROBE_PLATFORM_CONSOLE_H

#ifdef _WIN32
#include <wx/msw/wrapwin.h>
#else
typedef void* HWND;
// There is no console window here: drivers get a null handle.
inline HWND GetConsoleWindow() { return nullptr; }
#endif

namespace platform
{
// Makes the report's wide output come out in the user's character set.
void PrepareConsoleOutput();
}

#endif
