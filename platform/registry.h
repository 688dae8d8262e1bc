#ifdef _WIN32
#include <wx/msw/registry.h>
typedef wxRegKey RegistryKey;
#else
#include "platform/unix/regkey.h"
typedef RegKey RegistryKey;
#endif
