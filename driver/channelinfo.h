// One channel as the snapshot keeps it, and the owning array of them.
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
    // The name's bytes when the converter rejected them (the name is then
    // empty); empty otherwise.
    std::string rejectedName;
};

WX_DECLARE_OBJARRAY(ChannelInfo, ChannelInfoArray);

#endif
