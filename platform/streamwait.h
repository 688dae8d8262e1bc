// The wait while a driver streams. Some drivers deliver their callbacks
// through the window messages of the thread that started them, as hosts
// pump them; a host that only sleeps hears nothing from those.
#ifndef ASIOPROBE_PLATFORM_STREAMWAIT_H
#define ASIOPROBE_PLATFORM_STREAMWAIT_H

namespace platform
{

// Waits `milliseconds`, on Windows dispatching the calling thread's window
// messages meanwhile; elsewhere it sleeps.
void WaitDispatchingMessages(long long milliseconds);

} // namespace platform

#endif
