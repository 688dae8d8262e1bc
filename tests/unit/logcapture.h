// Collects every log record of a test as "Error: message" lines.
#ifndef ASIOPROBE_TESTS_LOGCAPTURE_H
#define ASIOPROBE_TESTS_LOGCAPTURE_H

#include <string>
#include <vector>

#include <wx/log.h>

// Stands in as the wxWidgets log target from construction to destruction, turning each record that
// reaches it into one prefixed UTF-8 line and then putting the previous target back.
class LogCapture : public wxLog
{
public:
    LogCapture() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }

    std::vector<std::string> lines;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        // Other levels keep their number, so a record of level 5 starts with "Level 5: ".
        const wxString prefix = level == wxLOG_Error ? wxString("Error: ")
                              : level == wxLOG_Warning ? wxString("Warning: ")
                              : wxString::Format("Level %lu: ", level);
        lines.push_back((prefix + msg).utf8_string());
    }

private:
    wxLog* m_previous;
};

#endif
