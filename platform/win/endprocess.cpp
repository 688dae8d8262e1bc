#include "platform/endprocess.h"

#include <wx/msw/wrapwin.h>

#include <cstdio>

namespace platform
{

void EndProcess(int status)
{
    std::fflush(nullptr);
    // ExitProcess, which exit() and _exit() end in, would call every DLL's
    // entry point to detach it; under Wine a driver's Linux side also runs
    // its exit code then.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    // It does not return for the process itself; should it fail, the
    // status is still the one decided.
    ExitProcess(static_cast<UINT>(status));
}

} // namespace platform
