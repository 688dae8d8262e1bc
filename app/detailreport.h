// The detail report: questions each driver at dump level 2 and above and
// prints what it answered between the driver's path line and its separator.
#ifndef ASIOPROBE_APP_DETAILREPORT_H
#define ASIOPROBE_APP_DETAILREPORT_H

#include <wx/string.h>

#include "catalogue/driverentry.h"
#include "driver/driverinfo.h"

class Isolation;

wxString SampleTypeName(ASIOSampleType type);

class DetailReport
{
public:
    // With an isolation, each driver is questioned in a process of its own.
    explicit DetailReport(long dumpLevel, Isolation* isolation = nullptr);

    // Before the entry's separator: question the driver, print its block.
    void PrintDetails(DriverEntry& entry);
    // After the entry's separator: give the driver back.
    void ReleaseDriver(DriverEntry& entry);

private:
    void PrintBlock() const;
    void PrintChannels(bool input) const;

    const long dumpLevel;
    Isolation* const isolation;
    DriverInfo info;
};

#endif
