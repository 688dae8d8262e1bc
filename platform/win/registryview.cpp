#include "platform/registryview.h"

#include <wx/log.h>
#include <wx/msw/registry.h>
#include <wx/utils.h>

namespace platform
{

int OwnViewBits()
{
    return 8 * static_cast<int>(sizeof(void*));
}

bool HasView(int bits)
{
    return bits == 32 || (bits == 64 && wxIsPlatform64Bit());
}

bool CountKeysInOtherView(const wxString& path, int& bits, size_t& count)
{
    // A 32-bit process on a 32-bit Windows has no other view.
    const bool is64BitProcess = sizeof(void*) == 8;
    if ( !is64BitProcess && !wxIsPlatform64Bit() )
        return false;
    bits = is64BitProcess ? 32 : 64;

    // Nothing here is part of the report: a key that cannot be read in the
    // other view is not worth an error.
    wxLogNull quiet;
    wxRegKey key(wxRegKey::HKLM, path,
                 is64BitProcess ? wxRegKey::WOW64ViewMode_32 : wxRegKey::WOW64ViewMode_64);
    return key.Exists() && key.Open(wxRegKey::Read)
        && key.GetKeyInfo(&count, nullptr, nullptr, nullptr);
}

} // namespace platform
