// The options that a child questioner needs. They are read with the other
// options (app/dumpapp.cpp) and handed to each questioner (app/questioning.h).
#ifndef ASIOPROBE_APP_ISOLATIONOPTIONS_H
#define ASIOPROBE_APP_ISOLATIONOPTIONS_H

struct IsolationOptions
{
    // These are the default and the largest time-out that the deadline's
    // arithmetic holds on every system: its nanoseconds, added to the
    // clock's, fit in 64 bits for centuries, and it is a long on Windows too.
    static const long kDefaultTimeoutSeconds = 30;
    static const long kMaxTimeoutSeconds = 2147483647;

    bool isolate = false;
    long timeoutSeconds = kDefaultTimeoutSeconds;
    long level = 1;
    bool verbose = false;
    // --stream: the seconds each driver streams, 0 without it.
    long streamSeconds = 0;
};

#endif
