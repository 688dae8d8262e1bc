/*
 * Matches driver keys against the requests and remembers which requests were met. Add stores each
 * request as typed and as a comparable CLSID, since it may be either. Selects sets marks that are
 * never reset, so the unmatched requests mean something only after all keys have been offered.
 */
#include "catalogue/driverselection.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "platform/keyname.h"

namespace
{

// A CLSID as it is compared: one pair of braces around it dropped, upper case.
wxString ComparableClassId(const wxString& text)
{
    wxString id = text;
    // "{ab}" becomes "AB", the same as plain "ab"; a brace on one side only is kept. The length
    // test comes first so that an empty text is never indexed.
    if ( id.length() >= 2 && id[0] == '{' && id.Last() == '}' )
        id = id.substr(1, id.length() - 2);
    return id.Upper();
}

} // anonymous namespace

void DriverSelection::Add(const wxString& nameOrClsid)
{
    Wanted one;
    one.text = nameOrClsid;
    one.classId = ComparableClassId(nameOrClsid);
    one.found = false;
    wanted.push_back(one);
}

bool DriverSelection::Selects(const wxString& keyName, const wxString& clsid)
{
    const wxString classId = ComparableClassId(clsid);
    bool selected = false;
    // No early exit: a driver asked for both by name and by CLSID must mark both requests, or one
    // would be reported as unmatched.
    for ( Wanted& one : wanted )
    {
        // An empty CLSID value is no class of any driver.
        if ( platform::IsSameKeyName(one.text, keyName)
             || (!classId.empty() && one.classId == classId) )
        {
            one.found = true;
            selected = true;
        }
    }
    return selected;
}

bool DriverSelection::SelectsKey(const RegistryKey& asioKey, const wxString& keyName)
{
    wxString clsid;
    {
        // Silences logging up to the end of this block only. A key that can't be read leaves the
        // CLSID empty and can still match by name.
        wxLogNull quiet;
        RegistryKey driverKey(asioKey, keyName);
        if ( !driverKey.Open(RegistryKey::Read) || !driverKey.QueryValue(wxGetTranslation("CLSID"), clsid) )
            clsid.clear();
    }
    return Selects(keyName, clsid);
}

wxArrayString DriverSelection::GetUnmatched() const
{
    wxArrayString unmatched;
    for ( const Wanted& one : wanted )
    {
        if ( !one.found )
            unmatched.Add(one.text);
    }
    return unmatched;
}

bool DriverSelection::ReportUnmatched() const
{
    const wxArrayString unmatched = GetUnmatched();
    for ( const wxString& text : unmatched )
        wxLogError(wxGetTranslation("No ASIO driver is named \"%s\" or has that CLSID."), text);
    return unmatched.empty();
}
