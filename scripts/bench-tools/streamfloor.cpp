// A host whose callbacks do nothing: it streams one driver as asioprobe
// --stream does (every channel, the preferred buffer size, time info
// answered yes) for the seconds given, so that the time the test driver
// measures around its call to the host is here the driver's own
// measurement and call alone, the floor asioprobe's callbacks are set
// against.
//
//   bench-stream-floor CLSID LIBRARY SECONDS
#include <wx/app.h>
#include <wx/crt.h>

#include <chrono>
#include <thread>
#include <vector>

#include "catalogue/driverentry.h"
#include "platform/com.h"

namespace
{

void ASIOCALLBACK BufferSwitch(int32_t, ASIOBool)
{
}

void ASIOCALLBACK SampleRateDidChange(ASIOSampleRate)
{
}

// The answers that make a driver use bufferSwitchTimeInfo, as asioprobe's
// do.
int32_t ASIOCALLBACK AsioMessage(int32_t selector, int32_t value, void*, double*)
{
    if ( selector == kAsioSelectorSupported )
        return value == kAsioEngineVersion || value == kAsioSupportsTimeInfo ? 1 : 0;
    if ( selector == kAsioEngineVersion )
        return 2;
    return selector == kAsioSupportsTimeInfo ? 1 : 0;
}

ASIOTime* ASIOCALLBACK BufferSwitchTimeInfo(ASIOTime* params, int32_t, ASIOBool)
{
    return params;
}

ASIOCallbacks callbacks = { BufferSwitch, SampleRateDidChange, AsioMessage, BufferSwitchTimeInfo };

} // anonymous namespace

class StreamFloorApp : public wxAppConsole
{
public:
    // The arguments are the program's own, not wx's options.
    bool OnInit() override { return true; }

    int OnRun() override
    {
        long seconds = 0;
        if ( argc != 4 || !argv[3].ToLong(&seconds) || seconds < 1 )
            return 2;
        CoInitialize(nullptr);
        platform::SetServerPath(argv[1], argv[2]);
        DriverEntry entry;
        entry.Describe("floor", argv[1], argv[2], 64);
        if ( entry.LoadDriver(nullptr) != ASE_OK )
            return 1;

        int32_t inputs = 0, outputs = 0, minSize = 0, maxSize = 0, size = 0, granularity = 0;
        entry.getChannels(&inputs, &outputs);
        entry.getBufferSize(&minSize, &maxSize, &size, &granularity);
        std::vector<ASIOBufferInfo> buffers(size_t(inputs + outputs));
        for ( int32_t i = 0; i < inputs + outputs; ++i )
        {
            buffers[i].isInput = i < inputs ? ASIOTrue : ASIOFalse;
            buffers[i].channelNum = i < inputs ? i : i - inputs;
        }
        int status = 1;
        if ( entry.createBuffers(buffers.data(), inputs + outputs, size, &callbacks) == ASE_OK )
        {
            if ( entry.start() == ASE_OK )
            {
                std::this_thread::sleep_for(std::chrono::seconds(seconds));
                entry.stop();
                status = 0;
            }
            entry.disposeBuffers();
        }
        entry.UnloadDriver();
        CoUninitialize();
        wxPrintf("%s\n", status == 0 ? "streamed" : "failed");
        return status;
    }
};

IMPLEMENT_APP_CONSOLE(StreamFloorApp)
