// A driver's 8-bit text as the report shows it: up to its NUL or the end of
// its buffer, ASCII as it is, anything else through the locale's converter.
#include <clocale>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <wx/string.h>

#include "driver/drivertext.h"

namespace
{

class LocaleScope
{
public:
    explicit LocaleScope(const char* name)
        : saved(std::setlocale(LC_CTYPE, nullptr)), ok(std::setlocale(LC_CTYPE, name) != nullptr)
    {
    }
    ~LocaleScope() { std::setlocale(LC_CTYPE, saved.c_str()); }

    std::string saved;
    bool ok;
};

std::string Utf8(const wxString& text)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

TEST(DriverText, StopsAtTheNulOrTheEndOfTheBuffer)
{
    const char name[32] = "In 1\0ignored";
    EXPECT_EQ("In 1", Utf8(ConvertDriverText(name, sizeof name)));

    char full[32];
    std::memset(full, 'x', sizeof full);
    EXPECT_EQ(std::string(32, 'x'), Utf8(ConvertDriverText(full, sizeof full)));
    EXPECT_EQ("xxx", Utf8(ConvertDriverText(full, 3)));
    EXPECT_EQ("", Utf8(ConvertDriverText(full, 0)));
}

TEST(DriverText, KeepsAsciiInEveryLocale)
{
    std::string all;
    for ( int c = 1; c < 0x80; ++c )
        all += char(c);
    for ( const char* locale : { "C", "C.UTF-8" } )
    {
        LocaleScope scope(locale);
        if ( !scope.ok )
            continue;
        EXPECT_EQ(all, Utf8(ConvertDriverText(all.c_str(), all.size() + 1))) << locale;
    }
}

TEST(DriverText, ConvertsTheRestAsTheLocaleSays)
{
    const char name[] = "Entr\xC3\xA9" "e 1";
    {
        LocaleScope scope("C.UTF-8");
        if ( scope.ok )
        {
            EXPECT_EQ("Entr\xC3\xA9" "e 1", Utf8(ConvertDriverText(name, sizeof name)));
        }
    }
    {
        // The "C" locale's converter takes no byte beyond ASCII: the whole
        // text is rejected, not just that byte.
        LocaleScope scope("C");
        EXPECT_EQ("", Utf8(ConvertDriverText(name, sizeof name)));
    }
}

} // anonymous namespace
