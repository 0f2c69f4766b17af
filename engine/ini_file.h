// Ini files: "[section]" headers and "key = value" lines, read once and queried by section and key.
#pragma once
#include <cstdint>
#include <map>
#include <string>

// Results of the ini operations.
enum IniResult : int32_t {
    INI_NOT_A_NUMBER = 0, // the value exists but is not a number
    INI_NOT_LOADED = 1,   // the object holds no parsed file
    INI_NOT_FOUND = 2,    // no such section and key
    INI_EMPTY_NAME = 3,   // empty section or key name given
    INI_OK = 4,
    INI_OPEN_FAILED = 5, // the file did not open or read
};

// Largest ini file read, in bytes; a larger one is refused with a log line.
constexpr long kIniMaxFileSize = 1 << 20;

class IniFile {
  public:
    // Values under "section&key" (byte-wise, case-sensitive keys).
    std::map<std::string, std::string> entries;
    std::string path;     // the path of the last parse
    uint8_t loaded = 0;   // 1 after a successful parse of a file that opened
    uint8_t modified = 0; // always 0: nothing changes an ini object after parsing
};

// Parses the file at path into ini; INI_OK or INI_OPEN_FAILED.
int32_t IniParse(const char* path, IniFile* ini);
// out := def, then the value of section/key when it is a number (1 to 5 characters holding a
// decimal digit, read as a decimal integer). Returns an IniResult.
int32_t IniIntGet(int32_t def, const char* key, const IniFile* ini, const char* section, int32_t* out);
