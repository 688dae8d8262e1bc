// Child processes as isolation sees them, played by the shell: lines both
// ways, how a child ended, the deadline, and a child that ends while a
// process it started still holds the channel.
#include <string>

#include <gtest/gtest.h>
#include <wx/arrstr.h>

#include "platform/process.h"

namespace
{

using platform::ChannelWait;
using platform::ChildProcess;
using platform::ProcessEnd;

// Starts `sh -c script OUT IN`: the script reaches the channel's child end
// as "$0" (write) and "$1" (read).
bool StartShell(ChildProcess& child, const char* script)
{
    wxString channel, error;
    if ( !child.OpenChannel(channel, error) )
        return false;
    wxArrayString arguments;
    arguments.Add("-c");
    arguments.Add(script);
    arguments.Add(channel.BeforeFirst(':'));
    arguments.Add(channel.AfterFirst(':'));
    return child.Start("/bin/sh", arguments, error);
}

TEST(ChildProcess, LinesGoBothWaysAndTheEndIsTheExitStatus)
{
    ChildProcess child;
    ASSERT_TRUE(StartShell(child, "printf 'one\\ntwo\\n' >&\"$0\"; read word <&\"$1\";"
                                  " echo \"got $word\" >&\"$0\"; exit 7"));
    std::string line;
    ASSERT_EQ(ChannelWait::Line, child.ReadLine(10000, line));
    EXPECT_EQ("one", line);
    ASSERT_EQ(ChannelWait::Line, child.ReadLine(10000, line));
    EXPECT_EQ("two", line);
    ASSERT_TRUE(child.Send("release"));
    ASSERT_EQ(ChannelWait::Line, child.ReadLine(10000, line));
    EXPECT_EQ("got release", line);
    EXPECT_EQ(ChannelWait::Closed, child.ReadLine(10000, line));
    ProcessEnd end;
    ASSERT_TRUE(child.WaitForEnd(10000, end));
    EXPECT_FALSE(end.crashed);
    EXPECT_EQ(7, end.status);
}

TEST(ChildProcess, AChildThatEndsIsSeenThoughWhatItStartedHoldsTheChannel)
{
    ChildProcess child;
    // The sleep outlives the deadline: waiting for the channel alone would
    // time out.
    ASSERT_TRUE(StartShell(child, "sleep 8 & exit 3"));
    std::string line;
    EXPECT_EQ(ChannelWait::Closed, child.ReadLine(5000, line));
    ProcessEnd end;
    ASSERT_TRUE(child.WaitForEnd(0, end));
    EXPECT_EQ(3, end.status);
}

TEST(ChildProcess, ASignalIsACrashWithItsName)
{
    ChildProcess child;
    ASSERT_TRUE(StartShell(child, "kill -SEGV $$"));
    std::string line;
    EXPECT_EQ(ChannelWait::Closed, child.ReadLine(10000, line));
    ProcessEnd end;
    ASSERT_TRUE(child.WaitForEnd(10000, end));
    EXPECT_TRUE(end.crashed);
    EXPECT_EQ("signal 11, Segmentation fault", end.cause);
}

TEST(ChildProcess, TheDeadlinePassesAndStopKills)
{
    ChildProcess child;
    ASSERT_TRUE(StartShell(child, "exec sleep 30"));
    std::string line;
    EXPECT_EQ(ChannelWait::TimedOut, child.ReadLine(200, line));
    ProcessEnd end;
    EXPECT_FALSE(child.WaitForEnd(0, end));
    child.Stop();
    ASSERT_TRUE(child.WaitForEnd(0, end));
    EXPECT_TRUE(end.crashed);
    EXPECT_EQ("signal 9, Killed", end.cause);
}

TEST(ChildProcess, AProgramThatCannotStartIsAnError)
{
    ChildProcess child;
    wxString channel, error;
    ASSERT_TRUE(child.OpenChannel(channel, error));
    EXPECT_FALSE(child.Start("/nonexistent/asioprobe", wxArrayString(), error));
    EXPECT_EQ("error 2: No such file or directory", error);
}

} // anonymous namespace
