/*
 * Blocks the calling thread for the given time, dispatching no messages.
 */
#include "platform/streamwait.h"

#include <chrono>
#include <thread>

namespace platform
{

void WaitDispatchingMessages(long long milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace platform
