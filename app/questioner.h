// How the detail report gets a driver's answers: one interface, answered
// in this process (below), in a child of this executable (--isolate) or in
// a child of the executable of the driver's own bitness
// (app/childquestioner.h). The report renders what comes back the same way
// whichever answered.
#ifndef ASIOPROBE_APP_QUESTIONER_H
#define ASIOPROBE_APP_QUESTIONER_H

#include "catalogue/driverentry.h"
#include "driver/driverfailure.h"
#include "driver/driverinfo.h"
#include "driver/streamfigures.h"

class DriverQuestioner
{
public:
    virtual ~DriverQuestioner() {}

    // Creates the entry's driver and asks it everything: true with its
    // answers in `info`, false with where it stopped in `failure`; the log
    // has said why.
    virtual bool Question(DriverEntry& entry, DriverInfo& info, DriverFailure& failure) = 0;
    // Once the entry's block is out: gives the driver back; false with
    // `failure` when that did not end well.
    virtual bool Release(DriverEntry& entry, DriverFailure& failure) = 0;
    // After a Question that succeeded: streams the driver for `seconds`
    // (driver/stream.h); false when no figures came.
    virtual bool Stream(DriverEntry& entry, const DriverInfo& info, int seconds,
                        StreamFigures& figures) = 0;
};

// The driver loaded into this process. While driver code runs, standard
// output is standard error (the report has a copy of its own), so that
// nothing a driver prints lands in the report.
class InProcessQuestioner : public DriverQuestioner
{
public:
    virtual bool Question(DriverEntry& entry, DriverInfo& info, DriverFailure& failure) wxOVERRIDE;
    virtual bool Release(DriverEntry& entry, DriverFailure& failure) wxOVERRIDE;
    virtual bool Stream(DriverEntry& entry, const DriverInfo& info, int seconds,
                        StreamFigures& figures) wxOVERRIDE;
};

#endif
