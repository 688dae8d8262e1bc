/*
 * Maps a scan step to its report name by searching a constant table; the result is a string
 * literal, which callers must not free.
 */
#include "catalogue/scanstep.h"

#include <cstddef>

namespace
{

struct ScanStepRow
{
    ScanStep step;
    const char* name;
};

// Rows are matched by their step, not their position, so order is free.
static const ScanStepRow kScanStepNames[] = {
    { kScanAsioKeyMissing, "asioKey" },
    { kScanAsioKeyUnopened, "openAsioKey" },
    { kScanDriverKey, "openDriverKey" },
    { kScanClsidValue, "clsidValue" },
    { kScanClassKey, "classKey" },
    { kScanServerKey, "inprocServer32" },
    { kScanLibrary, "library" },
};

} // anonymous namespace

const char* ScanStepName(ScanStep step)
{
    for ( const ScanStepRow& row : kScanStepNames )
    {
        if ( row.step == step )
            return row.name;
    }
    // A new enumerator without a row also ends here.
    return "unknown";
}
