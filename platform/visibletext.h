// Text from outside the tool (registry names and values, driver and channel
// names, driver messages, paths) as the text report and the log write it:
// a control character would move the cursor, start a new line that the
// tool did not write, or send the terminal a command.
#ifndef ASIOPROBE_PLATFORM_VISIBLETEXT_H
#define ASIOPROBE_PLATFORM_VISIBLETEXT_H

#include <wx/string.h>

namespace platform
{

// Each control character but the tab as "\x" and two lower-case hex
// digits: C0 (below 0x20), DEL (0x7f) and C1 (0x80 to 0x9f, which a
// terminal that takes 8-bit controls reads as ESC sequences, 0x9b as
// CSI). Every other character is left as it is.
wxString VisibleText(const wxString& text);

// The text without one line break ("\n", "\r\n" or "\r") at its end.
wxString WithoutLineEnd(const wxString& text);

} // namespace platform

#endif
