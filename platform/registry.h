// The registry as the catalogue reads it: wx's wxRegKey on Windows;
// elsewhere a stand-in with the calls the catalogue makes, and wxRegKey's
// results and log lines, with Windows' error codes and texts, over the
// read-only registry of platform/unix/regtree.h; and where its contents
// come from.
#ifndef ASIOPROBE_PLATFORM_REGISTRY_H
#define ASIOPROBE_PLATFORM_REGISTRY_H

#include <wx/string.h>

#ifdef _WIN32
#include <wx/msw/registry.h>
typedef wxRegKey RegistryKey;
#else
#include <memory>
#include <string>
#include <vector>

class RegistryNode;
class RegistryTree;

class RegKey
{
public:
    enum StdKey { HKCR, HKCU, HKLM };
    enum AccessMode { Read, Write };
    // Default and 64 are the file's own view; in the 32-bit one HKLM\Software
    // is HKLM\Software\Wow6432Node and HKCR\CLSID is HKCR\Wow6432Node\CLSID,
    // as a 32-bit process sees them on a 64-bit Windows.
    enum WOW64ViewMode { WOW64ViewMode_Default, WOW64ViewMode_32, WOW64ViewMode_64 };

    // Nothing is opened here; one trailing backslash of the path is dropped.
    RegKey(StdKey root, const wxString& path, WOW64ViewMode mode = WOW64ViewMode_Default);
    // In the parent's view.
    RegKey(const RegKey& parent, const wxString& subkey);
    ~RegKey() { Close(); }

    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // Silent: true when the key is open, the path is empty or the key opens
    // for reading.
    bool Exists() const;

    // The registry is read-only: opening for writing is denied.
    bool Open(AccessMode mode = Read);
    bool Close();
    bool IsOpened() const { return m_node != nullptr; }

    // Silent. "" names the key's default value.
    bool HasValue(const wxString& name) const;

    // Text up to the first NUL whatever the value's type; REG_EXPAND_SZ
    // gets its %NAME% expanded from the environment unless raw. On failure
    // the text is left as it was.
    bool QueryValue(const wxString& name, wxString& value, bool raw) const;
    bool QueryValue(const wxString& name, wxString& value) const
        { return QueryValue(name, value, false); }

    // Subkeys in Windows' order; index is -1 once they are all read.
    bool GetFirstKey(wxString& name, long& index);
    bool GetNextKey(wxString& name, long& index) const;

    // "HKLM\software\asio", or "HKEY_LOCAL_MACHINE\software\asio": the
    // path as given, whatever the view.
    wxString GetName(bool shortPrefix = true) const;
    WOW64ViewMode GetView() const { return m_view; }

private:
    // Const members open the key on demand, as wxRegKey's do: being open
    // changes nothing about the key a RegKey names.
    bool OpenKey(AccessMode mode) const;
    const RegistryNode* FindNode(const RegistryTree& tree) const;

    StdKey m_root;
    wxString m_path;
    WOW64ViewMode m_view;
    // A key made from an open one is looked up below it, as Windows opens a
    // subkey of an open key, as long as the registry is the one the parent
    // was opened in; m_path goes on below it from m_belowParent.
    std::shared_ptr<const RegistryTree> m_parentTree;
    const RegistryNode* m_parentNode = nullptr;
    size_t m_belowParent = 0;
    // An open key keeps the tree it was opened in, whatever the registry
    // is replaced with meanwhile.
    mutable std::shared_ptr<const RegistryTree> m_tree;
    mutable const RegistryNode* m_node = nullptr;
    mutable AccessMode m_mode = Read;
    // The names of the subkeys in Windows' order, copied when the open key
    // is first listed.
    mutable std::vector<std::u16string> m_subkeyNames;
};

typedef RegKey RegistryKey;
#endif

namespace platform
{

// "system" (Windows' own registry), "file" (the file that `path` names),
// "winePrefix" (the system.reg of the Wine prefix that `path` names) or
// "none"; `path` is empty for the first and the last.
void GetRegistrySource(wxString& kind, wxString& path);

// Reads the registry the report comes from, once. False when one was named
// (ASIOPROBE_REGISTRY, WINEPREFIX, ~/.wine's system.reg that exists) and
// cannot be read or is refused whole; `reason` says why, and the reader has
// logged it. Windows: true.
bool LoadRegistry(wxString& reason);

} // namespace platform

#endif
