/*
 * Runs a watcher thread between Begin and End, which waits on a condition variable and redraws one
 * terminal line each second until the driver has answered. The mutex covers `answered` and the
 * drawing, and StatusLog takes it too, so that a log message and a redraw take turns. End stops
 * the watcher before it erases the line and puts the old log target back.
 */
#include "app/progress.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "platform/terminal.h"
#include "platform/visibletext.h"

// Stands before the log's target while a line may be shown: the line is
// erased before a message, under the lock that the watcher draws it with.
class Progress::StatusLog : public wxLog
{
public:
    explicit StatusLog(Progress& owner)
        : progress(owner), previous(wxLog::GetActiveTarget())
    {
        wxLog::SetActiveTarget(this);
    }

    virtual ~StatusLog()
    {
        wxLog::SetActiveTarget(previous);
    }

protected:
    virtual void DoLogRecord(wxLogLevel level, const wxString& msg,
                             const wxLogRecordInfo& info) wxOVERRIDE
    {
        std::lock_guard<std::mutex> lock(progress.mutex);
        progress.Erase();
        if ( previous )
            previous->LogRecord(level, msg, info);
    }

private:
    Progress& progress;
    wxLog* const previous;
};

Progress::Progress(size_t drivers)
    : count(drivers), enabled(drivers > 0 && platform::StandardErrorIsTerminal()),
      position(0), answered(true), shown(0)
{
}

Progress::~Progress()
{
    End();
}

void Progress::Begin(const wxString& driverName, size_t place)
{
    if ( !enabled )
        return;
    End();
    format = wxGetTranslation("Questioning \"%s\" (%d of %d), %ld s...");
    name = platform::VisibleText(driverName);
    position = place;
    started = std::chrono::steady_clock::now();
    answered = false;
    log.reset(new StatusLog(*this));
    // The watcher starts last, because it reads the fields set above, which Begin writes without
    // the lock.
    watcher = std::thread(&Progress::Watch, this);
}

void Progress::End()
{
    if ( !watcher.joinable() )
        return;
    {
        // Set under the lock, or the watcher could test `answered`, miss the notify and sleep on
        // until the next second.
        std::lock_guard<std::mutex> lock(mutex);
        answered = true;
    }
    wake.notify_one();
    watcher.join();
    Erase();
    log.reset();
}

void Progress::Watch()
{
    std::unique_lock<std::mutex> lock(mutex);
    for ( long seconds = 1; ; ++seconds )
    {
        // Each deadline counts from `started`, so the time spent drawing does not add up: the
        // third line is due at 3 s. A true result means that the driver has answered.
        if ( wake.wait_until(lock, started + std::chrono::seconds(seconds),
                             [this] { return answered; }) )
            return;
        Draw(seconds);
    }
}

void Progress::Draw(long seconds)
{
    wxString text = wxString::Format(format, name, static_cast<int>(position),
                                     static_cast<int>(count), seconds);
    // A line that wraps could not be taken back by a carriage return.
    const size_t columns = platform::TerminalColumns();
    if ( columns > 1 && text.length() >= columns )
        text.Truncate(columns - 1);
    platform::WriteToTerminal("\r" + text);
    // A shorter text leaves old characters behind: with 40 shown and 38 new, 2 spaces cover the
    // rest, and the repeated text puts the cursor back at its end.
    if ( text.length() < shown )
        platform::WriteToTerminal(wxString(' ', shown - text.length()) + "\r" + text);
    shown = text.length();
}

void Progress::Erase()
{
    if ( shown == 0 )
        return;
    platform::WriteToTerminal("\r" + wxString(' ', shown) + "\r");
    shown = 0;
}
