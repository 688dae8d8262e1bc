// The defaults of a test driver and how a channel's record is put together.
#include "testdriver/script.h"

#include <cstring>

namespace testdriver
{

// Builds the record of one channel and writes text into buffers. Script::Channel copies the
// default record of the direction, lays the channel's own settings over it and expands the name
// last, so that a "%n" is numbered whether it came from the default or from the override.
size_t Text::WriteTo(char* buffer, size_t limit) const
{
    size_t count = bytes.size() < limit ? bytes.size() : limit;
    std::memcpy(buffer, bytes.data(), count);
    // Bytes that fill the limit leave no room for the NUL: with a limit of 32, 31 bytes return 32,
    // but 32 bytes stay unterminated.
    if ( terminated && count < limit )
        buffer[count++] = '\0';
    return count;
}

// An unset field keeps the target's value; a set name replaces the bytes and the terminated flag
// together.
void ChannelOverride::ApplyTo(ChannelRecord& target) const
{
    target.isActive = isActive.value_or(target.isActive);
    target.channelGroup = channelGroup.value_or(target.channelGroup);
    target.type = type.value_or(target.type);
    target.name = name.value_or(target.name);
    target.result = result.value_or(target.result);
    target.crashes = crashes.value_or(target.crashes);
}

Script::Script()
{
    driverName.bytes = "asioprobe test driver";
    defaultChannel[0].name.bytes = "Out %n";
    defaultChannel[1].name.bytes = "In %n";
    ClockSourceRecord internal;
    internal.isCurrent = ASIOTrue;
    internal.name.bytes = "Internal";
    clockSources.push_back(internal);
}

ChannelRecord Script::Channel(bool input, int32_t index) const
{
    ChannelRecord record = defaultChannel[input ? 1 : 0];
    const auto it = channels.find(std::make_pair(input, index));
    if ( it != channels.end() )
        it->second.ApplyTo(record);
    record.name.bytes = ExpandChannelName(record.name.bytes, index);
    return record;
}

std::string ExpandChannelName(const std::string& name, int32_t index)
{
    std::string result;
    for ( size_t i = 0; i < name.size(); ++i )
    {
        // Pairs are consumed whole from the left, so "%%n" gives "%n" and not a number.
        if ( name[i] == '%' && i + 1 < name.size() && name[i + 1] == 'n' )
        {
            // 64 bits: index 2147483647 is channel 2147483648.
            result += std::to_string(static_cast<int64_t>(index) + 1);
            ++i;
        }
        else if ( name[i] == '%' && i + 1 < name.size() && name[i + 1] == '%' )
        {
            result += '%';
            ++i;
        }
        else
            result += name[i];
    }
    return result;
}

} // namespace testdriver
