#include "catalogue/driverentry.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/registryview.h"

DriverEntry::DriverEntry()
    : viewBits(platform::OwnViewBits()), driver(nullptr)
{
}

DriverEntry::DriverEntry(const DriverEntry& other)
    : name(other.name), clsid(other.clsid), path(other.path), viewBits(other.viewBits),
      driver(nullptr)
{
}

DriverEntry& DriverEntry::operator=(const DriverEntry& other)
{
    if ( this != &other )
    {
        UnloadDriver();
        name = other.name;
        clsid = other.clsid;
        path = other.path;
        viewBits = other.viewBits;
    }
    return *this;
}

DriverEntry::~DriverEntry()
{
    UnloadDriver();
}

bool DriverEntry::ResolveClsid(const wxString& driverName, const wxString& classId, ScanStep* failedStep)
{
    ScanStep unused;
    ScanStep& failed = failedStep ? *failedStep : unused;
    RegistryKey classKey(RegistryKey::HKCR, wxGetTranslation("CLSID\\") + classId);
    if ( !classKey.Exists() )
    {
        wxLogError(wxGetTranslation("Cannot find registry key for CLSID=%s"), classId);
        failed = kScanClassKey;
        return false;
    }
    // Read access is all a listing needs, and all that a standard user gets
    // below HKEY_LOCAL_MACHINE.
    classKey.Open(RegistryKey::Read);

    RegistryKey serverKey(classKey, wxGetTranslation("InprocServer32"));
    if ( !serverKey.Exists() )
    {
        wxLogError(wxGetTranslation("Cannot find library for CLSID=%s"), classId);
        failed = kScanServerKey;
        return false;
    }
    serverKey.Open(RegistryKey::Read);

    path.clear();
    serverKey.QueryValue(wxString(), path);

    if ( !platform::IsAbsolutePath(path) )
    {
        wxLogTrace("asioprobe", "%s isn't absolute path. Prepending with system directory.", path);
        path = platform::GetOSDirectory() + wxGetTranslation("\\SYSTEM32\\") + path;
        wxLogTrace("asioprobe", "DLL path after prepending - %s", path);
    }

    if ( !platform::FileExists(path) )
    {
        wxLogError(wxGetTranslation("Library %s doesnt exist. Your registry are propably corrupted."), path);
        failed = kScanLibrary;
        return false;
    }

    clsid = classId;
    name = driverName;
    return true;
}
