// The child's run (app/questionchild.h) questions the one driver that the
// parent names in this process and sends its answers to the parent as facts.
#include "app/questionchild.h"

#include <wx/intl.h>
#include <wx/log.h>

#include "app/childprotocol.h"
#include "app/questioner.h"
#include "platform/drivercall.h"
#include "platform/process.h"

int RunQuestionChild(const wxString& channelText, long level, long streamSeconds)
{
    platform::PrepareChildProcess();
    platform::ParentChannel channel;
    if ( !channel.Open(channelText) )
    {
        wxLogError(wxGetTranslation("'%s' is not a correct value for option '%s'."),
                   channelText, "question");
        return -1;
    }
    platform::SendDriverCallReports(channel);

    std::string line;
    DriverEntry entry;
    if ( !channel.ReadLine(line) || !ChildProtocol::ReadDriverLine(line, entry) )
    {
        wxLogError(wxGetTranslation("No driver to question came from the parent process."));
        return -1;
    }

    InProcessQuestioner questioner;
    DriverInfo info;
    DriverFailure failure;
    const ChildProtocol::Sink add = [&channel](const std::string& fact) {
        channel.Send(fact.c_str());
    };
    if ( questioner.Question(entry, info, failure) )
    {
        // The stream's lines name the inputs, also at level 2.
        ChildProtocol::SendAnswers(info, level >= 3 || streamSeconds > 0, add);
        StreamFigures figures;
        if ( streamSeconds > 0 && questioner.Stream(entry, info, int(streamSeconds), figures) )
            add(ChildProtocol::StreamLine(figures));
    }
    else
        add(ChildProtocol::FailureLine(failure));
    // The driver is released whether "release" came or the parent has gone.
    if ( channel.Send(ChildProtocol::kPrinted) )
        channel.ReadLine(line);
    questioner.Release(entry, failure);
    channel.Send(ChildProtocol::kReleased);
    return 0;
}
