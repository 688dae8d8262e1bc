/*
 * Saves the process locale and floating-point environment before a driver call is noted, and
 * restores them once the note has ended.
 */
#include "driver/drivercall.h"

#include <clocale>

#include "platform/drivercall.h"

DriverCall::DriverCall(const wxString& driver, const char* call, long channel, bool input)
{
    const char* name = std::setlocale(LC_ALL, nullptr);
    // Copied, because a later setlocale may overwrite the string it returned.
    locale = name ? name : "";
    std::fegetenv(&environment);
    platform::EnterDriverCall(driver, call, channel, input);
}

DriverCall::~DriverCall()
{
    platform::LeaveDriverCall();
    std::fesetenv(&environment);
    const char* name = std::setlocale(LC_ALL, nullptr);
    if ( !locale.empty() && (!name || locale != name) )
        std::setlocale(LC_ALL, locale.c_str());
}
