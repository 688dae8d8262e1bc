// A driver call puts back what the driver changed of the process: the
// locale, all of its categories, and the floating-point environment.
#include <cfenv>
#include <clocale>
#include <string>

#include <gtest/gtest.h>
#include <wx/string.h>

#include "driver/drivercall.h"

namespace
{

class DriverCallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::fegetenv(&environment);
        locale = std::setlocale(LC_ALL, nullptr);
        // A mixed locale, as the tool has one: only the character set is
        // the user's.
        ASSERT_TRUE(std::setlocale(LC_ALL, "C"));
        ASSERT_TRUE(std::setlocale(LC_CTYPE, "C.UTF-8"));
        before = std::setlocale(LC_ALL, nullptr);
    }

    void TearDown() override
    {
        std::setlocale(LC_ALL, locale.c_str());
        std::fesetenv(&environment);
    }

    std::fenv_t environment;
    std::string locale;
    std::string before;
    const wxString name = "Sample Device";
};

TEST_F(DriverCallTest, PutsBackTheLocaleTheDriverFound)
{
    {
        const DriverCall call(name, "init");
        ASSERT_TRUE(std::setlocale(LC_ALL, "C"));
        ASSERT_TRUE(std::setlocale(LC_NUMERIC, "C.UTF-8"));
    }
    EXPECT_EQ(before, std::setlocale(LC_ALL, nullptr));
}

TEST_F(DriverCallTest, PutsBackTheRoundingModeAndExceptionMasks)
{
    ASSERT_EQ(FE_TONEAREST, std::fegetround());
    ASSERT_EQ(0, fegetexcept());
    {
        const DriverCall call(name, "getSampleRate");
        ASSERT_EQ(0, std::fesetround(FE_UPWARD));
        // A division by zero in the report would then be a SIGFPE.
        feenableexcept(FE_DIVBYZERO);
    }
    EXPECT_EQ(FE_TONEAREST, std::fegetround());
    EXPECT_EQ(0, fegetexcept());
}

TEST_F(DriverCallTest, LeavesAloneWhatTheDriverDidNotChange)
{
    {
        const DriverCall call(name, "future");
    }
    EXPECT_EQ(before, std::setlocale(LC_ALL, nullptr));
    EXPECT_EQ(FE_TONEAREST, std::fegetround());
}

} // anonymous namespace
