// Path and text helpers of the engine: separator normalisation, file name and folder of a path.
#pragma once
#include <string>

// Longest path the helpers accept, in characters.
constexpr size_t kPathMaxLength = 4095;

// The path with every '/' and '\' turned into separator and each run of separators collapsed
// into one (a leading pair too). A path longer than kPathMaxLength gives an empty text, which
// opens nothing.
std::string PathSeparatorsNormalize(const std::string& path, char separator = '\\');
// PathSeparatorsNormalize with '\': used before every file-system call of the port.
std::string PathNormalize(const std::string& path);
// The text after the last '/' or '\' (the whole path when it has none).
std::string PathFileName(const std::string& path);
// The text before the last '/' or '\' (empty when there is none) followed by a separator,
// normalised ("a/b/c.txt" gives "a\b\"; "c.txt" gives "\").
std::string PathDirectory(const std::string& path);
// A copy with every character passed through tolower.
std::string StringToLower(const std::string& text);
// The decimal text of n.
std::string IntToText(int n);
