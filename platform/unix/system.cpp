/*
 * Names the system for the shared code, as a constant string.
 */
#include "platform/system.h"

namespace platform
{

const char* GetSystemName()
{
    return "linux";
}

} // namespace platform
