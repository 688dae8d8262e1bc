// Sets or clears an environment variable for the scope, and puts it back.
#ifndef ASIOPROBE_TESTS_SCOPEDENV_H
#define ASIOPROBE_TESTS_SCOPEDENV_H

#include <cstdlib>
#include <string>

class ScopedEnv
{
public:
    // A null `value` clears the variable for the scope.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        const char* old = getenv(name);
        // Tells a variable that was unset from one set to an empty string, so each is put back as
        // it was. The text is copied, as setenv may invalidate getenv's pointer.
        m_had = old != nullptr;
        if ( m_had )
            m_old = old;
        if ( value )
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if ( m_had )
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name, m_old;
    bool m_had;
};

#endif
