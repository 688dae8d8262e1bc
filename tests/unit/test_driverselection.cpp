// --driver: a name matches a key's whole name without regard to case, in
// the C locale too; a CLSID matches the key's value with or without braces
// in any case; what matched nothing is told apart.
#include <gtest/gtest.h>

#include <wx/string.h>

#include "catalogue/driverselection.h"

namespace
{

// Checks which texts given to a DriverSelection pick a registry key. The first test gives a fresh
// selection one wanted text per row, asks it about one key, and expects the answer and the
// unmatched list to agree. The second keeps one selection over two keys, as Selects also records
// which texts have matched; GetUnmatched therefore has to be read after the last key was asked
// about.
struct SelectionRow
{
    const char* what;
    wxString wanted;
    wxString keyName;
    wxString clsid;
    bool selected;
};

TEST(DriverSelection, MatchesWholeNamesAndClassIdsInAnyCase)
{
    const wxString clsid = "{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}";
    const SelectionRow rows[] = {
        { "name as spelt", "Sample Device", "Sample Device", clsid, true },
        { "name in another case", "sAMPLE dEVICE", "Sample Device", clsid, true },
        { "name beyond ASCII in another case", wxString::FromUTF8("CAFÉ Ü"),
          wxString::FromUTF8("café ü"), clsid, true },
        { "part of a name", "Sample", "Sample Device", clsid, false },
        { "name with more", "Sample Device 2", "Sample Device", clsid, false },
        { "name with a blank more", "Sample Device ", "Sample Device", clsid, false },
        { "CLSID with braces", clsid, "Other", clsid, true },
        { "CLSID without braces, lower case", "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", "Other",
          clsid, true },
        { "CLSID value in lower case", clsid, "Other", clsid.Lower(), true },
        { "CLSID value without braces", clsid, "Other", clsid.substr(1, clsid.length() - 2), true },
        { "only one brace", "{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", "Other", clsid, false },
        { "another CLSID", "{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4E}", "Other", clsid, false },
        { "empty CLSID value", "{}", "Other", "", false },
        { "empty text", "", "Other", "", false },
    };
    for ( const SelectionRow& row : rows )
    {
        DriverSelection selection;
        selection.Add(row.wanted);
        EXPECT_EQ(row.selected, selection.Selects(row.keyName, row.clsid)) << row.what;
        // A hit uses up the row's only text and a miss leaves it, so the size is 0 or 1. Empty
        // text and "{}" count as unmatched too; they are not dropped.
        EXPECT_EQ(row.selected ? 0u : 1u, selection.GetUnmatched().size()) << row.what;
    }
}

TEST(DriverSelection, EveryOneAKeyMatchesIsFoundAndTheRestKeepTheirOrder)
{
    DriverSelection selection;
    for ( const char* wanted : { "Gamma", "Beta", "{22222222-2222-2222-2222-222222222222}", "Alpha" } )
        selection.Add(wanted);
    // One key matches two texts here, "Beta" by name and the braced one by CLSID. Stopping at the
    // first match would leave the CLSID in the unmatched list.
    EXPECT_TRUE(selection.Selects("beta", "22222222-2222-2222-2222-222222222222"));
    EXPECT_FALSE(selection.Selects("Delta", "{44444444-4444-4444-4444-444444444444}"));

    const wxArrayString unmatched = selection.GetUnmatched();
    ASSERT_EQ(2u, unmatched.size());
    EXPECT_EQ("Gamma", unmatched[0]);
    EXPECT_EQ("Alpha", unmatched[1]);
}

} // anonymous namespace
