// The trace file of one CLSID: one line per call, appended and closed at
// once so that it survives the host crashing right afterwards. README.md
// describes the lines.
#ifndef ASIOPROBE_TESTDRIVER_TRACE_H
#define ASIOPROBE_TESTDRIVER_TRACE_H

#include <cstdint>
#include <string>

#include "testdriver/abi.h"

namespace testdriver
{

class Trace
{
public:
    explicit Trace(const std::string& path) : m_path(path) {}

    void Write(const std::string& line) const;

private:
    std::string m_path;
};

// The forms of values in trace lines.
std::string GuidText(const GUID& id);        // {0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}
std::string HexText(uint32_t value);          // 0x80004002
std::string PointerText(const void* pointer); // 0x0, 0x7ffd1234
std::string RateText(double rate);            // 44100, 44100.5
std::string QuotedText(const std::string& bytes);
std::string StdoutText();                     // stdout=1234 or stdout=none

} // namespace testdriver

#endif
