/*
 * Picks who questions a driver and creates child questioners on first use, keeping them for later
 * drivers so that their failures can be asked for at the end.
 */
#include "app/questioning.h"

#include "platform/process.h"

Questioning::Questioning(const IsolationOptions& isolation)
    : options(isolation)
{
}

DriverQuestioner& Questioning::For(const DriverEntry& entry)
{
    // An empty path leaves the driver to this executable.
    const wxString otherExecutable = platform::ExecutableForView(entry.GetViewBits());
    if ( !otherExecutable.empty() )
    {
        // One view besides this process's own: one such executable.
        if ( !other )
            other.reset(new ChildQuestioner(options, otherExecutable, entry.GetViewBits()));
        return *other;
    }
    if ( !options.isolate )
        return inProcess;
    if ( !own )
        own.reset(new ChildQuestioner(options, platform::ExecutablePath(), 0));
    return *own;
}

bool Questioning::AnyDriverFailed() const
{
    // A null pointer means that questioner was never needed.
    return (own && own->AnyDriverFailed()) || (other && other->AnyDriverFailed());
}
