// The system this build is for, as reports name it.
#ifndef ASIOPROBE_PLATFORM_SYSTEM_H
#define ASIOPROBE_PLATFORM_SYSTEM_H

namespace platform
{

// "windows" or "linux".
const char* GetSystemName();

} // namespace platform

#endif
