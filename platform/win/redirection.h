// File-system redirection turned off for the calling thread while an object
// lives: a 32-bit process on a 64-bit Windows opens SysWOW64 where it names
// System32, and a 64-bit driver's file is the one in System32 itself.
#ifndef ASIOPROBE_PLATFORM_WIN_REDIRECTION_H
#define ASIOPROBE_PLATFORM_WIN_REDIRECTION_H

namespace platform
{

// Nothing is loaded while it is off: DLL loading goes through the same
// redirection, and System32 would then give a 64-bit DLL.
class RedirectionOff
{
public:
    // Off only where it would otherwise change the file: for the files of
    // a process of `bits` 64 seen from a 32-bit one on a 64-bit Windows.
    explicit RedirectionOff(int bits);
    ~RedirectionOff();
    RedirectionOff(const RedirectionOff&) = delete;
    RedirectionOff& operator=(const RedirectionOff&) = delete;

private:
    void* previous;
    bool off;
};

} // namespace platform

#endif
