// Operating-system services the port needs, behind our own small interface.
#pragma once

namespace plat {

// Debug output: the text goes to standard error (the headless stand-in for a debugger channel).
void DebugOutput(const char* text);

} // namespace plat
