#include "driver/channelinfo.h"

#include <wx/arrimpl.cpp>

#include "driver/drivertext.h"

WX_DEFINE_OBJARRAY(ChannelInfoArray);

ChannelInfo::ChannelInfo()
    : channel(-1), isInput(false), isActive(false), group(-1), type(ASIOSTLastEntry)
{
}

ChannelInfo::ChannelInfo(const ASIOChannelInfo& record)
{
    *this = record;
}

ChannelInfo& ChannelInfo::operator=(const ASIOChannelInfo& record)
{
    channel = record.channel;
    // Anything but ASIOTrue is false: some drivers answer 2 or -1 here.
    isInput = record.isInput == ASIOTrue;
    isActive = record.isActive == ASIOTrue;
    group = record.channelGroup;
    type = record.type;
    // A name that fills all 32 bytes has no NUL: stop at the record's end.
    name = ConvertDriverText(record.name, sizeof(record.name));
    rejectedName = RejectedDriverText(record.name, sizeof(record.name), name);
    return *this;
}
