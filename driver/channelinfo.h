// One channel as the snapshot keeps it, and the owning array of them.
#ifndef ASIOPROBE_DRIVER_CHANNELINFO_H
#define ASIOPROBE_DRIVER_CHANNELINFO_H

#include <string>

#include <wx/dynarray.h>
#include <wx/string.h>

#include "driver/asio.h"

class ChannelInfo
{
public:
    ChannelInfo();
    explicit ChannelInfo(const ASIOChannelInfo& record);
    ChannelInfo& operator=(const ASIOChannelInfo& record);
    virtual ~ChannelInfo() {}

    int32_t GetChannel() const { return channel; }
    bool IsInput() const { return isInput; }
    bool IsActive() const { return isActive; }
    int32_t GetGroup() const { return group; }
    ASIOSampleType GetType() const { return type; }
    const wxString& GetName() const { return name; }
    // The name's bytes when the converter rejected them (the name is then
    // empty); empty otherwise.
    const std::string& GetRejectedName() const { return rejectedName; }

private:
    friend class ChildProtocol;

    int32_t channel;
    bool isInput;
    bool isActive;
    int32_t group;
    ASIOSampleType type;
    wxString name;
    std::string rejectedName;
};

WX_DECLARE_OBJARRAY(ChannelInfo, ChannelInfoArray);

#endif
