#include "app/childprotocol.h"

#include <cinttypes>
#include <cstring>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver/drivertext.h"

namespace
{

// The members in the order they were set, so that a line reads in the
// struct's order.
typedef nlohmann::ordered_json Json;

// A text as the hex digits of its code units: exact for any unit a
// registry name may hold, a lone surrogate too.
const int kUnitDigits = 2 * sizeof(wchar_t);

std::string EncodeText(const wxString& text)
{
    std::string out;
    out.reserve(text.length() * kUnitDigits);
    char unit[16];
    for ( wxString::const_iterator it = text.begin(); it != text.end(); ++it )
    {
        std::snprintf(unit, sizeof unit, "%0*lx", kUnitDigits,
                      static_cast<unsigned long>(static_cast<wchar_t>(*it)));
        out += unit;
    }
    return out;
}

int HexDigit(char c)
{
    if ( c >= '0' && c <= '9' )
        return c - '0';
    if ( c >= 'a' && c <= 'f' )
        return c - 'a' + 10;
    return -1;
}

bool DecodeHex(const std::string& word, size_t digits, std::vector<unsigned long>& units)
{
    units.clear();
    if ( word.size() % digits != 0 )
        return false;
    for ( size_t i = 0; i < word.size(); i += digits )
    {
        unsigned long value = 0;
        for ( size_t j = 0; j < digits; ++j )
        {
            const int digit = HexDigit(word[i + j]);
            if ( digit < 0 )
                return false;
            value = value << 4 | unsigned(digit);
        }
        units.push_back(value);
    }
    return true;
}

bool DecodeText(const std::string& word, wxString& text)
{
    std::vector<unsigned long> units;
    if ( !DecodeHex(word, kUnitDigits, units) )
        return false;
    std::wstring wide;
    wide.reserve(units.size());
    for ( unsigned long unit : units )
        wide += static_cast<wchar_t>(unit);
    text = wxString(wide);
    return true;
}

bool DecodeBytes(const std::string& word, std::string& bytes)
{
    std::vector<unsigned long> units;
    if ( !DecodeHex(word, 2, units) )
        return false;
    bytes.assign(units.begin(), units.end());
    return true;
}

// The rate's 64-bit pattern, so that a driver's NaN or infinity is printed
// as it came.
uint64_t RateBits(double rate)
{
    uint64_t bits;
    std::memcpy(&bits, &rate, sizeof bits);
    return bits;
}

const char* DirectionName(bool input)
{
    return input ? "input" : "output";
}

// A JSON integer from `low` to `high`; a fraction, a text or a number out
// of that range is refused.
bool ReadInteger(const Json& field, int64_t low, int64_t high, int64_t& value)
{
    if ( !field.is_number_integer() )
        return false;
    // A number above INT64_MAX is only held unsigned.
    if ( field.is_number_unsigned() )
    {
        const uint64_t number = field.get<uint64_t>();
        if ( number > static_cast<uint64_t>(high) )
            return false;
        value = static_cast<int64_t>(number);
        return value >= low;
    }
    value = field.get<int64_t>();
    return value >= low && value <= high;
}

// The fields of one line's object, each read by its name and checked for
// its type and range. The object is refused when a field is missing or
// does not read, and also when it holds a field that was not read, so that
// a field added on one side only is noticed.
class Fields
{
public:
    explicit Fields(const Json& body) : object(body), taken(0) {}

    bool Integer(const char* name, int64_t low, int64_t high, int64_t& value)
    {
        const Json* field = Take(name);
        return field && ReadInteger(*field, low, high, value);
    }

    bool Int32(const char* name, int32_t& value)
    {
        int64_t number;
        if ( !Integer(name, INT32_MIN, INT32_MAX, number) )
            return false;
        value = static_cast<int32_t>(number);
        return true;
    }

    bool Bool(const char* name, bool& value)
    {
        const Json* field = Take(name);
        if ( !field || !field->is_boolean() )
            return false;
        value = field->get<bool>();
        return true;
    }

    bool Text(const char* name, wxString& text)
    {
        const Json* field = Take(name);
        return field && field->is_string() && DecodeText(field->get_ref<const std::string&>(), text);
    }

    bool Bytes(const char* name, std::string& bytes)
    {
        const Json* field = Take(name);
        return field && field->is_string()
            && DecodeBytes(field->get_ref<const std::string&>(), bytes);
    }

    bool Rate(const char* name, double& rate)
    {
        const Json* field = Take(name);
        if ( !field || !field->is_number_unsigned() )
            return false;
        const uint64_t bits = field->get<uint64_t>();
        std::memcpy(&rate, &bits, sizeof rate);
        return true;
    }

    bool Rates(const char* name, wxArrayInt& rates)
    {
        const Json* field = Take(name);
        if ( !field || !field->is_array() )
            return false;
        for ( const Json& rate : *field )
        {
            int64_t number;
            if ( !ReadInteger(rate, INT32_MIN, INT32_MAX, number) )
                return false;
            rates.Add(static_cast<int>(number));
        }
        return true;
    }

    bool Direction(const char* name, bool& input)
    {
        const Json* field = Take(name);
        if ( !field || !field->is_string() )
            return false;
        input = *field == DirectionName(true);
        return input || *field == DirectionName(false);
    }

    // True when every field of the object was read.
    bool AllTaken() const { return taken == object.size(); }

private:
    const Json* Take(const char* name)
    {
        const Json::const_iterator field = object.find(name);
        if ( field == object.end() )
            return nullptr;
        ++taken;
        return &*field;
    }

    const Json& object;
    size_t taken;
};

// The line as sent: its one member, named `kind`, holds the facts.
std::string Line(const char* kind, Json body)
{
    Json line = Json::object();
    line[kind] = std::move(body);
    // Every string here is hex digits or a name of ours, all ASCII, so the
    // dump has nothing to replace; "replace" only rules out an exception.
    return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A line as read: false unless it is one JSON object of one member whose
// value is an object. Parsed without exceptions, since the tool throws none
// and a child's line that does not read is only refused.
bool ReadLine(const std::string& line, std::string& kind, Json& body)
{
    // A control word is no JSON object: it is not parsed.
    if ( line.empty() || line[0] != '{' )
        return false;
    Json object = Json::parse(line, nullptr, false);
    if ( object.is_discarded() || !object.is_object() || object.size() != 1
         || !object.begin().value().is_object() )
        return false;
    kind = object.begin().key();
    body = std::move(object.begin().value());
    return true;
}

bool ReadDetails(const Json& body, DriverInfo& info)
{
    DriverInfo read;
    Fields fields(body);
    if ( !fields.Int32("version", read.version) || !fields.Int32("numInputs", read.numInputs)
         || !fields.Int32("numOutputs", read.numOutputs) || !fields.Int32("minSize", read.minSize)
         || !fields.Int32("maxSize", read.maxSize)
         || !fields.Int32("preferredSize", read.preferredSize)
         || !fields.Int32("granularity", read.granularity)
         || !fields.Rate("sampleRateBits", read.sampleRate)
         || !fields.Bool("outputReady", read.outputReady)
         || !fields.Int32("capabilities", read.capabilities)
         || !fields.Int32("inputLatency", read.inputLatency)
         || !fields.Int32("outputLatency", read.outputLatency)
         || !fields.Rates("supportedRates", read.supportedRates) || !fields.AllTaken() )
        return false;
    info = read;
    return true;
}

bool ReadChannel(const Json& body, DriverInfo& info)
{
    ChannelInfo channel;
    bool input;
    Fields fields(body);
    if ( !fields.Direction("direction", input) || !fields.Int32("channel", channel.channel)
         || !fields.Bool("isInput", channel.isInput) || !fields.Bool("isActive", channel.isActive)
         || !fields.Int32("group", channel.group) || !fields.Int32("type", channel.type)
         || !fields.Text("name", channel.name) || !fields.Bytes("rejectedName", channel.rejectedName)
         || !fields.AllTaken() )
        return false;
    (input ? info.inputChannels : info.outputChannels).Add(channel);
    return true;
}

bool ReadFailure(const Json& body, DriverFailure& failure)
{
    DriverFailure read;
    int64_t step;
    Fields fields(body);
    if ( !fields.Integer("step", DriverFailure::kNone + 1, DriverFailure::kExit, step)
         || !fields.Integer("code", INT64_MIN, INT64_MAX, read.code)
         || !fields.Int32("channel", read.channel) || !fields.Bool("input", read.input)
         || !fields.Text("message", read.message)
         || !fields.Bytes("rejectedMessage", read.rejectedMessage)
         || !fields.Text("call", read.call) || !fields.AllTaken() )
        return false;
    read.step = static_cast<DriverFailure::Step>(step);
    failure = read;
    return true;
}

} // anonymous namespace

std::string ChildProtocol::DriverLine(const DriverEntry& entry)
{
    Json body = Json::object();
    body["view"] = entry.GetViewBits();
    body["name"] = EncodeText(entry.GetName());
    body["clsid"] = EncodeText(entry.GetClsid());
    body["path"] = EncodeText(entry.GetPath());
    return Line("driver", std::move(body));
}

bool ChildProtocol::ReadDriverLine(const std::string& line, DriverEntry& entry)
{
    std::string kind;
    Json body;
    if ( !ReadLine(line, kind, body) || kind != "driver" )
        return false;
    int32_t view;
    wxString name, clsid, path;
    Fields fields(body);
    if ( !fields.Int32("view", view) || !fields.Text("name", name) || !fields.Text("clsid", clsid)
         || !fields.Text("path", path) || !fields.AllTaken() )
        return false;
    entry.Describe(name, clsid, path, view);
    return true;
}

void ChildProtocol::SendAnswers(const DriverInfo& info, bool channels, const Sink& sink)
{
    Json details = Json::object();
    details["version"] = info.version;
    details["numInputs"] = info.numInputs;
    details["numOutputs"] = info.numOutputs;
    details["minSize"] = info.minSize;
    details["maxSize"] = info.maxSize;
    details["preferredSize"] = info.preferredSize;
    details["granularity"] = info.granularity;
    details["sampleRateBits"] = RateBits(info.sampleRate);
    details["outputReady"] = info.outputReady;
    details["capabilities"] = info.capabilities;
    details["inputLatency"] = info.inputLatency;
    details["outputLatency"] = info.outputLatency;
    Json rates = Json::array();
    for ( size_t i = 0; i < info.supportedRates.GetCount(); ++i )
        rates.push_back(info.supportedRates[i]);
    details["supportedRates"] = std::move(rates);
    sink(Line("details", std::move(details)));
    if ( !channels )
        return;
    for ( int direction = 1; direction >= 0; --direction )
    {
        const ChannelInfoArray& array = direction ? info.inputChannels : info.outputChannels;
        for ( size_t i = 0; i < array.GetCount(); ++i )
        {
            const ChannelInfo& channel = array[i];
            Json body = Json::object();
            body["direction"] = DirectionName(direction != 0);
            body["channel"] = channel.channel;
            body["isInput"] = channel.isInput;
            body["isActive"] = channel.isActive;
            body["group"] = channel.group;
            body["type"] = channel.type;
            body["name"] = EncodeText(channel.name);
            body["rejectedName"] = HexBytes(channel.rejectedName);
            sink(Line("channel", std::move(body)));
        }
    }
}

std::string ChildProtocol::FailureLine(const DriverFailure& failure)
{
    Json body = Json::object();
    body["step"] = static_cast<int>(failure.step);
    body["code"] = failure.code;
    body["channel"] = failure.channel;
    body["input"] = failure.input;
    body["message"] = EncodeText(failure.message);
    body["rejectedMessage"] = HexBytes(failure.rejectedMessage);
    body["call"] = EncodeText(failure.call);
    return Line("failed", std::move(body));
}

ChildProtocol::Taken ChildProtocol::TakeLine(const std::string& line, DriverInfo& info,
                                             DriverFailure& failure)
{
    std::string kind;
    Json body;
    if ( !ReadLine(line, kind, body) )
        return kRefused;
    if ( kind == "details" )
        return ReadDetails(body, info) ? kAnswer : kRefused;
    if ( kind == "channel" )
        return ReadChannel(body, info) ? kAnswer : kRefused;
    if ( kind == "failed" )
        return ReadFailure(body, failure) ? kFailure : kRefused;
    return kRefused;
}

bool ChildProtocol::IsComplete(const DriverInfo& info, bool channels)
{
    return !channels || (info.inputChannels.GetCount() == size_t(std::max(info.numInputs, 0))
                         && info.outputChannels.GetCount() == size_t(std::max(info.numOutputs, 0)));
}
