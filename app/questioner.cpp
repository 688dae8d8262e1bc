#include "app/questioner.h"

#include "platform/com.h"
#include "platform/console.h"

bool InProcessQuestioner::Question(DriverEntry& entry, DriverInfo& info, DriverFailure& failure)
{
    platform::SetServerPath(entry.GetClsid(), entry.GetLibraryPath());
    platform::DivertStandardOutput();
    const bool answered = info.Collect(entry, GetConsoleWindow());
    if ( !answered )
        failure = info.failure;
    platform::FlushDivertedOutput();
    return answered;
}

bool InProcessQuestioner::Release(DriverEntry& entry, DriverFailure&)
{
    // Also after a failed Collect: a driver usually holds its device
    // exclusively, and the entry lives until the process ends.
    entry.UnloadDriver();
    platform::FlushDivertedOutput();
    return true;
}
