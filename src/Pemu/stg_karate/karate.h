// Creature karate (garden areas 10 and 11, sub-module "PemuStgKarate"): the master task, the
// bout flow and its work, the fighters and their actions, the menus and bout displays, the
// judge, the drummers and the karate camera.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"
#include "src/Pemu/al_math.h"
#include "src/task.h"

struct PemuSlot;
struct MotionCtrl;

// The flow's work (owned by the main task).
struct KarateWork {
    u8 phase; // 0 none, 1 chosen, 2 back, 3 confirmed, 4 fight, 5 over, 7 fading, 8 champion, 9 emblem
    u8 busy;  // display tasks animating; during a bout 2 knock-down or ring-out, 3 time up
    u8 boutState; // 2 fighting, 3 decided by knock-down, 4 decided by time
    u8 twoPlayer;
    s8 cls;      // chosen class 0..3
    s8 opponent; // next opponent within the class, 0..5 (5: all beaten)
    u8 entryClass;
    u8 cursor; // 255: the back item
    u8 result; // 0 side 0 won, 1 side 1 won, 2 draw
    u8 pad9;
    s16 timeLeft; // seconds
    Task* fighter[2];
    PemuSlot* slot[2];
    f32* health[2];
    f32* spirit[2];
    Task* letterboxTask;
    Task* clockTask;
    Task* cameraTask;
    Task* tickerTask;
};
static_assert(offsetof(KarateWork, timeLeft) == 10 && offsetof(KarateWork, fighter) == 12);
static_assert(sizeof(KarateWork) == 60);

// Main task status bits.
enum : u16 {
    KARATE_CLASS3 = 0x100,
    KARATE_SELECT_LOW = 0x200,
    KARATE_TWO_ONLY = 0x400,
    KARATE_TO_MENU = 0x800,
};

// The flow's states (main task action byte).
enum : u8 {
    KARATE_FLOW_START = 0,
    KARATE_FLOW_OPEN = 2,
    KARATE_FLOW_MODE = 3,
    KARATE_FLOW_PICK1 = 4,
    KARATE_FLOW_CLASS = 5,
    KARATE_FLOW_PICK2 = 6,
    KARATE_FLOW_CONFIRM = 7,
    KARATE_FLOW_CLOSE = 8,
    KARATE_FLOW_SETUP = 9,
    KARATE_FLOW_ANNOUNCE = 10,
    KARATE_FLOW_FIGHT = 11,
    KARATE_FLOW_RESULT = 12,
    KARATE_FLOW_FADE = 13,
    KARATE_FLOW_CHAMPION = 14,
    KARATE_FLOW_LEAVE = 15,
    KARATE_FLOW_IDLE = 16,
};

// One row of the opponent table.
struct KarateOpponent {
    u16 skillRow;
    u8 name;
    u8 look;
    u16 style; // 65535 none, else 1..6
    s8 alternate; // -1 none
    u8 pad;
};
static_assert(sizeof(KarateOpponent) == 8);

enum : s32 {
    KARATE_OPPONENT_ROWS = 27,
    KARATE_SKILL_ROWS = 28,
    KARATE_LOOKS = 28,
    KARATE_CLASSES = 5, // 0..3 chosen, 4 the class above champion
    KARATE_COUNTER_MAX = 9999,
};
extern const KarateOpponent KarateOpponents[KARATE_OPPONENT_ROWS];
extern const u16 KarateSkillRows[KARATE_SKILL_ROWS][7];

// The karate fields a bout writes into the creature record (bytes 266..277).
struct KarateSlotFields {
    u8 progress; // highest class x 5 + opponent reached
    u8 cls;      // 0..4
    u8 classWins;
    u8 pad;
    u16 bouts, wins, losses, draws;
};
static_assert(sizeof(KarateSlotFields) == 12);
enum : u32 { KARATE_SLOT_OFFSET = 266 };
KarateSlotFields KarateSlotRead(const PemuSlot* slot);
void KarateSlotWrite(PemuSlot* slot, const KarateSlotFields& fields);

// Fighter's action block.
struct KarateAction {
    u8 action;
    u8 step;
    u8 sub;
    s8 eye;
    s8 mouth;
    u8 flags; // 2 face fixed, 8 strike window, 0x10 recovery, 0x20 side-step to the left
    u16 timer;
    s32 row;
    f32 frame;
    f32 dirX, dirY, dirZ;
    MotionCtrl* motion;
};
static_assert(offsetof(KarateAction, row) == 8 && offsetof(KarateAction, dirX) == 16);

enum : u8 {
    KARATE_ACT_FACE_FIXED = 0x2,
    KARATE_ACT_HIT = 0x8,
    KARATE_ACT_RECOVER = 0x10,
    KARATE_ACT_LEFT = 0x20,
};

// Fighter flags.
enum : u16 {
    KARATE_WEAK = 0x1,
    KARATE_FLOORED = 0x2,
    KARATE_COMPUTER = 0x4,
    KARATE_KICKER = 0x8,
};

// Fighter status bits (TaskData1 status).
enum : u16 {
    KARATE_ST_ATTACKED = 0x100,
    KARATE_ST_CONNECTS = 0x200,
    KARATE_ST_CONNECTED = 0x400,
    KARATE_ST_TIRED = 0x800,
    KARATE_ST_DOWN = 0x1000,
    KARATE_ST_MASHED = 0x2000,
    KARATE_ST_STRUCK = 0x4000,
    KARATE_ST_FINISHED = 0x8000,
};

// Fight states (fighter action byte).
enum : u8 {
    KARATE_FS_START = 0,
    KARATE_FS_WAIT = 1,
    KARATE_FS_WATCH = 2,
    KARATE_FS_APPROACH = 3,
    KARATE_FS_ATTACK = 4,
    KARATE_FS_DODGE = 5,
    KARATE_FS_HIT = 6,
    KARATE_FS_DIZZY = 7,
    KARATE_FS_DEFEATED = 10,
    KARATE_FS_RESULT = 11,
};

// A fighter task's record: the common record first (the task's data1), then its work.
struct KarateFighter {
    TaskData1 common;
    s16 side;
    u16 flags;
    s16 style; // -1 none, 1..6; 0 a player's creature
    s16 pad;
    Task* pemu;
    KarateAction* action;
    PemuSlot* slot;
    f32* handL;
    f32* handR;
    f32 guard, defence, speed, strength, hitValue, endurance;
    f32 spirit, health, nerve, healthMax, charge;
};
static_assert(offsetof(KarateFighter, side) == 48);

inline KarateFighter* KarateFighterOf(Task* task) {
    return task ? reinterpret_cast<KarateFighter*>(task->data1) : nullptr;
}

extern KarateWork* KarateWorkPtr; // null while no main task lives
extern Task* KarateMainTask;
extern Task* KarateMasterTask;
extern u8* KarateNameFile;

// Module.
void PemuStgKarateProlog();
void PemuStgKarateEpilog();
Task* KarateMainCreate();
void KarateFlowStep(Task* task);
const char* KarateNameGet(s32 index, s32* length);
s32 KarateDecide();
s32 KarateHealthCompare();
// The heading from one point to another, in 65536ths of a turn.
s32 KarateAngleTo(const KZS_VECTOR& from, const KZS_VECTOR& to);
f32 KarateFighterDistance();
f32 KarateFighterDistanceVec(KZS_VECTOR* out);
void KarateFighterMidpoint(KZS_VECTOR* out);
Task* KarateSeRepeat(Task* parent, s32 id, s32 interval);
// The opponent row of (class, opponent), indexes clamped to their tables.
s32 KarateOpponentRow(s32 cls, s32 opponent);
// What a bout writes into the creature records (work's slots, result, class, opponent).
void KarateResultRecord(KarateWork* k);

// Fighters.
Task* KaratePemuCreate(const void* source, const KZS_VECTOR* position, s32 angle, s32 side, s32 fromSlot);
void KaratePemuExec(Task* task);
void KaratePemuResultPose(Task* fighter, const KZS_VECTOR* point);
void KaratePemuIntro(s32 side);
// Hit test of the attacker's blow against the defender (marks the defender); 1 when it connects.
s32 KarateHitTest(Task* attacker, Task* defender);
// Damage a blow of the attacker does to the defender (before the health change), r draws in
// [0, 1): r1 and r2 pick the strong blow, r3 the spread.
f32 KarateDamage(const KarateFighter* attacker, const KarateFighter* defender, f32 r1, f32 r2, f32 r3);
void KarateSpiritStep(Task* task);
// The end of an exchange: a connected blow adds 50 spirit (at most 1000), a miss costs
// 100 + nerve / 20 (never below 0 left).
void KarateExchangeSpirit(KarateFighter* f, s32 connected);
void KarateRingStep(Task* task);

// Actions.
void KarateActionSet(Task* fighter, s32 n);
void KarateActionStep(Task* fighter);
void KarateActionFaceInit(Task* fighter);

// Menus and displays.
Task* KarateLetterboxCreate(Task* main);
Task* KarateTitleBarCreate(Task* main);
Task* KaratePanelFadeCreate(Task* main);
Task* KaratePanelCreate(Task* main, s32 kind);
Task* KarateItemListCreate(Task* main, s32 kind);
Task* KarateTwoPlayerPlateCreate(Task* main);
Task* KarateTickerCreate(Task* main);
void KarateTickerSet(s32 entry);
void KarateTickerQueue(s32 entry);
// 1 while the ticker still scrolls its line or has entries queued after it; 0 without a ticker.
s32 KarateTickerQueued();
// The ticker's laid-out texts, oldest first: their screen x and width (up to capacity); the count.
s32 KarateTickerTexts(f32* x, u16* width, s32 capacity);
Task* KarateBoutDisplaysCreate(Task* main, s32 onePlayer);
Task* KarateAnnounceCreate(Task* main, s32 number);
Task* KarateEndCaptionCreate(Task* main, s32 caption);
Task* KarateResultBannerCreate(Task* main, s32 kind, f32 x, f32 y, f32 scale);
Task* KarateChampionBannerCreate(Task* main);
// The clock's digits are shown this frame (the blink hides them).
s32 KarateClockShown(Task* clock);
// Tallies of what the displays showed (the judge's signal, banners), for the flow's checks.
struct KarateShownLog {
    s32 endCaption;     // caption pair shown last (29 or 31), 0 none
    s32 banners[3];     // result banners shown: win, lose, draw
    s32 champion;       // champion banners shown
    s32 namePlates;     // name plates made
    s32 judgeSignal[7]; // judge motions blended to, by motion number
    s32 drumRolls;      // drum sounds of the roll
};
extern KarateShownLog KarateShown;
// The caption texture list ("al_karate_zqv_tex_j" or "_e") the menus and bout displays draw from.
struct KZS_TEXTURE_LIST;
KZS_TEXTURE_LIST* KarateCaptionTexList();
// The arena's object texture list ("al_karate_obj_tex") the judge and drummers draw with.
KZS_TEXTURE_LIST* KarateObjTexList();

// Judge, drummers and camera.
Task* KarateJudgeCreate(Task* main);
Task* KarateDrummerMgrCreate();
Task* KarateCameraCreate();
void KarateCameraResultCut(Task* camera);
