// libFuzzer target for the registry-file reader: any bytes, as a user's
// file may hold, parsed into a tree that is walked, then scanned for ASIO
// drivers as the tool scans it. Besides the sanitizers' reports, two
// promises of regfile.h are checked: a failed parse leaves the tree empty,
// and every subkey is found again under its own name.
#include <cstdint>
#include <cstdlib>

#include <wx/init.h>
#include <wx/log.h>

#include "catalogue/scan.h"
#include "platform/unix/processregistry.h"
#include "platform/unix/regfile.h"

namespace
{

// The parser's error lines are formatted, as for a user, then dropped.
class DroppingLog : public wxLog
{
protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString&) override {}
};

void Walk(const RegistryNode& node, unsigned depth)
{
    const std::vector<std::u16string> names = node.GetSubkeyNamesInOrder();
    if ( names.size() != node.GetSubkeyCount() )
        std::abort();
    for ( size_t i = 0; i < names.size(); ++i )
    {
        const RegistryNode* const subkey = node.FindSubkey(MakeString(names[i].data(), names[i].size()));
        if ( !subkey )
            std::abort();
        // Two names Windows takes for one never stand side by side.
        if ( i > 0 && !WindowsOrder()(names[i - 1], names[i]) )
            std::abort();
        Walk(*subkey, depth + 1);
    }
    for ( const wxString& name : { wxString(), wxString("CLSID") } )
    {
        if ( const RegistryValue* value = node.FindValue(name) )
            ReadTextData(value->GetData());
    }
}

} // anonymous namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static wxInitializer initializer;
    delete wxLog::SetActiveTarget(new DroppingLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RegistryTree tree;
    const bool parsed = ParseRegistryText(data, size, "fuzz.reg", tree);
    if ( !parsed && !tree.IsEmpty() )
        std::abort();
    Walk(tree.GetRootNode(RegistryTree::LocalMachine), 0);
    Walk(tree.GetRootNode(RegistryTree::CurrentUser), 0);

    UseRegistry(std::move(tree));
    DriverList drivers;
    ScanDrivers(drivers);
    // The tool keeps its entries to the end; here each input must clean up.
    drivers.DeleteContents(true);
    drivers.Clear();
    ForgetRegistry();
    return 0;
}
