#ifndef ASIOPROBE_CATALOGUE_SCAN_H
#define ASIOPROBE_CATALOGUE_SCAN_H

#include <vector>

#include <wx/string.h>

#include "catalogue/driverlist.h"
#include "catalogue/driverselection.h"

// A driver key that made no entry, and why (its log line says the same).
struct SkippedDriver
{
    wxString key;       // the driver key's name
    wxString clsid;     // its "CLSID" value, when it has one
    wxString path;      // the library path, when that step failed
    ScanStep step;
    size_t listedBefore; // how many entries the scan had appended before it
    int viewBits;       // the registry view it is in, 64 or 32
};

// What the scan gave up on, for reports that carry it as data.
struct ScanFailures
{
    ScanFailures() : step(kScanAsioKeyMissing) {}

    // Which of the two, when ScanDrivers returns false.
    ScanStep step;
    std::vector<SkippedDriver> skipped;
};

// Appends one entry per usable driver under HKLM "software\asio", in the
// registry's order. False when that key is missing or cannot be opened.
// With --verbose, also says how many drivers the other registry view of a
// 64-bit Windows holds, which this build cannot see.
bool ScanDrivers(DriverList& drivers);
// The same, and each driver key skipped or the reason of a false result
// described in `failures` as well as logged.
bool ScanDrivers(DriverList& drivers, ScanFailures& failures);
// The same in each registry view of `views` (64, 32), in that order, each
// entry and skipped key knowing its view. A view without the key adds
// nothing; false when none has one, or none that opens. Says nothing of
// another view: the caller chose them. With a selection that is not empty,
// only the driver keys it selects are read.
bool ScanDrivers(DriverList& drivers, ScanFailures& failures, const std::vector<int>& views,
                 DriverSelection* selection = nullptr);

#endif
