/*
 * Asks standard error whether it is a terminal and how wide, and writes text straight to its
 * descriptor, past the C library's buffers.
 */
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace platform
{

bool StandardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

size_t TerminalColumns()
{
    struct winsize size;
    // Zero stands for an unknown width, as when standard error is a file.
    if ( ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 )
        return 0;
    return size.ws_col;
}

void WriteToTerminal(const wxString& text)
{
    // In the user's character set; a name it cannot hold is shown in ASCII.
    wxScopedCharBuffer bytes = text.mb_str();
    if ( bytes.length() == 0 && !text.empty() )
        bytes = text.ToAscii('?');
    const char* next = bytes.data();
    size_t left = bytes.length();
    // write may take only part of the bytes, so the rest is offered again; a failure other than an
    // interruption drops it.
    while ( left > 0 )
    {
        const ssize_t written = write(STDERR_FILENO, next, left);
        if ( written < 0 && errno == EINTR )
            continue;
        if ( written <= 0 )
            return;
        next += written;
        left -= static_cast<size_t>(written);
    }
}

} // namespace platform
