/*
 * Questions, streams and releases a driver in the calling process, keeping what it prints out of
 * the report. Question fills the DriverInfo that Stream takes its settings from, so it must
 * succeed first, and Release comes last. Only Question can return false; how a stream went is told
 * by its figures.
 */
#include "app/questioner.h"

#include "driver/stream.h"
#include "platform/com.h"
#include "platform/console.h"

bool InProcessQuestioner::Question(DriverEntry& entry, DriverInfo& info, DriverFailure& failure)
{
    // Both calls come before Collect, as driver code runs in it.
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

bool InProcessQuestioner::Stream(DriverEntry& entry, const DriverInfo& info, int seconds,
                                 StreamFigures& figures, DriverFailure&)
{
    StreamSettings settings;
    settings.sampleRate = info.sampleRate;
    settings.bufferSize = info.preferredSize;
    // One type per channel, in the order of info's list, so that an index means the same channel
    // in both.
    for ( size_t i = 0; i < info.inputChannels.GetCount(); ++i )
        settings.inputTypes.push_back(info.inputChannels[i].type);
    for ( size_t i = 0; i < info.outputChannels.GetCount(); ++i )
        settings.outputTypes.push_back(info.outputChannels[i].type);
    settings.outputReady = info.outputReady;
    settings.seconds = seconds;
    platform::DivertStandardOutput();
    RunStream(entry, settings, figures);
    platform::FlushDivertedOutput();
    return true;
}
