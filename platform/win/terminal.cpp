/*
 * Queries and writes to the console behind standard error, fetching the handle anew in each call,
 * so no state is kept between calls.
 */
#include "platform/terminal.h"

#include <wx/msw/wrapwin.h>

namespace platform
{

bool StandardErrorIsTerminal()
{
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

size_t TerminalColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if ( !GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info) )
        return 0;
    // Both edges are inclusive: Left 0 and Right 119 make 120 columns.
    return static_cast<size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

void WriteToTerminal(const wxString& text)
{
    const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    const wchar_t* next = text.wc_str();
    DWORD left = static_cast<DWORD>(text.length());
    while ( left > 0 )
    {
        DWORD written = 0;
        // A call that writes nothing ends the loop too, which would otherwise never finish.
        if ( !WriteConsoleW(console, next, left, &written, nullptr) || written == 0 )
            return;
        next += written;
        left -= written;
    }
}

} // namespace platform
