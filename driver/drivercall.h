// One call into a driver, from its start to its return: the call is noted
// for the crash and exit reports (platform/drivercall.h), and the process
// locale and floating-point environment that the driver found are put back
// when it returns, so a driver's setlocale or rounding mode cannot change
// how the report prints later numbers.
#ifndef ASIOPROBE_DRIVER_DRIVERCALL_H
#define ASIOPROBE_DRIVER_DRIVERCALL_H

#include <cfenv>
#include <string>

#include <wx/string.h>

class DriverCall
{
public:
    // `call` is a literal naming the call, as the reports print it; a
    // getChannelInfo call also names its channel's index and direction.
    DriverCall(const wxString& driver, const char* call, long channel = -1, bool input = false);
    ~DriverCall();
    DriverCall(const DriverCall&) = delete;
    DriverCall& operator=(const DriverCall&) = delete;

private:
    std::string locale;
    std::fenv_t environment;
};

#endif
