/*
 * Turns the facts that a parent and its child process exchange about one driver into single lines
 * of text, and reads such lines back. On the sending side a struct is copied field by field into a
 * JSON object, which is wrapped under a kind name and dumped. On the reading side the wrapper is
 * checked and removed, the kind chooses a reader, and that reader takes the fields by name with
 * range checks. Each line reader fills locals first and changes the caller's object only once the
 * whole line is accepted. The name and type of a field must therefore agree between its writer and
 * its reader, and the details line must be read before the channel lines that add to it.
 */
#include "app/childprotocol.h"

#include <algorithm>
#include <cstdint>
#include <cinttypes>
#include <cstring>

#include <nlohmann/json.hpp>
#include <wx/defs.h>

#include "platform/unicode.h"
#include "driver/streamfigures.h"

namespace
{

// The members stay in the order they were set, so that a line reads in the
// struct's order.
typedef nlohmann::ordered_json Json;

// Returns the rate's 64-bit pattern, so that a driver's NaN or infinity is
// printed as it came.
uint64_t RateBits(double rate)
{
    // The bytes are copied rather than converted, so 1.0 becomes 0x3FF0000000000000 and not 1.
    // JSON has no number for NaN or infinity, but it can carry the pattern as an integer.
    uint64_t bits;
    std::memcpy(&bits, &rate, sizeof bits);
    return bits;
}

// The writer and Fields::Direction both take the words from here, so the two sides cannot drift
// apart.
const char* DirectionName(bool input)
{
    return input ? "input" : "output";
}

// Reads a JSON integer from `low` to `high`; it refuses a fraction, a text
// or a number out of that range.
bool ReadInteger(const Json& field, int64_t low, int64_t high, int64_t& value)
{
    // The library counts unsigned numbers as integers too, so this test lets both kinds through
    // and the next one tells them apart.
    if ( !field.is_number_integer() )
        return false;
    // A number above INT64_MAX is only held unsigned.
    if ( field.is_number_unsigned() )
    {
        // `high` must not be negative here, because the cast would turn it into a huge limit. The
        // comparison is made unsigned first, so that a number such as 2^63 is refused before the
        // cast to int64_t could change it.
        const uint64_t number = field.get<uint64_t>();
        if ( number > static_cast<uint64_t>(high) )
            return false;
        value = static_cast<int64_t>(number);
        return value >= low;
    }
    // This branch holds the negative numbers of a parsed line. `value` is written before the range
    // is known, so after a refusal it may hold the number that was out of range, such as -5 where
    // `low` is 0.
    value = field.get<int64_t>();
    return value >= low && value <= high;
}

// This reads the fields of one line's object, each by its name, and checks
// each for its type and range. The object is refused when a field is missing or
// does not read, and also when it holds a field that was not read, so that
// a field added on one side only is noticed.
class Fields
{
public:
    // Only a reference is kept, so the JSON value must outlive this reader. `taken` counts the
    // fields found so far, and AllTaken compares it with the size of the object.
    explicit Fields(const Json& body) : object(body), taken(0) {}

    // The base of the narrower integer readers: they pass the limits of their own type, so that
    // their casts cannot lose anything.
    bool Integer(const char* name, int64_t low, int64_t high, int64_t& value)
    {
        const Json* field = Take(name);
        return field && ReadInteger(*field, low, high, value);
    }

    bool Int32(const char* name, int32_t& value)
    {
        // Left without a value on purpose: it is read only after Integer has succeeded and set it.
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

    // The field holds hex digits, not the text itself. Digits that ReadHexCodeUnits does not
    // accept refuse the field just as a wrong JSON type does.
    bool Text(const char* name, wxString& text)
    {
        const Json* field = Take(name);
        return field && field->is_string() && platform::ReadHexCodeUnits(field->get_ref<const std::string&>(), text);
    }

    bool Bytes(const char* name, std::string& bytes)
    {
        const Json* field = Take(name);
        return field && field->is_string()
            && platform::ReadHexBytes(field->get_ref<const std::string&>(), bytes);
    }

    // Takes the pattern that RateBits made. Asking for an unsigned number loses no rate: the
    // pattern of a negative double has its top bit set, so it lies above INT64_MAX and is parsed
    // as unsigned as well.
    bool Rate(const char* name, double& rate)
    {
        const Json* field = Take(name);
        if ( !field || !field->is_number_unsigned() )
            return false;
        const uint64_t bits = field->get<uint64_t>();
        std::memcpy(&rate, &bits, sizeof rate);
        return true;
    }

    // Appends to `rates` and does not clear it. When a later element is refused the earlier ones
    // stay in the array, so callers pass the array of a local struct that they drop on failure.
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
        // Any text other than the two names sets `input` to false and then fails the second
        // comparison, so the result must be checked before `input` is used.
        input = *field == DirectionName(true);
        return input || *field == DirectionName(false);
    }

    bool UInt32(const char* name, uint32_t& value)
    {
        int64_t number;
        // UINT32_MAX fits in the int64_t limit, so the whole unsigned range passes and a negative
        // number is refused.
        if ( !Integer(name, 0, UINT32_MAX, number) )
            return false;
        value = static_cast<uint32_t>(number);
        return true;
    }

    // An array field, to be read element by element; null when missing.
    const Json* Array(const char* name)
    {
        // A field of another type also gives null. Only the array itself counts as taken, so the
        // caller has to check the number and the type of its elements.
        const Json* field = Take(name);
        return field && field->is_array() ? field : nullptr;
    }

    // Returns true when every field of the object was read.
    bool AllTaken() const { return taken == object.size(); }

private:
    // Every reader above finds its field through here, which keeps the count right. A name must be
    // asked for only once per object: a second request would count twice, and AllTaken would then
    // fail or hide an unread field.
    const Json* Take(const char* name)
    {
        const Json::const_iterator field = object.find(name);
        if ( field == object.end() )
            return nullptr;
        // Counted as soon as the field is found, even if its type is refused later. That does no
        // harm, because a refused field already refuses the line.
        ++taken;
        return &*field;
    }

    const Json& object;
    size_t taken;
};

// Makes the line as it is sent: its one member, named `kind`, holds the
// facts.
std::string Line(const char* kind, Json body)
{
    // `kind` becomes the only key, which is what ReadLine demands. The indent of -1 in the dump
    // gives the compact form without line breaks, so one message stays one line on the channel.
    Json line = Json::object();
    line[kind] = std::move(body);
    // Every string here is hex digits or a name of ours, all ASCII, so the
    // dump has nothing to replace; "replace" only rules out an exception.
    return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Reads a line; it returns false unless the line is one JSON object of one
// member whose value is an object. The line is parsed without exceptions,
// because the tool throws none and a child's line that does not read is
// only refused.
bool ReadLine(const std::string& line, std::string& kind, Json& body)
{
    // A control word is no JSON object, so it is not parsed.
    if ( line.empty() || line[0] != '{' )
        return false;
    // The null is the unused parser callback, and false turns exceptions off: a text that does not
    // parse comes back as a discarded value, which the next test catches.
    Json object = Json::parse(line, nullptr, false);
    if ( object.is_discarded() || !object.is_object() || object.size() != 1
         || !object.begin().value().is_object() )
        return false;
    kind = object.begin().key();
    // The value is moved out of the local object, which is dropped on return, so a large body is
    // not copied.
    body = std::move(object.begin().value());
    return true;
}

bool ReadDetails(const Json& body, DriverInfo& info)
{
    // A local snapshot takes the fields, so a line that fails halfway leaves `info` as it was. The
    // order of the reads is free, since fields are found by name, but AllTaken has to come last.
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
    // This replaces the whole snapshot, including the channel arrays, with one that no channel
    // line has filled. A details line that came after channel lines would drop them.
    info = read;
    return true;
}

bool ReadChannel(const Json& body, DriverInfo& info)
{
    // Adds one channel to the array that "direction" names. "isInput" is only stored and does not
    // choose the array. Channels are appended in the order their lines arrive; the index is not
    // used as a position.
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
    // The lower limit refuses kNone, since a failure must name a step, and the upper one keeps the
    // later cast inside the enumeration. A step added after kExit would be refused until this
    // limit is moved.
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
    // The texts go out as hex digits of their code units, so the line stays ASCII whatever the
    // registry or a path contains. ReadDriverLine must ask for exactly these four fields.
    Json body = Json::object();
    body["view"] = entry.GetViewBits();
    body["name"] = platform::HexCodeUnits(entry.GetName());
    body["clsid"] = platform::HexCodeUnits(entry.GetClsid());
    body["path"] = platform::HexCodeUnits(entry.GetPath());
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
    // Reached only when all four fields were read and nothing was left over, so a refused line
    // never leaves a half-described entry.
    entry.Describe(name, clsid, path, view);
    return true;
}

// Calls `sink` once per line: first the details, then with `channels` one line per channel. With 2
// inputs and 1 output that makes 4 lines. The details have to go first because reading them
// replaces the receiver's snapshot.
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
    // Runs twice, with 1 for the inputs and then 0 for the outputs, so all inputs are sent before
    // the first output.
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
            // The name and the rejected name travel separately: one as code units, the other as
            // raw bytes that need not form a valid text.
            body["name"] = platform::HexCodeUnits(channel.name);
            body["rejectedName"] = platform::HexBytes(channel.rejectedName);
            sink(Line("channel", std::move(body)));
        }
    }
}

std::string ChildProtocol::FailureLine(const DriverFailure& failure)
{
    Json body = Json::object();
    // The step is sent as its number, and ReadFailure checks that number against the enumeration
    // before it casts it back.
    body["step"] = static_cast<int>(failure.step);
    body["code"] = failure.code;
    body["channel"] = failure.channel;
    body["input"] = failure.input;
    body["message"] = platform::HexCodeUnits(failure.message);
    body["rejectedMessage"] = platform::HexBytes(failure.rejectedMessage);
    body["call"] = platform::HexCodeUnits(failure.call);
    return Line("failed", std::move(body));
}

ChildProtocol::Taken ChildProtocol::TakeLine(const std::string& line, DriverInfo& info,
                                             DriverFailure& failure)
{
    std::string kind;
    Json body;
    if ( !ReadLine(line, kind, body) )
        return kRefused;
    // The kind chooses both the reader and the object it may change: details and channels go into
    // `info`, a failure into `failure`. A well-formed line of another kind, such as "stream",
    // falls through to the refusal at the end.
    if ( kind == "details" )
        return ReadDetails(body, info) ? kAnswer : kRefused;
    if ( kind == "channel" )
        return ReadChannel(body, info) ? kAnswer : kRefused;
    if ( kind == "failed" )
        return ReadFailure(body, failure) ? kFailure : kRefused;
    return kRefused;
}

// Takes the word apart in three steps: prefix, direction, digits. For "channel input 3" the prefix
// is 8 characters and "input " is 6, so the digits start at position 14 and give index 3. The
// outputs are set only when all three parts are good.
bool ChildProtocol::ReadChannelWord(const std::string& line, bool& input, int32_t& index)
{
    // The position matters: index 1 must stay "input ", because `input` is set from it below. The
    // trailing space belongs to the word, so the digits begin right after it.
    static const char* const kDirections[] = { "output ", "input " };
    const size_t prefix = std::strlen(kChannelPrefix);
    if ( line.compare(0, prefix, kChannelPrefix) != 0 )
        return false;
    for ( size_t direction = 0; direction < WXSIZEOF(kDirections); ++direction )
    {
        const size_t length = std::strlen(kDirections[direction]);
        if ( line.compare(prefix, length, kDirections[direction]) != 0 )
            continue;
        // The digits alone, as the child writes them: no sign, no space.
        const std::string digits = line.substr(prefix + length);
        // Ten digits are enough for INT32_MAX, which is 2147483647. The limit also means
        // std::stoull cannot overflow and throw: the largest text it gets is 9999999999, which
        // fits easily in 64 bits.
        if ( digits.empty() || digits.size() > 10
             || digits.find_first_not_of("0123456789") != std::string::npos )
            return false;
        const unsigned long long value = std::stoull(digits);
        // Ten digits can still exceed an int32_t: 2147483648 is refused here, before the cast.
        if ( value > uint64_t(INT32_MAX) )
            return false;
        input = direction == 1;
        index = int32_t(value);
        return true;
    }
    return false;
}

bool ChildProtocol::IsComplete(const DriverInfo& info, bool channels)
{
    // The child questions the first kMaxQuestionedChannels of each
    // direction, whatever the driver claims.
    const auto questioned = [](int32_t claimed) {
        // A negative claim counts as 0 and a claim above the limit as the limit, so a driver that
        // claims -1 inputs is complete with no input channel. Clamping from below first keeps the
        // conversion to size_t from turning a negative number into a huge one.
        return size_t(std::min(std::max(claimed, 0), kMaxQuestionedChannels));
    };
    // Only the numbers of channels are compared, not their indexes. Without `channels` no channel
    // lines were sent, so there is nothing to wait for.
    return !channels || (info.inputChannels.GetCount() == questioned(info.numInputs)
                         && info.outputChannels.GetCount() == questioned(info.numOutputs));
}

namespace
{

// The inverse of RateBits, for patterns that stand in an array and so cannot be read by name
// through Fields::Rate.
double FromBits(uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Every double as its 64-bit pattern, as the rate of the details: a
// driver's rate or a float sample may be a NaN or an infinity.
bool ReadStream(const Json& body, StreamFigures& figures)
{
    StreamFigures read;
    Fields fields(body);
    // This table and the names below run in parallel, so entry i of one belongs to entry i of the
    // other. Two entries swapped in one table only would still read without an error, but put the
    // values into the wrong members.
    double* const doubles[] = { &read.sampleRate, &read.elapsedSeconds, &read.expectedCallbacks,
                                &read.periodMs, &read.minIntervalMs, &read.maxIntervalMs,
                                &read.measuredRate, &read.ppm, &read.lastRateChange };
    static const char* const kDoubleNames[] = { "sampleRateBits", "elapsedBits", "expectedBits",
                                                "periodBits", "minIntervalBits", "maxIntervalBits",
                                                "measuredRateBits", "ppmBits", "lastRateChangeBits" };
    for ( size_t i = 0; i < WXSIZEOF(doubles); ++i )
        if ( !fields.Rate(kDoubleNames[i], *doubles[i]) )
            return false;
    if ( !fields.Int32("bufferSize", read.bufferSize) || !fields.Int32("inputs", read.inputs)
         || !fields.Int32("outputs", read.outputs) || !fields.Int32("seconds", read.seconds)
         || !fields.Int32("clockSourceCount", read.clockSourceCount)
         || !fields.Int32("inputLatency", read.inputLatency)
         || !fields.Int32("outputLatency", read.outputLatency)
         || !fields.UInt32("callbacks", read.callbacks)
         || !fields.UInt32("keptCallbacks", read.keptCallbacks)
         || !fields.UInt32("plainCallbacks", read.plainCallbacks)
         || !fields.UInt32("timeInfoCallbacks", read.timeInfoCallbacks)
         || !fields.UInt32("afterStop", read.afterStop)
         || !fields.UInt32("afterDispose", read.afterDispose)
         || !fields.UInt32("badIndex", read.badIndex) || !fields.UInt32("late", read.late)
         || !fields.Bool("rateMeasured", read.rateMeasured)
         || !fields.UInt32("positionsMissing", read.positionsMissing)
         || !fields.UInt32("positionsNotAdvancing", read.positionsNotAdvancing)
         || !fields.UInt32("rateChanges", read.rateChanges) )
        return false;

    // The steps are matched by position, so the array must hold exactly kStreamStepCount elements,
    // including steps that were not called. The size is checked before any element is indexed.
    const Json* steps = fields.Array("steps");
    if ( !steps || steps->size() != kStreamStepCount )
        return false;
    for ( int i = 0; i < kStreamStepCount; ++i )
    {
        // Building the reader only stores a reference. The type test comes first in the condition,
        // so no field is looked up in an element that is not an object. The element's own AllTaken
        // applies the rule on unknown fields to nested objects too.
        Fields step((*steps)[i]);
        if ( !(*steps)[i].is_object() || !step.Bool("called", read.steps[i].called)
             || !step.Int32("result", read.steps[i].result) || !step.AllTaken() )
            return false;
    }
    // Unlike the steps, this list may be shorter than its room, or empty. It is not compared with
    // "clockSourceCount", which is kept as a figure of its own.
    const Json* sources = fields.Array("clockSources");
    if ( !sources || sources->size() > size_t(kClockSourceRoom) )
        return false;
    for ( const Json& item : *sources )
    {
        ClockSourceFigure source;
        Fields field(item);
        if ( !item.is_object() || !field.Int32("index", source.index)
             || !field.Int32("associatedChannel", source.associatedChannel)
             || !field.Int32("associatedGroup", source.associatedGroup)
             || !field.Bool("current", source.current) || !field.Text("name", source.name)
             || !field.Bytes("rejectedName", source.rejectedName) || !field.AllTaken() )
            return false;
        read.clockSources.push_back(source);
    }
    // Both are fixed arrays of counters, so one loop reads them. Each JSON array must have exactly
    // the size of its target, which keeps the index inside the array and leaves no counter unset.
    const struct { const char* name; uint32_t* counts; size_t size; } tables[] = {
        { "intervalHistogram", read.intervalHistogram, kIntervalBins },
        { "messages", read.messages, size_t(kCountedSelectors) },
    };
    for ( const auto& table : tables )
    {
        const Json* counts = fields.Array(table.name);
        if ( !counts || counts->size() != table.size )
            return false;
        for ( size_t i = 0; i < table.size; ++i )
        {
            int64_t count;
            if ( !ReadInteger((*counts)[i], 0, UINT32_MAX, count) )
                return false;
            table.counts[i] = static_cast<uint32_t>(count);
        }
    }
    // Two parallel arrays with one element per input. "inputs" must already have been read, since
    // it fixes their length: with 2 inputs both need 2 elements, and with a negative count both
    // must be empty.
    const Json* measured = fields.Array("peakMeasured");
    const Json* peaks = fields.Array("peakBits");
    if ( !measured || !peaks || measured->size() != size_t(std::max(read.inputs, 0))
         || peaks->size() != measured->size() )
        return false;
    for ( size_t i = 0; i < measured->size(); ++i )
    {
        if ( !(*measured)[i].is_boolean() || !(*peaks)[i].is_number_unsigned() )
            return false;
        read.peakMeasured.push_back((*measured)[i].get<bool>());
        read.peaks.push_back(FromBits((*peaks)[i].get<uint64_t>()));
    }
    // Checked only after the arrays, because they count as fields of the same object; any earlier
    // it would refuse a good line.
    if ( !fields.AllTaken() )
        return false;
    figures = read;
    return true;
}

} // anonymous namespace

// Packs all the figures into a single line, which ReadStream reads back by name. A member added
// here needs its read there, or every stream line is refused.
std::string ChildProtocol::StreamLine(const StreamFigures& figures)
{
    Json body = Json::object();
    body["sampleRateBits"] = RateBits(figures.sampleRate);
    body["bufferSize"] = figures.bufferSize;
    body["inputs"] = figures.inputs;
    body["outputs"] = figures.outputs;
    body["seconds"] = figures.seconds;
    Json steps = Json::array();
    // The nested braces make an object and not an array, because the library treats a list of
    // pairs that each start with a string as members. The steps are sent in the order of the
    // array, which the reader relies on.
    for ( const StreamStep& step : figures.steps )
        steps.push_back(Json{ { "called", step.called }, { "result", step.result } });
    body["steps"] = std::move(steps);
    body["clockSourceCount"] = figures.clockSourceCount;
    Json sources = Json::array();
    for ( const ClockSourceFigure& source : figures.clockSources )
    {
        Json item = Json::object();
        item["index"] = source.index;
        item["associatedChannel"] = source.associatedChannel;
        item["associatedGroup"] = source.associatedGroup;
        item["current"] = source.current;
        item["name"] = platform::HexCodeUnits(source.name);
        item["rejectedName"] = platform::HexBytes(source.rejectedName);
        sources.push_back(std::move(item));
    }
    body["clockSources"] = std::move(sources);
    body["inputLatency"] = figures.inputLatency;
    body["outputLatency"] = figures.outputLatency;
    body["elapsedBits"] = RateBits(figures.elapsedSeconds);
    body["callbacks"] = figures.callbacks;
    body["keptCallbacks"] = figures.keptCallbacks;
    body["plainCallbacks"] = figures.plainCallbacks;
    body["timeInfoCallbacks"] = figures.timeInfoCallbacks;
    body["afterStop"] = figures.afterStop;
    body["afterDispose"] = figures.afterDispose;
    body["badIndex"] = figures.badIndex;
    body["expectedBits"] = RateBits(figures.expectedCallbacks);
    body["periodBits"] = RateBits(figures.periodMs);
    body["minIntervalBits"] = RateBits(figures.minIntervalMs);
    body["maxIntervalBits"] = RateBits(figures.maxIntervalMs);
    body["late"] = figures.late;
    // The whole array is sent, zeros included, because the reader demands the exact number of
    // bins. The same holds for "messages" below.
    body["intervalHistogram"] = Json(std::vector<uint32_t>(std::begin(figures.intervalHistogram),
                                                           std::end(figures.intervalHistogram)));
    body["rateMeasured"] = figures.rateMeasured;
    body["measuredRateBits"] = RateBits(figures.measuredRate);
    body["ppmBits"] = RateBits(figures.ppm);
    body["positionsMissing"] = figures.positionsMissing;
    body["positionsNotAdvancing"] = figures.positionsNotAdvancing;
    body["messages"] = Json(std::vector<uint32_t>(std::begin(figures.messages),
                                                  std::end(figures.messages)));
    body["rateChanges"] = figures.rateChanges;
    body["lastRateChangeBits"] = RateBits(figures.lastRateChange);
    Json measured = Json::array(), peaks = Json::array();
    // The peaks set the length of both arrays, which must equal the number of inputs or the reader
    // refuses the line.
    for ( size_t i = 0; i < figures.peaks.size(); ++i )
    {
        // An input without an entry in `peakMeasured` is sent as not measured, so the two arrays
        // keep the same length and nothing is read past the end.
        measured.push_back(i < figures.peakMeasured.size() && figures.peakMeasured[i]);
        peaks.push_back(RateBits(figures.peaks[i]));
    }
    body["peakMeasured"] = std::move(measured);
    body["peakBits"] = std::move(peaks);
    return Line("stream", std::move(body));
}

bool ChildProtocol::TakeStreamLine(const std::string& line, StreamFigures& figures)
{
    std::string kind;
    Json body;
    // The tests run from left to right: `kind` and `body` hold something only after ReadLine
    // succeeds, and ReadStream sees only a body of its own kind.
    return ReadLine(line, kind, body) && kind == "stream" && ReadStream(body, figures);
}
