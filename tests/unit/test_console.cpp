// The report's encoder against what it stands in for: glibc's own wide
// stream, given the same text in the same locale, must write the same bytes.
#include <clocale>
#include <cstdio>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/string.h>

#include "platform/console.h"
#include "platform/unix/console.h"

namespace
{

// Everything in the file, from its start; the file is closed.
std::string ReadAndClose(std::FILE* file)
{
    std::string bytes;
    std::rewind(file);
    char buffer[4096];
    size_t count;
    while ( (count = std::fread(buffer, 1, sizeof buffer, file)) > 0 )
        bytes.append(buffer, count);
    std::fclose(file);
    return bytes;
}

// The bytes a fresh wide stream writes for the text in the current locale.
std::string WrittenByWideStream(const wxString& text)
{
    std::FILE* file = std::tmpfile();
    if ( !file )
        return "(no temporary file)";
    std::fputws(text.wc_str(), file);
    std::fflush(file);
    std::rewind(file);
    // Reading a stream that was written wide would go through its wide
    // side; its descriptor gives the bytes as they are.
    std::FILE* raw = fdopen(dup(fileno(file)), "rb");
    std::fclose(file);
    if ( !raw )
        return "(no descriptor)";
    return ReadAndClose(raw);
}

std::string Encoded(const wxString& text)
{
    platform::ConsoleEncoder encoder;
    std::string bytes;
    encoder.Convert(text, bytes);
    return bytes;
}

class ConsoleEncoderTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        saved = std::setlocale(LC_CTYPE, nullptr);
        if ( !std::setlocale(LC_CTYPE, GetParam()) )
            GTEST_SKIP() << "no locale " << GetParam();
    }

    void TearDown() override
    {
        std::setlocale(LC_CTYPE, saved.c_str());
    }

    std::string saved;
};

TEST_P(ConsoleEncoderTest, WritesWhatAWideStreamWritesForNamesBeyondAscii)
{
    // Accents, a currency sign that "C" transliterates to letters, a
    // character beyond the basic plane and a lone surrogate, which names
    // read from a registry file may hold.
    wxString text = "Name: Caf\u00e9 \u00dc \u20ac ";
    text += wxUniChar(0x1F600);
    text += ' ';
    text += wxUniChar(0xD800);
    text += "\n";
    EXPECT_EQ(WrittenByWideStream(text), Encoded(text));
}

TEST_P(ConsoleEncoderTest, WritesWhatAWideStreamWritesForEveryCodePoint)
{
    // In blocks, so that a difference names the block it is in.
    for ( wxUint32 first = 1; first <= 0x10FFFF; first += 0x1000 )
    {
        wxString text;
        for ( wxUint32 c = first; c < first + 0x1000 && c <= 0x10FFFF; ++c )
            text += wxUniChar(c);
        ASSERT_EQ(WrittenByWideStream(text), Encoded(text))
            << "block from U+" << std::hex << first;
    }
}

TEST_P(ConsoleEncoderTest, KeepsAsciiAsItIs)
{
    const std::string ascii = "Found 2 ASIO driver(s).\n\tName: In 1\n100% ok\n";
    EXPECT_EQ(ascii, Encoded(wxString::FromAscii(ascii.c_str())));

    // Text of ASCII alone, every character of it, as the stream writes it.
    wxString all;
    for ( int c = 1; c < 0x80; ++c )
        all += wxUniChar(c);
    EXPECT_EQ(WrittenByWideStream(all), Encoded(all));
    EXPECT_EQ(size_t(0x7F), Encoded(all).size());
}

INSTANTIATE_TEST_SUITE_P(Locales, ConsoleEncoderTest, ::testing::Values("C", "C.UTF-8"));

// What the report's writer sends to standard output while `write` runs.
template <typename Write>
std::string CapturedStdout(Write write)
{
    std::fflush(stdout);
    std::FILE* file = std::tmpfile();
    if ( !file )
        return "(no temporary file)";
    const int saved = dup(1);
    dup2(fileno(file), 1);
    write();
    platform::FlushConsoleOutput();
    dup2(saved, 1);
    close(saved);
    return ReadAndClose(file);
}

TEST(ReportPrintfTest, PrintsWhatWxStringFormatMakesOfTheSameArguments)
{
    const wxString name = "In 1 caf\u00e9";
    const wchar_t* flag = L"CanInputMonitor";
    // Longer than the first buffer, which then has to grow.
    const wxString path = "/" + wxString('p', 5000) + ".so";
    const wxString separator = wxString('=', 70) + "\n";

    const std::string printed = CapturedStdout([&] {
        platform::ReportPrintf("Input channel %d %s\n", 3, wxString("active"));
        platform::ReportPrintf("\tName: %s\n", name);
        platform::ReportPrintf("%s: %s\n", flag, wxString("Yes"));
        platform::ReportPrintf("Current sample rate: %.2fHz\n", 44100.5);
        platform::ReportPrintf("Error code %08x, 100%% %s\n", 0x800700c1u, path);
        platform::ReportPrintf("%s", separator);
        platform::ReportPrintf("As it is: 100% %d\n");
    });

    const wxString expected = wxString::Format("Input channel %d %s\n", 3, wxString("active"))
        + wxString::Format("\tName: %s\n", name)
        + wxString::Format("%s: %s\n", flag, wxString("Yes"))
        + wxString::Format("Current sample rate: %.2fHz\n", 44100.5)
        + wxString::Format("Error code %08x, 100%% %s\n", 0x800700c1u, path)
        + separator
        + "As it is: 100% %d\n";
    EXPECT_EQ(Encoded(expected), printed);
    EXPECT_NE(std::string::npos, printed.find("Error code 800700c1, 100% /ppp"));
}

} // anonymous namespace
