#include "catalogue/scan.h"

#include <wx/intl.h>
#include <wx/listimpl.cpp>
#include <wx/log.h>

#include "platform/registry.h"
#include "platform/registryview.h"

WX_DEFINE_LIST(DriverList);

namespace
{

// Fills the scratch entry from one driver key below "software\asio", whose
// class is in the same view.
bool ReadDriverKey(const RegistryKey& asioKey, const wxString& keyName, int view,
                   DriverEntry& entry, SkippedDriver& skip)
{
    RegistryKey driverKey(asioKey, keyName);
    if ( !driverKey.Open(RegistryKey::Read) )
    {
        wxLogError(wxGetTranslation("Fail to open registry for ASIO driver %s"), keyName);
        skip.step = kScanDriverKey;
        return false;
    }

    const wxString clsidValue = wxGetTranslation("CLSID");
    if ( !driverKey.HasValue(clsidValue) )
    {
        wxLogError(wxGetTranslation("Cannot find CLSID for ASIO driver"));
        skip.step = kScanClsidValue;
        return false;
    }

    // A failed read leaves the text empty, and resolving it fails on its own.
    wxString& classId = skip.clsid;
    driverKey.QueryValue(clsidValue, classId);

    if ( entry.ResolveClsid(keyName, classId, &skip.step, view) )
        return true;
    if ( skip.step == kScanLibrary )
        skip.path = entry.GetPath();
    return false;
}

// The build that reads each view, by its bitness.
struct ViewReader
{
    int bits;
    const char* executable;
};

static const ViewReader viewReaders[] = {
    { 32, "asioprobe32.exe" },
    { 64, "asioprobe.exe" },
};

// Without --view, drivers in the other registry view are invisible to this
// build; with --verbose, say how many there are and which build reports
// them.
void NoteOtherView(const wxString& asioPath)
{
    // Opening the other view costs a registry lookup that only this note
    // needs.
    if ( !wxLog::GetVerbose() )
        return;
    int bits = 0;
    size_t count = 0;
    if ( !platform::CountKeysInOtherView(asioPath, bits, count) || count == 0 )
        return;
    for ( const ViewReader& reader : viewReaders )
    {
        if ( reader.bits == bits )
            wxLogVerbose(wxGetTranslation("The %d-bit registry view holds %d ASIO driver(s); "
                                          "%s reports them."),
                         bits, static_cast<int>(count), reader.executable);
    }
}

// The drivers of one view. False, and the step, when its "software\asio"
// cannot be read; only a key that exists but does not open is logged here.
bool ScanView(const wxString& asioPath, int view, DriverList& drivers, ScanFailures& failures,
              ScanStep& failed, DriverSelection* selection)
{
    RegistryKey asioKey(RegistryKey::HKLM, asioPath, platform::ViewMode(view));
    if ( !asioKey.Exists() )
    {
        failed = kScanAsioKeyMissing;
        return false;
    }
    if ( !asioKey.Open(RegistryKey::Read) )
    {
        wxLogError(wxGetTranslation("Fail to open ASIO registry key."));
        failed = kScanAsioKeyUnopened;
        return false;
    }

    DriverEntry scratch;
    wxString keyName;
    long index;
    SkippedDriver skip;
    skip.viewBits = view == kSystemView ? platform::OwnViewBits() : view;
    for ( bool more = asioKey.GetFirstKey(keyName, index); more;
          more = asioKey.GetNextKey(keyName, index) )
    {
        if ( selection && !selection->IsEmpty() && !selection->SelectsKey(asioKey, keyName) )
            continue;
        skip.clsid.clear();
        skip.path.clear();
        if ( ReadDriverKey(asioKey, keyName, view, scratch, skip) )
        {
            drivers.Append(new DriverEntry(scratch));
            continue;
        }
        skip.key = keyName;
        skip.listedBefore = drivers.GetCount();
        failures.skipped.push_back(skip);
    }
    return true;
}

} // anonymous namespace

bool ScanDrivers(DriverList& drivers)
{
    ScanFailures unused;
    return ScanDrivers(drivers, unused);
}

bool ScanDrivers(DriverList& drivers, ScanFailures& failures)
{
    return ScanDrivers(drivers, failures, std::vector<int>());
}

bool ScanDrivers(DriverList& drivers, ScanFailures& failures, const std::vector<int>& views,
                 DriverSelection* selection)
{
    const wxString asioPath = wxGetTranslation("software\\asio");
    bool found = false;
    bool unopened = false;
    for ( int view : views.empty() ? std::vector<int>{ kSystemView } : views )
    {
        ScanStep failed;
        if ( ScanView(asioPath, view, drivers, failures, failed, selection) )
            found = true;
        else
            unopened = unopened || failed == kScanAsioKeyUnopened;
    }
    // A view without the key is no error while another view has it.
    if ( !found )
    {
        failures.step = unopened ? kScanAsioKeyUnopened : kScanAsioKeyMissing;
        if ( !unopened )
            wxLogError(wxGetTranslation("Fail to find ASIO registry key."));
    }
    if ( views.empty() )
        NoteOtherView(asioPath);
    return found;
}
