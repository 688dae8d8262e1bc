/*
 * Maps each step at which questioning can stop to the text for it, through a table searched from
 * the top.
 */
#include "driver/driverfailure.h"

namespace
{

struct StepRow
{
    DriverFailure::Step step;
    const char* name;
};

static const StepRow kStepNames[] = {
    { DriverFailure::kCreate, "create" },
    { DriverFailure::kInit, "init" },
    { DriverFailure::kChannels, "getChannels" },
    { DriverFailure::kBufferSizes, "getBufferSize" },
    { DriverFailure::kSampleRate, "getSampleRate" },
    { DriverFailure::kLatencies, "getLatencies" },
    { DriverFailure::kChannelInfo, "getChannelInfo" },
    { DriverFailure::kStart, "start" },
    { DriverFailure::kTimeout, "timeout" },
    { DriverFailure::kCrash, "crash" },
    { DriverFailure::kExit, "exit" },
};

} // anonymous namespace

const char* DriverFailure::StepName(Step step)
{
    for ( const StepRow& row : kStepNames )
    {
        if ( row.step == step )
            return row.name;
    }
    // kNone has no row, so a failure that was never filled in comes out as "unknown" too, never as
    // null.
    return "unknown";
}
