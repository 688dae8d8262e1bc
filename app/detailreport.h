// The detail report: has each driver questioned at dump level 2 and above
// and hands what it answered, or where it failed, to the report's writer.
#ifndef ASIOPROBE_APP_DETAILREPORT_H
#define ASIOPROBE_APP_DETAILREPORT_H

#include "app/progress.h"
#include "app/questioning.h"
#include "app/reportwriter.h"
#include "catalogue/driverentry.h"
#include "driver/driverinfo.h"

class DetailReport
{
public:
    // With the number of drivers listed, a terminal shows which one is
    // being waited for (Progress).
    DetailReport(long dumpLevel, ReportWriter& writer, Questioning& questioning, size_t listed,
                 long streamSeconds);

    // Before the entry's end: question the driver, report its block.
    void ReportDetails(DriverEntry& entry);
    // After the entry's end: give the driver back.
    void ReleaseDriver(DriverEntry& entry);
    // With --stream: true when any driver's stream failed.
    bool AnyStreamFailed() const { return streamFailed; }

private:
    void ReportBlock();
    void ReportChannels(bool input);

    const long dumpLevel;
    ReportWriter& writer;
    Questioning& questioning;
    // The entry's questioner, from its questions to its release.
    DriverQuestioner* questioner;
    DriverInfo info;
    Progress progress;
    size_t reported;
    const long streamSeconds;
    bool streamFailed;
};

#endif
