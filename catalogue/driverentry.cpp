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

namespace
{

// Where a bare library name is looked for: a 32-bit process's system
// directory is SysWOW64 where the system has both views.
wxString SystemDirectory(int view)
{
    if ( view == kSystemView )
        return platform::GetOSDirectory() + wxGetTranslation("\\SYSTEM32\\");
    return platform::GetOSDirectory()
        + (view == 32 && platform::HasView(64) ? "\\SysWOW64\\" : "\\SYSTEM32\\");
}

// A driver's path names its file as a process of the driver's bitness sees
// it: for a 32-bit one on a system with both views, System32 is SysWOW64.
wxString PathAsSeenInView(const wxString& path, int view)
{
    if ( view != 32 )
        return path;
    // Asked before the Windows directory, which on Linux reads the
    // registry: a child that questions a driver has none to read.
    const wxString lower = path.Lower();
    if ( lower.Find("\\system32\\") == wxNOT_FOUND )
        return path;
    const wxString windows = platform::GetOSDirectory();
    const wxString system32 = windows + "\\system32\\";
    if ( windows.empty() || !platform::HasView(64) || !lower.StartsWith(system32.Lower()) )
        return path;
    return windows + "\\SysWOW64\\" + path.substr(system32.length());
}

// Why a path that exists cannot be a library, before the line that a
// missing one gets.
struct FileKindName
{
    platform::FileKind kind;
    const char* text;
};

static const FileKindName kNotAFile[] = {
    { platform::kDirectory, wxTRANSLATE("Library %s is a directory, not a file.") },
    { platform::kFifo, wxTRANSLATE("Library %s is a FIFO, not a file.") },
    { platform::kDevice, wxTRANSLATE("Library %s is a device, not a file.") },
    { platform::kSocket, wxTRANSLATE("Library %s is a socket, not a file.") },
};

void ReportNotAFile(const wxString& path, platform::FileKind kind)
{
    for ( const FileKindName& row : kNotAFile )
        if ( row.kind == kind )
            wxLogError(wxGetTranslation(row.text), path);
}

} // anonymous namespace

wxString DriverEntry::GetLibraryPath() const
{
    return PathAsSeenInView(path, viewBits);
}

bool DriverEntry::ResolveClsid(const wxString& driverName, const wxString& classId,
                               ScanStep* failedStep, int view)
{
    ScanStep unused;
    ScanStep& failed = failedStep ? *failedStep : unused;
    RegistryKey classKey(RegistryKey::HKCR, wxGetTranslation("CLSID\\") + classId,
                         platform::ViewMode(view));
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
        path = SystemDirectory(view) + path;
        wxLogTrace("asioprobe", "DLL path after prepending - %s", path);
    }

    const platform::FileKind kind = view == kSystemView ? platform::GetFileKind(path)
        : platform::GetFileKindInView(PathAsSeenInView(path, view), view);
    if ( kind != platform::kRegularFile )
    {
        if ( kind != platform::kNoFile )
            ReportNotAFile(path, kind);
        wxLogError(wxGetTranslation("Library %s doesnt exist. Your registry are propably corrupted."), path);
        wxString reason;
        if ( platform::WhyPathUnmapped(path, reason) )
            wxLogError("%s", reason);
        failed = kScanLibrary;
        return false;
    }

    clsid = classId;
    name = driverName;
    viewBits = view == kSystemView ? platform::OwnViewBits() : view;
    return true;
}
