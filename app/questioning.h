// Which questioner answers for a driver: the executable of its own
// bitness when that is not this one, else a child of this executable with
// --isolate, else this process.
#ifndef ASIOPROBE_APP_QUESTIONING_H
#define ASIOPROBE_APP_QUESTIONING_H

#include <memory>

#include "app/childquestioner.h"
#include "app/questioner.h"

class Questioning
{
public:
    explicit Questioning(const IsolationOptions& options);

    DriverQuestioner& For(const DriverEntry& entry);
    // True when any driver's process did not end by itself.
    bool AnyDriverFailed() const;

private:
    const IsolationOptions options;
    InProcessQuestioner inProcess;
    std::unique_ptr<ChildQuestioner> own;
    std::unique_ptr<ChildQuestioner> other;
};

#endif
