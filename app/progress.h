// The status line of a run on a terminal: while a driver is being
// questioned and has not answered within a second, one line on standard
// error names it, its place in the list and the seconds waited, rewritten
// each second and erased when it answers. Nothing when standard error is no
// terminal, so neither a file nor the report ever holds it.
#ifndef ASIOPROBE_APP_PROGRESS_H
#define ASIOPROBE_APP_PROGRESS_H

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

#include <wx/string.h>

class Progress
{
public:
    // For a list of `count` drivers; with 0 it never shows anything.
    explicit Progress(size_t count);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Around the questioning of the driver at `position` (from 1). A
    // watcher thread draws the line, as the driver's call holds the thread
    // that makes it; what is logged in between gets a line of its own, the
    // status line erased before it and drawn again at the next second.
    void Begin(const wxString& name, size_t position);
    void End();

private:
    class StatusLog;

    void Watch();
    // With the lock held.
    void Draw(long seconds);
    void Erase();

    const size_t count;
    const bool enabled;
    wxString format;
    wxString name;
    size_t position;
    std::chrono::steady_clock::time_point started;
    bool answered;
    size_t shown;      // characters of the line on the terminal, or 0
    std::mutex mutex;
    std::condition_variable wake;
    std::thread watcher;
    std::unique_ptr<StatusLog> log;
};

#endif
