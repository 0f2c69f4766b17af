// Ini files.
#include "engine/ini_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>
#include <vector>

#include "engine/file_stream.h"
#include "engine/log.h"

namespace {
bool IsTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Trim(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && IsTrimmed(text[first]))
        ++first;
    while (last > first && IsTrimmed(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

void ProcessLine(const std::string& line, IniFile* ini, std::string* section, bool* inSection) {
    size_t open = line.find('[');
    size_t close = line.find(']');
    // Both brackets make a header line, unless the '[' follows the ']' at once ("]["): that line
    // is read as a key line. With the ']' first, the name is the text between the two.
    if (open != std::string::npos && close != std::string::npos && open != close + 1) {
        // "[Video]" and "]Video[" both name the section "Video". Text outside the brackets is
        // dropped, so "size=[4]" opens a section "4" and sets no key.
        const size_t from = open < close ? open + 1 : close + 1;
        const size_t to = open < close ? close : open;
        *section = Trim(line.substr(from, to - from));
        *inSection = true;
        return;
    }
    // Key lines before the first header belong to no section and are dropped.
    if (!*inSection) return;
    size_t equals = line.find('=');
    if (equals == std::string::npos) return;
    // The line is not trimmed before this test, so a comment mark counts only in the first column.
    if (line[0] == '#' || line.compare(0, 2, "//") == 0) return;
    std::string key = Trim(line.substr(0, equals));
    if (key.empty()) return;
    std::string value = Trim(line.substr(equals + 1));
    // An empty value stores nothing, so an earlier value of the same key stays.
    if (value.empty()) return;
    // The earlier mark wins; npos is the largest size_t, so the minimum also works when a mark is
    // missing. The mark needs a space before it: "5 // max" becomes "5", while "a#b" stays whole.
    size_t comment = std::min(value.find(" #"), value.find(" //"));
    if (comment != std::string::npos) {
        value.erase(comment);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
    }
    // IniIntGet builds the same "section&key" text for its lookup, so the two must change
    // together. A repeated key replaces the earlier value.
    ini->entries[*section + "&" + key] = value;
}
} // namespace

int32_t IniParse(const char* path, IniFile* ini) {
    if (!ini) return INI_OPEN_FAILED;
    if (!path || !*path) return INI_OPEN_FAILED;
    // Entries from an earlier parse are not cleared; a second file adds to them and replaces equal
    // keys.
    ini->path = path;
    FileStream file;
    ini->loaded = file.Open(path, FILE_OPEN_READ) ? 1 : 0;
    if (!ini->loaded) return INI_OPEN_FAILED;
    long size = file.Size();
    if (size < 0 || size > kIniMaxFileSize || !file.Rewind()) {
        if (size > kIniMaxFileSize)
            EngineLogWrite(LOG_WARNING_1, "Ini", "%.200s: file too large (%ld bytes)", path, size);
        ini->loaded = 0;
        return INI_OPEN_FAILED;
    }
    // The extra zero byte is read at i == size and ends a last line that has no line break.
    std::vector<char> text(static_cast<size_t>(size) + 1, 0);
    uint32_t read = 0;
    file.Read(text.data(), static_cast<uint32_t>(size), &read);

    std::string section;
    bool inSection = false;
    std::string line;
    for (size_t i = 0; i <= static_cast<size_t>(size); ++i) {
        char c = text[i];
        // The second character of a "\r\n" pair only yields an empty line, which is skipped.
        if (c == 0 || c == '\n' || c == '\r') {
            if (!line.empty()) ProcessLine(line, ini, &section, &inSection);
            line.clear();
        } else {
            line += c;
        }
    }
    return INI_OK;
}

int32_t IniIntGet(int32_t def, const char* key, const IniFile* ini, const char* section, int32_t* out) {
    // The default goes out first, so every early return below leaves it in place.
    if (out) *out = def;
    if (!ini || !ini->loaded) return INI_NOT_LOADED;
    if (!section || !*section || !key || !*key) return INI_EMPTY_NAME;
    auto found = ini->entries.find(std::string(section) + "&" + key);
    if (found == ini->entries.end()) return INI_NOT_FOUND;
    const std::string& value = found->second;
    bool hasDigit = false;
    for (char c : value)
        hasDigit = hasDigit || std::isdigit(static_cast<unsigned char>(c));
    // The limit of five characters includes a sign: "99999" and "-9999" pass, "-10000" does not.
    // It also keeps the number well inside 32 bits.
    if (value.empty() || value.size() > 5 || !hasDigit) return INI_NOT_A_NUMBER;
    //! A value such as "a1" counts as a number and reads as 0, as stream extraction gives it.
    std::istringstream stream(value);
    int32_t number = 0;
    // Extraction stops at the first character that does not fit, so "12px" reads as 12.
    stream >> number;
    if (out) *out = number;
    return INI_OK;
}
