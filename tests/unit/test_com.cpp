// Our COM stand-in: the results Windows gives.
#include <gtest/gtest.h>

#include "platform/unix/com.h"

// Pins down the results of the COM functions used off Windows: how a class id is parsed, how
// initialisation is counted, and what creating an object without it gives.
TEST(CLSIDFromString, ReadsBracedGuidsInEitherCase)
{
    CLSID id;
    ASSERT_EQ(S_OK, CLSIDFromString(L"{0A1B2C3D-4E5F-4a6b-8C7D-9e0f1A2B3C4D}", &id));
    EXPECT_EQ(0x0A1B2C3Du, id.Data1);
    EXPECT_EQ(0x4E5F, id.Data2);
    EXPECT_EQ(0x4A6B, id.Data3);
    const uint8_t tail[8] = { 0x8C, 0x7D, 0x9E, 0x0F, 0x1A, 0x2B, 0x3C, 0x4D };
    for ( int i = 0; i < 8; ++i )
        EXPECT_EQ(tail[i], id.Data4[i]) << i;
}

TEST(CLSIDFromString, RefusesWhatIsNotABracedGuid)
{
    // Most rows spoil a valid id in one place: a missing brace, a trailing character, a shifted
    // hyphen, the non-hex digit G, or a space for the last digit.
    const wchar_t* texts[] = {
        L"",
        L"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D",
        L"{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D",
        L"{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}x",
        L"{0A1B2C3D-4E5F-4A6B-8C7D9-E0F1A2B3C4D}",
        L"{0A1B2C3G-4E5F-4A6B-8C7D-9E0F1A2B3C4D}",
        L"{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4 }",
        L"Some.ProgId",
    };
    for ( const wchar_t* text : texts )
    {
        CLSID id;
        // A value other than zero shows that the failed call really clears the id.
        id.Data1 = 0x12345678;
        EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromString(text, &id)) << text;
        // As on Windows, the id is the null class afterwards.
        EXPECT_EQ(0u, id.Data1) << text;
    }
}

TEST(CoInitialize, SecondCallSaysAlreadyInitialised)
{
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    EXPECT_EQ(S_FALSE, CoInitialize(nullptr));
    // S_FALSE still counts as an initialisation, so two calls need two CoUninitialize before S_OK
    // can come back.
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(S_OK, CoInitialize(nullptr));
    CoUninitialize();
}

TEST(CoCreateInstance, NeedsCom)
{
    CLSID id;
    ASSERT_EQ(S_OK, CLSIDFromString(L"{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}", &id));
    // Starts non-null to show that the failed call sets the output to null.
    void* object = &id;
    EXPECT_EQ(CO_E_NOTINITIALIZED, CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, id, &object));
    EXPECT_EQ(nullptr, object);
}
