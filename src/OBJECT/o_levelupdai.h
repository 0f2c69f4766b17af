// Upgrade stand ("LEVUPDAI"): a pedestal holding one of the characters' permanent upgrades.
// Touching it gives the upgrade for good (a bit in the player's work record and a flag in the
// live progress); a jingle plays, the camera circles the first player while a message window
// explains the item, and play resumes when the window closes.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;
struct KZS_TEXTURE_LIST;
struct ParticleKind;

enum : s32 {
    UPGRADE_ROWS = 28,
    UPGRADE_OFFERED = 0,
    UPGRADE_MESSAGE = 1,
    UPGRADE_TAKEN = 2,
    UPGRADE_SYS_LINE = 50,   // system line of row 0's explanation
    UPGRADE_SYS_LINES = 114, // lines the system table needs for the window to open
    SE_UPGRADE = 0x1015,
};

enum UpgradeDraw : u8 {
    UPGRADE_DRAW_MODEL,
    UPGRADE_DRAW_MODEL_BOB2,
    UPGRADE_DRAW_GLOW,
    UPGRADE_DRAW_NOTES,
    UPGRADE_DRAW_SPARKLES
};

// One row of the upgrade table.
struct UpgradeRow {
    u8 character; // 0 hero, 1 rival, 4 treasure hunter, 5 heroine, 6 fox walker, 7 villain walker
    u8 number;    // upgrade number: the bit's index and the progress flag byte
    u8 draw;      // UpgradeDraw
    u8 pad;
};
extern const UpgradeRow UpgradeTable[UPGRADE_ROWS];

// The stand's record (in its 64-byte slot).
struct UpgradeStandWork {
    s32 row;
    KZS_TEXTURE_LIST* texList; // the item's textures from a present player of the row's character
    Task* window;              // the message window the stand owns (cleared when it closes)
    s32 cameraLevel;           // the camera level the stand pushed, -1 none
};

void UpgradeStandCreate(Task* task);
UpgradeStandWork* UpgradeStandWorkOf(const Task* task);
// The texture list a present player of this character keeps for its upgrades, or null.
KZS_TEXTURE_LIST* UpgradeTexlistFor(s32 character, s32 player);
// The notes a melody stand sends up while its upgrade is offered: the first kind every 15
// frames, the second every 40, one of the two coloured kinds every 50.
enum : s32 { UPGRADE_NOTE_KINDS = 4 };
extern ParticleKind UpgradeNoteKinds[UPGRADE_NOTE_KINDS];
