// What the report says, as one walk over the drivers hands it on: the text
// report and the JSON document are two writers of the same facts. The walk
// decides what is asked at which dump level; a writer decides only how it
// looks.
#ifndef ASIOPROBE_APP_REPORTWRITER_H
#define ASIOPROBE_APP_REPORTWRITER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/driverentry.h"
#include "catalogue/scan.h"
#include "driver/channelinfo.h"
#include "driver/driverfailure.h"
#include "driver/driverinfo.h"
#include "driver/streamfigures.h"

class ReportWriter
{
public:
    virtual ~ReportWriter() {}

    // First, with --view: the registry views read, by bitness; each entry
    // then tells its view.
    virtual void ViewsRead(const std::vector<int>&) {}

    // The whole report when the scan found no driver key at all.
    virtual void NoDriverKey(ScanStep step) = 0;
    // The whole report when the registry named cannot be read; the reader
    // has logged why.
    virtual void RegistryUnreadable(const wxString& reason) = 0;

    // Around the drivers: the number of entries the scan listed.
    virtual void BeginList(size_t count) = 0;
    virtual void EndList() = 0;

    // A driver key that made no entry, at its place in registry order.
    virtual void Skipped(const SkippedDriver& skip) = 0;

    // One entry: its name, CLSID and path at the writer's dump level, then
    // either its details or its failure (from dump level 2), then its end.
    virtual void BeginDriver(const DriverEntry& entry) = 0;
    // The answers from the version to the latencies; then each capability
    // in print order, and (dump level 3) each channel.
    virtual void Details(const DriverInfo& info) = 0;
    virtual void Capability(const wchar_t* name, bool supported) = 0;
    virtual void Channel(int32_t position, bool input, const ChannelInfo& channel) = 0;
    virtual void Failed(const DriverFailure& failure) = 0;
    // With --stream, after the details and channels: the driver's stream.
    virtual void Stream(const DriverInfo&, const StreamFigures&) {}
    virtual void EndDriver() = 0;
    // After the entry's end, once the driver is given back.
    virtual void DriverReleased() {}
};

#endif
