// The least that a listing costs: the bare program reading the file named
// by ASIOPROBE_REGISTRY whole, one stat of each DLL path, and the report's
// bytes written to standard output, all given by the bench.
//
//   bench-floor <file of DLL paths, one a line> <file of the report>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <wx/app.h>
#include <wx/utils.h>

namespace
{

bool ReadWhole(const char* path, std::string& bytes)
{
    std::ifstream file(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad() && file.is_open();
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
             || !ReadWhole(registry.fn_str(), bytes)
             || !ReadWhole(argv[1].fn_str(), paths) || !ReadWhole(argv[2].fn_str(), report) )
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
