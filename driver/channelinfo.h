// The snapshot keeps each channel in this record, and the channels of one
// direction in the owning array below.
#ifndef ASIOPROBE_DRIVER_CHANNELINFO_H
#define ASIOPROBE_DRIVER_CHANNELINFO_H

#include <string>

#include <wx/dynarray.h>
#include <wx/string.h>

#include "driver/asio.h"

struct ChannelInfo
{
    ChannelInfo();
    explicit ChannelInfo(const ASIOChannelInfo& record);
    ChannelInfo& operator=(const ASIOChannelInfo& record);

    int32_t channel;
    bool isInput;
    bool isActive;
    int32_t group;
    ASIOSampleType type;
    wxString name;
    // These are the name's bytes when the converter rejected them (the name
    // is then empty); otherwise they are empty.
    std::string rejectedName;
};

WX_DECLARE_OBJARRAY(ChannelInfo, ChannelInfoArray);

#endif
