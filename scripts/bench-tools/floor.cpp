// The least that a listing costs: the bare program reading the file named
// by ASIOPROBE_REGISTRY whole, one stat of each DLL path, and the report's
// bytes written to standard output, all given by the bench.
//
//   bench-floor <file of DLL paths, one a line> <file of the report>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include <wx/app.h>
#include <wx/file.h>
#include <wx/utils.h>

namespace
{

bool ReadWhole(const wxString& path, std::string& bytes)
{
    wxFile file;
    if ( !file.Open(path) )
        return false;
    bytes.resize(file.Length());
    return file.Read(&bytes[0], bytes.size()) == ssize_t(bytes.size());
}

} // anonymous namespace

class FloorApp : public wxAppConsole
{
public:
    // Its arguments are its own: wx's command line is not parsed.
    bool OnInit() override { return true; }

    int OnRun() override
    {
        wxString registry;
        std::string bytes, paths, report;
        if ( argc != 3 || !wxGetEnv("ASIOPROBE_REGISTRY", &registry)
             || !ReadWhole(registry, bytes) || !ReadWhole(argv[1], paths) || !ReadWhole(argv[2], report) )
            return 2;
        size_t found = 0;
        for ( size_t start = 0, end; (end = paths.find('\n', start)) != std::string::npos; start = end + 1 )
        {
            struct stat info;
            paths[end] = '\0';
            found += stat(paths.c_str() + start, &info) == 0;
        }
        fwrite(report.data(), 1, report.size(), stdout);
        return found > 0 || paths.empty() ? 0 : 1;
    }
};

IMPLEMENT_APP_CONSOLE(FloorApp)
