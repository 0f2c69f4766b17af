// Counting in captured log text (plat::DebugCaptureStart / DebugCaptureTake): how many times a
// text occurs, for the "said once" checks of missing files and data.
#pragma once
#include <cstddef>
#include <string>

size_t Occurrences(const std::string& text, const std::string& what);
