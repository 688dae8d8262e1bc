/*
 * Logs one verbose line about the file at an entry's library path, with its size, modification
 * time and version texts, or a line saying that it cannot be read.
 */
#include "app/driverfile.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "platform/fileinfo.h"

void LogDriverFile(const DriverEntry& entry)
{
    // Reading the file costs a system call or two that only this line needs.
    if ( !wxLog::GetVerbose() )
        return;
    platform::FileInfo info;
    if ( !platform::ReadFileInfo(entry.GetLibraryPath(), entry.GetViewBits(), info) )
    {
        wxLogVerbose(wxGetTranslation("Driver \"%s\": its file cannot be read."), entry.GetName());
        return;
    }
    wxString line = wxString::Format(wxGetTranslation("Driver \"%s\": %s bytes, modified %s"),
                                      entry.GetName(), wxString() << info.size, info.modified);
    for ( const platform::VersionText& version : platform::kVersionTexts )
    {
        // `field` is a pointer to a member of FileInfo, so the table decides which texts appear
        // and in what order; empty ones are left out.
        const wxString& text = info.*version.field;
        if ( !text.empty() )
            line << ", " << version.name << " \"" << text << "\"";
    }
    wxLogVerbose("%s.", line);
}
