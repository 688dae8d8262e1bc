// The registry files read here hold both views; without being asked, this
// process reads the 64-bit one only, and says nothing of the other.
#include "platform/registryview.h"

namespace platform
{

int OwnViewBits()
{
    return 64;
}

bool HasView(int bits)
{
    return bits == 32 || bits == 64;
}

bool CountKeysInOtherView(const wxString&, int&, size_t&)
{
    return false;
}

} // namespace platform
