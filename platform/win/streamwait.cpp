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
        const auto now = std::chrono::steady_clock::now();
        if ( now >= deadline )
            return;
        // Rounded up, because a wait wakes a little early now and then, and
        // the part of a millisecond then left, cut to none, would end the
        // stream before the time it was asked to run.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
    }
}

} // namespace platform
