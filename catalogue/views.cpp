/*
 * Turns the option's text into a list of view bitnesses, then drops what the system can't offer.
 */
#include "catalogue/views.h"

#include <algorithm>

#include <wx/intl.h>
#include <wx/log.h>

namespace
{

struct ViewName
{
    const char* name;
    int bits[2];    // 0: no second view
};

// In the order the report lists the views.
static const ViewName kViewNames[] = {
    { "64", { 64, 0 } },
    { "32", { 32, 0 } },
    { "all", { 64, 32 } },
};

} // anonymous namespace

bool ParseViews(const wxString& text, std::vector<int>& views)
{
    for ( const ViewName& row : kViewNames )
    {
        // The match is exact, so "ALL" names nothing, and the caller's list is left as it was.
        if ( text != row.name )
            continue;
        views.clear();
        // The zero filler is skipped: "64" gives one view, "all" gives 64 and then 32.
        for ( int bits : row.bits )
        {
            if ( bits )
                views.push_back(bits);
        }
        return true;
    }
    return false;
}

bool KeepViewsOfSystem(std::vector<int>& views, bool has64BitView)
{
    if ( has64BitView || std::find(views.begin(), views.end(), 64) == views.end() )
        return true;
    // A lone 64 leaves nothing to read and fails with the list unchanged; 64 and 32 shrink to 32.
    if ( views.size() == 1 )
    {
        wxLogError(wxGetTranslation("This Windows is 32-bit: it has no 64-bit registry view to read."));
        return false;
    }
    views.erase(std::remove(views.begin(), views.end(), 64), views.end());
    wxLogVerbose(wxGetTranslation("This Windows is 32-bit: its only registry view, the 32-bit one, "
                                  "is read."));
    return true;
}
