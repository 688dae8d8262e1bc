// The report: the list of installed drivers, with the detail report's steps
// at their places, told to the one writer that OnRun picks.
#include "app/dumpapp.h"

#include "app/detailreport.h"
#include "app/driverfile.h"
#include "catalogue/scan.h"
#include "platform/console.h"
#include "platform/registry.h"

namespace
{

// A --driver that matched nothing is said after the report, which is out
// first, and makes the status 1.
int SelectionStatus(const DriverSelection& selection)
{
    platform::FlushConsoleOutput();
    return selection.ReportUnmatched() ? 0 : 1;
}

} // anonymous namespace

int DumpApp::Report(ReportWriter& writer, Questioning& questioning)
{
    wxString reason;
    if ( !platform::LoadRegistry(reason) )
    {
        writer.RegistryUnreadable(reason);
        return -1;
    }

    ScanFailures failures;
    if ( !views.empty() )
        writer.ViewsRead(views);
    if ( !ScanDrivers(drivers, failures, views, &selection) )
    {
        writer.NoDriverKey(failures.step);
        return SelectionStatus(selection);
    }

    writer.BeginList(drivers.GetCount());
    DetailReport details(dumpLevel, writer, questioning, drivers.GetCount(),
                         isolation.streamSeconds);
    const std::vector<SkippedDriver>& skipped = failures.skipped;
    size_t nextSkipped = 0;
    size_t listed = 0;
    for ( DriverList::compatibility_iterator node = drivers.GetFirst(); node; node = node->GetNext() )
    {
        for ( ; nextSkipped < skipped.size() && skipped[nextSkipped].listedBefore == listed; ++nextSkipped )
            writer.Skipped(skipped[nextSkipped]);
        ++listed;

        DriverEntry& entry = *node->GetData();
        writer.BeginDriver(entry);
        if ( dumpLevel >= 1 )
            LogDriverFile(entry);
        details.ReportDetails(entry);
        writer.EndDriver();
        // What was reported stays reported, even if the next driver takes
        // the process down.
        if ( dumpLevel >= 2 )
            platform::FlushConsoleOutput();
        details.ReleaseDriver(entry);
        writer.DriverReleased();
    }
    for ( ; nextSkipped < skipped.size(); ++nextSkipped )
        writer.Skipped(skipped[nextSkipped]);
    writer.EndList();
    streamFailed = details.AnyStreamFailed();
    return SelectionStatus(selection);
}
