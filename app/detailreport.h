// The detail report: questions each driver at dump level 2 and above and
// hands what it answered, or where it failed, to the report's writer.
#ifndef ASIOPROBE_APP_DETAILREPORT_H
#define ASIOPROBE_APP_DETAILREPORT_H

#include <wx/string.h>

#include "app/progress.h"
#include "app/reportwriter.h"
#include "catalogue/driverentry.h"
#include "driver/driverinfo.h"

class Isolation;

// The name of a sample type code, or null when it has none.
const wchar_t* FindSampleTypeName(ASIOSampleType type);
// The same, "???" when it has none.
wxString SampleTypeName(ASIOSampleType type);

class DetailReport
{
public:
    // With an isolation, each driver is questioned in a process of its own.
    // With the number of drivers listed, a terminal shows which one is
    // being waited for (Progress).
    DetailReport(long dumpLevel, ReportWriter& writer, Isolation* isolation = nullptr,
                 size_t listed = 0);

    // Before the entry's end: question the driver, report its block.
    void ReportDetails(DriverEntry& entry);
    // After the entry's end: give the driver back.
    void ReleaseDriver(DriverEntry& entry);

private:
    void ReportBlock();
    void ReportChannels(bool input);

    const long dumpLevel;
    ReportWriter& writer;
    Isolation* const isolation;
    DriverInfo info;
    Progress progress;
    size_t reported;
};

#endif
