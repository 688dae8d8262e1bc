// The registry tree keeps values in a list as Windows does, subkeys in a
// table of their own, and gives both in Windows' order.
#include "platform/unix/regtree.h"

#include <algorithm>

// A wchar_t holds a whole code point on Linux, so a surrogate pair becomes one character: D83D
// DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its partner is copied as it
// is.
wxString MakeString(const char16_t* text, size_t length)
{
    std::wstring out;
    out.reserve(length);
    for ( size_t i = 0; i < length; ++i )
    {
        const char16_t c = text[i];
        if ( c >= 0xD800 && c < 0xDC00 && i + 1 < length
             && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF )
        {
            out += wchar_t(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        }
        else
        {
            out += wchar_t(c);
        }
    }
    return wxString(out);
}

wxString ReadTextData(const std::vector<unsigned char>& data)
{
    std::u16string text;
    // Testing i + 1 keeps the read of the second byte inside the data, and empty data give an
    // empty string. The bytes 41 00 42 00 00 00 give "AB".
    for ( size_t i = 0; i + 1 < data.size(); i += 2 )
    {
        const char16_t c = char16_t(data[i] | data[i + 1] << 8);
        if ( c == 0 )
            break;
        text += c;
    }
    return MakeString(text.data(), text.size());
}

// ----------------------------------------------------------------------------
// RegistryNode
// ----------------------------------------------------------------------------

std::vector<std::u16string> RegistryNode::GetSubkeyNamesInOrder() const
{
    // The names are copied to be sorted, because the table keeps them in
    // the order of their hashes.
    std::vector<std::u16string> names;
    names.reserve(m_subkeys.GetCount());
    m_subkeys.ForEach([&names](const std::u16string& name, const RegistryNode&) { names.push_back(name); });
    // Letters count as upper case here, so "ab" comes before "a_": B is 0x42 and the underscore
    // 0x5F.
    std::sort(names.begin(), names.end(), WindowsOrder());
    return names;
}

const RegistryNode* RegistryNode::FindSubkey(const std::u16string& name) const
{
    return m_subkeys.Find(name);
}

const RegistryNode* RegistryNode::FindSubkey(const wxString& name) const
{
    return FindSubkey(ToUtf16(name));
}

RegistryNode* RegistryNode::FindSubkey(const std::u16string& name)
{
    return m_subkeys.Find(name);
}

// Walks down one name at a time and stops at the first that is missing. For "A\B" the second name
// ends at the length, 3, and start becomes 4, which ends the loop.
const RegistryNode* RegistryNode::FindPath(const wxString& path) const
{
    const std::u16string units = ToUtf16(path);
    std::u16string name;
    const RegistryNode* node = this;
    for ( size_t start = 0; node && start < units.size(); )
    {
        size_t end = units.find(u'\\', start);
        if ( end == std::u16string::npos )
            end = units.size();
        // An empty name, also after a separator at the very end, names no key.
        if ( end == start || end + 1 == units.size() )
            return nullptr;
        name.assign(units, start, end - start);
        node = node->FindSubkey(name);
        start = end + 1;
    }
    return node;
}

const RegistryValue* RegistryNode::FindValue(const wxString& name) const
{
    const std::u16string units = ToUtf16(name);
    for ( const RegistryValue& value : m_values )
    {
        if ( IsSameName(value.name, units) )
            return &value;
    }
    return nullptr;
}

// The reference outlives later additions beside it, because a growing table moves the pointers to
// its nodes and not the nodes. It ends when the subkey is removed.
RegistryNode& RegistryNode::AddSubkey(const std::u16string& name)
{
    return m_subkeys.Add(name);
}

// The table owns its nodes, so all keys below the subkey go with it. A name that is not there
// changes nothing.
void RegistryNode::RemoveSubkey(const std::u16string& name)
{
    m_subkeys.Remove(name);
}

// A value set again keeps its place in the list and its spelling; its type and data are both
// replaced.
void RegistryNode::SetValue(const std::u16string& name, uint32_t type, std::vector<unsigned char> data)
{
    auto found = std::find_if(m_values.begin(), m_values.end(),
                              [&name](const RegistryValue& value) { return IsSameName(value.name, name); });
    if ( found == m_values.end() )
    {
        // Growing the list may move its values, so pointers that FindValue gave earlier do not
        // survive this, and found is taken anew.
        m_values.emplace_back();
        found = m_values.end() - 1;
        found->name = name;
    }
    found->type = type;
    found->data = std::move(data);
}

void RegistryNode::RemoveValue(const std::u16string& name)
{
    m_values.erase(std::remove_if(m_values.begin(), m_values.end(),
                                  [&name](const RegistryValue& value) { return IsSameName(value.name, name); }),
                   m_values.end());
}

// ----------------------------------------------------------------------------
// RegistryTree
// ----------------------------------------------------------------------------

RegistryNode& RegistryTree::GetRootNode(Root root)
{
    switch ( root )
    {
        case ClassesRoot:
            // Keys added through either root meet in this one node, whichever was used first.
            return m_machine.AddSubkey(u"SOFTWARE").AddSubkey(u"Classes");
        case CurrentUser:
            return m_user;
        case LocalMachine:
            break;
    }
    return m_machine;
}

const RegistryNode* RegistryTree::FindKey(Root root, const wxString& path) const
{
    if ( root == CurrentUser )
        return m_user.FindPath(path);
    if ( root == LocalMachine )
        return m_machine.FindPath(path);
    // The tree is const here, so the two keys are looked up and not made as in GetRootNode.
    const RegistryNode* const software = m_machine.FindSubkey(std::u16string(u"SOFTWARE"));
    const RegistryNode* const classes = software ? software->FindSubkey(std::u16string(u"Classes")) : nullptr;
    if ( classes )
        return classes->FindPath(path);
    // This stands in for a missing Classes key: the root opens with nothing in it, and a path
    // below it gives null. Being static, it outlives each tree.
    static const RegistryNode empty;
    return path.empty() ? &empty : nullptr;
}
