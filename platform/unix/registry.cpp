// The RegKey stand-in: Windows' registry calls answered from the tree of
// the process's registry, with Windows' error codes and texts.
#include "platform/registry.h"

#include <algorithm>
#include <cstring>

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "platform/unix/processregistry.h"
#include "platform/unix/regtree.h"

extern char** environ;

namespace
{

// ----------------------------------------------------------------------------
// Windows' error codes and texts, so that a failure reads on Linux as it
// would in a log line written on Windows
// ----------------------------------------------------------------------------

const long ERROR_SUCCESS = 0;
const long ERROR_FILE_NOT_FOUND = 2;
const long ERROR_ACCESS_DENIED = 5;
const long ERROR_INVALID_HANDLE = 6;

// What wxLogSysError appends to its message: " (error 2: The system cannot
// find the file specified.)".
void LogError(const wxString& message, long code)
{
    static const struct
    {
        long code;
        const char* text;
    } texts[] =
    {
        { ERROR_FILE_NOT_FOUND, "The system cannot find the file specified." },
        { ERROR_ACCESS_DENIED,  "Access is denied." },
        { ERROR_INVALID_HANDLE, "The handle is invalid." },
    };

    wxString text;
    for ( size_t i = 0; i < WXSIZEOF(texts); ++i )
    {
        if ( texts[i].code == code )
            text = texts[i].text;
    }
    wxLogError("%s%s", message, wxString::Format(_(" (error %ld: %s)"), code, text));
}

// ----------------------------------------------------------------------------
// RegKey
// ----------------------------------------------------------------------------

void DropTrailingSeparator(wxString& path)
{
    if ( !path.empty() && path.Last() == '\\' )
        path.RemoveLast();
}

// Windows takes the exact name first, then any that differs only in case.
bool FindEnvironmentVariable(const wxString& name, wxString& value)
{
    if ( name.empty() || name.find('=') != wxString::npos )
        return false;
    if ( wxGetEnv(name, &value) )
        return true;

    for ( char** entry = environ; entry && *entry; ++entry )
    {
        const wxString text(*entry, wxConvLibc);
        const size_t equals = text.find('=');
        if ( equals != wxString::npos && equals > 0 && IsSameName(text.substr(0, equals), name) )
        {
            value = text.substr(equals + 1);
            return true;
        }
    }
    return false;
}

// As ExpandEnvironmentStringsW does it: an unknown %NAME% stays as it is,
// and so does a % with no other after it.
wxString ExpandEnvironmentVariables(const wxString& text)
{
    wxString out;
    size_t pos = 0;
    while ( pos < text.length() )
    {
        const size_t start = text.find('%', pos);
        if ( start == wxString::npos )
        {
            out += text.substr(pos);
            break;
        }
        out += text.substr(pos, start - pos);
        const size_t end = text.find('%', start + 1);
        if ( end == wxString::npos )
        {
            out += text.substr(start);
            break;
        }
        wxString value;
        if ( FindEnvironmentVariable(text.substr(start + 1, end - start - 1), value) )
            out += value;
        else
            out += text.substr(start, end - start + 1);
        pos = end + 1;
    }
    return out;
}

RegistryTree::Root GetTreeRoot(RegKey::StdKey root)
{
    switch ( root )
    {
        case RegKey::HKCR:
            return RegistryTree::ClassesRoot;
        case RegKey::HKCU:
            return RegistryTree::CurrentUser;
        case RegKey::HKLM:
            break;
    }
    return RegistryTree::LocalMachine;
}

// Whether `path` starts with the key `name`; `rest` is what comes after
// it and its separator. An empty name keeps its place: it names no key.
bool StartsWithKey(const wxString& path, const char* name, wxString& rest)
{
    const size_t length = strlen(name);
    if ( !IsSameName(path.substr(0, length), name) )
        return false;
    if ( path.length() == length )
        rest.clear();
    else if ( path[length] == '\\' && path.length() > length + 1 )
        rest = path.substr(length + 1);
    else if ( path[length] == '\\' )
        rest = "\\";
    else
        return false;
    return true;
}

// Where the file keeps what the 32-bit view names: the keys of
// HKLM\Software and the classes of HKCR\CLSID have a copy of their own
// below Wow6432Node; HKLM\Software\Classes is HKCR in both views.
void MapTo32BitView(RegistryTree::Root& root, wxString& path)
{
    wxString software, classes, ignored;
    if ( root == RegistryTree::LocalMachine && StartsWithKey(path, "Software", software) )
    {
        if ( StartsWithKey(software, "Wow6432Node", ignored) )
            return;
        if ( !StartsWithKey(software, "Classes", classes) )
        {
            path = path.substr(0, 8) + "\\Wow6432Node" + path.substr(8);
            return;
        }
        root = RegistryTree::ClassesRoot;
        path = classes;
    }
    if ( root == RegistryTree::ClassesRoot && StartsWithKey(path, "CLSID", ignored) )
        path = "Wow6432Node\\" + path;
}

} // anonymous namespace

RegKey::RegKey(StdKey root, const wxString& path, WOW64ViewMode mode)
    : m_root(root), m_path(path), m_view(mode)
{
    DropTrailingSeparator(m_path);
}

RegKey::RegKey(const RegKey& parent, const wxString& subkey)
    : m_root(parent.m_root), m_path(parent.m_path), m_view(parent.m_view)
{
    if ( !m_path.empty() && (subkey.empty() || subkey[0] != '\\') )
        m_path += '\\';
    m_path += subkey;
    DropTrailingSeparator(m_path);

    // In the 32-bit view a path below the parent's may map elsewhere.
    if ( parent.IsOpened() && m_view != WOW64ViewMode_32 )
    {
        m_parentTree = parent.m_tree;
        m_parentNode = parent.m_node;
        m_belowParent = parent.m_path.empty() ? 0 : std::min(m_path.length(), parent.m_path.length() + 1);
    }
}

const RegistryNode* RegKey::FindNode(const RegistryTree& tree) const
{
    if ( m_parentNode && &tree == m_parentTree.get() )
        return m_parentNode->FindPath(m_path.substr(m_belowParent));
    RegistryTree::Root root = GetTreeRoot(m_root);
    wxString path = m_path;
    if ( m_view == WOW64ViewMode_32 )
        MapTo32BitView(root, path);
    return tree.FindKey(root, path);
}

bool RegKey::Exists() const
{
    return IsOpened() || m_path.empty() || FindNode(*GetSystemRegistry()) != nullptr;
}

bool RegKey::OpenKey(AccessMode mode) const
{
    if ( IsOpened() && mode <= m_mode )
        return true;
    m_tree.reset();
    m_node = nullptr;
    m_subkeyNames.clear();

    const std::shared_ptr<const RegistryTree> tree = GetSystemRegistry();
    const RegistryNode* const node = FindNode(*tree);
    const long error = !node ? ERROR_FILE_NOT_FOUND
                     : mode == Write ? ERROR_ACCESS_DENIED
                     : ERROR_SUCCESS;
    if ( error != ERROR_SUCCESS )
    {
        LogError(wxString::Format(_("Can't open registry key '%s'"), GetName()), error);
        return false;
    }
    m_tree = tree;
    m_node = node;
    m_mode = mode;
    return true;
}

bool RegKey::Open(AccessMode mode)
{
    return OpenKey(mode);
}

bool RegKey::Close()
{
    m_subkeyNames.clear();
    m_node = nullptr;
    m_tree.reset();
    return true;
}

bool RegKey::HasValue(const wxString& name) const
{
    wxLogNull quiet;
    return OpenKey(Read) && m_node->FindValue(name);
}

bool RegKey::QueryValue(const wxString& name, wxString& value, bool raw) const
{
    // A key that does not open logs that, then the read fails as well.
    const RegistryValue* const found = OpenKey(Read) ? m_node->FindValue(name) : nullptr;
    if ( !found )
    {
        wxString fullName = GetName();
        if ( !name.empty() )
            fullName << "\\" << name;
        LogError(wxString::Format(_("Can't read value of '%s'"), fullName), ERROR_FILE_NOT_FOUND);
        return false;
    }

    value = ReadTextData(found->GetData());
    if ( found->GetType() == REG_EXPAND_SZ && !raw )
        value = ExpandEnvironmentVariables(value);
    return true;
}

bool RegKey::GetFirstKey(wxString& name, long& index)
{
    if ( !Open(Read) )
        return false;
    index = 0;
    return GetNextKey(name, index);
}

bool RegKey::GetNextKey(wxString& name, long& index) const
{
    if ( index == -1 )
        return false;
    if ( !IsOpened() )
    {
        LogError(wxString::Format(_("Can't enumerate subkeys of key '%s'"), GetName()),
                 ERROR_INVALID_HANDLE);
        return false;
    }

    // A key without subkeys lists its none again: the tree it holds stays
    // as it is.
    if ( m_subkeyNames.empty() )
        m_subkeyNames = m_node->GetSubkeyNamesInOrder();
    // Windows takes the index as unsigned: a negative one is past the end.
    if ( index < 0 || size_t(index) >= m_subkeyNames.size() )
    {
        index = -1;
        return false;
    }
    const std::u16string& subkey = m_subkeyNames[size_t(index++)];
    name = MakeString(subkey.data(), subkey.size());
    return true;
}

wxString RegKey::GetName(bool shortPrefix) const
{
    static const struct
    {
        StdKey root;
        const char* shortName;
        const char* longName;
    } names[] =
    {
        { HKCR, "HKCR", "HKEY_CLASSES_ROOT" },
        { HKCU, "HKCU", "HKEY_CURRENT_USER" },
        { HKLM, "HKLM", "HKEY_LOCAL_MACHINE" },
    };

    wxString name;
    for ( size_t i = 0; i < WXSIZEOF(names); ++i )
    {
        if ( names[i].root == m_root )
            name = shortPrefix ? names[i].shortName : names[i].longName;
    }
    if ( !m_path.empty() )
        name << "\\" << m_path;
    return name;
}
