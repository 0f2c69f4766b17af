// Player registry: tables, physics rows, task lookup and position history (see player.h).
#include "src/player.h"

#include <cstring>

#include "port/render_glue.h"
#include "src/card.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player_contact.h"
#include "src/player_file.h"
#include "src/player_local.h"
#include "src/player_request.h"
#include "src/playersub.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"

// Keeps up to eight players in parallel tables indexed by player number, so that a player's task,
// shared data, motion work and character record are reached without a search. PlayerTablesReset
// empties the tables, PlayerCommonInit checks a task and fills one slot in all four, and
// PlayerCommonFree empties the slot and releases what hangs on the record. PlayerFrameStart closes
// each player's frame: it clears one-frame values, counts timers down and adds the position to a
// history ring. The tables borrow their pointers, so a task or record must be unregistered before
// it goes away.
Task* PlayerTaskTbl[PLAYER_MAX];
TaskData1* PlayerData1Tbl[PLAYER_MAX];
PlayerWork* PlayerWorkTbl[PLAYER_MAX];
TaskWork64* PlayerWork64Tbl[PLAYER_MAX];

// Rows by character id; ids 9-11, 17 and 18 have rows but no creation routine.
const PlayerPhysics PlayerPhysicsTable[PLAYER_CHAR_COUNT] = {
    {60,     2.0f,  16.0f, 16.0f,  3.0f,     0.6f,   1.66f,  3.0f,   0.23f,  0.46f,   1.39f,
     2.3f,   3.7f,  5.09f, 0.076f, 0.05f,    0.031f, -0.06f, -0.18f, -0.17f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.1f, -0.6f,  -0.2825f, 0.3f,   4.0f,   10.0f,  0.08f,  7.0f,    5.4f}, // 0
    {60,     2.0f,  16.0f, 16.0f,  3.0f,     0.6f,   1.66f,  3.0f,   0.23f,  0.46f,   1.39f,
     2.3f,   3.7f,  5.09f, 0.076f, 0.05f,    0.031f, -0.06f, -0.18f, -0.17f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.1f, -0.6f,  -0.2825f, 0.3f,   4.0f,   10.0f,  0.08f,  7.0f,    5.4f}, // 1
    {40,     1.5f,  16.0f, 16.0f,  0.6f,     0.6f,   1.66f,  3.0f,   0.23f,  0.46f,   1.39f,
     2.3f,   3.7f,  4.0f,  0.076f, 0.048f,   0.031f, -0.06f, -0.18f, -0.17f, -0.028f, -0.01f,
     -0.01f, -0.4f, -0.1f, -0.6f,  -0.3375f, 0.3f,   3.5f,   9.0f,   0.08f,  6.0f,    4.5f}, // 2
    {0,      3.0f,  16.0f, 16.0f,  3.0f,     1.0f,   1.66f,  3.0f,   0.23f,  0.46f,   1.39f,
     2.3f,   3.7f,  5.09f, 0.076f, 0.06f,    0.031f, -0.06f, -0.18f, -0.17f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.1f, -0.6f,  -0.3375f, 0.3f,   8.5f,   15.5f,  0.08f,  14.5f,   10.0f}, // 3
    {60,     2.0f,  16.0f, 16.0f,  2.5f,     0.6f,   1.66f,  3.0f,   0.23f,  0.46f,   1.39f,
     3.1f,   3.7f,  5.09f, 0.076f, 0.05f,    0.031f, -0.06f, -0.18f, -0.17f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.1f, -0.6f,  -0.3375f, 0.3f,   4.0f,   11.4f,  0.08f,  9.0f,    5.7f}, // 4
    {60,     2.0f,  16.0f, 16.0f,  2.5f,     0.6f,   1.66f,  3.0f,   0.23f,  0.46f,   1.39f,
     3.1f,   3.7f,  5.09f, 0.076f, 0.05f,    0.031f, -0.06f, -0.18f, -0.17f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.1f, -0.6f,  -0.3375f, 0.3f,   4.0f,   11.4f,  0.08f,  9.0f,    5.7f}, // 5
    {16,     3.0f,  16.0f, 16.0f, 1.0f,     1.0f,   2.6f,  3.0f,   0.23f,  0.46f,   1.39f,
     1.8f,   2.0f,  3.0f,  0.19f, 0.1f,     0.031f, -0.1f, -0.18f, -0.17f, -0.028f, -0.014f,
     -0.02f, -0.4f, -0.1f, -0.6f, -0.3375f, 0.3f,   8.0f,  21.0f,  0.2f,   20.0f,   15.0f}, // 6
    {16,     3.0f,  16.0f, 16.0f, 1.0f,     1.0f,   2.6f,  3.0f,   0.23f,  0.46f,   1.39f,
     1.8f,   2.0f,  3.0f,  0.19f, 0.1f,     0.031f, -0.1f, -0.18f, -0.17f, -0.028f, -0.014f,
     -0.02f, -0.4f, -0.1f, -0.6f, -0.3375f, 0.3f,   8.0f,  21.0f,  0.2f,   20.0f,   15.0f}, // 7
    {60,     2.0f,  16.0f, 16.0f,  1.3f,     0.6f,   1.3f,   3.0f,   0.23f,  0.46f,   1.39f,
     2.3f,   3.7f,  5.09f, 0.076f, 0.048f,   0.031f, -0.06f, -0.18f, -0.17f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.1f, -0.6f,  -0.2825f, 0.3f,   4.0f,   10.0f,  0.08f,  7.0f,    5.4f}, // 8
    {60,     2.0f,  16.0f, 16.0f,  3.0f,     0.6f,   1.66f,  3.0f,   0.23f,  0.46f,   1.39f,
     2.3f,   3.7f,  5.09f, 0.076f, 0.05f,    0.031f, -0.06f, -0.18f, -0.17f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.1f, -0.6f,  -0.2825f, 0.3f,   4.0f,   10.0f,  0.08f,  7.0f,    5.4f}, // 9
    {60,     2.0f,  16.0f, 16.0f,  3.0f,     0.6f,   1.66f,  3.0f,   0.23f,  0.46f,   1.39f,
     2.3f,   3.7f,  5.09f, 0.076f, 0.05f,    0.031f, -0.06f, -0.18f, -0.17f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.1f, -0.6f,  -0.2825f, 0.3f,   4.0f,   10.0f,  0.08f,  7.0f,    5.4f}, // 10
    {60,     2.0f,  16.0f, 16.0f,  3.0f,     0.6f,   1.66f,  3.0f,   0.23f,  0.46f,   1.39f,
     2.3f,   3.7f,  5.09f, 0.076f, 0.05f,    0.031f, -0.06f, -0.18f, -0.17f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.1f, -0.6f,  -0.2825f, 0.3f,   4.0f,   10.0f,  0.08f,  7.0f,    5.4f}, // 11
    {60,     2.0f,  16.0f, 16.0f,  3.0f,     0.6f,  2.52f,  3.0f,   0.23f,  0.46f,   1.39f,
     2.3f,   3.7f,  5.09f, 0.076f, 0.2f,     0.05f, -0.01f, -0.02f, -0.03f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.4f, -0.6f,  -0.2825f, 0.3f,  4.0f,   10.0f,  0.08f,  7.0f,    5.4f}, // 12
    {16,     3.0f,  16.0f, 16.0f, 1.4f,     1.0f,   2.6f,  3.0f,   0.23f,  0.46f,   1.39f,
     1.8f,   2.0f,  3.0f,  0.19f, 0.2f,     0.046f, -0.1f, -0.18f, -0.17f, -0.028f, -0.014f,
     -0.02f, -0.4f, -0.4f, -0.6f, -0.3375f, 0.3f,   8.0f,  21.0f,  0.2f,   20.0f,   15.0f}, // 13
    {16,     3.0f,  16.0f,  16.0f, 0.7f,     1.0f,   2.6f,  3.0f,   0.23f,  0.46f,   1.39f,
     1.8f,   2.0f,  3.0f,   0.19f, 0.07f,    0.025f, -0.1f, -0.18f, -0.17f, -0.028f, -0.014f,
     -0.02f, -0.4f, -0.07f, -0.6f, -0.3375f, 0.3f,   8.0f,  21.0f,  0.2f,   20.0f,   15.0f}, // 14
    {60,     2.0f,  16.0f, 16.0f,  2.5f,   0.6f,   1.66f,  3.0f,  0.23f,  0.46f,   1.39f,
     3.1f,   3.7f,  5.09f, 0.076f, 0.06f,  0.031f, -0.06f, -0.2f, -0.17f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.3f, -0.6f,  -0.45f, 0.3f,   4.0f,   11.4f, 0.08f,  9.0f,    5.7f}, // 15
    {60,     2.0f,  16.0f,  16.0f,  1.0f,     0.6f,   1.66f,  3.0f,   0.23f,  0.46f,   1.39f,
     3.1f,   3.7f,  5.09f,  0.076f, 0.05f,    0.031f, -0.06f, -0.18f, -0.17f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.09f, -0.6f,  -0.3375f, 0.3f,   4.0f,   11.4f,  0.08f,  9.0f,    5.7f}, // 16
    {60,     2.0f,  16.0f, 16.0f,  3.0f,     0.6f,  2.52f,  3.0f,   0.23f,  0.46f,   1.39f,
     2.3f,   3.7f,  5.09f, 0.076f, 0.2f,     0.05f, -0.01f, -0.02f, -0.03f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.4f, -0.6f,  -0.2825f, 0.3f,  4.0f,   10.0f,  0.08f,  7.0f,    5.4f}, // 17
    {60,     2.0f,  16.0f, 16.0f,  3.0f,     0.6f,  2.52f,  3.0f,   0.23f,  0.46f,   1.39f,
     2.3f,   3.7f,  5.09f, 0.076f, 0.2f,     0.05f, -0.01f, -0.02f, -0.03f, -0.028f, -0.008f,
     -0.01f, -0.4f, -0.4f, -0.6f,  -0.2825f, 0.3f,  4.0f,   10.0f,  0.08f,  7.0f,    5.4f}, // 18
};

// The length of 256 equals the range of the u8 index, so byte arithmetic alone wraps the ring and
// needs no bounds check. Another length would break that in PlayerHistoryGet, PlayerHistorySetPos
// and PlayerHistoryRecord.
KZS_VECTOR PlayerHistoryPos[PLAYER_MAX][PLAYER_HISTORY_LEN];
KZS_ANGLE PlayerHistoryAng[PLAYER_MAX][PLAYER_HISTORY_LEN][3];
u8 PlayerHistoryIndex[PLAYER_MAX];

s32 TaskPlayerNumber(const Task* task) {
    if (!task) return -1;
    // Climbs one level only: a grandchild is judged by its parent, not by the task at the top.
    if (task->parent) task = task->parent;
    const TaskData1* data = task->data1;
    if (!data) return -1;
    if (data->kind >= 1 && data->kind <= 4) {
        // pl lies at offset 0 of PlayerWork, so the cast reads just the first byte of the record.
        if (!task->work16) return -1;
        return reinterpret_cast<const PlayerWork*>(task->work16)->pl;
    }
    // task may already be the parent here, so a kind 5 task that has a parent of its own gives -1.
    if (data->kind == 5 && !task->parent) return data->index;
    return -1;
}

// The range tests come first because && stops at the first failure, which keeps a bad number from
// indexing the table.
static bool PlayerHasData1(s32 player) {
    return player >= 0 && player < PLAYER_MAX && PlayerData1Tbl[player] != nullptr;
}

s32 PlayerHistoryGet(s32 player, KZS_VECTOR* posOut, KZS_ANGLE* angOut, s32 n) {
    if (!PlayerHasData1(player)) return 0;
    // The subtraction wraps as a byte: with the newest entry at 3 and n = 5 it gives 254, the
    // entry written five records earlier.
    const u8 at = (u8)(PlayerHistoryIndex[player] - (u8)n);
    if (posOut) *posOut = PlayerHistoryPos[player][at];
    if (angOut) {
        for (int i = 0; i < 3; i++)
            angOut[i] = PlayerHistoryAng[player][at][i];
    }
    return 1;
}

// n = 0 replaces the newest position. The recorded angles stay as they were, and a null pos writes
// nothing but still returns 1.
s32 PlayerHistorySetPos(s32 player, const KZS_VECTOR* pos, s32 n) {
    if (!PlayerHasData1(player)) return 0;
    if (pos) PlayerHistoryPos[player][(u8)(PlayerHistoryIndex[player] - (u8)n)] = *pos;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Registration

void* PlayerCommonMotionFile;

namespace {

const char* const SOURCE = "..\\..\\src\\player";

// Shared by PlayerPhysicsRestore and PlayerCommonInit, so the lower gravity and the matching drag
// values apply on the same stages.
bool LowGravityStage() {
    switch (StageNumber) {
    case 30:
    case 32:
    case 40:
    case 43:
    case 44:
    case 50:
    case 53:
        return true;
    default:
        return false;
    }
}

// These two bases keep their normal gravity and drag on low-gravity stages; their walker
// counterparts, bases 6 and 7, do not.
bool OnFoot(s8 base) {
    return base == PLBASE_FOX || base == PLBASE_VILLAIN;
}

// Progress bytes and first bit of each base character's upgrades.
struct UpgradeRange {
    s8 first, count;
};
// Indexed by base character. The same number serves as index into Progress.upgrades and as bit in
// PlayerWork::upgrades: base 4 has {10, 5}, so bytes 10-14 become bits 10-14, and the 0x2000
// tested in BreathCount is bit 13. The ranges do not overlap, and the highest bit used is 28,
// which fits the u32.
const UpgradeRange UpgradeBytes[PLBASE_COUNT] = {
    {0, 6}, {16, 4}, {0, 0}, {0, 0}, {10, 5}, {25, 4}, {6, 4}, {20, 5},
};

// The ground probe's entry splash, in its argument order.
void PlayerWaterSplash(s32 player, const KZS_VECTOR* at) {
    PlayerSplashSpawn(at, player);
}

} // namespace

PlayerWork* PlayerWorkOfTask(const Task* task) {
    return task ? SlotAs<PlayerWork*>(task->work16) : nullptr;
}

void PlayerTablesReset() {
    // Only the pointers are cleared; nothing they refer to is released here, so players must have
    // gone through PlayerCommonFree before.
    std::memset(PlayerTaskTbl, 0, sizeof(PlayerTaskTbl));
    std::memset(PlayerData1Tbl, 0, sizeof(PlayerData1Tbl));
    std::memset(PlayerWork64Tbl, 0, sizeof(PlayerWork64Tbl));
    std::memset(PlayerWorkTbl, 0, sizeof(PlayerWorkTbl));
    PlayerFileTablesReset();
    // The file outlives a repeated reset: it is loaded only while the pointer is null.
    if (!PlayerCommonMotionFile) PlayerCommonMotionFile = PlayerMotionFileLoad("PLCOMMTN.PRS");
    // The ground probe's water effects are the player core's ripple and splash for the session.
    WaterRippleHook = PlayerRippleSpawn;
    SplashHook = PlayerWaterSplash;
}

void PlayerTablesFree() {
    WaterRippleHook = nullptr;
    SplashHook = nullptr;
    PlayerMotionFileFree(PlayerCommonMotionFile);
    // The null makes the next PlayerTablesReset load the file again; otherwise its test would keep
    // a freed pointer.
    PlayerCommonMotionFile = nullptr;
}

void PlayerPhysicsRestore(PlayerWork* pw) {
    if (!OnFoot(pw->baseChar) && LowGravityStage()) {
        pw->phys.gravity = 0.07f;
        return;
    }
    // The row is chosen by base character, not by charId. Rows 0-5 give 0.08 and rows 6 and 7 give
    // 0.2; a base outside 0-7 falls back to row 0.
    const s32 row = pw->baseChar >= 0 && pw->baseChar < PLBASE_COUNT ? pw->baseChar : 0;
    pw->phys.gravity = PlayerPhysicsTable[row].gravity;
}

// All checks come before the first write, so a refused call leaves the tables and the record
// untouched. The result is -1 on success too, so it cannot tell the two apart.
s32 PlayerCommonInit(Task* task, s32 index) {
    PlayerWork* pw = PlayerWorkOfTask(task);
    if (!task || !task->data1 || !pw || index < 0 || index >= PLAYER_MAX) {
        GameLogWarn("PlayerCommonInit: no player record or index %d out of range", index);
        return -1;
    }
    // Both ids index arrays further down, charId the physics table and baseChar the upgrade
    // ranges.
    if (pw->charId < 0 || pw->charId >= PLAYER_CHAR_COUNT || pw->baseChar < 0 ||
        pw->baseChar >= PLBASE_COUNT) {
        GameLogWarn("PlayerCommonInit: character %d of base %d refused", pw->charId, pw->baseChar);
        return -1;
    }
    TaskData1* d = task->data1;
    pw->contactQuery = (LandSphereQuery*)MemCallocG(1, sizeof(LandSphereQuery), SOURCE, 1);
    // Registration goes on without the query, so users of contactQuery must accept null, as
    // PlayerPathAccel does by falling back to the up vector.
    if (!pw->contactQuery)
        GameLogWarn("PlayerCommonInit: no memory for the contact query of player %d", index);
    PlayerTaskTbl[index] = task;
    PlayerData1Tbl[index] = d;
    PlayerWork64Tbl[index] = task->work64;
    PlayerWorkTbl[index] = pw;
    // Both rates point into the record itself, so pw must not be moved or copied elsewhere while
    // its motion control is in use.
    pw->motion.rate1 = &pw->spd.x;
    pw->motion.rate2 = &pw->motionRate;
    pw->motion.mode = PLMOT_FIRST;
    // The row is copied so that one player's values can change without touching the shared table.
    // PlayerPhysicsRestore has to follow, since the copy overwrites gravity.
    pw->phys = PlayerPhysicsTable[pw->charId];
    PlayerPhysicsRestore(pw);
    if (LowGravityStage() && !OnFoot(pw->baseChar)) {
        // PlayerPhysicsRestore sets gravity alone, so the weaker drag is set here. For character 0
        // the air factor goes from -0.028 to -0.019 and the ground factor from -0.008 to -0.007.
        pw->phys.airDragX = -0.019f;
        pw->phys.dragX = -0.007f;
    }
    // Depends on the row copied above: a radius of 4.0 gives 0.8.
    pw->radius5 = pw->phys.radius * 0.2f;
    pw->spd = {0.0f, 0.0f, 0.0f};
    pw->grip = 1.0f;
    // Kind 1 is what lets TaskPlayerNumber take the player number from this record.
    d->kind = 1;
    pw->targets = (PlayerLandingTarget*)MemCallocG(PLAYER_TARGET_MAX, sizeof(PlayerLandingTarget), SOURCE, 2);
    if (!pw->targets) GameLogWarn("PlayerCommonInit: no memory for the landing targets of player %d", index);
    pw->targetCount = 0;
    d->scale = {1.0f, 1.0f, 1.0f};
    const UpgradeRange& r = UpgradeBytes[pw->baseChar];
    for (s32 i = 0; i < r.count; i++)
        if (Progress.upgrades[r.first + i]) pw->upgrades |= 1u << (r.first + i);
    // 0x3f covers bits 0-5, exactly the hero's range {0, 6} in UpgradeBytes.
    if (pw->baseChar == PLBASE_HERO && InGameDebug == 1) pw->upgrades |= 0x3f;
    const s8 id = pw->charId;
    const u16 side = (id == 6 || id == 7 || id == 13 || id == 14 || id == 16) ? 256 : 128;
    PortTextureObj* tex = TextureCreate(side, side, 2, 0);
    TextureBinding& b = pw->silhouetteRT.binding;
    TextureBindingInit(&b, tex, 0, 0, 0);
    SlotSet(b.reserved, tex);
    return -1;
}

void PlayerCommonFree(s32 index) {
    if (index < 0 || index >= PLAYER_MAX) return;
    // Fetched before the slot is cleared, because the cleanup below still needs the record. The
    // record itself is not freed here.
    PlayerWork* pw = PlayerWorkTbl[index];
    PlayerTaskSuspendForget(PlayerTaskTbl[index]);
    PlayerTaskTbl[index] = nullptr;
    PlayerData1Tbl[index] = nullptr;
    PlayerWork64Tbl[index] = nullptr;
    PlayerWorkTbl[index] = nullptr;
    // A slot that was never filled, or was already freed, has nothing left to release.
    if (!pw) return;
    if (pw->contactQuery) MemFreeG(pw->contactQuery, SOURCE, 3);
    pw->contactQuery = nullptr;
    if (pw->motion.keys) {
        // One last motion step in mode 15, taken only while keys are held. The motion's rate
        // pointers lead into pw, so this must run while the record still exists.
        pw->motion.mode = 15;
        PlayerMotionStep(&pw->motion);
    }
    if (pw->targets) MemFreeG(pw->targets, SOURCE, 4);
    pw->targets = nullptr;
    if (pw->silhouetteRT.binding.texture) TextureDelete(pw->silhouetteRT.binding.texture);
    // Both words name the same texture, so both are cleared; the null also stops a second
    // deletion.
    pw->silhouetteRT.binding.texture = nullptr;
    pw->silhouetteRT.binding.reserved = 0;
}

void PlayersForgetTask(const Task* task) {
    if (!task) return;
    for (s32 i = 0; i < PLAYER_MAX; i++) {
        PlayerWork* pw = PlayerWorkTbl[i];
        if (!pw) continue;
        // An object gone from the hands leaves them empty: the holding actions then stand or fall.
        if (pw->held == task && PlayerData1Tbl[i]) PlayerData1Tbl[i]->status &= (u16)~PLST_HOLDING;
        // Runs after the holding test, which compares held with the task and would fail once held
        // is cleared. One task may sit in several of these fields, so the loop does not stop at
        // the first match.
        for (Task** named :
             {&pw->carrier, &pw->held, &pw->grabber, &pw->contact, &pw->hitObject, &pw->touched, &pw->lookTask})
            if (*named == task) *named = nullptr;
    }
}

void PlayerHistoryRecord(s32 index) {
    if (index < 0 || index >= PLAYER_MAX || !PlayerData1Tbl[index]) return;
    const TaskData1* d = PlayerData1Tbl[index];
    // Advances before writing, so the index always names the newest entry and n = 0 reads it back.
    // After 255 the byte returns to 0 and the oldest entry is overwritten.
    const u8 at = ++PlayerHistoryIndex[index];
    PlayerHistoryPos[index][at] = d->pos;
    for (s32 i = 0; i < 3; i++)
        PlayerHistoryAng[index][at][i] = d->ang[i];
}

static void BreathCount(TaskData1* d, PlayerWork* pw) {
    // Any of these exemptions also resets the count, so breath starts from 0 when the exemption
    // ends.
    if ((pw->baseChar == PLBASE_HUNTER && (pw->upgrades & 0x2000)) || pw->charId == 16 || StageCleared ||
        (pw->status & PLWS_MISSED)) {
        pw->breath = 0;
        return;
    }
    if (!(pw->probe.upperFlags & 0x2002)) {
        pw->breath = 0;
        return;
    }
    // The head offset turns with the body before the position is added, so a tilted player's head
    // sits lower. Upright with headHeight 7 at y = 10 the head is at 17: a surface at 20 keeps the
    // count going, one at 15 resets it.
    KZS_VECTOR head = {0.0f, pw->phys.headHeight, 0.0f};
    VecLocalToWorld(&head, d);
    if (head.y + d->pos.y > pw->probe.upperHeight) {
        pw->breath = 0;
        return;
    }
    // The equality spawns the task on the frame the count reaches 1140, not again on each frame
    // after it.
    if (++pw->breath == 1140) {
        Task* t = TaskSpawn(TASK_WORK16, 0, BreathCounterP, "BreathCounterP");
        if (t && t->work16) reinterpret_cast<u8*>(t->work16)[0] = (u8)pw->pl;
    }
}

void PlayerFrameStart(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    data1->index = 0;
    // The ground, holding and path bits are left alone and carry over into the next frame.
    data1->status &= (u16) ~(0x8 | 0x10 | 0x20 | PLST_REQUEST);
    // The acceleration routines add push to gravity, so clearing it before they have run would
    // lose this frame's push.
    PlayerMove(work64)->push = {0.0f, 0.0f, 0.0f};
    pw->wheelSpin = 0.0f;
    pw->carriedMove = {0.0f, 0.0f, 0.0f};
    pw->accel = {0.0f, 0.0f, 0.0f};
    // The timers stop at 0, and a negative value is also brought back to 0.
    pw->noCtrl = pw->noCtrl > 0 ? (s16)(pw->noCtrl - 1) : 0;
    pw->timer2 = pw->timer2 > 0 ? (s16)(pw->timer2 - 1) : 0;
    pw->graceCounter = pw->graceCounter > 0 ? (s16)(pw->graceCounter - 1) : 0;
    PlayerHistoryRecord(pw->pl);
    if (pw->pl >= 0 && pw->pl < 2 && SpecialAttackTimer[pw->pl] > 0) SpecialAttackTimer[pw->pl]--;
    // Only the count is reset; old entries stay in the array and must not be read beyond
    // targetCount.
    pw->targetCount = 0;
    BreathCount(data1, pw);
    PlayerOrbitFlag = 0;
    // held, carrier and the other task pointers survive the frame, which is why PlayersForgetTask
    // has to clear them when a task goes.
    pw->touched = nullptr;
    pw->spare1 = nullptr;
    if (pw->offerExtra == 50) pw->offerExtra = 0;
    // The mask 0x8f drops bits 0x10, 0x20 and 0x40 from the first shape and keeps the rest;
    // further shapes are untouched.
    ColliInfo* ci = data1->colli;
    // The body takes pushes from players, enemies and objects again (the refusals of the placement).
    if (ci && ci->shapes && ci->shapeCount) ci->shapes[0].pushMask &= 0x8f;
}
