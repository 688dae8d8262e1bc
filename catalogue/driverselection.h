// --driver: the driver keys a run is limited to, each asked for by the
// key's name or by its CLSID value.
#ifndef ASIOPROBE_CATALOGUE_DRIVERSELECTION_H
#define ASIOPROBE_CATALOGUE_DRIVERSELECTION_H

#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "catalogue/driverentry.h"
#include "platform/registry.h"

class DriverSelection
{
public:
    void Add(const wxString& nameOrClsid);
    // Nothing asked for: every driver key is selected.
    bool IsEmpty() const { return wanted.empty(); }

    // Whether a key is asked for: by its name, whole and without regard to
    // case as the registry compares names, or by its CLSID value, with or
    // without braces, in any case. Each one that matches is noted as found.
    bool Selects(const wxString& keyName, const wxString& clsid);
    // The same for a key below "software\asio", whose CLSID value is read
    // quietly: what is wrong with a key is said only for one asked for.
    bool SelectsKey(const RegistryKey& asioKey, const wxString& keyName);

    // What matched no key, in the order asked for.
    wxArrayString GetUnmatched() const;
    // Logs an error naming each of them; false when there is any.
    bool ReportUnmatched() const;

private:
    struct Wanted
    {
        wxString text;
        wxString classId;   // without braces, upper case
        bool found;
    };
    std::vector<Wanted> wanted;
};

#endif
