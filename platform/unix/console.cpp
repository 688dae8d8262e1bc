#include "platform/console.h"

#include <clocale>

namespace platform
{

void PrepareConsoleOutput()
{
    // A console program takes its character set from the environment; left
    // in the "C" locale, wide output and the multibyte converter would turn
    // every character beyond ASCII into "?" or nothing.
    setlocale(LC_CTYPE, "");
}

} // namespace platform
