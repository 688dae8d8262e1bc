#include "platform/endprocess.h"

#include <unistd.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace platform
{

void EndProcess(int status)
{
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // LeakSanitizer checks from an exit handler, which _exit does not run.
    __lsan_do_leak_check();
#endif
    _exit(status);
}

} // namespace platform
