#include "platform/streamwait.h"

#include <chrono>

#include <wx/msw/wrapwin.h>

namespace platform
{

void WaitDispatchingMessages(long long milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for ( ;; )
    {
        MSG message;
        while ( PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) )
        {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if ( left <= 0 )
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
    }
}

} // namespace platform
