// A line is a keyword and its words; a word is bare or a quoted string with
// C-like escapes. '#' outside a string starts a comment.
#include "testdriver/parser.h"

#include <cfenv>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <vector>

namespace testdriver
{

namespace
{

// Enough for any overflow test, small enough that a typo cannot exhaust
// the host's memory.
const int32_t maxFill = 1 << 20;

// One word of a line after its escapes are resolved. Whether it was quoted is kept apart from the
// text because the grammar treats the two differently: a bare raw is a modifier, a quoted "raw" is
// three bytes of data.
struct Word
{
    // For a quoted word these are the decoded bytes, which may include NULs from \0 or \x00, so
    // its length is size() and not strlen.
    std::string text;
    bool quoted = false;
};

// Returns -1 for anything that is not a hex digit, so callers test for a negative value. 'f' gives
// 'f' - 'a' + 10 = 15. Plain comparisons keep the result independent of the locale the host has
// set.
int HexValue(char c)
{
    if ( c >= '0' && c <= '9' )
        return c - '0';
    if ( c >= 'a' && c <= 'f' )
        return c - 'a' + 10;
    if ( c >= 'A' && c <= 'F' )
        return c - 'A' + 10;
    return -1;
}

// '\r' counts as a space so that a script with CRLF line ends parses like one with LF ends. '\n'
// need not be listed, since std::getline in ParseScript has already taken it off.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Reads a quoted string whose opening quote is at line[pos].
bool ReadString(const std::string& line, size_t& pos, std::string& bytes, std::string& error)
{
    // The first ++pos steps over the opening quote. From then on pos stands on the character being
    // decoded, and each escape leaves it on its own last character for the loop to step past.
    for ( ++pos; pos < line.size(); ++pos )
    {
        const char c = line[pos];
        if ( c == '"' )
        {
            // Leaves pos just behind the closing quote, where SplitLine checks what follows.
            ++pos;
            return true;
        }
        if ( c != '\\' )
        {
            bytes += c;
            continue;
        }
        // A backslash as the last character of the line has nothing to escape. This break leaves
        // the loop, not a switch, and so ends in the error about the missing closing quote.
        if ( ++pos == line.size() )
            break;
        switch ( line[pos] )
        {
            case '\\': bytes += '\\'; break;
            case '"': bytes += '"'; break;
            case 'n': bytes += '\n'; break;
            case 'r': bytes += '\r'; break;
            case 't': bytes += '\t'; break;
            // Exactly one NUL. There are no octal escapes, so \012 is a NUL followed by the
            // characters 1 and 2.
            case '0': bytes += '\0'; break;
            case 'x':
            {
                // The bounds are tested before each digit is read, so a line that ends right after
                // \x or after one digit yields -1 and the error below rather than a read past the
                // end.
                const int high = pos + 1 < line.size() ? HexValue(line[pos + 1]) : -1;
                const int low = pos + 2 < line.size() ? HexValue(line[pos + 2]) : -1;
                if ( high < 0 || low < 0 )
                {
                    error = "\\x needs two hex digits";
                    return false;
                }
                // Both digits are required, so the escape is one byte whatever follows: \x41 gives
                // 4 << 4 | 1 = 65, the letter A, and in \x412 the 2 is an ordinary character.
                bytes += static_cast<char>(high << 4 | low);
                pos += 2;
                break;
            }
            default:
                error = std::string("unknown escape \\") + line[pos];
                return false;
        }
    }
    // Reached when the line ran out inside the string. A string cannot continue on the next line,
    // because ParseScript hands over one line at a time.
    error = "string without closing quote";
    return false;
}

// Cuts a line into words and appends them to `words`. An empty line or one with only a comment
// succeeds and adds none, which ParseScript takes as nothing to do. On failure `error` has the
// reason, and the words before the bad one have already been added.
bool SplitLine(const std::string& line, std::vector<Word>& words, std::string& error)
{
    size_t pos = 0;
    for ( ;; )
    {
        while ( pos < line.size() && IsSpace(line[pos]) )
            ++pos;
        // The end and the comment sign are looked for only between words, so a '#' inside a string
        // never gets here: ReadString has consumed it.
        if ( pos == line.size() || line[pos] == '#' )
            return true;

        Word word;
        if ( line[pos] == '"' )
        {
            word.quoted = true;
            if ( !ReadString(line, pos, word.text, error) )
                return false;
            // Without this check "a"b would quietly become two words. A '#' may follow directly,
            // as it may after a bare word.
            if ( pos < line.size() && !IsSpace(line[pos]) && line[pos] != '#' )
            {
                error = "a string must be followed by a space";
                return false;
            }
        }
        else
        {
            // A bare word also ends at '#', without a space: in start 0#note the words are start
            // and 0. Backslashes have no special meaning here.
            while ( pos < line.size() && !IsSpace(line[pos]) && line[pos] != '#' )
            {
                if ( line[pos] == '"' )
                {
                    error = "a string must start a word";
                    return false;
                }
                word.text += line[pos++];
            }
        }
        words.push_back(word);
    }
}

// Reads the words of one line, each call consuming what it read.
class LineParser
{
public:
    // Keeps references to both arguments, so they must outlive the parser. ParseScript relies on
    // this: it builds the parser while `words` is still empty and fills the vector before the
    // first read.
    LineParser(const std::vector<Word>& words, std::string& error)
        : m_words(words), m_error(error) {}

    // The other methods test this before they look at m_words[m_pos], which keeps the index in
    // range.
    bool AtEnd() const { return m_pos == m_words.size(); }

    // Returns false in every case so that a caller can store the reason and fail in one statement.
    // A second call replaces the first reason, so callers must return at once on failure.
    bool Fail(const std::string& reason)
    {
        m_error = reason;
        return false;
    }

    // Consumes the next word when it is the bare word `name`.
    bool Accept(const char* name)
    {
        if ( AtEnd() || m_words[m_pos].quoted || m_words[m_pos].text != name )
            return false;
        // The position moves only on a match. A failed Accept therefore costs nothing, and
        // alternatives can be tried one after another on the same word.
        ++m_pos;
        return true;
    }

    // Takes the next word whatever it says, as long as it is not quoted. `what` goes into the
    // message, as in "expected a keyword". On failure nothing is consumed and `text` is unchanged.
    bool Bare(std::string& text, const char* what)
    {
        if ( AtEnd() || m_words[m_pos].quoted )
            return Fail(std::string("expected ") + what);
        text = m_words[m_pos++].text;
        return true;
    }

    // Decimal with an optional sign, or 0x and up to 8 hex digits (the 32
    // bits as they are, so 0xFFFFFFFF is -1), or a result code's name.
    bool Int(int32_t& value, const char* what)
    {
        std::string text;
        if ( !Bare(text, what) )
            return false;
        // The names are compared before any number is tried and are case sensitive. They work
        // wherever an integer is expected, not only for results. `value` is written only on
        // success.
        if ( text == "ASE_OK" )
            value = ASE_OK;
        else if ( text == "ASE_SUCCESS" )
            value = ASE_SUCCESS;
        else if ( text == "ASE_NotPresent" )
            value = ASE_NotPresent;
        else if ( !ReadInt(text, value) )
            return Fail(what + (": \"" + text + "\" is not a 32-bit integer"));
        return true;
    }

    // Reads a floating-point number from a bare word. Unlike Int it takes no result names.
    bool Double(double& value, const char* what)
    {
        std::string text;
        if ( !Bare(text, what) )
            return false;
        // The host may have set a locale with a decimal comma.
        std::istringstream stream(text);
        // With the classic locale 44100.5 is read with its decimal point whatever global locale is
        // in force; a stream otherwise starts with the global one.
        stream.imbue(std::locale::classic());
        stream >> value;
        // The peek demands that the whole word was used: 48000Hz would convert to 48000 and leave
        // Hz, which is an error here.
        if ( !stream || stream.peek() != std::char_traits<char>::eof() )
            return Fail(what + (": \"" + text + "\" is not a number"));
        return true;
    }

    // "text" (with its NUL), raw "text" (without) or fill N "pattern".
    bool Text(testdriver::Text& value, const char* what)
    {
        // Starts from a fresh value, so a later line for the same setting does not inherit
        // `terminated` or bytes from an earlier one.
        value = testdriver::Text();
        // Negative means that no fill was asked for. A scripted count can't be negative once it
        // has passed the range check, so the two cases stay distinct below.
        int32_t count = -1;
        if ( Accept("raw") )
            value.terminated = false;
        else if ( Accept("fill") )
        {
            value.terminated = false;
            if ( !Int(count, "fill count") )
                return false;
            if ( count < 0 || count > maxFill )
                return Fail("fill count must be 0 to " + std::to_string(maxFill));
        }
        if ( AtEnd() || !m_words[m_pos].quoted )
            return Fail(std::string(what) + " needs a quoted string");
        const std::string& pattern = m_words[m_pos++].text;
        // The pattern is repeated and cut to exactly `count` bytes: fill 5 "ab" gives ababa. A
        // count of 0 gives no bytes but still needs a pattern. The test for an empty pattern must
        // come before the loop, which takes the index modulo the pattern's size.
        if ( count < 0 )
            value.bytes = pattern;
        else if ( pattern.empty() )
            return Fail("fill needs a pattern of at least one byte");
        else
            for ( int32_t i = 0; i < count; ++i )
                value.bytes += pattern[i % pattern.size()];
        return true;
    }

    // An optional last word.
    bool OptionalInt(int32_t& value, const char* what)
    {
        // With no word left, `value` keeps what it had. A repeated channels line without a result
        // therefore leaves the result of an earlier one in force.
        return AtEnd() || Int(value, what);
    }

private:
    // Converts the whole word or fails, leaving `value` alone on failure. Overflow needs no look
    // at errno: strtoll then returns the limit of long long, which the 32-bit range check rejects.
    static bool ReadInt(const std::string& text, int32_t& value)
    {
        if ( text.empty() )
            return false;
        const char* begin = text.c_str();
        char* end = nullptr;
        // Only words longer than 2 characters count as hex; a lone 0x goes on to the decimal
        // branch, which stops at the x and refuses it.
        if ( text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') )
        {
            const unsigned long long bits = std::strtoull(begin + 2, &end, 16);
            // The limit of 10 characters is 0x plus 8 digits, so the value fits in 32 bits. The
            // signs are refused by hand because strtoull would accept them: 0x-1 would otherwise
            // pass.
            if ( *end || text.size() > 10 || begin[2] == '-' || begin[2] == '+' )
                return false;
            value = static_cast<int32_t>(static_cast<uint32_t>(bits));
            return true;
        }
        const long long number = std::strtoll(begin, &end, 10);
        if ( *end || number < INT32_MIN || number > INT32_MAX )
            return false;
        value = static_cast<int32_t>(number);
        return true;
    }

    // Both are owned by the caller, ParseScript, and live for one line.
    const std::vector<Word>& m_words;
    size_t m_pos = 0;
    std::string& m_error;
};

// Parses the rest of a channel line: in or out, an index or default, then settings in any order.
// Within a line a repeated setting takes its last value. A line that fails may already have
// changed the override of a numbered channel.
bool ParseChannel(LineParser& in, Script& script)
{
    bool input;
    if ( in.Accept("in") )
        input = true;
    else if ( in.Accept("out") )
        input = false;
    else
        return in.Fail("channel needs in or out");

    // Settings for default are first gathered here and applied after the loop, so a line that
    // fails in its middle leaves the defaults as they were.
    ChannelOverride scratch;
    ChannelOverride* target = &scratch;
    int32_t index = 0;
    if ( !in.Accept("default") )
    {
        if ( !in.Int(index, "channel index or default") )
            return false;
        if ( index < 0 )
            return in.Fail("channel index must not be negative");
        // Later lines about the same channel add to the earlier ones.
        target = &script.channels[std::make_pair(input, index)];
    }

    // Each round takes one setting name and, except for crash, its value. The loop ends only when
    // the line is used up or a word is not understood.
    while ( !in.AtEnd() )
    {
        int32_t value;
        if ( in.Accept("crash") )
            target->crashes = true;
        else if ( in.Accept("name") )
        {
            testdriver::Text name;
            if ( !in.Text(name, "name") )
                return false;
            target->name = name;
        }
        else if ( in.Accept("active") )
        {
            if ( !in.Int(value, "active") )
                return false;
            target->isActive = value;
        }
        else if ( in.Accept("group") )
        {
            if ( !in.Int(value, "group") )
                return false;
            target->channelGroup = value;
        }
        else if ( in.Accept("type") )
        {
            if ( !in.Int(value, "type") )
                return false;
            target->type = value;
        }
        else if ( in.Accept("result") )
        {
            if ( !in.Int(value, "result") )
                return false;
            target->result = value;
        }
        else
            return in.Fail("expected active, group, type, name, result or crash");
    }
    // Still pointing at scratch means the line said default. Index 1 holds the input defaults and
    // index 0 the output defaults, matching `input` as a number.
    if ( target == &scratch )
        scratch.ApplyTo(script.defaultChannel[input ? 1 : 0]);
    return true;
}

// The calls a misdeed can be attached to: every IASIO method.
static const char* const kOperations[] = {
    "QueryInterface", "AddRef", "Release", "init", "getDriverName", "getDriverVersion",
    "getErrorMessage", "start", "stop", "getChannels", "getLatencies", "getBufferSize",
    "canSampleRate", "getSampleRate", "setSampleRate", "getClockSources", "setClockSource",
    "getSamplePosition", "getChannelInfo", "createBuffers", "disposeBuffers", "controlPanel",
    "future", "outputReady",
};

// Maps a script word to the <cfenv> constant. The constants differ between platforms, so scripts
// use names rather than numbers.
struct RoundingRow
{
    const char* name;
    int mode;
};

static const RoundingRow kRoundingModes[] = {
    { "nearest", FE_TONEAREST },
    { "upward", FE_UPWARD },
    { "downward", FE_DOWNWARD },
    { "towardzero", FE_TOWARDZERO },
};

// Must agree with ParseMisdeed, whose last branch takes every keyword not handled before it for
// rounding. A keyword added here alone would be parsed as a rounding mode.
bool IsMisdeed(const std::string& keyword)
{
    return keyword == "hang" || keyword == "crash" || keyword == "sleep" || keyword == "exit" || keyword == "_Exit"
        || keyword == "closeStdout" || keyword == "setlocale" || keyword == "rounding"
        || keyword == "remove" || keyword == "append" || keyword == "printf"
        || keyword == "writeStdout" || keyword == "crashThread";
}

// hang OPERATION, crash OPERATION, sleep OPERATION MILLISECONDS,
// crashThread OPERATION MILLISECONDS, exit OPERATION [STATUS],
// _Exit OPERATION [STATUS],
// closeStdout OPERATION,
// setlocale OPERATION "NAME", rounding OPERATION MODE, remove OPERATION "PATH",
// append OPERATION "PATH" "TEXT", printf OPERATION "TEXT", writeStdout OPERATION "TEXT"
bool ParseMisdeed(LineParser& in, const std::string& keyword, std::string operation,
                  Script& script)
{
    // `operation` is already filled when the line was written as hang=init; otherwise it is the
    // next word. Both forms continue alike: sleep=init 200 equals sleep init 200.
    if ( operation.empty() && !in.Bare(operation, "an operation") )
        return false;
    // A misspelt operation is refused here, as it would otherwise give a misdeed attached to a
    // call that never comes.
    bool known = false;
    for ( const char* name : kOperations )
        known = known || operation == name;
    if ( !known )
        return in.Fail("unknown operation \"" + operation + "\"");

    Misdeed misdeed;
    testdriver::Text text;
    if ( keyword == "hang" )
        misdeed.kind = Misdeed::Hang;
    else if ( keyword == "crash" )
        misdeed.kind = Misdeed::Crash;
    else if ( keyword == "sleep" || keyword == "crashThread" )
    {
        misdeed.kind = keyword == "sleep" ? Misdeed::Sleep : Misdeed::CrashThread;
        if ( !in.Int(misdeed.value, "milliseconds") )
            return false;
        if ( misdeed.value < 0 )
            return in.Fail("milliseconds must not be negative");
    }
    else if ( keyword == "exit" || keyword == "_Exit" )
    {
        misdeed.kind = keyword == "exit" ? Misdeed::Exit : Misdeed::QuickExit;
        // Without a status the value that a new Misdeed starts with stays.
        if ( !in.OptionalInt(misdeed.value, "exit status") )
            return false;
    }
    else if ( keyword == "closeStdout" )
        misdeed.kind = Misdeed::CloseStdout;
    else if ( keyword == "setlocale" || keyword == "remove" )
    {
        misdeed.kind = keyword == "remove" ? Misdeed::Remove : Misdeed::SetLocale;
        if ( !in.Text(text, keyword == "remove" ? "path" : "locale") )
            return false;
        // Only the bytes are kept, not `terminated`, so raw makes no difference for a misdeed's
        // text, while fill still serves to make a long one.
        misdeed.text = text.bytes;
    }
    else if ( keyword == "append" )
    {
        misdeed.kind = Misdeed::Append;
        testdriver::Text data;
        if ( !in.Text(text, "path") || !in.Text(data, "text") )
            return false;
        misdeed.text = text.bytes;
        misdeed.data = data.bytes;
    }
    else if ( keyword == "printf" || keyword == "writeStdout" )
    {
        misdeed.kind = keyword == "printf" ? Misdeed::Print : Misdeed::WriteStdout;
        if ( !in.Text(text, "text") )
            return false;
        misdeed.text = text.bytes;
    }
    else
    {
        misdeed.kind = Misdeed::Rounding;
        std::string mode;
        if ( !in.Bare(mode, "a rounding mode") )
            return false;
        bool found = false;
        for ( const RoundingRow& row : kRoundingModes )
            if ( mode == row.name )
            {
                misdeed.value = row.mode;
                found = true;
            }
        if ( !found )
            return in.Fail("rounding mode must be nearest, upward, downward or towardzero");
    }
    // Reached only when the misdeed's own words were good, so a bad one is not added.
    script.misdeeds.insert(std::make_pair(operation, misdeed));
    return true;
}

// clockSource INDEX CHANNEL GROUP CURRENT TEXT; clockSources none.
bool ParseClockSource(LineParser& in, Script& script)
{
    // The first clock source line replaces the list the script started with; later ones add to it.
    // The flag also tells a list emptied by clockSources none from one never scripted.
    if ( !script.clockSourcesScripted )
    {
        script.clockSources.clear();
        script.clockSourcesScripted = true;
    }
    ClockSourceRecord source;
    // The || chain reads the words strictly from left to right and stops at the first bad one, so
    // the order of these calls is the order of the words in the script.
    if ( !in.Int(source.index, "index") || !in.Int(source.associatedChannel, "channel")
         || !in.Int(source.associatedGroup, "group") || !in.Int(source.isCurrent, "current")
         || !in.Text(source.name, "name") )
        return false;
    script.clockSources.push_back(source);
    return true;
}

// For counts, indexes and durations. A negative number has already been stored in `value` when
// this fails, so the caller must give up the line.
bool NonNegative(LineParser& in, int32_t& value, const char* what)
{
    if ( !in.Int(value, what) )
        return false;
    return value >= 0 || in.Fail(std::string(what) + " must not be negative");
}

// stream callback auto|plain|timeInfo, ppm P, jitter MICROSECONDS,
// gap AFTER MILLISECONDS, none, stopAfter N, stuckAfter N,
// message AFTER SELECTOR [VALUE], rateChange AFTER RATE, crash AFTER,
// hang AFTER, input INDEX DBFS, ask SELECTOR [VALUE], callbackInStart,
// noWaitInStop, lowWordOnly, ignoreRoom.
bool ParseStream(LineParser& in, StreamScript& stream)
{
    // The first word picks the setting, and each branch reads just the words it needs. Surplus
    // words are left for ParseLine to refuse.
    std::string what;
    if ( !in.Bare(what, "a stream setting") )
        return false;
    // Scratch for several branches: `after` is a callback count for gap, a channel for input and a
    // selector for ask. `value` starts at 0, which is what ask uses when no value is given.
    int32_t after = 0, value = 0;
    StreamEvent event;
    if ( what == "callback" )
    {
        if ( in.Accept("auto") )
            stream.callback = StreamScript::Auto;
        else if ( in.Accept("plain") )
            stream.callback = StreamScript::Plain;
        else if ( in.Accept("timeInfo") )
            stream.callback = StreamScript::TimeInfo;
        else
            return in.Fail("stream callback must be auto, plain or timeInfo");
        return true;
    }
    if ( what == "ppm" )
        return in.Double(stream.ppm, "ppm");
    if ( what == "jitter" )
        return NonNegative(in, stream.jitterMicros, "microseconds");
    if ( what == "gap" )
    {
        if ( !NonNegative(in, after, "callbacks") || !NonNegative(in, value, "milliseconds") )
            return false;
        // A second gap after the same number of callbacks replaces the first.
        stream.gaps[after] = value;
        return true;
    }
    if ( what == "none" )
    {
        // The same as stopAfter 0, so a later stopAfter line overrides it.
        stream.stopAfter = 0;
        return true;
    }
    if ( what == "stopAfter" )
        return NonNegative(in, stream.stopAfter, "callbacks");
    if ( what == "stuckAfter" )
        return NonNegative(in, stream.stuckAfter, "callbacks");
    // Here crash and hang are tied to a number of callbacks, unlike the misdeeds of the same
    // names, which are tied to an operation.
    if ( what == "message" || what == "rateChange" || what == "crash" || what == "hang" )
    {
        if ( !NonNegative(in, event.after, "callbacks") )
            return false;
        if ( what == "message" )
        {
            event.kind = StreamEvent::Message;
            if ( !in.Int(event.selector, "selector") || !in.OptionalInt(event.value, "value") )
                return false;
        }
        else if ( what == "rateChange" )
        {
            event.kind = StreamEvent::RateChange;
            if ( !in.Double(event.rate, "rate") )
                return false;
        }
        else
            event.kind = what == "crash" ? StreamEvent::Crash : StreamEvent::Hang;
        stream.events.push_back(event);
        return true;
    }
    if ( what == "input" )
    {
        double peak;
        if ( !NonNegative(in, after, "input channel") || !in.Double(peak, "dBFS") )
            return false;
        stream.inputPeaks[after] = peak;
        return true;
    }
    if ( what == "ask" )
    {
        if ( !in.Int(after, "selector") || !in.OptionalInt(value, "value") )
            return false;
        stream.asks.push_back(std::make_pair(after, value));
        return true;
    }
    // The remaining settings are switches without a value. A line can only turn one on; nothing in
    // the script turns it off again.
    bool* quirk = what == "callbackInStart" ? &stream.callbackInStart
        : what == "noWaitInStop" ? &stream.noWaitInStop
        : what == "lowWordOnly" ? &stream.lowWordOnly
        : what == "ignoreRoom" ? &stream.ignoreRoom : nullptr;
    if ( !quirk )
        return in.Fail("unknown stream setting \"" + what + "\"");
    *quirk = true;
    return true;
}

// Reads KEY RESULT or default RESULT into a table. `readKey` is the LineParser method that fits
// the key's type, Double for sample rates and Int for selectors, so one function serves both. A
// repeated key takes the last result.
template <typename Key>
bool ParseTableEntry(LineParser& in, ResultTable<Key>& table, const char* keyName,
                     bool (LineParser::*readKey)(Key&, const char*))
{
    int32_t result;
    if ( in.Accept("default") )
    {
        if ( !in.Int(result, "result") )
            return false;
        // Sets the table's fallback and leaves its separate entries alone, so a default line may
        // stand before or after them.
        table.fallback = result;
        return true;
    }
    Key key;
    // The || matters: when the key can't be read it has no value, and the function returns before
    // using it.
    if ( !(in.*readKey)(key, keyName) || !in.Int(result, "result") )
        return false;
    table.results[key] = result;
    return true;
}

// Dispatches on the first word. Each branch reads its own words and sets `ok`; when it fails, the
// reason is already stored. The && chains consume words from left to right.
bool ParseLine(LineParser& in, Script& s)
{
    std::string keyword;
    if ( !in.Bare(keyword, "a keyword") )
        return false;
    // A misdeed may also be written "hang=init".
    std::string operation;
    const std::string::size_type equals = keyword.find('=');
    // Only a misdeed's keyword is split at '='. Any other, such as start=0, stays whole and ends
    // as an unknown keyword.
    if ( equals != std::string::npos && IsMisdeed(keyword.substr(0, equals)) )
    {
        // The operation must be copied out before erase cuts the keyword down to the part in front
        // of '='.
        operation = keyword.substr(equals + 1);
        keyword.erase(equals);
    }

    bool ok;
    if ( keyword == "init" )
    {
        // Assigned on each init line, so a later init ASE_OK also cancels an earlier init crash.
        s.initCrashes = in.Accept("crash");
        ok = s.initCrashes || in.Int(s.initResult, "init result or crash");
    }
    else if ( keyword == "version" )
        ok = in.Int(s.version, "version");
    else if ( keyword == "crashAtExit" )
    {
        s.crashAtExit = true;
        ok = true;
    }
    else if ( keyword == "driverName" )
        ok = in.Text(s.driverName, "driverName");
    else if ( keyword == "errorMessage" )
        ok = in.Text(s.errorMessage, "errorMessage");
    else if ( keyword == "channels" )
        ok = in.Int(s.inputs, "input count") && in.Int(s.outputs, "output count")
            && in.OptionalInt(s.channelsResult, "result");
    else if ( keyword == "bufferSize" )
        ok = in.Int(s.minSize, "minimum size") && in.Int(s.maxSize, "maximum size")
            && in.Int(s.preferredSize, "preferred size")
            && in.Int(s.granularity, "granularity")
            && in.OptionalInt(s.bufferSizeResult, "result");
    else if ( keyword == "sampleRate" )
        ok = in.Double(s.sampleRate, "rate") && in.OptionalInt(s.sampleRateResult, "result");
    else if ( keyword == "latencies" )
        ok = in.Int(s.inputLatency, "input latency") && in.Int(s.outputLatency, "output latency")
            && in.OptionalInt(s.latenciesResult, "result");
    else if ( keyword == "outputReady" )
        ok = in.Int(s.outputReadyResult, "result");
    else if ( keyword == "canSampleRate" )
        ok = ParseTableEntry(in, s.canSampleRate, "rate or default", &LineParser::Double);
    else if ( keyword == "future" )
        ok = ParseTableEntry(in, s.future, "selector or default", &LineParser::Int);
    else if ( keyword == "ioFormat" )
        ok = ParseTableEntry(in, s.ioFormat, "format type or default", &LineParser::Int);
    else if ( keyword == "channel" )
        ok = ParseChannel(in, s);
    else if ( keyword == "getClockSources" )
        ok = in.Int(s.clockSourcesResult, "result");
    else if ( keyword == "clockSource" )
        ok = ParseClockSource(in, s);
    else if ( keyword == "clockSources" )
    {
        // After this the list counts as scripted and empty, so clockSource lines that follow fill
        // it from nothing.
        ok = in.Accept("none") || in.Fail("expected none");
        s.clockSources.clear();
        s.clockSourcesScripted = true;
    }
    else if ( keyword == "createBuffers" )
        ok = in.Int(s.createBuffersResult, "result");
    else if ( keyword == "start" )
        ok = in.Int(s.startResult, "result");
    else if ( keyword == "stop" )
        ok = in.Int(s.stopResult, "result");
    else if ( keyword == "disposeBuffers" )
        ok = in.Int(s.disposeBuffersResult, "result");
    else if ( keyword == "getSamplePosition" )
        ok = in.Int(s.samplePositionResult, "result");
    else if ( keyword == "streamLatencies" )
    {
        int32_t input = 0, output = 0;
        ok = in.Int(input, "input latency") && in.Int(output, "output latency")
            && in.OptionalInt(s.streamLatenciesResult, "result");
        s.streamLatencies = std::make_pair(input, output);
    }
    else if ( keyword == "stream" )
        ok = ParseStream(in, s.stream);
    else if ( IsMisdeed(keyword) )
        ok = ParseMisdeed(in, keyword, operation, s);
    else
        return in.Fail("unknown keyword \"" + keyword + "\"");

    // The one place that catches surplus words, for every keyword: start 0 0 fails with "too many
    // words for start". It is checked only when `ok`, so as not to overwrite the reason of an
    // earlier failure.
    if ( ok && !in.AtEnd() )
        return in.Fail("too many words for " + keyword);
    return ok;
}

} // anonymous namespace

// Applies the script line by line to `script`, so where lines set the same value the later one
// wins. It stops at the first bad line, with what came before still applied. Settings no line
// mentions keep the values the caller passed in, and an empty text succeeds.
bool ParseScript(const std::string& text, Script& script, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    // Lines are counted from 1, blank and comment lines included, so the number in the message is
    // the one an editor shows.
    for ( int number = 1; std::getline(lines, line); ++number )
    {
        std::vector<Word> words;
        std::string reason;
        LineParser in(words, reason);
        // The order counts: SplitLine fills the vector that `in` reads from. Lines without words
        // are skipped here because ParseLine would fail on them for want of a keyword.
        if ( !SplitLine(line, words, reason) || (!words.empty() && !ParseLine(in, script)) )
        {
            error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
    }
    return true;
}

} // namespace testdriver
