/*
 * Turns a driver's catalogue entry, its answers and its failures into single lines of
 * blank-separated words, and reads such lines back. Each writer has a reader that expects the same
 * words in the same order, so the two must change together. Texts and bytes travel as hex and an
 * empty value as "-", which keeps the number of words fixed whatever a driver says. The readers
 * decode into locals and touch the caller's object only once the whole line has proved good. The
 * details line has to be taken before the channel lines, because it replaces the whole DriverInfo.
 */
#include "app/driverfacts.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/drivertext.h"

namespace
{

// A text as the hex digits of its code units, or "-" when empty: exact for
// any unit a registry name may hold (a lone surrogate too), and free of
// the blanks and line ends that part the words.
const int kUnitDigits = 2 * sizeof(wchar_t);

std::string EncodeText(const wxString& text)
{
    // An empty word would leave two blanks in a row. "-" is no hex digit, so it cannot be mistaken
    // for an encoded text.
    if ( text.empty() )
        return "-";
    std::string out;
    out.reserve(text.length() * kUnitDigits);
    char unit[16];
    for ( wxString::const_iterator it = text.begin(); it != text.end(); ++it )
    {
        // The zero padding gives every unit the same width, which is how DecodeHex finds the
        // borders: with a two-byte wchar_t, "A1" becomes "00410031".
        std::snprintf(unit, sizeof unit, "%0*lx", kUnitDigits,
                      static_cast<unsigned long>(static_cast<wchar_t>(*it)));
        out += unit;
    }
    return out;
}

// Only lower-case digits count, as %lx writes them; -1 marks any other character.
int HexDigit(char c)
{
    if ( c >= '0' && c <= '9' )
        return c - '0';
    if ( c >= 'a' && c <= 'f' )
        return c - 'a' + 10;
    return -1;
}

// Splits the word into groups of `digits` hex digits, one unit per group. "-" gives no units and
// still succeeds, while an empty word or an incomplete last group is refused. After a failure
// `units` may hold the groups read so far.
bool DecodeHex(const std::string& word, size_t digits, std::vector<unsigned long>& units)
{
    units.clear();
    if ( word == "-" )
        return true;
    if ( word.empty() || word.size() % digits != 0 )
        return false;
    for ( size_t i = 0; i < word.size(); i += digits )
    {
        unsigned long value = 0;
        for ( size_t j = 0; j < digits; ++j )
        {
            const int digit = HexDigit(word[i + j]);
            if ( digit < 0 )
                return false;
            // Each digit moves the earlier ones up four bits: "0041" runs through 0, 0, 4 and 65.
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

std::string EncodeBytes(const std::string& bytes)
{
    return bytes.empty() ? "-" : HexBytes(bytes);
}

bool DecodeBytes(const std::string& word, std::string& bytes)
{
    std::vector<unsigned long> units;
    if ( !DecodeHex(word, 2, units) )
        return false;
    // Two hex digits make at most 255, so each unit fits one byte.
    bytes.assign(units.begin(), units.end());
    return true;
}

// Splits at every single blank, so two blanks in a row give an empty word, which the readers of
// numbers and hex refuse. The result has at least one word even for an empty line, so callers may
// look at words[0] before they check the count.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::string::size_type start = 0;
    for ( ;; )
    {
        const std::string::size_type blank = line.find(' ', start);
        // For the last word `blank` is npos; the difference is then still larger than what
        // remains, and substr stops at the end of the line.
        words.push_back(line.substr(start, blank - start));
        if ( blank == std::string::npos )
            return words;
        start = blank + 1;
    }
}

// Accepts a decimal number only if it takes up the whole word and lies within low and high, both
// included. `value` stays as it was on failure.
bool ReadInteger(const std::string& word, int64_t low, int64_t high, int64_t& value)
{
    if ( word.empty() )
        return false;
    // On overflow strtoll returns the nearest limit, which would pass a check against the full
    // 64-bit range; only errno tells the difference, and strtoll never clears it.
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(word.c_str(), &end, 10);
    if ( errno != 0 || *end != '\0' || number < low || number > high )
        return false;
    value = number;
    return true;
}

bool ReadInt32(const std::string& word, int32_t& value)
{
    int64_t number;
    if ( !ReadInteger(word, INT32_MIN, INT32_MAX, number) )
        return false;
    value = static_cast<int32_t>(number);
    return true;
}

// The rate's bits: a driver's NaN or infinity is printed as it came.
std::string EncodeRate(double rate)
{
    // The bits go out as a decimal integer, so no rounding or locale can alter the rate: 1.0 is
    // sent as 4607182418800017408.
    uint64_t bits;
    std::memcpy(&bits, &rate, sizeof bits);
    return std::to_string(bits);
}

bool DecodeRate(const std::string& word, double& rate)
{
    // strtoull accepts a minus sign and negates the number without an error, so the sign has to be
    // refused beforehand.
    if ( word.empty() || word[0] == '-' )
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long bits = std::strtoull(word.c_str(), &end, 10);
    if ( errno != 0 || *end != '\0' )
        return false;
    const uint64_t exact = bits;
    std::memcpy(&rate, &exact, sizeof rate);
    return true;
}

std::string Number(int64_t value)
{
    return std::to_string(value);
}

} // anonymous namespace

// Always five words, for example "driver 64" followed by the encoded name, CLSID and path.
std::string DriverFacts::DriverLine(const DriverEntry& entry)
{
    return "driver " + Number(entry.GetViewBits()) + " " + EncodeText(entry.GetName()) + " "
        + EncodeText(entry.GetClsid()) + " " + EncodeText(entry.GetPath());
}

bool DriverFacts::ReadDriverLine(const std::string& line, DriverEntry& entry)
{
    const std::vector<std::string> words = Words(line);
    int32_t view;
    wxString name, clsid, path;
    // The count is tested first, since the later conditions index into the words.
    if ( words.size() != 5 || words[0] != "driver" || !ReadInt32(words[1], view)
         || !DecodeText(words[2], name) || !DecodeText(words[3], clsid)
         || !DecodeText(words[4], path) )
        return false;
    entry.Describe(name, clsid, path, view);
    return true;
}

// Sends one details line, then, if `channels` is set, a line per input channel followed by a line
// per output channel. TakeAnswer appends channels as they come, so the order sent here becomes
// their order in the receiver's arrays.
void DriverFacts::SendAnswers(const DriverInfo& info, bool channels, const Sink& sink)
{
    std::string rates;
    for ( size_t i = 0; i < info.supportedRates.GetCount(); ++i )
        rates += (i ? "," : "") + Number(info.supportedRates[i]);
    // These are 14 words, and TakeAnswer reads them by position. The rates share the last one,
    // joined by commas as in "44100,48000", so their number does not change the count.
    sink("details " + Number(info.version) + " " + Number(info.numInputs) + " "
         + Number(info.numOutputs) + " " + Number(info.minSize) + " " + Number(info.maxSize) + " "
         + Number(info.preferredSize) + " " + Number(info.granularity) + " "
         + EncodeRate(info.sampleRate) + " " + (info.outputReady ? "1" : "0") + " "
         + Number(info.capabilities) + " " + Number(info.inputLatency) + " "
         + Number(info.outputLatency) + " " + (rates.empty() ? "-" : rates));
    if ( !channels )
        return;
    for ( int direction = 1; direction >= 0; --direction )
    {
        const ChannelInfoArray& array = direction ? info.inputChannels : info.outputChannels;
        for ( size_t i = 0; i < array.GetCount(); ++i )
        {
            const ChannelInfo& channel = array[i];
            // The direction word selects the array on the receiving side; the channel's own
            // isInput is sent separately as a field.
            sink(std::string("channel ") + (direction ? "in " : "out ") + Number(channel.channel) + " "
                 + (channel.isInput ? "1 " : "0 ") + (channel.isActive ? "1 " : "0 ")
                 + Number(channel.group) + " " + Number(channel.type) + " "
                 + EncodeText(channel.name) + " " + EncodeBytes(channel.rejectedName));
        }
    }
}

std::string DriverFacts::FailureLine(const DriverFailure& failure)
{
    return "failed " + Number(failure.step) + " " + Number(failure.code) + " "
        + Number(failure.channel) + " " + (failure.input ? "1 " : "0 ")
        + EncodeText(failure.message) + " " + EncodeBytes(failure.rejectedMessage) + " "
        + EncodeText(failure.call);
}

// Returns false both for a line of another kind and for a malformed answer, and leaves `info`
// unchanged in either case.
bool DriverFacts::TakeAnswer(const std::string& line, DriverInfo& info)
{
    const std::vector<std::string> words = Words(line);
    if ( words[0] == "details" && words.size() == 14 )
    {
        DriverInfo read;
        int32_t ready;
        if ( !ReadInt32(words[1], read.version) || !ReadInt32(words[2], read.numInputs)
             || !ReadInt32(words[3], read.numOutputs) || !ReadInt32(words[4], read.minSize)
             || !ReadInt32(words[5], read.maxSize) || !ReadInt32(words[6], read.preferredSize)
             || !ReadInt32(words[7], read.granularity) || !DecodeRate(words[8], read.sampleRate)
             || !ReadInt32(words[9], ready) || !ReadInt32(words[10], read.capabilities)
             || !ReadInt32(words[11], read.inputLatency) || !ReadInt32(words[12], read.outputLatency) )
            return false;
        read.outputReady = ready != 0;
        if ( words[13] != "-" )
        {
            std::string::size_type start = 0;
            for ( ;; )
            {
                // With "44100,48000" the first comma is at 5, so the next item starts at 6 and,
                // with no comma after it, ends the loop. An empty item, as after a trailing comma,
                // fails in ReadInt32.
                const std::string::size_type comma = words[13].find(',', start);
                int32_t rate;
                if ( !ReadInt32(words[13].substr(start, comma - start), rate) )
                    return false;
                read.supportedRates.Add(rate);
                if ( comma == std::string::npos )
                    break;
                start = comma + 1;
            }
        }
        // This overwrites the channel arrays too, with empty ones, so channels taken earlier would
        // be lost.
        info = read;
        return true;
    }
    if ( words[0] == "channel" && words.size() == 9 && (words[1] == "in" || words[1] == "out") )
    {
        ChannelInfo channel;
        int32_t input, active;
        if ( !ReadInt32(words[2], channel.channel) || !ReadInt32(words[3], input)
             || !ReadInt32(words[4], active) || !ReadInt32(words[5], channel.group)
             || !ReadInt32(words[6], channel.type) || !DecodeText(words[7], channel.name)
             || !DecodeBytes(words[8], channel.rejectedName) )
            return false;
        channel.isInput = input != 0;
        channel.isActive = active != 0;
        (words[1] == "in" ? info.inputChannels : info.outputChannels).Add(channel);
        return true;
    }
    return false;
}

// The step is checked to lie above kNone and at most at kExit before it is cast to the
// enumeration, so an accepted failure always names a step. The code is read with the full 64-bit
// range, unlike the other numbers.
bool DriverFacts::TakeFailure(const std::string& line, DriverFailure& failure)
{
    const std::vector<std::string> words = Words(line);
    DriverFailure read;
    int32_t step, input;
    int64_t code;
    if ( words.size() != 8 || words[0] != "failed" || !ReadInt32(words[1], step)
         || step <= DriverFailure::kNone || step > DriverFailure::kExit
         || !ReadInteger(words[2], INT64_MIN, INT64_MAX, code) || !ReadInt32(words[3], read.channel)
         || !ReadInt32(words[4], input) || !DecodeText(words[5], read.message)
         || !DecodeBytes(words[6], read.rejectedMessage) || !DecodeText(words[7], read.call) )
        return false;
    read.step = static_cast<DriverFailure::Step>(step);
    read.code = code;
    read.input = input != 0;
    failure = read;
    return true;
}

// Compares the channels received with those owed. Without `channels` none are owed, and the result
// is true whatever `info` holds.
bool DriverFacts::IsComplete(const DriverInfo& info, bool channels)
{
    // The child questions the first kMaxQuestionedChannels of each
    // direction, whatever the driver claims.
    const auto questioned = [](int32_t claimed) {
        // A negative claim counts as 0 and one above the limit as the limit, so a driver that
        // claims -1 inputs owes no input channel.
        return size_t(std::min(std::max(claimed, 0), kMaxQuestionedChannels));
    };
    return !channels || (info.inputChannels.GetCount() == questioned(info.numInputs)
                         && info.outputChannels.GetCount() == questioned(info.numOutputs));
}
