/*
 * Answers with a string literal, so callers have nothing to free.
 */
#include "platform/system.h"

namespace platform
{

const char* GetSystemName()
{
    return "windows";
}

} // namespace platform
