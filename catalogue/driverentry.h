// An entry describes one installed ASIO driver: it keeps where the registry
// says the driver lives and, while the driver is loaded, the one instance of
// it that this tool holds. The entry is declared here, but its driver
// operations are defined in driver/driverhandle.cpp.
#ifndef ASIOPROBE_CATALOGUE_DRIVERENTRY_H
#define ASIOPROBE_CATALOGUE_DRIVERENTRY_H

#include <string>

#include <wx/string.h>

#include "catalogue/scanstep.h"
#include "driver/asio.h"
#include "driver/driverfailure.h"

// A view is asked for by its bitness, 64 or 32, or by this value, which
// names the view that the system gives this process; in that view paths
// read as they always have.
const int kSystemView = 0;

class DriverEntry
{
public:
    DriverEntry();
    // A copy describes the same driver but never shares or takes over the
    // instance, so that exactly one entry gives back each reference.
    DriverEntry(const DriverEntry& other);
    DriverEntry& operator=(const DriverEntry& other);
    virtual ~DriverEntry();

    const wxString& GetName() const { return name; }
    const wxString& GetClsid() const { return clsid; }
    const wxString& GetPath() const { return path; }
    // Returns the bitness of the registry view that the driver is
    // registered in, 64 or 32.
    int GetViewBits() const { return viewBits; }
    // Returns the path as a process of the driver's bitness opens it: for a
    // 32-bit driver on a system with both views, System32 is SysWOW64.
    wxString GetLibraryPath() const;
    bool IsLoaded() const { return driver != nullptr; }
    // Describes the driver as another process's scan found it, so that a
    // child reads no registry.
    void Describe(const wxString& driverName, const wxString& classId, const wxString& library,
                  int bits)
    {
        name = driverName;
        clsid = classId;
        path = library;
        viewBits = bits;
    }

    // Resolves the class to its DLL and, on success, keeps the name, the
    // CLSID and the view. The class is looked up in the registry view
    // `viewBits`, and the library is looked for as a process of that view's
    // bitness finds it. A failure stores its step in `failedStep` when one
    // is given, and the path is kept when the library step failed.
    bool ResolveClsid(const wxString& driverName, const wxString& classId,
                      ScanStep* failedStep = nullptr, int viewBits = kSystemView);

    // The driver operations are defined in driver/driverhandle.cpp.
    ASIOError LoadDriver(void* sysHandle);
    // This overload also describes a failure in `failure`, besides logging
    // it.
    ASIOError LoadDriver(void* sysHandle, DriverFailure& failure);
    ASIOError UnloadDriver();
    wxString ErrorMessage();
    // This overload also stores the message's bytes in `rejected` when the
    // converter rejected them.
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
