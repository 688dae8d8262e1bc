// Trace lines: fixed forms, independent of the host's locale.
#include "testdriver/trace.h"

#include <cstdio>
#include <locale>
#include <sstream>

#include "testdriver/module.h"

namespace testdriver
{

void Trace::Write(const std::string& line) const
{
    // Binary mode: lines end in LF on every system.
    std::FILE* file = OpenFile(m_path, "ab");
    // A trace that cannot be opened loses its line without a word to the host.
    if ( !file )
        return;
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputc('\n', file);
    std::fclose(file);
}

void WriteExitTrace(const char* tracePath)
{
    Trace(tracePath).Write("detach -> crash");
}

std::string GuidText(const GUID& id)
{
    // The text takes 38 characters with its braces, plus the closing null.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(id.Data1), static_cast<unsigned>(id.Data2),
                  static_cast<unsigned>(id.Data3), id.Data4[0], id.Data4[1], id.Data4[2],
                  id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
    return text;
}

std::string HexText(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

std::string PointerText(const void* pointer)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)));
    return text;
}

std::string RateText(double rate)
{
    std::ostringstream text;
    // Keeps the decimal sign a point and the digits ungrouped, whatever global locale the host has
    // set.
    text.imbue(std::locale::classic());
    // Seventeen digits tell any two doubles apart: 44100.5 stays as it is, while 0.1 comes out as
    // 0.10000000000000001.
    text.precision(17);
    text << rate;
    return text.str();
}

std::string QuotedText(const std::string& bytes)
{
    std::string text = "\"";
    for ( const char c : bytes )
    {
        // Where char is signed, a byte such as 0xE9 would be negative, and the escape would print
        // it widened to FFFFFFE9.
        const unsigned char byte = static_cast<unsigned char>(c);
        if ( c == '"' || c == '\\' )
            (text += '\\') += c;
        else if ( byte >= 0x20 && byte < 0x7F )
            text += c;
        else
        {
            char escape[8];
            // Text beyond ASCII is escaped byte by byte, and a line feed becomes \x0A, so a quoted
            // text never breaks its trace line.
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            text += escape;
        }
    }
    return text + "\"";
}

// The host's report may have a stream of its own, apart from standard
// output: a test names its file.
int64_t ReportSize()
{
    std::string path;
    if ( !GetEnvironment("ASIOPROBE_TESTDRIVER_REPORT", path) )
        return StdoutSize();
    std::FILE* file = OpenFile(path, "rb");
    // A report file that cannot be opened gives -1, which StdoutText shows as none; an empty one
    // gives 0.
    if ( !file )
        return -1;
    const bool found = std::fseek(file, 0, SEEK_END) == 0;
    const long size = found ? std::ftell(file) : -1;
    std::fclose(file);
    return size;
}

std::string StdoutText()
{
    const int64_t size = ReportSize();
    return size < 0 ? "stdout=none" : "stdout=" + std::to_string(size);
}

} // namespace testdriver
