// The launcher settings, read with TinyXML from files fetched through the platform file system.
#include "port/launch_config.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <tinyxml.h>

#include "engine/path.h"
#include "platform/fs.h"
#include "platform/system.h"

const KeyTableEntry DefaultKeyTable[kKeyTableSize] = {
    {0, 27},  {1, 120},  {2, 125}, {3, 122},  {4, 123}, {5, 44},  {6, 43},  {7, 30},  {8, 29},
    {9, -1},  {10, -1},  {11, 15}, {12, 16},  {13, -1}, {14, -1}, {15, -1}, {16, -1}, {17, 30},
    {18, 37}, {19, 105}, {20, 71}, {21, 75},  {22, 74}, {23, 76}, {24, 81}, {25, 78}, {26, 79},
    {27, 80}, {28, -1},  {29, -1}, {30, 115}, {31, 54}, {32, -1}, {33, -1}, {34, -1}, {35, -1},
};

// Positions 0-25 A-Z, 26-35 the digits, 36-49 punctuation, 50-60 space and modifiers, 61-83
// editing and arrow keys, 84 no key, 85-96 F1-F12, 97-106 keypad digits, 107-113 keypad keys.
const s32 LauncherKeyTable[kLauncherKeyCount] = {
    29,  47,  45, 31,  17,  32, 33, 34,  22,  35,  36,  37, 49,  48,  23,  24,  15, 18, 30,  19,  21,  46, 16,
    44,  20,  43, 10,  1,   2,  3,  4,   5,   6,   7,   8,  9,   39,  97,  42,  96, 98, 50,  12,  40,  25, 11,
    51,  26,  38, 52,  56,  93, 55, 117, 28,  106, 41,  53, 129, 130, 131, 13,  57, 91, 128, 125, 124, 27, 0,
    119, 127, 89, 100, 122, 92, 68, 126, 121, 118, 123, 69, 116, 14,  120, 144, 58, 59, 60,  61,  62,  63, 64,
    65,  66,  67, 84,  85,  81, 78, 79,  80,  74,  75,  76, 70,  71,  72,  105, 95, 73, 82,  77,  115, 54,
};

const char kDefaultMetricsKey[] = "4c7a19e0b3d25f86a1e09c7b3f64d2a8";

KeyTableEntry ActiveKeyTable[kKeyTableSize];
s32 PlayerInputWay[2] = {1, 1};
s32 FullScreenFlag = 0;
f32 WindowWidth = 853;
f32 WindowHeight = 480;
u8 RegionCode = 1;

namespace {
// The launcher writes small files; anything larger is not a settings file.
const size_t kSettingsFileMax = 256 * 1024;

// Actions given by the key elements of a player, by element position; -1: read, not used.
const s32 kPlayerKeyActions[kConfigPlayers][kKeyElementsPerPlayer] = {
    {1, 2, 3, 4, 8, 5, 7, 6, -1, 11, -1, -1, 12, -1, -1, 0},
    {20, 21, 22, 23, 27, 24, 26, 25, -1, 30, -1, -1, 31, -1, -1, 19},
};

LaunchConfig* g_config = nullptr;

// Settings files nest two or three elements deep; a deeper file is not one.
const int kSettingsNestingMax = 32;

// True when some element of the text opens inside more than `limit` open elements. Counted
// over the tags as written ("<name" opens, "</" and "/>" close; comments, character data
// sections, declarations and processing instructions are passed over to their own ends), so it
// never counts less deep than the parser goes.
bool XmlDepthOver(const std::string& text, int limit) {
    int depth = 0;
    // A declaration's quoted values may hold a '>' the parser passes over: up to the first '>'
    // outside quotes, a closing tag is not counted (it may be the value's text).
    size_t quotedUntil = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<' || i + 1 >= text.size()) continue;
        const char next = text[i + 1];
        if (next == '?') {
            char quote = 0;
            size_t end = i + 2;
            for (; end < text.size() && (quote || text[end] != '>'); ++end) {
                if (quote && text[end] == quote) quote = 0;
                else if (!quote && (text[end] == '"' || text[end] == '\'')) quote = text[end];
            }
            quotedUntil = std::max(quotedUntil, end);
        }
        if (next == '!' || next == '?') {
            // A comment ends at "-->" and character data at "]]>": a '>' or "</" inside either
            // is text to the parser.
            size_t end;
            if (text.compare(i, 4, "<!--") == 0)
                end = text.find("-->", i);
            else if (text.compare(i, 9, "<![CDATA[") == 0)
                end = text.find("]]>", i);
            else
                end = text.find('>', i);
            if (end == std::string::npos) return false; // malformed: the parser refuses it
            i = end;
        } else if (next == '/') {
            if (depth > 0 && i >= quotedUntil) --depth;
        } else {
            if (++depth > limit) return true;
            // The tag's end: the first '>' outside its quoted attribute values.
            size_t end = i + 1;
            char quote = 0;
            for (; end < text.size(); ++end) {
                const char c = text[end];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (end >= text.size()) return false;
            if (text[end - 1] == '/') --depth;
            i = end;
        }
    }
    return false;
}

// Reads and parses an XML file; false when it is missing, unreadable or malformed. Unless
// `fallback` is null, one line then says which file, what was wrong and what is used instead
// (`fallback`, such as "the default settings are used").
bool XmlLoad(const std::string& path, TiXmlDocument* doc, const char* fallback) {
    char line[800];
    const std::string normalised = PathNormalize(path);
    std::string file = normalised; // as the user's system writes it, for the lines below
    std::replace(file.begin(), file.end(), '\\', '/');
    std::string text;
    if (!plat::fs::ReadAll(normalised, &text, kSettingsFileMax)) {
        if (fallback) {
            if (!plat::fs::Exists(normalised))
                std::snprintf(line, sizeof line, "%.300s is not there; %.200s\n", file.c_str(), fallback);
            else
                std::snprintf(line, sizeof line, "%.300s cannot be read or is over %d bytes; %.200s\n",
                              file.c_str(), (int)kSettingsFileMax, fallback);
            plat::DebugOutput(line);
        }
        return false;
    }
    // The parser descends once per open element: a file nested deeper than any settings file
    // (a user can write one) would run it out of stack, so it is refused before parsing.
    if (XmlDepthOver(text, kSettingsNestingMax)) {
        if (fallback) {
            std::snprintf(line, sizeof line, "%.300s: elements nested deeper than %d levels; %.200s\n",
                          file.c_str(), kSettingsNestingMax, fallback);
            plat::DebugOutput(line);
        }
        return false;
    }
    // The parser looks a few bytes ahead of an entity's '&' (up to its longest name): the text
    // ends in NULs of its own so that a file ending in one is not read past its buffer.
    text.append(8, '\0');
    doc->Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    if (doc->Error()) {
        if (fallback) {
            std::snprintf(line, sizeof line, "%.300s: malformed XML at line %d, column %d: %.100s; %.200s\n",
                          file.c_str(), doc->ErrorRow(), doc->ErrorCol(), doc->ErrorDesc(), fallback);
            plat::DebugOutput(line);
        }
        return false;
    }
    return true;
}

// The attribute as a decimal integer; false when it is missing or holds no number.
bool AttributeInt(const TiXmlElement* element, const char* name, s32* out) {
    const char* text = element->Attribute(name);
    if (!text) return false;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (end == text) return false;
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN) value = value < 0 ? INT_MIN : INT_MAX;
    *out = static_cast<s32>(value);
    return true;
}

bool IsMetricsKey(const char* text) {
    if (!text || std::strlen(text) != 32) return false;
    for (const char* c = text; *c; ++c)
        if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f'))) return false;
    return true;
}

void ReadPlayer(LaunchConfig* config, int player, const TiXmlElement* element) {
    AttributeInt(element, "InputWay", &config->InputWay[player]);
    AttributeInt(element, "Vibrate", &config->Vibrate[player]);
    PlayerInputWay[player] = config->InputWay[player];
    int position = 0;
    for (const TiXmlElement* key = element->FirstChildElement(); key; key = key->NextSiblingElement()) {
        if (position == kKeyElementsPerPlayer) break; // further key elements are ignored
        s32 action = kPlayerKeyActions[player][position++];
        s32 launcherPosition = -1;
        if (!AttributeInt(key, "index", &launcherPosition)) continue;
        if (launcherPosition < 0 || launcherPosition >= kLauncherKeyCount) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "Keyboard.cfg: player %d key element %d has index %d, outside 0-%d; the default key "
                          "is kept\n",
                          player + 1, position, (int)launcherPosition, kLauncherKeyCount - 1);
            plat::DebugOutput(line);
            continue;
        }
        if (action >= 0) KeyTableAssign(config, action, launcherPosition);
    }
}
} // namespace

LaunchConfig* LaunchConfig::Instance() {
    if (!g_config) g_config = new (std::nothrow) LaunchConfig();
    return g_config;
}

void LaunchConfig::Reset() {
    FullScreen = 0;
    Width = 853;
    Height = 480;
    RefreshRate = 60;
    Language = 1;
    Display = 0;
    Res = 0;
    Analytics = 1;
    MultiSample = 0;
    InputWay[0] = InputWay[1] = 1;
    Vibrate[0] = Vibrate[1] = 1;
    std::memcpy(Keys, DefaultKeyTable, sizeof Keys);
    UserDir.clear();
    MetricsKey = kDefaultMetricsKey;
}

const char* UserDirGet(LaunchConfig* config) {
    if (!config) return nullptr;
    std::string current = plat::CurrentDirectory();
    if (current.empty()) {
        plat::DebugOutput("Failure to get the path!!! \n");
        return nullptr;
    }
    plat::DebugOutput("The user dir is :");
    plat::DebugOutput(current.c_str());
    plat::DebugOutput("\n");
    config->UserDir = current + "\\Config\\";
    std::string folder = PathNormalize(config->UserDir);
    if (!plat::fs::Exists(folder)) plat::fs::DirectoryCreate(folder);
    return config->UserDir.c_str();
}

LaunchConfig* UserConfigLoad(LaunchConfig* config) {
    if (!config) return config;
    config->Reset();
    // The players' input ways follow the settings read now, not those of an earlier start.
    PlayerInputWay[0] = config->InputWay[0];
    PlayerInputWay[1] = config->InputWay[1];
    const char* folder = UserDirGet(config);
    if (!folder) return config;
    std::string dir = folder;

    TiXmlDocument doc;
    if (!XmlLoad(dir + "UserConfig.cfg", &doc, "the default settings and keys are used")) return config;
    plat::DebugOutput("Succeed to load the user config file! \n");
    if (const TiXmlElement* root = doc.FirstChildElement()) {
        AttributeInt(root, "FullScreen", &config->FullScreen);
        AttributeInt(root, "Display", &config->Display);
        AttributeInt(root, "Res", &config->Res);
        AttributeInt(root, "Width", &config->Width);
        AttributeInt(root, "Height", &config->Height);
        AttributeInt(root, "RefreshRate", &config->RefreshRate);
        AttributeInt(root, "Language", &config->Language);
        AttributeInt(root, "Analytics", &config->Analytics);
        const char* key = root->Attribute("MetricsKey");
        if (key && IsMetricsKey(key)) {
            config->MetricsKey = key;
        } else if (key) {
            plat::DebugOutput(
                "UserConfig.cfg: MetricsKey is not 32 lower-case hexadecimal digits; the default is used\n");
        }
    }
    if (config->Width < kWindowSizeMin || config->Width > kWindowSizeMax) {
        plat::DebugOutput("UserConfig.cfg: Width out of range; the default is used\n");
        config->Width = 853;
    }
    if (config->Height < kWindowSizeMin || config->Height > kWindowSizeMax) {
        plat::DebugOutput("UserConfig.cfg: Height out of range; the default is used\n");
        config->Height = 480;
    }
    config->MultiSample = 0;

    KeyConfigLoad(config, (dir + "Keyboard.cfg").c_str());
    return config;
}

bool KeyConfigLoad(LaunchConfig* config, const char* path) {
    if (!config || !path) return false;
    TiXmlDocument doc;
    if (!XmlLoad(path, &doc, "the default keys are used")) return false;
    plat::DebugOutput("Succeed to load the key config file! \n");
    std::memcpy(config->Keys, DefaultKeyTable, sizeof config->Keys);
    const TiXmlElement* root = doc.FirstChildElement("Players");
    if (!root) return true;
    int player = 0;
    for (const TiXmlElement* element = root->FirstChildElement(); element && player < kConfigPlayers;
         element = element->NextSiblingElement()) {
        ReadPlayer(config, player++, element);
    }
    return true;
}

s32 KeyTableAssign(LaunchConfig* config, s32 action, s32 launcherPosition) {
    if (!config || launcherPosition < 0 || launcherPosition >= kLauncherKeyCount) return 0;
    for (KeyTableEntry& entry : config->Keys) {
        if (entry.action != action) continue;
        entry.key = LauncherKeyTable[launcherPosition];
        return 1;
    }
    return 0;
}

s32 LanguageGet() {
    std::string current = plat::CurrentDirectory();
    TiXmlDocument doc;
    if (current.empty() ||
        !XmlLoad(current + "\\Config\\UserConfig.cfg", &doc, nullptr))
        return 1;
    s32 language = 1;
    if (const TiXmlElement* root = doc.FirstChildElement()) AttributeInt(root, "Language", &language);
    return language;
}
