// The detail report: has each driver questioned at dump level 2 and above
// and hands what it answered, or where it failed, to the report's writer.
#ifndef ASIOPROBE_APP_DETAILREPORT_H
#define ASIOPROBE_APP_DETAILREPORT_H

#include "app/questioning.h"
#include "app/reportwriter.h"
#include "catalogue/driverentry.h"
#include "driver/driverinfo.h"

class DetailReport
{
public:
    DetailReport(long dumpLevel, ReportWriter& writer, Questioning& questioning);

    // Before the entry's end: question the driver, report its block.
    void ReportDetails(DriverEntry& entry);
    // After the entry's end: give the driver back.
    void ReleaseDriver(DriverEntry& entry);

private:
    void ReportBlock();
    void ReportChannels(bool input);

    const long dumpLevel;
    ReportWriter& writer;
    Questioning& questioning;
    // The entry's questioner, from its questions to its release.
    DriverQuestioner* questioner;
    DriverInfo info;
};

#endif
