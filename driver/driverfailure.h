// Where questioning a driver stopped: the step, its result and the driver's
// own words, kept beside the log line that says the same, for reports that
// carry failures as data.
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
        kCreate,        // CoCreateInstance; code is its HRESULT
        kInit,          // init() answered 0; message is getErrorMessage's text
        kChannels,      // getChannels
        kBufferSizes,   // getBufferSize
        kSampleRate,    // getSampleRate
        kLatencies,     // getLatencies
        kChannelInfo,   // getChannelInfo of channel `channel` (`input` or output)
        // With each driver in a process of its own (app/childquestioner.h):
        kStart,         // that process did not start; message says why
        kTimeout,       // it did not answer within `code` seconds
        kCrash,         // it crashed in `call`; message is the cause
        kExit           // the driver ended it in `call`, with exit status `code`
    };

    DriverFailure() : step(kNone), code(0), channel(-1), input(false) {}

    Step step;
    // An HRESULT as the unsigned 32-bit number that the log prints in hex;
    // an ASIOError or init()'s answer as the driver returned it.
    int64_t code;
    wxString message;
    std::string rejectedMessage;   // the message's bytes, when the converter rejected them
    int32_t channel;
    bool input;
    wxString call;      // the driver call the process was in, when known
};

#endif
