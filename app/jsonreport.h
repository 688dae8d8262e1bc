// The report as one JSON document (docs/json.md, docs/report.schema.json),
// in UTF-8 whatever the user's character set. The document is written as
// the walk goes: its head before the first driver, then each driver's
// object, complete, once that driver is given back, so a driver that takes
// the process down leaves the drivers before it in the output.
#ifndef ASIOPROBE_APP_JSONREPORT_H
#define ASIOPROBE_APP_JSONREPORT_H

#include <string>

#include <wx/string.h>

#include "app/jsonvalue.h"
#include "app/reportwriter.h"
#include "catalogue/driverselection.h"

// Dumps one driver's object, or a whole document, as the report writes it:
// two spaces an indent, every text as UTF-8 (never "\u" escapes but for
// control characters), nested `depth` levels deep.
std::string DumpJson(const JsonValue& value, int depth);

// Returns where questioning a driver stopped as the document's "error": the
// step, and each number under the name of what it is.
JsonValue FailureJson(const DriverFailure& failure);

class JsonReport : public ReportWriter
{
public:
    // The document also names the --driver values that matched no driver
    // key in `selection`.
    JsonReport(long dumpLevel, const DriverSelection& selection);

    virtual void ViewsRead(const std::vector<int>& views) wxOVERRIDE { viewsRead = views; }
    virtual void NoDriverKey(ScanStep step) wxOVERRIDE;
    virtual void RegistryUnreadable(const wxString& reason) wxOVERRIDE;
    virtual void BeginList(size_t count) wxOVERRIDE;
    virtual void EndList() wxOVERRIDE;
    virtual void Skipped(const SkippedDriver& skip) wxOVERRIDE;
    virtual void BeginDriver(const DriverEntry& entry) wxOVERRIDE;
    virtual void Details(const DriverInfo& info) wxOVERRIDE;
    virtual void Capability(const wchar_t* name, bool supported) wxOVERRIDE;
    virtual void Channel(int32_t position, bool input, const ChannelInfo& channel) wxOVERRIDE;
    virtual void Failed(const DriverFailure& failure) wxOVERRIDE;
    virtual void Stream(const DriverInfo& info, const StreamFigures& figures) wxOVERRIDE;
    virtual void EndDriver() wxOVERRIDE {}
    virtual void DriverReleased() wxOVERRIDE;

private:
    JsonValue Head() const;
    // Returns the --driver values that matched no driver key, or null.
    JsonValue Unmatched() const;
    void WriteDriver(const JsonValue& driver);

    const long dumpLevel;
    const DriverSelection& selection;
    // This holds the object of the entry being reported.
    JsonValue driver;
    // The entry's library and view: its file is read after its release.
    wxString fileLibrary;
    int fileViewBits = 0;
    // This is set once one object is written, since the next needs a comma.
    bool anyDriver;
    // With --view these are the views read, and each driver names its view.
    std::vector<int> viewsRead;
};

#endif
