// A directory of a test's own below /tmp, removed with all it holds.
#ifndef ASIOPROBE_TESTS_TEMPDIR_H
#define ASIOPROBE_TESTS_TEMPDIR_H

#include <stdlib.h>

#include <filesystem>
#include <string>

class TempDir
{
public:
    // Empty when it could not be made.
    explicit TempDir(const std::string& name)
    {
        std::string pattern = "/tmp/" + name + ".XXXXXX";
        if ( mkdtemp(&pattern[0]) )
            m_path = pattern;
    }
    ~TempDir()
    {
        if ( !m_path.empty() )
            std::filesystem::remove_all(m_path);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

#endif
