// A driver's file as the reports describe it: its size in 64 bits and its
// time in UTC whatever the local zone, from a host path; a path that names
// no file here gives nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "scopedenv.h"
#include "tempdir.h"
#include "platform/fileinfo.h"

namespace
{

namespace fs = std::filesystem;

class FileInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.Path().empty());
        root = dir.Path();
    }

    // A file of `size` bytes (sparse beyond what is written) changed at `time`.
    std::string MakeFile(const char* name, uintmax_t size, time_t time)
    {
        const std::string path = root + "/" + name;
        std::ofstream(path) << "MZ";
        fs::resize_file(path, size);
        const utimbuf times = { time, time };
        EXPECT_EQ(0, utime(path.c_str(), &times));
        return path;
    }

    TempDir dir{ "fileinfo-test" };
    std::string root;
};

TEST_F(FileInfoTest, SizeAndTimeInUtcWhateverTheLocalZone)
{
    // Far from UTC, with summer time on the day below: a local time would
    // show.
    std::unique_ptr<ScopedEnv> zone(new ScopedEnv("TZ", "America/St_Johns"));
    tzset();
    const struct
    {
        const char* name;
        uintmax_t size;
        time_t time;
        const char* modified;
    } rows[] = {
        { "epoch.dll", 0, 0, "1970-01-01T00:00:00Z" },
        { "leap-day.dll", 2, 951868799, "2000-02-29T23:59:59Z" },
        { "summer.dll", 4096, 1783036800, "2026-07-03T00:00:00Z" },
        // Beyond 32 bits of size, and of seconds.
        { "large.dll", uintmax_t(5) << 30, 4102444800, "2100-01-01T00:00:00Z" },
    };
    for ( const auto& row : rows )
    {
        platform::FileInfo info;
        info.fileVersion = "left from before";
        ASSERT_TRUE(platform::ReadFileInfo(MakeFile(row.name, row.size, row.time), 64, info)) << row.name;
        EXPECT_EQ(row.size, info.size) << row.name;
        EXPECT_EQ(row.modified, info.modified.utf8_string()) << row.name;
        // Linux has no version resource to read.
        EXPECT_TRUE(info.fileVersion.empty() && info.productVersion.empty()
                    && info.productName.empty() && info.companyName.empty()) << row.name;
    }
    zone.reset();
    tzset();
}

TEST_F(FileInfoTest, PathsThatNameNoFileHereGiveNothing)
{
    MakeFile("x.dll", 2, 0);
    // No registry from a Wine prefix: a drive path names no file here.
    ScopedEnv prefix("WINEPREFIX", nullptr);
    for ( const std::string& path : { root + "/missing.dll", std::string("x.dll"),
                                      std::string("C:\\windows\\system32\\x.dll"), std::string() } )
    {
        platform::FileInfo info;
        EXPECT_FALSE(platform::ReadFileInfo(path, 64, info)) << path;
    }
}

} // anonymous namespace
