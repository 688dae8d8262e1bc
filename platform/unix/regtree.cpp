// The registry tree keeps keys and values in standard containers and gives
// them in Windows' order.
#include "platform/unix/regtree.h"

#include <locale.h>

#include <algorithm>
#include <cwctype>

char16_t UpperCaseBeyondAscii(char16_t c)
{
    if ( c >= 0xD800 && c <= 0xDFFF )
        return c;
    // The process's own locale may be "C", which upper-cases ASCII only;
    // Windows upper-cases the whole of the basic plane.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if ( !unicode )
        return c;
    const wint_t upper = towupper_l(c, unicode);
    return upper < 0x10000 ? char16_t(upper) : c;
}

bool IsSameName(const wxString& a, const wxString& b)
{
    return IsSameName(ToUtf16(a), ToUtf16(b));
}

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
// WindowsOrder
// ----------------------------------------------------------------------------

bool WindowsOrder::operator()(const std::u16string& a, const std::u16string& b) const
{
    const size_t common = std::min(a.size(), b.size());
    for ( size_t i = 0; i < common; ++i )
    {
        if ( a[i] == b[i] )
            continue;
        const char16_t x = UpperCaseUnit(a[i]), y = UpperCaseUnit(b[i]);
        if ( x != y )
            return x < y;
    }
    return a.size() < b.size();
}

size_t NameHash::operator()(const std::u16string& name) const
{
    // The hash is FNV-1a, because std::hash has no form that ignores case.
    uint64_t hash = 14695981039346656037u;
    for ( char16_t c : name )
        hash = (hash ^ UpperCaseUnit(c)) * 1099511628211u;
    return size_t(hash);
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

RegistryNode& RegistryNode::AddSubkey(const std::u16string& name)
{
    return m_subkeys.Add(name);
}

void RegistryNode::RemoveSubkey(const std::u16string& name)
{
    m_subkeys.Remove(name);
}

void RegistryNode::SetValue(const std::u16string& name, uint32_t type, std::vector<unsigned char> data)
{
    auto found = std::find_if(m_values.begin(), m_values.end(),
                              [&name](const RegistryValue& value) { return IsSameName(value.name, name); });
    if ( found == m_values.end() )
    {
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
    const RegistryNode* const software = m_machine.FindSubkey(std::u16string(u"SOFTWARE"));
    const RegistryNode* const classes = software ? software->FindSubkey(std::u16string(u"Classes")) : nullptr;
    if ( classes )
        return classes->FindPath(path);
    static const RegistryNode empty;
    return path.empty() ? &empty : nullptr;
}
