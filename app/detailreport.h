// The detail report has each driver questioned at dump level 2 and above,
// and it hands what the driver answered, or where it failed, to the
// report's writer.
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
    // The number of drivers listed lets a terminal show which one is being
    // waited for (Progress).
    DetailReport(long dumpLevel, ReportWriter& writer, Questioning& questioning, size_t listed,
                 long streamSeconds);

    // Questions the entry's driver and reports its block; it is called
    // before the entry's end.
    void ReportDetails(DriverEntry& entry);
    // Gives the driver back; it is called after the entry's end.
    void ReleaseDriver(DriverEntry& entry);
    // With --stream: true when any driver's stream failed.
    bool AnyStreamFailed() const { return streamFailed; }

private:
    void ReportBlock();
    void ReportChannels(bool input);

    const long dumpLevel;
    ReportWriter& writer;
    Questioning& questioning;
    // This holds the entry's questioner from its questions to its release.
    DriverQuestioner* questioner;
    DriverInfo info;
    Progress progress;
    size_t reported;
    const long streamSeconds;
    bool streamFailed;
};

#endif
