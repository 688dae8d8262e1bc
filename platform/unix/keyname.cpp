/*
 * Compares key names with IsSameName, which FindEntry also uses for file names.
 */
#include "platform/keyname.h"

#include "platform/unix/regtree.h"

namespace platform
{

bool IsSameKeyName(const wxString& a, const wxString& b)
{
    return IsSameName(a, b);
}

} // namespace platform
