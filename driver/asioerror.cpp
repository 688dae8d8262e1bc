/*
 * Looks up the symbolic name of an ASIO result code by walking a constant table from the top. The
 * names are string literals, so a caller may keep the pointer and must not free it.
 */
#include "driver/asioerror.h"

#include <cstddef>

namespace
{

struct AsioErrorName
{
    ASIOError code;
    const char* name;
};

static const AsioErrorName kAsioErrorNames[] = {
    { ASE_OK, "ASE_OK" },
    { ASE_SUCCESS, "ASE_SUCCESS" },
    { ASE_NotPresent, "ASE_NotPresent" },
    { ASE_HWMalfunction, "ASE_HWMalfunction" },
    { ASE_InvalidParameter, "ASE_InvalidParameter" },
    { ASE_InvalidMode, "ASE_InvalidMode" },
    { ASE_SPNotAdvancing, "ASE_SPNotAdvancing" },
    { ASE_NoClock, "ASE_NoClock" },
    { ASE_NoMemory, "ASE_NoMemory" },
};

} // anonymous namespace

const char* FindAsioErrorName(ASIOError code)
{
    for ( const AsioErrorName& row : kAsioErrorNames )
    {
        if ( row.code == code )
            return row.name;
    }
    return nullptr;
}
