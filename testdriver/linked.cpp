// In the linked test driver only: a call into its own DLL as the driver
// loads, so that the import is in its table and is used.
extern "C" __declspec(dllimport) int TestdriverLibAnswer();

namespace
{

[[maybe_unused]] const int kLibAnswer = TestdriverLibAnswer();

} // anonymous namespace
