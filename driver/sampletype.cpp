/*
 * Turns sample type codes into names by searching a constant table. The codes have gaps, such as 5
 * to 7, so each row carries its own code and the position in the table means nothing.
 */
#include "driver/sampletype.h"

#include <wx/intl.h>

namespace
{

struct SampleTypeRow
{
    ASIOSampleType type;
    const wchar_t* name;
};

static const SampleTypeRow kSampleTypeNames[] = {
    { 0, L"ASIOSTInt16MSB" },
    { 1, L"ASIOSTInt24MSB" },
    { 2, L"ASIOSTInt32MSB" },
    { 3, L"ASIOSTFloat32MSB" },
    { 4, L"ASIOSTFloat64MSB" },
    { 8, L"ASIOSTInt32MSB16" },
    { 9, L"ASIOSTInt32MSB18" },
    { 10, L"ASIOSTInt32MSB20" },
    { 11, L"ASIOSTInt32MSB24" },
    { 16, L"ASIOSTInt16LSB" },
    { 17, L"ASIOSTInt24LSB" },
    { 18, L"ASIOSTInt32LSB" },
    { 19, L"ASIOSTFloat32LSB" },
    { 20, L"ASIOSTFloat64LSB" },
    { 24, L"ASIOSTInt32LSB16" },
    { 25, L"ASIOSTInt32LSB18" },
    { 26, L"ASIOSTInt32LSB20" },
    { 27, L"ASIOSTInt32LSB24" },
    { 32, L"ASIOSTDSDInt8LSB1" },
    { 33, L"ASIOSTDSDInt8MSB1" },
    { 40, L"ASIOSTDSDInt8NER8" },
};

} // anonymous namespace

const wchar_t* FindSampleTypeName(ASIOSampleType type)
{
    for ( size_t i = 0; i < WXSIZEOF(kSampleTypeNames); ++i )
    {
        if ( kSampleTypeNames[i].type == type )
            return kSampleTypeNames[i].name;
    }
    return nullptr;
}

// Only the fallback goes through translation; the type names are printed as they stand. Code 18
// gives ASIOSTInt32LSB, while 5 has no row and gives the fallback.
wxString SampleTypeName(ASIOSampleType type)
{
    const wchar_t* name = FindSampleTypeName(type);
    return name ? wxString(name) : wxGetTranslation("???");
}
