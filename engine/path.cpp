// Path and text helpers of the engine.
#include "engine/path.h"

#include <cctype>

// Works on paths as plain text: one loop turns both separator characters into the chosen one and
// collapses runs, the directory helper feeds its result through the same loop, and none of the
// helpers touches a disk.
std::string PathSeparatorsNormalize(const std::string& path, char separator) {
    if (path.size() > kPathMaxLength) return std::string();
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        bool isSeparator = (c == '/' || c == '\\');
        if (!isSeparator) {
            out += c;
        } else if (out.empty() || out.back() != separator) {
            out += separator;
        }
    }
    return out;
}

std::string PathNormalize(const std::string& path) {
    return PathSeparatorsNormalize(path, '\\');
}

std::string PathFileName(const std::string& path) {
    size_t last = path.find_last_of("/\\");
    return last == std::string::npos ? path : path.substr(last + 1);
}

std::string PathDirectory(const std::string& path) {
    size_t last = path.find_last_of("/\\");
    std::string folder = last == std::string::npos ? std::string() : path.substr(0, last);
    // The separator is appended before normalising, so a folder that already ends in one does not
    // get two: "a//b.txt" is cut to "a/", becomes "a//" and comes out as "a\".
    return PathNormalize(folder + "/");
}

std::string StringToLower(const std::string& text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string IntToText(int n) {
    return std::to_string(n);
}
