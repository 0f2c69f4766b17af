// The launcher settings: UserConfig.cfg (display, language, metrics) and Keyboard.cfg (input
// ways, vibration and keys of the two players), two XML files that a separate launcher writes in
// the Config folder below the current directory. The program only reads them, once at start-up
// (the language again for the quit question). A missing or malformed file leaves the defaults.
#pragma once
#include <string>

#include "base/types.h"

// One entry of a key table: an action and the key code that triggers it (-1: no key).
struct KeyTableEntry {
    s32 action;
    s32 key;
};
static_assert(sizeof(KeyTableEntry) == 8, "two words");

constexpr int kKeyTableSize = 36;
// Launcher key positions run from 0 to kLauncherKeyCount - 1.
constexpr int kLauncherKeyCount = 114;
// Key elements read per player in Keyboard.cfg, and players read.
constexpr int kKeyElementsPerPlayer = 16;
constexpr int kConfigPlayers = 2;

// The default key table: actions 0-18 belong to player 1, 19-35 to player 2.
extern const KeyTableEntry DefaultKeyTable[kKeyTableSize];
// The launcher's key positions translated into the game's key codes (144 names no key).
extern const s32 LauncherKeyTable[kLauncherKeyCount];

// The metrics application key used when the settings name none.
extern const char kDefaultMetricsKey[];

class LaunchConfig {
  public:
    // The one instance, made on first use with every setting at its default.
    static LaunchConfig* Instance();
    virtual ~LaunchConfig() = default;
    // Every field back to its default.
    void Reset();

    s32 FullScreen = 0; // non-zero: full-screen popup window
    s32 Width = 853;    // window client size in pixels
    s32 Height = 480;
    s32 RefreshRate = 60;
    s32 Language = 1;         // mapped to the text and voice languages at start-up
    s32 Display = 0;          // adapter index
    s32 Res = 0;              // kept; the size comes from Width and Height
    s32 Analytics = 1;        // non-zero: the metrics agent is started
    s32 MultiSample = 0;      // always 0 after loading: no multisampling
    s32 InputWay[2] = {1, 1}; // per player: 0 keyboard, 1 game pad
    s32 Vibrate[2] = {1, 1};  // per player: vibration on (non-zero) or off
    KeyTableEntry Keys[kKeyTableSize];
    // The settings folder: the current directory followed by "\Config\".
    std::string UserDir;
    // The metrics application key ("MetricsKey" in UserConfig.cfg: 32 lower-case hexadecimal
    // digits). It is never logged.
    std::string MetricsKey;

    LaunchConfig() { Reset(); }
};

// The key table in use by the game (filled with the defaults by the controller manager, then
// from the settings at start-up).
extern KeyTableEntry ActiveKeyTable[kKeyTableSize];
// The players' input ways (0 keyboard, non-zero pad), copied from Keyboard.cfg.
extern s32 PlayerInputWay[2];

// What the start-up takes from the settings for the port's services (set by the shell):
extern s32 FullScreenFlag; // copy of the FullScreen setting
extern f32 WindowWidth;    // window client size: the basis of all scaling from the
extern f32 WindowHeight;   // 640 x 480 virtual screen
// Region of the game: 0 Japanese, 1 English, 2 another European language (save titles, menus).
extern u8 RegionCode;

// Window sizes outside this range in UserConfig.cfg fall back to the defaults.
constexpr s32 kWindowSizeMin = 64;
constexpr s32 kWindowSizeMax = 16384;

// The settings folder of config (made when it is missing), or null when the current directory
// cannot be told.
const char* UserDirGet(LaunchConfig* config);
// Loads UserConfig.cfg and then Keyboard.cfg into config, starting from the defaults.
LaunchConfig* UserConfigLoad(LaunchConfig* config);
// Loads the key settings at path; true when the file was read.
bool KeyConfigLoad(LaunchConfig* config, const char* path);
// Gives the first entry of that action the key of the launcher position; 1 when the action has
// an entry and the position is 0-113, else 0.
s32 KeyTableAssign(LaunchConfig* config, s32 action, s32 launcherPosition);
// The Language setting, read afresh from UserConfig.cfg (1 when the file or the setting is
// missing).
s32 LanguageGet();
