// The registry files read here have a single view.
#include "platform/registryview.h"

namespace platform
{

bool CountKeysInOtherView(const wxString&, int&, size_t&)
{
    return false;
}

} // namespace platform
