// Standard error as a terminal, for a status line that is drawn there and
// erased again: never part of what a file or pipe receives.
#ifndef ASIOPROBE_PLATFORM_TERMINAL_H
#define ASIOPROBE_PLATFORM_TERMINAL_H

#include <cstddef>

#include <wx/string.h>

namespace platform
{

// True when standard error is a terminal (on Windows, a console).
bool StandardErrorIsTerminal();

// The terminal's width in columns; 0 when it cannot be told.
size_t TerminalColumns();

// Writes the text to standard error at once, past any buffer (on Windows
// through the console's Unicode interface); from any thread.
void WriteToTerminal(const wxString& text);

} // namespace platform

#endif
