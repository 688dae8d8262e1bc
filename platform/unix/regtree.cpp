// The registry tree: keys and values held in memory, read-only once read.
#include "platform/unix/regtree.h"

#include "platform/unix/regname.h"

namespace
{

const RegistryNode& GetEmptyNode()
{
    static const RegistryNode empty;
    return empty;
}

} // anonymous namespace

// ----------------------------------------------------------------------------
// RegistryNode
// ----------------------------------------------------------------------------

wxString RegistryValue::GetName() const
{
    return MakeString(m_name.data(), m_name.size());
}

RegistryNode::RegistryNode(const wxString& name)
{
    AppendUtf16(m_name, name);
}

wxString RegistryNode::GetName() const
{
    return MakeString(m_name.data(), m_name.size());
}

RegistryNode::~RegistryNode()
{
    // Taken apart one level at a time: a node's destructor calling its
    // children's would nest as deep as the tree.
    std::vector<std::unique_ptr<RegistryNode>> pending;
    for ( auto& entry : m_subkeys )
        pending.push_back(std::move(entry.second));
    m_subkeys.clear();
    while ( !pending.empty() )
    {
        std::unique_ptr<RegistryNode> node = std::move(pending.back());
        pending.pop_back();
        for ( auto& entry : node->m_subkeys )
            pending.push_back(std::move(entry.second));
        node->m_subkeys.clear();
    }
}

const RegistryNode* RegistryNode::GetSubkey(size_t index) const
{
    if ( m_orderStale )
    {
        m_order.clear();
        m_order.reserve(m_subkeys.size());
        for ( const auto& entry : m_subkeys )
            m_order.push_back(&entry);
        std::sort(m_order.begin(), m_order.end(),
                  [](const SubkeyMap::value_type* a, const SubkeyMap::value_type* b)
                  { return a->first < b->first; });
        m_orderStale = false;
    }
    return index < m_order.size() ? m_order[index]->second.get() : nullptr;
}

const RegistryNode* RegistryNode::FindSubkey(const wxString& name) const
{
    return FindSubkeyAt(MakeNameKey(name));
}

const RegistryNode* RegistryNode::FindPath(const wxString& path) const
{
    if ( path.empty() )
        return this;

    // Every lookup of a scan comes here: one conversion of the path, and
    // one buffer for the keys of its names.
    std::u16string units, key;
    AppendUtf16(units, path);
    const RegistryNode* node = this;
    size_t start = 0;
    for ( ;; )
    {
        size_t end = units.find(u'\\', start);
        if ( end == std::u16string::npos )
            end = units.size();
        if ( end == start )
            return nullptr;
        key.assign(units, start, end - start);
        for ( char16_t& c : key )
            c = UpperCaseUnit(c);
        node = node->FindSubkeyAt(key);
        if ( !node || end == units.size() )
            return node;
        start = end + 1;
    }
}

const RegistryNode* RegistryNode::FindSubkeyAt(const std::u16string& key) const
{
    const auto it = m_subkeys.find(key);
    return it == m_subkeys.end() ? nullptr : it->second.get();
}

RegistryNode* RegistryNode::FindSubkey(const wxString& name)
{
    const auto it = m_subkeys.find(MakeNameKey(name));
    return it == m_subkeys.end() ? nullptr : it->second.get();
}

RegistryNode& RegistryNode::AddSubkey(const wxString& name)
{
    std::u16string units;
    AppendUtf16(units, name);
    return *AddSubkeyAt(MakeNameKey(name), std::move(units)).second;
}

const RegistryNode::SubkeyMap::value_type& RegistryNode::AddSubkeyAt(std::u16string key, std::u16string name)
{
    const auto inserted = m_subkeys.try_emplace(std::move(key));
    if ( inserted.second )
    {
        inserted.first->second.reset(new RegistryNode);
        inserted.first->second->m_name = std::move(name);
        m_orderStale = true;
    }
    return *inserted.first;
}

void RegistryNode::RemoveSubkey(const wxString& name)
{
    if ( m_subkeys.erase(MakeNameKey(name)) )
        m_orderStale = true;
}

const RegistryValue* RegistryNode::FindValue(const wxString& name) const
{
    const auto it = m_values.find(MakeNameKey(name));
    return it == m_values.end() ? nullptr : &it->second;
}

void RegistryNode::SetValue(const wxString& name, uint32_t type, std::vector<unsigned char> data)
{
    std::u16string units;
    AppendUtf16(units, name);
    SetValueAt(MakeNameKey(name), units, type, std::move(data));
}

void RegistryNode::SetValueAt(std::u16string key, const std::u16string& name, uint32_t type,
                              std::vector<unsigned char> data)
{
    const auto inserted = m_values.try_emplace(std::move(key));
    RegistryValue& value = inserted.first->second;
    if ( inserted.second )
        value.m_name = name;
    value.m_type = type;
    value.m_data = std::move(data);
}

void RegistryNode::RemoveValue(const wxString& name)
{
    m_values.erase(MakeNameKey(name));
}

// ----------------------------------------------------------------------------
// RegistryTree
// ----------------------------------------------------------------------------

RegistryTree::RegistryTree()
    : m_machine("HKEY_LOCAL_MACHINE"), m_user("HKEY_CURRENT_USER")
{
}

RegistryNode& RegistryTree::GetRootNode(Root root)
{
    switch ( root )
    {
        case ClassesRoot:
            return m_machine.AddSubkey("SOFTWARE").AddSubkey("Classes");
        case CurrentUser:
            return m_user;
        case LocalMachine:
            break;
    }
    return m_machine;
}

const RegistryNode* RegistryTree::FindKey(Root root, const wxString& path) const
{
    const RegistryNode* node = root == CurrentUser ? &m_user : &m_machine;
    if ( root == ClassesRoot )
    {
        node = node->FindSubkeyAt(u"SOFTWARE");
        node = node ? node->FindSubkeyAt(u"CLASSES") : nullptr;
        // The root itself always opens, as on Windows.
        if ( !node )
            return path.empty() ? &GetEmptyNode() : nullptr;
    }
    return node->FindPath(path);
}

bool RegistryTree::IsEmpty() const
{
    return m_machine.GetSubkeyCount() == 0 && m_machine.GetValueCount() == 0
        && m_user.GetSubkeyCount() == 0 && m_user.GetValueCount() == 0;
}
