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
    const bool answered = questioner.Question(entry, info, failure);
    // The stream's lines name the inputs, also at level 2.
    if ( answered )
        ChildProtocol::SendAnswers(info, level >= 3 || streamSeconds > 0, add);
    else
        add(ChildProtocol::FailureLine(failure));
    // The answers are out before the driver streams, so that the parent
    // reports the driver's block even when the stream takes the process
    // down, as a run without --isolate has printed it by then.
    bool sent = channel.Send(ChildProtocol::kPrinted);
    if ( answered && streamSeconds > 0 )
    {
        StreamFigures figures;
        questioner.Stream(entry, info, int(streamSeconds), figures, failure);
        add(ChildProtocol::StreamLine(figures));
        sent = channel.Send(ChildProtocol::kStreamed);
    }
    // The driver is released whether "release" came or the parent has gone.
    if ( sent )
        channel.ReadLine(line);
    questioner.Release(entry, failure);
    channel.Send(ChildProtocol::kReleased);
    return 0;
}
