// The text form of a Script; README.md describes it.
#ifndef ASIOPROBE_TESTDRIVER_PARSER_H
#define ASIOPROBE_TESTDRIVER_PARSER_H

#include <string>

#include "testdriver/script.h"

namespace testdriver
{

// Applies every line of `text` to `script`. On the first faulty line it
// stops and returns false with "line N: reason" in `error`.
bool ParseScript(const std::string& text, Script& script, std::string& error);

} // namespace testdriver

#endif
