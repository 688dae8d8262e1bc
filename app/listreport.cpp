// This file walks the list of installed drivers for the report. It tells the
// one writer that OnRun picks what to say, and it calls the detail report's
// steps at their places in the walk.
#include "app/dumpapp.h"

#include "app/detailreport.h"
#include "app/driverfile.h"
#include "catalogue/scan.h"
#include "platform/console.h"
#include "platform/registry.h"

namespace
{

// Returns the exit status of a report that listed drivers. A --driver value
// that matched nothing makes the status 1; it is logged after the report,
// which is flushed first so that the two do not interleave.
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
        details.ReportDetails(entry);
        writer.EndDriver();
        // The block is flushed before the driver is released, so that what
        // was reported stays reported even if the driver takes the process
        // down.
        if ( dumpLevel >= 2 )
            platform::FlushConsoleOutput();
        details.ReleaseDriver(entry);
        // The driver's file is read only now that the driver is given back
        // (the JSON report's "file" too, in DriverReleased), so that it is
        // created as if the tool had never read its file: under Wine 8 a
        // driver built for Wine, whose version resource was read before it
        // was loaded, fails to load now and then (error 998). Reading it
        // without the system's loader would mean a reader of version
        // resources of our own. A later driver of the same library finds it
        // loaded already: the tool has COM unload nothing before the end.
        if ( dumpLevel >= 1 )
            LogDriverFile(entry);
        writer.DriverReleased();
    }
    for ( ; nextSkipped < skipped.size(); ++nextSkipped )
        writer.Skipped(skipped[nextSkipped]);
    writer.EndList();
    streamFailed = details.AnyStreamFailed();
    return SelectionStatus(selection);
}
