// COM on Windows is the system's own.
#include "platform/com.h"

namespace platform
{

void SetServerPath(const wxString&, const wxString&)
{
}

} // namespace platform
