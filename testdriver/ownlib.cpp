// A DLL of the linked test driver's own, which it imports and which is
// found in the driver's folder only.
extern "C" __declspec(dllexport) int TestdriverLibAnswer()
{
    return 1;
}
