// The names of ASIOSampleType's codes, as the reports print them.
#ifndef ASIOPROBE_DRIVER_SAMPLETYPE_H
#define ASIOPROBE_DRIVER_SAMPLETYPE_H

#include <wx/string.h>

#include "driver/asio.h"

// The name of a sample type code, or null when it has none.
const wchar_t* FindSampleTypeName(ASIOSampleType type);
// The same, "???" when it has none.
wxString SampleTypeName(ASIOSampleType type);

#endif
