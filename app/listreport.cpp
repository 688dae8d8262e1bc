// The report: the list of installed drivers, with the detail report's steps
// at their places.
#include "app/dumpapp.h"

#include <wx/crt.h>
#include <wx/intl.h>

#include "app/detailreport.h"
#include "catalogue/scan.h"
#include "platform/console.h"

using platform::ReportPrintf;

int DumpApp::Report()
{
    const wxString separator = wxString('=', 70) + "\n";

    if ( !ScanDrivers(drivers) )
    {
        ReportPrintf(wxGetTranslation("Cannot find any ASIO driver.\n"));
        return 0;
    }

    if ( dumpLevel >= 1 )
    {
        ReportPrintf(wxGetTranslation("Found %d ASIO driver(s).\n"), static_cast<int>(drivers.GetCount()));
        ReportPrintf("%s", separator);
    }

    // Looked up once: each lookup converts the text and hashes it, which
    // for thousands of drivers cost more than printing them.
    const wxString nameLine = wxGetTranslation("Name: %s\n");
    const wxString clsidLine = wxGetTranslation("CLSID: %s\n");
    const wxString pathLine = wxGetTranslation("Path: %s\n");

    DetailReport details(dumpLevel, isolation.IsEnabled() ? &isolation : nullptr);
    for ( DriverList::compatibility_iterator node = drivers.GetFirst(); node; node = node->GetNext() )
    {
        DriverEntry& entry = *node->GetData();
        ReportPrintf(nameLine, entry.GetName());
        if ( dumpLevel < 1 )
            continue;

        ReportPrintf(clsidLine, entry.GetClsid());
        ReportPrintf(pathLine, entry.GetPath());
        details.PrintDetails(entry);
        ReportPrintf("%s", separator);
        // What was reported stays reported, even if the next driver takes
        // the process down.
        if ( dumpLevel >= 2 )
            platform::FlushConsoleOutput();
        details.ReleaseDriver(entry);
    }
    return 0;
}
