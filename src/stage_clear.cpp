// Stage clear, end poses and the next stage (see stage_clear.h).
#include "src/stage_clear.h"

#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzmotion.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/player_start.h"
#include "src/random.h"
#include "src/score.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/task_disp.h"

// Turns the end of play into wins, poses and the next stage. A clear raises the round and match
// counters and latches StageCleared, while a decided match or draw latches StageLost, places the
// players, requests their poses and starts a camera motion. NextStageChoose later reads those
// counters and flags and writes StageLoopState and, on most paths, NextStageNumber. The win must
// be counted before the choice, because the round number is derived from the sum of RoundWins.
const s32 RoundStageTable[4][2][3] = {
    {{52, 54, 0}, {49, 50, 0}},
    {{13, 57, 4}, {46, 26, 8}},
    {{3, 6, 14}, {41, 5, 32}},
    {{30, 40, 0}, {44, 59, 0}},
};

namespace {

// Request 9 takes an end pose; its argument is the pose action.
enum : s32 { REQ_END_POSE = 9, ACT_WIN_POSE = 54, ACT_SIDE_POSE = 85 };
// As an AND mask this clears bits 0, 1 and 15 of a player's status and leaves the other low bits
// alone.
constexpr u16 kStatusKeep = 0x7FFC;
constexpr u32 kGardenSound = 0x8012;

// End-pose offsets by character id: side, forward and heading of player 1 (A) and player 2 (B).
struct EndPoseOffset {
    // Offsets must fit in -128 to 127. The headings need 32 bits, since entries such as -36408 lie
    // below the 16-bit range.
    s8 sideA, forwardA;
    s32 headingA;
    s8 sideB, forwardB;
    s32 headingB;
};
// Indexed directly by character id, so the row order is fixed and the id checks in BattleEndPose
// (0 to 16) must match the 17 rows.
const EndPoseOffset kOffsets[17] = {
    {0, 0, -16384, 8, -8, -16384},   // 0
    {0, 0, -16384, 8, -10, -29127},  // 1
    {0, 0, -16384, 8, -8, -16384},   // 2
    {0, 0, -16384, 8, -8, -16384},   // 3
    {0, 0, -18204, 12, -4, -18204},  // 4
    {0, 0, -18204, 12, -4, -25486},  // 5
    {0, 0, -14563, 20, -20, -20024}, // 6
    {0, 0, -29127, 20, -20, -36408}, // 7
    {0, -1, -16384, 9, -8, -23665},  // 8
    {0, 0, 0, 0, 0, 0},              // 9
    {0, 0, 0, 0, 0, 0},              // 10
    {0, -1, -16384, 9, -8, -23665},  // 11
    {10, 0, 0, 17, -10, 0},          // 12
    {0, 0, -29127, 20, -20, -36408}, // 13
    {0, 0, -29127, 20, -20, -36408}, // 14
    {0, 0, -21845, 12, -4, -21845},  // 15
    {0, -4, -18204, 12, -6, -21845}, // 16
};

// Where player 1 stands after a drawn battle on some stages; stage 91 ends the table.
struct DrawPosition {
    s16 stage, heading;
    f32 pos[3];
};
// The search in BattleEndPose has no count and stops at stage 91, so new rows go before that last
// one.
const DrawPosition kDrawPositions[] = {{3, (s16)0x8000, {10915.0f, -1854.0f, 11055.0f}},
                                       {48, (s16)0x8000, {0.0f, 40.0f, -25.0f}},
                                       {91, 0, {0, 0, 0}}};

// Camera motions of the end poses: small placeholders (a slow pull-back from in front of the
// player toward a point at chest height) until the stage data bring the real ones. Each choice
// has a record of its own.
const KZS_KEY_VECTOR kPoseCamPos[2] = {{0, 0.0f, 12.0f, 30.0f}, {119, 0.0f, 14.0f, 45.0f}};
// Both keys hold the same point, so the aim stays still while the position keys move from 30 to 45
// in depth. The last key, 119, closes the 120 frames given in POSE_MOTION.
const KZS_KEY_VECTOR kPoseCamTarget[2] = {{0, 0.0f, 8.0f, 0.0f}, {119, 0.0f, 8.0f, 0.0f}};
struct CameraNode {
    const void* keys[2];
    u32 counts[2];
};
const CameraNode kPoseCamNode = {{kPoseCamPos, kPoseCamTarget}, {2, 2}};
// All the records share one node. An entry left as {} has null data, which is how
// EndPoseCameraMotion recognises a kind without a motion.
#define POSE_MOTION                                                                                          \
    { const_cast<CameraNode*>(&kPoseCamNode), 120, 0x41, 2 }
// [kind][0 the first set, 1 the second]; kinds 2, 3 and 8 have none.
KZS_MOTION kPoseMotions[11][2] = {{POSE_MOTION, POSE_MOTION},
                                  {POSE_MOTION, POSE_MOTION},
                                  {},
                                  {},
                                  {POSE_MOTION, POSE_MOTION},
                                  {POSE_MOTION, POSE_MOTION},
                                  {POSE_MOTION, {}},
                                  {POSE_MOTION, {}},
                                  {},
                                  {POSE_MOTION, {}},
                                  {POSE_MOTION, {}}};
// Drawn battles: one for kinds 4 and 5, one for 6 and 7, one for the others.
KZS_MOTION kDrawMotions[3] = {POSE_MOTION, POSE_MOTION, POSE_MOTION};
#undef POSE_MOTION

// Null stands for both an index out of range and an empty slot, so callers need a single test.
PlayerWork* Work(s32 player) {
    return (player >= 0 && player < PLAYER_MAX) ? PlayerWorkTbl[player] : nullptr;
}

// The -1 for an absent player fails the offset table's range checks and falls to the default case
// of the voice switches.
s32 CharIdOf(s32 player) {
    const PlayerWork* w = Work(player);
    return w ? w->charId : -1;
}

void StatusMask(s32 player) {
    if (PlayerWork* w = Work(player)) w->status &= kStatusKeep;
}

// Releases a level above 13 on top of screen c, then starts the motion.
void PoseCameraStart(s32 c, const KZS_MOTION* motion, f32 speed, s32 player, u32 flags) {
    // A level above the motion level, such as the frozen one CameraFreezeTop adds, would otherwise
    // stay on top of the motion. The release happens even when no motion follows.
    const s32 top = CameraGetLevel(c);
    if (top > CAMERA_LEVEL_MOTION) CameraReleaseLevel(c, top);
    const TaskData1* d = PlayerData1Tbl[player];
    if (!motion || !d) return;
    CameraMotionRequest r = {};
    r.speed = speed;
    // Half a turn minus the player's heading: heading 0 gives 0x8000, heading 0x4000 gives 0x4000.
    r.yaw = 0x8000 - d->ang[1];
    r.motion = motion;
    r.offset = &d->pos;
    r.flags = flags;
    r.endRoutine = nullptr;
    CameraStartMotion(c, &r);
}

// Adds one win and stops at 999: 998 becomes 999 and 999 stays. A negative count restarts at 0
// rather than gaining a win.
s32 WinsCapped(s32 wins) {
    if (wins < 0) return 0;
    return wins >= 999 ? 999 : wins + 1;
}

// Picks at random among the unplayed stages after the first win and takes the remaining one after
// the second. When a condition fails, the current stage is kept.
void NextRoundChoose() {
    s32 n;
    // n is how many table slots the random pick may use. Kinds 1 and 4 have 0 in their third slot,
    // which must not be drawn as a stage.
    if (BattleKind == 1) {
        n = 2;
    } else if (BattleKind == 4) {
        // The rotation opens with the rewards of emblems 28 and 131 (the save's completion flags).
        if (!(SaveImageBuf.completion[6] && SaveImageBuf.completion[7])) {
            NextStageNumber = StageNumber;
            return;
        }
        n = 2;
    } else {
        n = 3;
    }
    s32 column;
    if (Player1Char == 0 || Player1Char == 1) {
        column = 0;
    } else if (Player1Char == 4 || Player1Char == 5) {
        column = 1;
    } else {
        NextStageNumber = StageNumber;
        return;
    }
    // Must come before the table is indexed, since BattleKind - 1 would run outside its four rows.
    if (BattleKind < 1 || BattleKind > 4) {
        NextStageNumber = StageNumber;
        return;
    }
    const s32* table = RoundStageTable[BattleKind - 1][column];
    // The round index comes from the wins of both players: 1-0 gives 0 and 1-1 gives 1.
    const s32 r = RoundWins[0] + RoundWins[1] - 1;
    //! only rounds 0-2 have a slot; a round without a win (a draw) replays the stage
    if (r < 0 || r > 2) {
        NextStageNumber = StageNumber;
        return;
    }
    // Stored before the filters below, which compare the table with the stages already played.
    RoundStages[r] = StageNumber;
    if (r == 0) {
        s32 candidates[3];
        s32 count = 0;
        // Drops the stage just played. For kind 2 in column 0, a first round on 57 leaves 13 and
        // 4, so count is 2.
        for (s32 i = 0; i < n; i++)
            if (table[i] != RoundStages[0]) candidates[count++] = table[i];
        if (count == 0) {
            NextStageNumber = StageNumber;
            return;
        }
        // Scales the random number to an index: 20000 with two candidates gives about 1.22, hence
        // index 1. The clamp keeps the index inside the list should the fraction reach 1.
        s32 k = (s32)((f32)GameRandom() * (1.0f / 32768.0f) * (f32)count);
        if (k >= count) k = count - 1;
        NextStageNumber = (s16)candidates[k];
    } else if (r == 1) {
        // Scans all three slots, not n, so the empty one can be reached. For kind 1 in column 0,
        // once 52 and 54 are played the 0 is found and the first round's stage returns; for kind
        // 2, after 13 and 57 the answer is 4.
        for (s32 i = 0; i < 3; i++) {
            if (table[i] != RoundStages[0] && table[i] != RoundStages[1]) {
                NextStageNumber = (s16)(table[i] > 0 ? table[i] : RoundStages[0]);
                return;
            }
        }
        NextStageNumber = RoundStages[0];
    } else {
        NextStageNumber = StageNumber;
    }
}

} // namespace

const KZS_MOTION* EndPoseCameraMotion(s32 kind, s32 charId) {
    if (kind < 0 || kind > 10) return nullptr;
    // These four character ids share a base kind with another character but use the second record;
    // other ids take the first.
    const bool second = (kind == 0 && charId == 8) || (kind == 1 && charId == 12) ||
                        (kind == 4 && charId == 15) || (kind == 5 && charId == 16);
    const KZS_MOTION* m = &kPoseMotions[kind][second ? 1 : 0];
    return m->data ? m : nullptr;
}

void CameraFreezeTop(s32 screen) {
    // With the top at 13 the freeze goes to 14, which PoseCameraStart later releases. With no
    // level left below 16 the camera is left as it is.
    const s32 level = CameraGetLevel(screen) + 1;
    if (level >= 16) return;
    CameraSetMode(screen, level, CAMERA_FIX2);
    CameraSetAdjust(screen, level, CAMERA_ADJ_NONE);
}

void StageClearByPlayer(s32 i) {
    if (StageCleared || StageLost) return;
    PlayerPadOn[0] = 0;
    if (TwoPlayerMode) PlayerPadOn[1] = 0;
    PlayEnded = 1;
    ClockStopped = 1;
    // An index other than 0 or 1 still ends play but must not touch the two-element win arrays.
    const bool counted = i >= 0 && i < 2;
    if (TwoPlayerMode && counted) {
        RoundWins[i]++;
        if (const PlayerWork* w = Work(i)) RoundWinnerChar = (u8)w->baseChar;
    }
    // Tested after the increment above, so a second round win counts as a match win at once. In
    // mode 2 a single clear is enough.
    if ((TwoPlayerMode == 2 || RoundWins[0] >= 2 || RoundWins[1] >= 2) && counted)
        TwoPlayerWins[i] = (s16)WinsCapped(TwoPlayerWins[i]);
    StageCleared = 1;
    BossTimeRecord();
    // In these four stages the result display appears only for mission 1 with at least 100 rings;
    // otherwise code 1 ends play directly. The return also skips the boss total.
    if (StageNumber >= 35 && StageNumber <= 38) {
        if (Mission == 1 && Rings[0] >= 100) {
            ResultDisplayStart(i);
            CameraFreezeTop(i);
        } else {
            StageEndCode = 1;
        }
        return;
    }
    const u8 story = Progress.currentStory;
    if ((StageNumber == 42 && (story == 12 || story == 13)) || (StageNumber == 66 && story == 14))
        BossTotalStart();
    ResultDisplayStart(i);
    CameraFreezeTop(i);
}

// Sets neither StageCleared nor StageLost, so this ending counts as neither a win nor a loss.
void StageEndKeep(s32 screen) {
    StageEndCode = 7;
    PlayerPadOn[0] = 0;
    PlayEnded = 1;
    ClockStopped = 1;
    CameraFreezeTop(screen);
}

s32 EndPoseVoiceClip(s32 i) {
    const s32 id = CharIdOf(i);
    if (TwoPlayerMode) {
        // The opponent is found as 1 - i, so in two-player mode i must be 0 or 1.
        const s32 o = 1 - i;
        const s32 other = CharIdOf(o);
        // True when the player stands at exactly one round win. Character 0 against character 1
        // then gets clip 1529, and 1531 at two wins.
        const bool f = RoundWins[i] == 1;
        switch (id) {
        case 0:
            return f ? 1529 : other == 1 ? 1531 : 1613;
        case 1:
            return f ? (other == 0 ? 1528 : 1604) : 1530;
        case 4:
            return f ? 1254 : 1256;
        case 5:
            return f ? 1255 : 1257;
        case 6:
            return f ? 1643 : other == 7 ? 1645 : 1715;
        case 7:
            return (f && VoiceLanguage == 0) ? 1642 : 1644;
        case 8:
            // The order matters: more than 100 own rings decides first, and the opponent's low
            // count is looked at only after that.
            if (Rings[i] > 100) return f ? 2680 : 2681;
            if (Rings[o] < 20) return f ? 2678 : 2679;
            return f ? 2670 : 2673;
        case 12:
            return 2712;
        case 13:
            return 2692;
        case 14:
            return 2703;
        case 15:
            return 2716;
        case 16:
            return 2687;
        default:
            return -1;
        }
    }
    // Alone, the stage picks the line, with a general clip per character as fallback. Ids 8 and 12
    // to 16 have clips in two-player mode only and give -1 here.
    const s16 s = StageNumber;
    switch (id) {
    case 0:
        return s == 19 ? 1606 : s == 42 ? 1608 : s == 60 ? 1605 : s == 64 ? 1607 : 1593;
    case 1:
        return s == 19 ? 1596 : s == 42 ? 1598 : s == 61 ? 1594 : s == 65 ? 1600 : 1552;
    case 4:
        return s == 33 ? 1344 : s == 63 ? 1342 : 1330;
    case 5:
        return s == 33 ? 1345 : s == 62 ? 1343 : 1331;
    case 6:
        return s == 20 ? 1715 : 1703;
    case 7:
        return s == 20 ? 1642 : 1700;
    case 9:
        return s == 66 ? 1610 : 1593;
    case 10:
        return s == 66 ? 1602 : 1552;
    default:
        return -1;
    }
}

void StageLostByPlayer(s32 i) {
    if (StageNumber == 70) return;
    // Above 1 means a draw and goes to the shared pose; a negative index is ignored before
    // StageLost is set.
    if (i > 1) {
        BattleEndPose();
        return;
    }
    if (i < 0) return;
    StageLost = 1;
    const s32 o = 1 - i;
    // Player i is placed first because in two-player mode the other one is set beside that
    // position.
    EndPoseGet(i);
    if (TwoPlayerMode)
        PlayerPlaceBeside(o, i);
    else
        EndPoseGet(o);
    PlayerRequest(i, REQ_END_POSE, ACT_WIN_POSE);
    if (TwoPlayerMode || StageNumber == 66) PlayerRequest(o, REQ_END_POSE, ACT_SIDE_POSE);
    StatusMask(i);
    StatusMask(o);
    // The camera runs on the player's own screen, except in two-player mode, where the split view
    // becomes single, and on stage 66; both use screen 0.
    s32 c = i;
    if (TwoPlayerMode) {
        c = 0;
        SplitDrawSingle = 1;
    } else if (StageNumber == 66) {
        c = 0;
    }
    const PlayerWork* w = Work(i);
    if (w) {
        const s32 kind = w->baseChar;
        const f32 speed = (kind == 9 || kind == 10) ? 0.3f : 0.5f;
        PoseCameraStart(c, EndPoseCameraMotion(kind, w->charId), speed, i, 0x51);
    }
    const s32 clip = EndPoseVoiceClip(i);
    if (clip >= 0) VoiceStart(2, clip);
}

// Player 1 gets a base place, player 2 is set relative to it, and the camera starts from it.
// Player 1's own offset is applied last, because doing it earlier would shift the base for the
// other two steps.
void BattleEndPose() {
    StageLost = 1;
    TaskData1* d1 = PlayerData1Tbl[0];
    const DrawPosition* row = kDrawPositions;
    while (row->stage != 91 && row->stage != StageNumber)
        row++;
    if (row->stage != 91 && d1) {
        const KZS_VECTOR p = {row->pos[0], row->pos[1], row->pos[2]};
        PlayerPlaceRelative(0, row->heading, p, 0, 0.0f, 0.0f, 0.0f);
    } else {
        EndPoseGet(0);
    }
    const s32 id2 = CharIdOf(1);
    // Skips player 2's placement when either player is absent or the id has no offset row.
    if (d1 && id2 >= 0 && id2 <= 16) {
        const EndPoseOffset& b = kOffsets[id2];
        PlayerPlaceRelative(1, d1->ang[1], d1->pos, b.headingB, b.sideB, b.forwardB,
                            (id2 == 13 || id2 == 14) ? 3.0f : 0.0f);
    }
    PlayerRequest(0, REQ_END_POSE, ACT_SIDE_POSE);
    PlayerRequest(1, REQ_END_POSE, ACT_SIDE_POSE);
    StatusMask(0);
    StatusMask(1);
    SplitDrawSingle = 1;
    if (const PlayerWork* w = Work(0)) {
        const s32 kind = w->baseChar;
        const s32 set = (kind == 4 || kind == 5) ? 0 : (kind == 6 || kind == 7) ? 1 : 2;
        PoseCameraStart(0, &kDrawMotions[set], 0.5f, 0, 0x41);
    }
    const s32 id1 = CharIdOf(0);
    if (d1 && id1 >= 0 && id1 <= 16) {
        const EndPoseOffset& a = kOffsets[id1];
        // A copy serves as the base point, since the call moves this same player.
        const KZS_VECTOR p = d1->pos;
        PlayerPlaceRelative(0, d1->ang[1], p, a.headingA, a.sideA, a.forwardA,
                            (id1 == 13 || id1 == 14) ? 3.0f : 0.0f);
    }
}

void NextStageChoose() {
    if (TwoPlayerMode) {
        GardenVisitPending = 0;
        // With the match over, or in a demo, state 14 is set and NextStageNumber stays untouched;
        // otherwise state 11 goes on to another round.
        if (DemoKind || TwoPlayerMode == 2 || RoundWins[0] >= 2 || RoundWins[1] >= 2) {
            StageLoopState = 14;
            return;
        }
        StageLoopState = 11;
        NextRoundChoose();
        return;
    }
    const bool chain = StageNumber >= 35 && StageNumber <= 38;
    // A pending garden visit waits while stages 35 to 38 are being won, and a loss there lets it
    // happen at once. The flag is not cleared here, so after 38 leads to 34 the visit can follow
    // stage 34.
    if (GardenVisitPending && (!chain || StageLost == 1)) {
        StageLoopState = 11;
        NextStageNumber = 90;
        SeStart((SeId)kGardenSound, nullptr, 0, 0);
        return;
    }
    // The chain runs 36, 35, 37, 38, 34, 66, so it is not in numeric order. Other stages get state
    // 8 and keep the NextStageNumber already set.
    StageLoopState = 8;
    switch (StageNumber) {
    case 36:
        NextStageNumber = 35;
        break;
    case 35:
        NextStageNumber = 37;
        break;
    case 37:
        NextStageNumber = 38;
        break;
    case 38:
        NextStageNumber = 34;
        break;
    case 34:
        NextStageNumber = 66;
        break;
    default:
        break;
    }
}
