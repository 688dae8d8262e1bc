// A failure records where questioning a driver stopped: the step, its
// result and the driver's own words. It is kept beside the log line that
// says the same, because the JSON report carries failures as data.
#ifndef ASIOPROBE_DRIVER_DRIVERFAILURE_H
#define ASIOPROBE_DRIVER_DRIVERFAILURE_H

#include <cstdint>
#include <string>

#include <wx/string.h>

struct DriverFailure
{
    enum Step
    {
        kNone,
        kCreate,        // CoCreateInstance failed; `code` holds its HRESULT.
        kInit,          // init() answered 0; `message` holds getErrorMessage's text.
        kChannels,      // getChannels failed.
        kBufferSizes,   // getBufferSize failed.
        kSampleRate,    // getSampleRate failed.
        kLatencies,     // getLatencies failed.
        kChannelInfo,   // getChannelInfo failed for `channel` (`input` or output).
        // These steps fail when a driver is questioned in a process of its
        // own (app/childquestioner.h).
        kStart,         // That process did not start; `message` says why.
        kTimeout,       // It did not answer within `code` seconds.
        kCrash,         // It crashed in `call`; `message` holds the cause.
        kExit           // The driver ended it in `call` with exit status `code`.
    };

    DriverFailure() : step(kNone), code(0), channel(-1), input(false) {}

    // The step as the JSON report names it, "unknown" for kNone or a value
    // that is no step. These names are part of the document's schema.
    static const char* StepName(Step step);

    Step step;
    // An HRESULT is held as the unsigned 32-bit number that the log prints
    // in hex; an ASIOError or init()'s answer is held as the driver
    // returned it.
    int64_t code;
    wxString message;
    // These are the message's bytes when the converter rejected them.
    std::string rejectedMessage;
    int32_t channel;
    bool input;
    // This names the driver call that the process was in, when it is known.
    wxString call;
};

#endif
