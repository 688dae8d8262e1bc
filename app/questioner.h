// A questioner gets a driver's answers for the detail report. One interface
// is answered in this process (below), in a child of this executable
// (--isolate) or in a child of the executable of the driver's own bitness
// (app/childquestioner.h), and the report renders what comes back the same
// way whichever answered.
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

    // Creates the entry's driver and asks it everything. It returns true
    // with the answers in `info`, or false with where it stopped in
    // `failure`, after the log has said why.
    virtual bool Question(DriverEntry& entry, DriverInfo& info, DriverFailure& failure) = 0;
    // Gives the driver back once the entry's block is out. It returns false
    // with `failure` when that did not end well.
    virtual bool Release(DriverEntry& entry, DriverFailure& failure) = 0;
    // Streams the driver for `seconds` (driver/stream.h) once its block is
    // out, after a Question that succeeded. It returns false when no figures
    // came; `failure` then says what became of the driver's process, or has
    // no step when there was none to say.
    virtual bool Stream(DriverEntry& entry, const DriverInfo& info, int seconds,
                        StreamFigures& figures, DriverFailure& failure) = 0;
};

// This questioner loads the driver into this process. While driver code
// runs, standard output is standard error (the report has a copy of its
// own), so that nothing a driver prints lands in the report.
class InProcessQuestioner : public DriverQuestioner
{
public:
    virtual bool Question(DriverEntry& entry, DriverInfo& info, DriverFailure& failure) wxOVERRIDE;
    virtual bool Release(DriverEntry& entry, DriverFailure& failure) wxOVERRIDE;
    virtual bool Stream(DriverEntry& entry, const DriverInfo& info, int seconds,
                        StreamFigures& figures, DriverFailure& failure) wxOVERRIDE;
};

#endif
