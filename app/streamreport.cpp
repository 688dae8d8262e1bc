/*
 * Builds the text lines about a stream from figures already gathered, mostly one helper per line,
 * and prints nothing itself. StreamReportText chooses between two forms. When a step failed and
 * start did not succeed, the failure leads, followed by the clock sources and latencies if those
 * were found. Otherwise the settings lead, the callback, clock, message and peak lines follow as
 * far as there were callbacks, and failures from stop on close the text.
 */
#include "app/streamreport.h"

#include <cmath>

#include <wx/intl.h>

#include "driver/asioerror.h"

namespace
{

// "ASE_HWMalfunction (-999)", or the bare number for a code without a name.
wxString ErrorText(ASIOError code)
{
    const char* name = FindAsioErrorName(code);
    return name ? wxString::Format("%s (%d)", name, code) : wxString::Format("%d", code);
}

wxString StepFailure(StreamStepKind step, ASIOError code)
{
    return wxString::Format(wxGetTranslation("%s failed: %s"), StreamStepName(step), ErrorText(code));
}

// A rate as a device has it, without decimals when it has none.
wxString RateText(double rate)
{
    // 44100 gives "44100" and 47999.5 gives "47999.50". A rate just off a whole number keeps its
    // decimals even when they round to zero: 44100.001 gives "44100.00".
    return rate == std::floor(rate) ? wxString::Format("%.0f", rate) : wxString::Format("%.2f", rate);
}

wxString ClockSourcesLine(const StreamFigures& f)
{
    wxString line = wxGetTranslation("Clock sources: ");
    if ( f.clockSources.empty() )
        line += wxGetTranslation("none");
    for ( size_t i = 0; i < f.clockSources.size(); ++i )
    {
        const ClockSourceFigure& source = f.clockSources[i];
        // Two sources, the first in use, read "0 Internal (current), 1 Word Clock". The number is
        // the driver's index, not the place in the list.
        line += wxString::Format("%s%d %s", i ? ", " : "", source.index, source.name);
        if ( source.current )
            line += wxGetTranslation(" (current)");
    }
    // Added when the driver reported more sources than are listed. The size is cast to a signed
    // type because an unsigned comparison would turn a negative count into a huge one.
    if ( f.clockSourceCount > int32_t(f.clockSources.size()) && !f.clockSources.empty() )
        line += wxString::Format(wxGetTranslation(" (%d reported)"), f.clockSourceCount);
    return line + "\n";
}

wxString LatenciesLine(const StreamFigures& f)
{
    // These come from the stream's own figures, not from the DriverInfo whose latencies the
    // details print.
    return wxString::Format(wxGetTranslation("Latencies while streaming: input %d, output %d\n"),
                            f.inputLatency, f.outputLatency);
}

wxString CallbacksLine(const StreamFigures& f)
{
    wxString kind;
    // Counts are given only when the driver used both callbacks; otherwise the name of the one it
    // used is enough, as the total stands earlier in the line. StreamReportText calls this only
    // when there were callbacks.
    if ( f.plainCallbacks && f.timeInfoCallbacks )
        kind = wxString::Format("bufferSwitch %u, bufferSwitchTimeInfo %u", f.plainCallbacks,
                                f.timeInfoCallbacks);
    else
        kind = f.timeInfoCallbacks ? "bufferSwitchTimeInfo" : "bufferSwitch";
    wxString line = wxString::Format(
        wxGetTranslation("Callbacks: %u of %.0f expected (%s), period %.3f ms, min %.2f, max %.2f, "
                         "late %u, after stop %u"),
        f.callbacks, f.expectedCallbacks, kind, f.periodMs, f.minIntervalMs, f.maxIntervalMs,
        f.late, f.afterStop);
    // The two counts below appear only when they are not 0, unlike "late" and "after stop", which
    // are in the line even at 0.
    if ( f.afterDispose )
        line += wxString::Format(wxGetTranslation(", after disposeBuffers %u"), f.afterDispose);
    if ( f.badIndex )
        line += wxString::Format(wxGetTranslation(", with a wrong buffer index %u"), f.badIndex);
    return line + "\n";
}

wxString SampleClockLine(const StreamFigures& f)
{
    wxString line;
    // The sign is printed for a fast clock too, and the deviation is rounded to whole ppm: 12.4
    // reads "+12 ppm".
    if ( f.rateMeasured )
        line = wxString::Format(wxGetTranslation("Sample clock: %.1f Hz against the system clock (%+.0f ppm)"),
                                f.measuredRate, f.ppm);
    else
        line = wxGetTranslation("Sample clock: not measured, too few sample positions");
    if ( f.positionsNotAdvancing )
        line += wxString::Format(wxGetTranslation(", %u positions not one buffer on"),
                                 f.positionsNotAdvancing);
    return line + "\n";
}

// The selectors a driver tells the host something with; the questions it
// asks (engine version, time info, ...) are in the JSON report only.
bool IsNotification(int32_t selector)
{
    // Slot 0 counts as a notification, so that selectors without a slot of their own still show up
    // in the text.
    return selector == 0 || selector == kAsioResetRequest || selector == kAsioBufferSizeChange
        || selector == kAsioResyncRequest || selector == kAsioLatenciesChanged
        || selector == kAsioMMCCommand || selector == kAsioOverload;
}

wxString MessagesLine(const StreamFigures& f)
{
    wxString list;
    // The loop runs one past the last slot, and the remainder turns that final round into 0: with
    // 4 slots the order would be 1, 2, 3, 0.
    for ( int32_t selector = 1; selector <= kCountedSelectors; ++selector )
    {
        // Slot 0, the other selectors, last.
        const int32_t slot = selector % kCountedSelectors;
        if ( !f.messages[slot] || !IsNotification(slot) )
            continue;
        const char* name = MessageSelectorName(slot);
        list += wxString::Format("%s%s %u", list.empty() ? "" : ", ",
                                 name ? wxString(name) : wxGetTranslation("other selectors"),
                                 f.messages[slot]);
    }
    // Rate changes have a counter of their own outside `messages`, so they are added after the
    // loop, with a comma only if something precedes them.
    if ( f.rateChanges )
        list += wxString::Format(wxGetTranslation("%ssampleRateDidChange %u (last %s Hz)"),
                                 list.empty() ? "" : ", ", f.rateChanges, RateText(f.lastRateChange));
    return wxGetTranslation("Driver messages: ") + (list.empty() ? wxGetTranslation("none") : list) + "\n";
}

wxString PeaksLine(const DriverInfo& info, const StreamFigures& f)
{
    wxString line = wxGetTranslation("Input peaks: ");
    if ( f.peaks.empty() )
        return line + wxGetTranslation("no inputs") + "\n";
    for ( size_t i = 0; i < f.peaks.size(); ++i )
    {
        // An input without an entry in inputChannels is named by its index.
        const wxString name = i < info.inputChannels.GetCount() ? info.inputChannels[i].name
                                                                : wxString::Format("%lu", static_cast<unsigned long>(i));
        wxString peak;
        // The order of the tests matters: the value is looked at only once it is known to be
        // measured, and 0 must be caught before the logarithm. A peak of 1.0 reads "0.0 dBFS" and
        // 0.5 reads "-6.0 dBFS".
        if ( i >= f.peakMeasured.size() || !f.peakMeasured[i] )
            peak = wxGetTranslation("not measured");
        else if ( f.peaks[i] <= 0 )
            peak = wxGetTranslation("silent");
        else
            peak = wxString::Format(wxGetTranslation("%.1f dBFS"), 20 * std::log10(f.peaks[i]));
        line += wxString::Format("%s%s %s", i ? ", " : "", name, peak);
    }
    return line + "\n";
}

// "Stream: stop failed: ASE_HWMalfunction (-999)" for each step that failed
// from `first` on.
wxString FailureLines(const StreamFigures& f, int first)
{
    wxString text;
    for ( int i = first; i < kStreamStepCount; ++i )
    {
        const StreamStep& step = f.steps[i];
        // A step that was not called is passed over, whatever its result holds.
        if ( step.called && AsioFailed(step.result) )
            text += wxGetTranslation("Stream: ") + StepFailure(StreamStepKind(i), step.result) + "\n";
    }
    return text;
}

bool Succeeded(const StreamFigures& f, StreamStepKind step)
{
    return f.steps[step].called && !AsioFailed(f.steps[step].result);
}

} // anonymous namespace

wxString StreamReportText(const DriverInfo& info, const StreamFigures& f)
{
    const StreamStepKind failed = f.FailedStep();
    wxString text;
    // A step before start that failed ended the stream: its line comes
    // first, then what the steps before it found, then a failed undo.
    if ( !Succeeded(f, kStepStart) && failed != kStreamStepCount )
    {
        text += wxGetTranslation("Stream: ") + StepFailure(failed, f.steps[failed].result) + "\n";
        if ( Succeeded(f, kStepGetClockSources) )
            text += ClockSourcesLine(f);
        if ( Succeeded(f, kStepGetLatencies) )
            text += LatenciesLine(f);
        // The search goes on one step after `failed`, whose line is already at the top. If that
        // was the last step, the loop has nothing to do and adds no text.
        return text + FailureLines(f, failed + 1);
    }
    // The buffer's length in ms is 1000 * size / rate: 480 frames at 48000 Hz read "10.00 ms". A
    // rate of 0 gives 0.00 instead of a division by zero.
    text += wxString::Format(
        wxGetTranslation("Stream: %s Hz, buffer %d (%.2f ms), %d inputs, %d outputs, %.2f s\n"),
        RateText(f.sampleRate), f.bufferSize,
        f.sampleRate > 0 ? 1000.0 * f.bufferSize / f.sampleRate : 0.0, f.inputs, f.outputs,
        f.elapsedSeconds);
    text += ClockSourcesLine(f);
    text += LatenciesLine(f);
    if ( f.callbacks == 0 )
        text += wxString::Format(wxGetTranslation("Stream: no callback within %d s\n"), f.seconds);
    else
    {
        text += CallbacksLine(f);
        text += SampleClockLine(f);
    }
    text += MessagesLine(f);
    // The peaks are left out when no callback came, as are the callback and clock lines above.
    if ( f.callbacks )
        text += PeaksLine(info, f);
    return text + FailureLines(f, kStepStop);
}
