// The registry files read here have a single view.
#include "platform/registryview.h"

namespace platform
{

int OwnViewBits()
{
    return 64;
}

bool CountKeysInOtherView(const wxString&, int&, size_t&)
{
    return false;
}

} // namespace platform
