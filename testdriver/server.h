// The in-process server around the test driver: DllGetClassObject hands
// out a class factory per CLSID that has a script; DllCanUnloadNow says
// whether any object or lock is alive.
#ifndef ASIOPROBE_TESTDRIVER_SERVER_H
#define ASIOPROBE_TESTDRIVER_SERVER_H

#include "testdriver/abi.h"

namespace testdriver
{

// Counts the server's objects and locks alive: +1 or -1.
void CountObject(int change);

} // namespace testdriver

extern "C" testdriver::HRESULT TESTDRIVER_STDCALL
DllGetClassObject(const testdriver::CLSID* clsid, const testdriver::IID* iid, void** out);
extern "C" testdriver::HRESULT TESTDRIVER_STDCALL DllCanUnloadNow();

#endif
