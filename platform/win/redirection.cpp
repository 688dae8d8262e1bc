/*
 * Turns redirection off on construction and, only if that succeeded, hands the saved state back on
 * destruction, which must happen on the same thread.
 */
#include "platform/win/redirection.h"

#include <wx/utils.h>
#include <wx/msw/wrapwin.h>

#include "platform/registryview.h"

namespace platform
{

RedirectionOff::RedirectionOff(int bits)
    : previous(nullptr), off(false)
{
    if ( bits == 64 && OwnViewBits() != 64 && wxIsPlatform64Bit() )
        off = Wow64DisableWow64FsRedirection(&previous) != 0;
}

RedirectionOff::~RedirectionOff()
{
    if ( off )
        Wow64RevertWow64FsRedirection(previous);
}

} // namespace platform
