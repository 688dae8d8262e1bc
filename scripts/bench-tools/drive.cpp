// The bare program plus one driver created and asked, in asioprobe's order,
// every question that asioprobe -l 3 asks it (DriverInfo::Collect), then
// released. Nothing is kept or printed: what this costs beyond the bare
// program is the driver's own time.
//
//   bench-drive <library> <CLSID>
#include <dlfcn.h>

#include <cstring>

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/crt.h>

#include "driver/asio.h"

namespace
{

// Goes through the library's class factory as COM would, without a registry lookup. Returns null
// on failure; otherwise the caller owns one reference and must release it.
IASIO* CreateDriver(const char* library, const CLSID& clsid)
{
    // The handle is not closed, since the driver returned runs code from this library.
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if ( !handle )
        return nullptr;
    const DllGetClassObjectFunc getClassObject =
        reinterpret_cast<DllGetClassObjectFunc>(dlsym(handle, "DllGetClassObject"));
    void* object = nullptr;
    if ( !getClassObject || FAILED(getClassObject(clsid, IID_IClassFactory, &object)) || !object )
        return nullptr;
    IClassFactory* factory = static_cast<IClassFactory*>(object);
    void* instance = nullptr;
    // ASIO defines no interface ID of its own, so the CLSID stands in for it as well.
    const HRESULT hr = factory->CreateInstance(nullptr, clsid, &instance);
    factory->Release();
    return FAILED(hr) ? nullptr : static_cast<IASIO*>(instance);
}

// Returns false only if init or a getChannelInfo call fails; the other answers are dropped, as
// just the calls matter here.
bool AskEverything(IASIO* driver)
{
    // init returns an ASIOBool, not an error code, so zero is the failure.
    if ( !driver->init(nullptr) )
        return false;
    driver->getDriverVersion();
    // Starting from zero leaves the channel loop empty if getChannels fails without setting them.
    int32_t inputs = 0, outputs = 0;
    driver->getChannels(&inputs, &outputs);
    int32_t minSize, maxSize, preferredSize, granularity;
    driver->getBufferSize(&minSize, &maxSize, &preferredSize, &granularity);
    ASIOSampleRate rate;
    driver->getSampleRate(&rate);
    driver->outputReady();
    int32_t inputLatency, outputLatency;
    driver->getLatencies(&inputLatency, &outputLatency);

    // Relies on the selectors between these two having consecutive values.
    for ( int32_t selector = kAsioCanInputMonitor; selector <= kAsioCanOutputMeter; ++selector )
        driver->future(selector, nullptr);
    ASIOIoFormat format;
    std::memset(&format, 0, sizeof(format));
    // Unlike the selectors above, this question needs a record: the format asked about goes in
    // FormatType.
    format.FormatType = kASIOPCMFormat;
    driver->future(kAsioCanDoIoFormat, &format);
    format.FormatType = kASIODSDFormat;
    driver->future(kAsioCanDoIoFormat, &format);

    ASIOChannelInfo record;
    std::memset(&record, 0, sizeof(record));
    // Inputs come first: 2 inputs and 1 output give input 0, input 1, output 0.
    for ( int direction = 1; direction >= 0; --direction )
    {
        const int32_t count = direction ? inputs : outputs;
        for ( int32_t i = 0; i < count; ++i )
        {
            record.channel = i;
            record.isInput = direction ? ASIOTrue : ASIOFalse;
            if ( AsioFailed(driver->getChannelInfo(&record)) )
                return false;
        }
    }

    static const int32_t rates[10] = {
        8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000
    };
    for ( const int32_t probe : rates )
        driver->canSampleRate(static_cast<ASIOSampleRate>(probe));
    return true;
}

} // anonymous namespace

class DriveApp : public wxAppConsole
{
public:
    void OnInitCmdLine(wxCmdLineParser& parser) override
    {
        wxAppConsole::OnInitCmdLine(parser);
        // Declaration order fixes the indexes that OnCmdLineParsed reads: library is 0, clsid is
        // 1.
        parser.AddParam("library");
        parser.AddParam("clsid");
    }

    bool OnCmdLineParsed(wxCmdLineParser& parser) override
    {
        library = parser.GetParam(0);
        clsidText = parser.GetParam(1);
        return wxAppConsole::OnCmdLineParsed(parser);
    }

    // Exits with 2 for a CLSID that does not parse, 1 if the driver cannot be created or
    // AskEverything fails, and 0 otherwise.
    int OnRun() override
    {
        CLSID clsid;
        if ( FAILED(CLSIDFromString(clsidText.wc_str(), &clsid)) )
            return 2;
        IASIO* driver = CreateDriver(library.fn_str(), clsid);
        if ( !driver )
            return 1;
        const bool ok = AskEverything(driver);
        // Released before the result is looked at, so a driver that failed is let go as well.
        driver->Release();
        wxPrintf("%s\n", ok ? "driven" : "failed");
        return ok ? 0 : 1;
    }

private:
    wxString library;
    wxString clsidText;
};

IMPLEMENT_APP_CONSOLE(DriveApp)
