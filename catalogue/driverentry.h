// One installed ASIO driver: where the registry says it lives and, while
// loaded, the one instance of it that this tool holds.
#ifndef ASIOPROBE_CATALOGUE_DRIVERENTRY_H
#define ASIOPROBE_CATALOGUE_DRIVERENTRY_H

#include <string>

#include <wx/string.h>

#include "driver/asio.h"
#include "driver/driverfailure.h"

// The step of the scan at which a driver key was given up, or the whole
// scan was; each has its own log line.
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

// A view asked for by its bitness, 64 or 32, or this one: the view the
// system gives this process, whose paths read as they always have.
const int kSystemView = 0;

class DriverEntry
{
public:
    DriverEntry();
    // A copy describes the same driver but never shares or takes over the
    // instance: exactly one entry gives back each reference.
    DriverEntry(const DriverEntry& other);
    DriverEntry& operator=(const DriverEntry& other);
    virtual ~DriverEntry();

    const wxString& GetName() const { return name; }
    const wxString& GetClsid() const { return clsid; }
    const wxString& GetPath() const { return path; }
    // The registry view the driver is registered in: 64 or 32.
    int GetViewBits() const { return viewBits; }
    // The path as a process of the driver's bitness opens it: for a 32-bit
    // driver on a system with both views, System32 is SysWOW64.
    wxString GetLibraryPath() const;
    void SetViewBits(int bits) { viewBits = bits; }
    bool IsLoaded() const { return driver != nullptr; }
    // The driver as another process's scan found it: no registry is read.
    void Describe(const wxString& driverName, const wxString& classId, const wxString& library,
                  int bits)
    {
        name = driverName;
        clsid = classId;
        path = library;
        viewBits = bits;
    }

    // Resolves the class to its DLL; on success also keeps name and CLSID.
    // A failure also says at which step, when asked; the path is kept
    // when the library step failed. The class is looked up in the registry
    // view `viewBits`, and the library as a process of that view's bitness
    // finds it; success also keeps the view.
    bool ResolveClsid(const wxString& driverName, const wxString& classId,
                      ScanStep* failedStep = nullptr, int viewBits = kSystemView);

    // The driver operations (driver/driverhandle.cpp).
    ASIOError LoadDriver(void* sysHandle);
    // The same, and a failure described in `failure` as well as logged.
    ASIOError LoadDriver(void* sysHandle, DriverFailure& failure);
    ASIOError UnloadDriver();
    wxString ErrorMessage();
    // The same, and in `rejected` its bytes when the converter rejected them.
    wxString ErrorMessage(std::string* rejected);

    int32_t getDriverVersion();
    ASIOError start();
    ASIOError stop();
    ASIOError getChannels(int32_t* numInputChannels, int32_t* numOutputChannels);
    ASIOError getLatencies(int32_t* inputLatency, int32_t* outputLatency);
    ASIOError getBufferSize(int32_t* minSize, int32_t* maxSize,
                            int32_t* preferredSize, int32_t* granularity);
    ASIOError canSampleRate(ASIOSampleRate sampleRate);
    ASIOError getSampleRate(ASIOSampleRate* sampleRate);
    ASIOError setSampleRate(ASIOSampleRate sampleRate);
    ASIOError getClockSources(ASIOClockSource* clocks, int32_t* numSources);
    ASIOError setClockSource(int32_t reference);
    ASIOError getSamplePosition(ASIOSamples* sPos, ASIOTimeStamp* tStamp);
    ASIOError getChannelInfo(ASIOChannelInfo* info);
    ASIOError createBuffers(ASIOBufferInfo* bufferInfos, int32_t numChannels,
                            int32_t bufferSize, ASIOCallbacks* callbacks);
    ASIOError disposeBuffers();
    ASIOError controlPanel();
    ASIOError future(int32_t selector, void* opt);
    ASIOError outputReady();
    // The two calls that a stream's callbacks make, on the driver's thread
    // and inside its call to the host: they are no DriverCall, whose note
    // and locale belong to the thread that called the driver, and whose
    // note a child writes to its parent.
    ASIOError getSamplePositionInCallback(ASIOSamples* sPos, ASIOTimeStamp* tStamp);
    ASIOError outputReadyInCallback();

private:
    wxString name;
    wxString clsid;
    wxString path;
    int viewBits;
    IASIO* driver;
};

#endif
