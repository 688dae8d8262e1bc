/*
 * Key names match by IsSameName, the rule that also matches directory entries in paths.cpp.
 */
#include "platform/keyname.h"

#include "platform/unix/regname.h"

namespace platform
{

bool IsSameKeyName(const wxString& a, const wxString& b)
{
    return IsSameName(a, b);
}

} // namespace platform
