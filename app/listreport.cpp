// The report: the list of installed drivers, with the detail report's steps
// at their places.
#include "app/dumpapp.h"

#include <cstdio>

#include <wx/crt.h>
#include <wx/intl.h>

#include "app/detailreport.h"
#include "catalogue/scan.h"

int DumpApp::OnRun()
{
    const wxString separator = wxString('=', 70) + "\n";

    if ( !ScanDrivers(drivers) )
    {
        wxPrintf(wxGetTranslation("Cannot find any ASIO driver.\n"));
        return 0;
    }

    if ( dumpLevel >= 1 )
    {
        wxPrintf(wxGetTranslation("Found %d ASIO driver(s).\n"), static_cast<int>(drivers.GetCount()));
        wxPrintf("%s", separator);
    }

    DetailReport details(dumpLevel);
    for ( DriverList::compatibility_iterator node = drivers.GetFirst(); node; node = node->GetNext() )
    {
        DriverEntry& entry = *node->GetData();
        wxPrintf(wxGetTranslation("Name: %s\n"), entry.GetName());
        if ( dumpLevel < 1 )
            continue;

        wxPrintf(wxGetTranslation("CLSID: %s\n"), entry.GetClsid());
        wxPrintf(wxGetTranslation("Path: %s\n"), entry.GetPath());
        details.PrintDetails(entry);
        wxPrintf("%s", separator);
        // What was reported stays reported, even if the next driver takes
        // the process down.
        if ( dumpLevel >= 2 )
            fflush(stdout);
        details.ReleaseDriver(entry);
    }
    return 0;
}
