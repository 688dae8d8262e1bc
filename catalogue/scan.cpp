#include "catalogue/scan.h"

#include <wx/intl.h>
#include <wx/listimpl.cpp>
#include <wx/log.h>

#include "platform/registry.h"

WX_DEFINE_LIST(DriverList);

namespace
{

// Fills the scratch entry from one driver key below "software\asio".
bool ReadDriverKey(const RegistryKey& asioKey, const wxString& keyName,
                   const RegistryNames& names, DriverEntry& entry)
{
    RegistryKey driverKey(asioKey, keyName);
    if ( !driverKey.Open(RegistryKey::Read) )
    {
        wxLogError(wxGetTranslation("Fail to open registry for ASIO driver %s"), keyName);
        return false;
    }

    const wxString& clsidValue = names.clsidValue;
    if ( !driverKey.HasValue(clsidValue) )
    {
        wxLogError(wxGetTranslation("Cannot find CLSID for ASIO driver"));
        return false;
    }

    // A failed read leaves the text empty, and resolving it fails on its own.
    wxString classId;
    driverKey.QueryValue(clsidValue, classId);

    return entry.ResolveClsid(keyName, classId, names);
}

} // anonymous namespace

bool ScanDrivers(DriverList& drivers)
{
    RegistryKey asioKey(RegistryKey::HKLM, wxGetTranslation("software\\asio"));
    if ( !asioKey.Exists() )
    {
        wxLogError(wxGetTranslation("Fail to find ASIO registry key."));
        return false;
    }
    if ( !asioKey.Open(RegistryKey::Read) )
    {
        wxLogError(wxGetTranslation("Fail to open ASIO registry key."));
        return false;
    }

    const RegistryNames names;
    DriverEntry scratch;
    wxString keyName;
    long index;
    for ( bool more = asioKey.GetFirstKey(keyName, index); more;
          more = asioKey.GetNextKey(keyName, index) )
    {
        if ( ReadDriverKey(asioKey, keyName, names, scratch) )
            drivers.Append(new DriverEntry(scratch));
    }
    return true;
}
