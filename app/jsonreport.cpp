#include "app/jsonreport.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "app/streamjson.h"
#include "driver/asioerror.h"
#include "driver/sampletype.h"
#include "platform/console.h"
#include "platform/fileinfo.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "platform/unicode.h"

using platform::JsonText;

namespace
{

// The version of docs/report.schema.json that the document follows; it
// changes with the document's shape, not with the tool's version.
const char kSchemaVersion[] = "0.3";

const char* Direction(bool input)
{
    return input ? "input" : "output";
}

// Writes an HRESULT as Windows' tools and the log write it: "0x80040154".
std::string HresultText(int64_t code)
{
    char text[16];
    // The mask keeps the low 32 bits, so a code that was sign-extended to 64 bits still prints
    // eight digits: -2147221164 becomes 0x80040154.
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(code & 0xFFFFFFFF));
    return text;
}

// Describes the driver's file: the object is empty when the file cannot be
// read, and it holds the version resource's texts by their names there,
// with the first letter in lower case.
JsonValue FileObject(const wxString& path, int bits)
{
    JsonValue file = JsonValue::object();
    platform::FileInfo info;
    if ( !platform::ReadFileInfo(path, bits, info) )
        return file;
    file["size"] = info.size;
    file["modified"] = JsonText(info.modified);
    for ( const platform::VersionText& text : platform::kVersionTexts )
    {
        const wxString& value = info.*text.field;
        if ( value.empty() )
            continue;
        std::string name = text.name;
        name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
        file[name] = JsonText(value);
    }
    return file;
}

} // anonymous namespace

// The indent goes before the first line too, so a caller that puts the value after a key has to
// cut it off, as EndList does. There is no line break at the end.
std::string DumpJson(const JsonValue& value, int depth)
{
    // Only valid UTF-8 reaches the dump; "replace" makes sure that nothing
    // else could make it throw.
    const std::string text = value.dump(2, ' ', false, JsonValue::error_handler_t::replace);
    const std::string indent(2 * depth, ' ');
    std::string out = indent;
    out.reserve(text.size() + text.size() / 8);
    // A line break inside a string is escaped, so every one here ends a line.
    for ( char c : text )
    {
        out += c;
        if ( c == '\n' )
            out += indent;
    }
    return out;
}

JsonReport::JsonReport(long level, const DriverSelection& selected)
    : dumpLevel(level), selection(selected), anyDriver(false)
{
}

// Keys keep the order in which they are set, so moving a line here moves the member in the output.
// The result always has members, which BeginList relies on when it cuts the closing brace.
JsonValue JsonReport::Head() const
{
    JsonValue head = JsonValue::object();
    head["schemaVersion"] = kSchemaVersion;
    head["tool"] = { { "name", "asioprobe" }, { "version", ASIOPROBE_VERSION } };
    head["platform"] = platform::GetSystemName();
    // The bitness of this process, from its pointer size: 8 * 8 = 64 or 8 * 4 = 32. A driver's own
    // bitness can differ and is told by its "view".
    head["bits"] = static_cast<int>(8 * sizeof(void*));
    head["level"] = dumpLevel;

    wxString kind, path;
    platform::GetRegistrySource(kind, path);
    JsonValue registry = { { "source", JsonText(kind) } };
    if ( !path.empty() )
        registry["path"] = JsonText(path);
    head["registry"] = registry;
    if ( !viewsRead.empty() )
        head["views"] = viewsRead;
    return head;
}

JsonValue JsonReport::Unmatched() const
{
    if ( selection.GetUnmatched().empty() )
        return JsonValue();
    JsonValue texts = JsonValue::array();
    for ( const wxString& text : selection.GetUnmatched() )
        texts.push_back(JsonText(text));
    return texts;
}

// Writes the whole document when there are no drivers to list, and why.
static void WriteWithoutDrivers(JsonValue document, JsonValue error, const JsonValue& unmatched)
{
    document["drivers"] = JsonValue::array();
    document["error"] = std::move(error);
    if ( !unmatched.is_null() )
        document["unmatchedDrivers"] = unmatched;
    const std::string text = DumpJson(document, 0) + "\n";
    platform::WriteConsoleBytes(text.data(), text.size());
}

void JsonReport::NoDriverKey(ScanStep step)
{
    WriteWithoutDrivers(Head(), { { "step", ScanStepName(step) } }, Unmatched());
}

void JsonReport::RegistryUnreadable(const wxString& reason)
{
    // Nothing was scanned, so no --driver value could match.
    WriteWithoutDrivers(Head(), { { "step", "registry" }, { "message", JsonText(reason) } },
                        JsonValue());
}

void JsonReport::BeginList(size_t)
{
    std::string text = DumpJson(Head(), 0);
    // The head's closing brace is dropped, because the drivers follow as its
    // last member.
    text.erase(text.size() - 2);
    text += ",\n  \"drivers\": [";
    platform::WriteConsoleBytes(text.data(), text.size());
}

void JsonReport::EndList()
{
    // With no object written the bracket closes right after the opening one, giving "[]";
    // otherwise it goes on a line of its own, level with "drivers".
    std::string text = anyDriver ? "\n  ]" : "]";
    const JsonValue unmatched = Unmatched();
    // At depth 1 the dump starts with two spaces, which substr(2) drops because the value follows
    // its key on the same line. The later lines keep their indent.
    if ( !unmatched.is_null() )
        text += ",\n  \"unmatchedDrivers\": " + DumpJson(unmatched, 1).substr(2);
    text += "\n}\n";
    platform::WriteConsoleBytes(text.data(), text.size());
}

void JsonReport::WriteDriver(const JsonValue& object)
{
    // The separator goes before each object, as it is not known yet whether another will follow.
    // Depth 2 indents the object by four spaces, inside the array.
    const std::string text = (anyDriver ? ",\n" : "\n") + DumpJson(object, 2);
    anyDriver = true;
    platform::WriteConsoleBytes(text.data(), text.size());
}

void JsonReport::Skipped(const SkippedDriver& skip)
{
    // A key that cannot be opened or has no CLSID value has no CLSID to give.
    const bool hasClsid = skip.step != kScanDriverKey && skip.step != kScanClsidValue;
    JsonValue object = { { "name", JsonText(skip.key) },
                         { "clsid", hasClsid ? JsonValue(JsonText(skip.clsid)) : JsonValue(nullptr) } };
    if ( skip.step == kScanLibrary )
        object["path"] = JsonText(skip.path);
    if ( !viewsRead.empty() )
        object["view"] = skip.viewBits;
    object["error"] = { { "step", ScanStepName(skip.step) } };
    WriteDriver(object);
}

void JsonReport::BeginDriver(const DriverEntry& entry)
{
    driver = { { "name", JsonText(entry.GetName()) }, { "clsid", JsonText(entry.GetClsid()) } };
    if ( dumpLevel >= 1 )
        driver["path"] = JsonText(entry.GetPath());
    if ( !viewsRead.empty() )
        driver["view"] = entry.GetViewBits();
    // Its place in the object; what it holds is read once the driver is
    // given back (app/listreport.cpp says why).
    if ( dumpLevel >= 1 )
        driver["file"] = JsonValue::object();
    fileLibrary = entry.GetLibraryPath();
    fileViewBits = entry.GetViewBits();
}

void JsonReport::Details(const DriverInfo& info)
{
    JsonValue details = JsonValue::object();
    details["version"] = info.version;
    details["inputChannels"] = info.numInputs;
    details["outputChannels"] = info.numOutputs;
    details["bufferSizes"] = { { "min", info.minSize }, { "max", info.maxSize },
                               { "preferred", info.preferredSize },
                               { "granularity", info.granularity } };

    // JSON has no number for what is not finite.
    const double rate = info.sampleRate;
    details["sampleRate"] = std::isfinite(rate) ? JsonValue(rate) : JsonValue(nullptr);

    JsonValue rates = JsonValue::array();
    const wxArrayInt& supported = info.supportedRates;
    for ( size_t i = 0; i < supported.GetCount(); ++i )
        rates.push_back(supported[i]);
    details["supportedRates"] = rates;

    details["outputReady"] = info.outputReady;
    details["latencies"] = { { "input", info.inputLatency }, { "output", info.outputLatency } };
    details["capabilities"] = JsonValue::object();
    if ( dumpLevel >= 3 )
        details["channels"] = JsonValue::array();
    driver["details"] = std::move(details);
}

void JsonReport::Capability(const wchar_t* name, bool supported)
{
    driver["details"]["capabilities"][JsonText(name)] = supported;
}

void JsonReport::Channel(int32_t position, bool input, const ChannelInfo& channel)
{
    const wchar_t* typeName = FindSampleTypeName(channel.type);
    JsonValue object = JsonValue::object();
    object["index"] = position;
    object["direction"] = Direction(input);
    object["active"] = channel.isActive;
    object["group"] = channel.group;
    object["sampleType"] = channel.type;
    object["sampleTypeName"] = typeName ? JsonValue(JsonText(typeName)) : JsonValue(nullptr);
    object["name"] = JsonText(channel.name);
    if ( !channel.rejectedName.empty() )
        object["nameBytes"] = platform::HexBytes(channel.rejectedName);
    driver["details"]["channels"].push_back(std::move(object));
}

JsonValue FailureJson(const DriverFailure& failure)
{
    JsonValue error = { { "step", DriverFailure::StepName(failure.step) } };
    switch ( failure.step )
    {
        case DriverFailure::kCreate:
            error["hresult"] = HresultText(failure.code);
            break;
        case DriverFailure::kChannels:
        case DriverFailure::kBufferSizes:
        case DriverFailure::kSampleRate:
        case DriverFailure::kLatencies:
        case DriverFailure::kChannelInfo:
        {
            const char* name = FindAsioErrorName(static_cast<ASIOError>(failure.code));
            error["asioError"] = failure.code;
            error["asioErrorName"] = name ? JsonValue(name) : JsonValue(nullptr);
            break;
        }
        case DriverFailure::kTimeout:
            error["timeoutSeconds"] = failure.code;
            break;
        case DriverFailure::kExit:
            error["exitStatus"] = failure.code;
            break;
        default:
            // init answered ASIOFalse, which says nothing more; the others
            // say it in their message.
            break;
    }
    if ( failure.step == DriverFailure::kInit || failure.step == DriverFailure::kStart
         || failure.step == DriverFailure::kCrash )
        error["message"] = JsonText(failure.message);
    if ( !failure.call.empty() )
        error["call"] = JsonText(failure.call);
    if ( !failure.rejectedMessage.empty() )
        error["messageBytes"] = platform::HexBytes(failure.rejectedMessage);
    if ( failure.step == DriverFailure::kChannelInfo )
    {
        error["channel"] = failure.channel;
        error["direction"] = Direction(failure.input);
    }
    return error;
}

void JsonReport::Failed(const DriverFailure& failure)
{
    // A failure of the release comes after the questions' own; the first
    // error is what stopped the questions.
    if ( !driver.contains("error") )
        driver["error"] = FailureJson(failure);
}

void JsonReport::Stream(const DriverInfo& info, const StreamFigures& figures)
{
    driver["stream"] = StreamJson(info, figures);
}

void JsonReport::DriverReleased()
{
    if ( dumpLevel >= 1 )
        driver["file"] = FileObject(fileLibrary, fileViewBits);
    WriteDriver(driver);
    driver = JsonValue();
}
