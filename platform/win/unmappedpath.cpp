#include "platform/paths.h"

namespace platform
{

// Windows maps its own paths: a file that is not there is missing.
bool WhyPathUnmapped(const wxString&, wxString&)
{
    return false;
}

} // namespace platform
