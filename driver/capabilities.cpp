#include "driver/capabilities.h"

#include <cstring>

#include <wx/defs.h>

namespace
{

struct CapabilityRow
{
    int32_t selector;
    // The format asked about, for kAsioCanDoIoFormat only.
    ASIOIoFormatType format;
    int32_t flag;
    const wchar_t* name;
};

// The rows in the order in which the probe asks a driver, which is the
// order drivers have always been asked in: the selectors from
// kAsioCanInputMonitor up, then the two formats.
static const CapabilityRow kCapabilities[] = {
    { kAsioCanInputMonitor, 0, 0x001, L"CanInputMonitor" },
    { kAsioCanTimeInfo, 0, 0x002, L"CanTimeInfo" },
    { kAsioCanTimeCode, 0, 0x004, L"CanTimeCode" },
    { kAsioCanTransport, 0, 0x008, L"CanTransport" },
    { kAsioCanInputGain, 0, 0x010, L"CanInputGain" },
    { kAsioCanInputMeter, 0, 0x020, L"CanInputMeter" },
    { kAsioCanOutputGain, 0, 0x040, L"CanOutputGain" },
    { kAsioCanOutputMeter, 0, 0x080, L"CanOutputMeter" },
    { kAsioCanDoIoFormat, kASIOPCMFormat, 0x100, L"SupportPCMFormat" },
    { kAsioCanDoIoFormat, kASIODSDFormat, 0x200, L"SupportDSDFormat" },
};

} // anonymous namespace

bool SupportsSelector(DriverEntry& entry, int32_t selector)
{
    return !AsioFailed(entry.future(selector, nullptr));
}

int32_t ProbeCapabilities(DriverEntry& entry)
{
    // Both format queries share one record, as drivers have always seen it.
    ASIOIoFormat format;
    std::memset(&format, 0, sizeof(format));
    int32_t word = 0;
    for ( const CapabilityRow& row : kCapabilities )
    {
        bool supported;
        if ( row.selector == kAsioCanDoIoFormat )
        {
            format.FormatType = row.format;
            supported = !AsioFailed(entry.future(row.selector, &format));
        }
        else
        {
            supported = SupportsSelector(entry, row.selector);
        }
        if ( supported )
            word |= row.flag;
    }
    return word;
}

const wchar_t* CapabilityName(int32_t flag)
{
    for ( const CapabilityRow& row : kCapabilities )
    {
        if ( row.flag == flag )
            return row.name;
    }
    return L"unknown";
}
