// The step of the scan at which a driver key was given up, or the whole
// scan was; each has its own log line and its own name in the JSON report.
#ifndef ASIOPROBE_CATALOGUE_SCANSTEP_H
#define ASIOPROBE_CATALOGUE_SCANSTEP_H

enum ScanStep
{
    kScanAsioKeyMissing,    // "software\asio" does not exist
    kScanAsioKeyUnopened,   // it exists but cannot be opened
    kScanDriverKey,         // the driver's key cannot be opened
    kScanClsidValue,        // the driver's key has no "CLSID" value
    kScanClassKey,          // no class key below HKEY_CLASSES_ROOT\CLSID
    kScanServerKey,         // the class key has no "InprocServer32" key
    kScanLibrary            // the library that key names is not a file
};

// The step as the JSON report names it, "unknown" for a value that is no
// step. These names are part of the document's schema.
const char* ScanStepName(ScanStep step);

#endif
