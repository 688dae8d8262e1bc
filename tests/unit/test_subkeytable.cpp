// The table of a key's subkeys: found whatever the case, kept where they
// were made as the table grows, and still found after others are removed
// from among them, which is where open addressing goes wrong.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/unix/regtree.h"

namespace
{

std::u16string Name(int i)
{
    const std::string text = "Driver " + std::to_string(i);
    return std::u16string(text.begin(), text.end());
}

std::u16string Upper(std::u16string name)
{
    for ( char16_t& c : name )
        c = UpperCaseUnit(c);
    return name;
}

std::map<std::u16string, std::u16string> NamesKept(const SubkeyTable<RegistryNode>& table)
{
    std::map<std::u16string, std::u16string> names;
    table.ForEach([&names](const std::u16string& name, const RegistryNode&) { names[Upper(name)] = name; });
    return names;
}

} // anonymous namespace

TEST(SubkeyTable, AnEmptyTableFindsAndRemovesNothing)
{
    SubkeyTable<RegistryNode> table;
    EXPECT_EQ(nullptr, table.Find(u"A"));
    table.Remove(u"A");
    EXPECT_TRUE(table.IsEmpty());

    table.Add(u"A");
    table.Remove(u"A");
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_EQ(nullptr, table.Find(u"A"));
}

// A table emptied by removals keeps its slots, and names added to it then
// must still go where a search looks for them.
TEST(SubkeyTable, FindsNamesAddedAfterEveryNameWasRemoved)
{
    SubkeyTable<RegistryNode> table;
    for ( int i = 0; i < 8; ++i )
        table.Add(Name(i));
    for ( int i = 0; i < 8; ++i )
        table.Remove(Name(i));
    ASSERT_TRUE(table.IsEmpty());

    std::vector<RegistryNode*> made;
    for ( int i = 8; i < 16; ++i )
        made.push_back(&table.Add(Name(i)));
    for ( int i = 8; i < 16; ++i )
        EXPECT_EQ(made[i - 8], table.Find(Name(i))) << i;
    EXPECT_EQ(8u, table.GetCount());
}

TEST(SubkeyTable, FindsANameWhateverItsCaseAndKeepsTheFirst)
{
    SubkeyTable<RegistryNode> table;
    RegistryNode& first = table.Add(u"Gr\u00FC\u00DFe ASIO");
    EXPECT_EQ(&first, &table.Add(u"GR\u00DC\u00DFE asio"));
    EXPECT_EQ(&first, table.Find(u"gr\u00FC\u00DFe Asio"));
    EXPECT_EQ(nullptr, table.Find(u"Gr\u00FC\u00DFe ASIO "));
    EXPECT_EQ(1u, table.GetCount());
    EXPECT_EQ(u"Gr\u00FC\u00DFe ASIO", NamesKept(table).begin()->second);
}

// Enough names for the table to grow many times and to hold long runs of
// neighbouring slots; each round removes a different share of them and
// checks every name against what a plain map says.
TEST(SubkeyTable, KeepsEveryOtherNameFoundAsNamesAreRemoved)
{
    const int count = 3000;
    for ( int every : { 2, 3, 7 } )
    {
        SCOPED_TRACE(every);
        SubkeyTable<RegistryNode> table;
        std::vector<RegistryNode*> made;
        for ( int i = 0; i < count; ++i )
            made.push_back(&table.Add(Name(i)));
        made[0]->AddSubkey(u"Child");

        std::map<std::u16string, RegistryNode*> expected;
        for ( int i = 0; i < count; ++i )
        {
            if ( i % every == 0 )
                table.Remove(Upper(Name(i)));
            else
                expected[Upper(Name(i))] = made[i];
        }

        EXPECT_EQ(expected.size(), table.GetCount());
        for ( int i = 0; i < count; ++i )
        {
            const auto found = expected.find(Upper(Name(i)));
            EXPECT_EQ(found == expected.end() ? nullptr : found->second, table.Find(Name(i))) << i;
        }
        EXPECT_EQ(expected.size(), NamesKept(table).size());

        // A removed name comes back as a new, empty subkey.
        RegistryNode& again = table.Add(Name(0));
        EXPECT_EQ(&again, table.Find(Name(0)));
        EXPECT_TRUE(again.IsEmpty());
        EXPECT_EQ(expected.size() + 1, table.GetCount());
    }
}

TEST(SubkeyTable, AMovedTableIsLeftEmpty)
{
    SubkeyTable<RegistryNode> table;
    RegistryNode& key = table.Add(u"A");
    SubkeyTable<RegistryNode> moved(std::move(table));
    EXPECT_EQ(&key, moved.Find(u"a"));
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_EQ(nullptr, table.Find(u"A"));
    table.Add(u"B");
    EXPECT_EQ(1u, table.GetCount());
}
