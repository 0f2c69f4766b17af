// Player start positions and check points (see player_start.h).
//! Of the start tables only the telling rows are known (kind 0 on stage 3, kind 9 on stage 66,
//! the all-zero stage 0 rows; kind 10's stage 66 row is chosen to face kind 9's, the walker
//! battles' rows of kinds 6 and 7 put the two walkers apart in their arenas, and the rival
//! battles' rows of kinds 0 and 1 the hero and the rival apart on theirs); every other
//! listed stage starts at the origin with heading 0 until the stage data exist. The end-pose, two-player start-pose and mission-goal tables hold
//! no stage yet.
#include "src/player_start.h"

#include <cstring>

#include "src/Kzutil/kzmath.h"
#include "src/c_colli.h"
#include "src/figure/figure.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/score.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/task.h"

// One record per player, holding the pose, time and gravity of the last check point. A checkpoint
// of -1 means none has been reached, so PlayerPutAtStart takes the start tables instead.
// CheckpointSave fills a record and CheckpointRestore reads it back. The stage field ties it to
// one stage, so a record left from another stage is cleared before it is used or compared.
CheckpointRecord CheckpointRecords[2] = {{0, -1, 0, 0, 0, 0, {0, 0, 0}, {0, 0, 0}, 0, 0, 0},
                                         {0, -1, 0, 0, 0, 0, {0, 0, 0}, {0, 0, 0}, 0, 0, 0}};

namespace {
// Row layout: stage number, three headings, then three x, y, z positions. Heading and position
// share the column that VariantOf picks.
#define ZERO_ROW(n)                                                                                          \
    {                                                                                                        \
        n, {0, 0, 0}, {                                                                                      \
            {0, 0, 0}, {0, 0, 0}, {                                                                          \
                0, 0, 0                                                                                      \
            }                                                                                                \
        }                                                                                                    \
    }
// The searches know no table length and stop only at this marker, so every table must end with it.
#define END_ROW                                                                                              \
    {                                                                                                        \
        START_TABLE_END, {0, 0, 0}, {                                                                        \
            {0, 0, 0}, {0, 0, 0}, {                                                                          \
                0, 0, 0                                                                                      \
            }                                                                                                \
        }                                                                                                    \
    }

// The rival battles (stages 19 and 42): player 1 (variant 1) and the computer's rival (variant 2)
// start apart, whichever of the two each drives: stage 19's on either side of its arena's centre,
// 100 apart along z, facing each other, at the height of the origin (the arena floor lies below);
// stage 42's across the course, 40 apart and player 1 20 ahead, facing along it.
#define RIVAL_BATTLE_ROW(n, h1, h2, y, x1, z1, x2, z2)                                                       \
    {                                                                                                        \
        n, {0, h1, h2}, {                                                                                    \
            {0.0f, 0.0f, 0.0f}, {x1, y, z1}, {                                                               \
                x2, y, z2                                                                                    \
            }                                                                                                \
        }                                                                                                    \
    }
// Heading 0x4000 is a quarter turn and looks towards +z. Player 1 at z 50 with -0x4000 therefore
// looks at the rival at z -50, who looks back with 0x4000.
#define RIVAL_BATTLE_19 RIVAL_BATTLE_ROW(19, -0x4000, 0x4000, 0.0f, 0.0f, 50.0f, 0.0f, -50.0f)
// Heading 0 looks along +x, so x 20 against x 0 is the lead, and z -20 against z 20 the distance
// across.
#define RIVAL_BATTLE_42 RIVAL_BATTLE_ROW(42, 0, 0, 0.0f, 20.0f, -20.0f, 0.0f, 20.0f)
// The tables are searched from the top, so row order is free, but a second row for the same stage
// would never be reached. In the stage 3 row a lone player stands at x 1.61, while players 1 and 2
// of a two-player game stand at x 15 and -15.
const StartEntry kStartKind0[] = {
    ZERO_ROW(0),
    {3,
     {0x4000, 0x4000, 0x4000},
     {{1.61f, 40.0f, -416.0f}, {15.0f, 40.0f, -416.0f}, {-15.0f, 40.0f, -416.0f}}},
    ZERO_ROW(6),
    ZERO_ROW(10),
    ZERO_ROW(57),
    ZERO_ROW(13),
    ZERO_ROW(4),
    ZERO_ROW(14),
    RIVAL_BATTLE_19,
    ZERO_ROW(22),
    ZERO_ROW(28),
    ZERO_ROW(30),
    ZERO_ROW(40),
    ZERO_ROW(34),
    ZERO_ROW(64),
    ZERO_ROW(66),
    RIVAL_BATTLE_42,
    ZERO_ROW(31),
    ZERO_ROW(52),
    ZERO_ROW(54),
    END_ROW};
const StartEntry kStartKind1[] = {ZERO_ROW(0),  ZERO_ROW(3),     ZERO_ROW(4),  ZERO_ROW(6),     ZERO_ROW(13),
                                  ZERO_ROW(10), ZERO_ROW(57),    ZERO_ROW(14), RIVAL_BATTLE_19, ZERO_ROW(22),
                                  ZERO_ROW(66), RIVAL_BATTLE_42, ZERO_ROW(30), ZERO_ROW(40),    ZERO_ROW(31),
                                  ZERO_ROW(52), ZERO_ROW(54),    END_ROW};
// With only a stage 0 row, this kind starts at the origin with heading 0 on other stages too, as
// StartPositionGet treats a missing row as zeros.
const StartEntry kStartKind2[] = {ZERO_ROW(0), END_ROW};
const StartEntry kStartKind4[] = {ZERO_ROW(0),  ZERO_ROW(5),  ZERO_ROW(7),  ZERO_ROW(16), ZERO_ROW(25),
                                  ZERO_ROW(63), ZERO_ROW(33), ZERO_ROW(41), ZERO_ROW(38), ZERO_ROW(32),
                                  ZERO_ROW(46), ZERO_ROW(49), ZERO_ROW(50), ZERO_ROW(8),  ZERO_ROW(26),
                                  ZERO_ROW(44), ZERO_ROW(59), END_ROW};
const StartEntry kStartKind5[] = {ZERO_ROW(0),  ZERO_ROW(5),  ZERO_ROW(8),  ZERO_ROW(25), ZERO_ROW(26),
                                  ZERO_ROW(18), ZERO_ROW(16), ZERO_ROW(33), ZERO_ROW(41), ZERO_ROW(37),
                                  ZERO_ROW(32), ZERO_ROW(44), ZERO_ROW(46), ZERO_ROW(49), ZERO_ROW(50),
                                  ZERO_ROW(59), END_ROW};
// The walker battles (stages 20 and 29): player 1 (variant 1) and the computer's walker (variant
// 2) start on the arena's floor on either side of its centre, facing each other, whichever
// walker each drives; stage 20's 300 apart along z in its box, stage 29's 200 apart within its
// rim.
#define WALKER_BATTLE_ROW(n, y, z1, z2)                                                                      \
    {                                                                                                        \
        n, {-0x4000, -0x4000, 0x4000}, {                                                                     \
            {15.0f, y, z1}, {15.0f, y, z1}, {                                                                \
                15.0f, y, z2                                                                                 \
            }                                                                                                \
        }                                                                                                    \
    }
// The midpoint in z is (130 - 170) / 2 = -20, with each walker 150 from it.
#define WALKER_BATTLE_20 WALKER_BATTLE_ROW(20, -170.0f, 130.0f, -170.0f)
// The same midpoint of z -20 as stage 20, here with 100 to each side.
#define WALKER_BATTLE_29 WALKER_BATTLE_ROW(29, -50.0f, 80.0f, -120.0f)
const StartEntry kStartKind6[] = {ZERO_ROW(0),  ZERO_ROW(9),  ZERO_ROW(12), ZERO_ROW(15), ZERO_ROW(17),
                                  WALKER_BATTLE_20, ZERO_ROW(23), ZERO_ROW(24), WALKER_BATTLE_29, ZERO_ROW(39),
                                  ZERO_ROW(36), ZERO_ROW(45), ZERO_ROW(51), ZERO_ROW(55), ZERO_ROW(47),
                                  ZERO_ROW(48), ZERO_ROW(56), ZERO_ROW(58), ZERO_ROW(53), END_ROW};
const StartEntry kStartKind7[] = {ZERO_ROW(0),  ZERO_ROW(11), ZERO_ROW(12), ZERO_ROW(15), WALKER_BATTLE_20,
                                  ZERO_ROW(21), ZERO_ROW(24), ZERO_ROW(27), WALKER_BATTLE_29, ZERO_ROW(39),
                                  ZERO_ROW(67), ZERO_ROW(35), ZERO_ROW(45), ZERO_ROW(43), ZERO_ROW(51),
                                  ZERO_ROW(55), ZERO_ROW(47), ZERO_ROW(48), ZERO_ROW(53), ZERO_ROW(56),
                                  ZERO_ROW(58), END_ROW};
const StartEntry kStartKind9[] = {
    ZERO_ROW(0),
    {66, {0, 0, 0}, {{0.0f, 0.0f, 1000.0f}, {0.0f, 0.0f, 1000.0f}, {0.0f, 0.0f, 1000.0f}}},
    END_ROW};
// The super rival starts at the other end of the space arena from the super hero.
const StartEntry kStartKind10[] = {
    ZERO_ROW(0),
    {66, {0, 0, 0}, {{0.0f, 0.0f, -1000.0f}, {0.0f, 0.0f, -1000.0f}, {0.0f, 0.0f, -1000.0f}}},
    END_ROW};
// Kinds 3 and 8 have no table.
const StartEntry* const kStartTables[START_KIND_MAX + 1] = {
    kStartKind0, kStartKind1, kStartKind2, nullptr,     kStartKind4, kStartKind5,
    kStartKind6, kStartKind7, nullptr,     kStartKind9, kStartKind10};

// The zero row gives the same pose as EndPoseGet's fallback for a stage without a row: origin,
// heading 0.
const StartEntry kEndPoseFew[] = {ZERO_ROW(0), END_ROW};
const StartEntry kEndPoseBoss[] = {ZERO_ROW(0), ZERO_ROW(66), END_ROW};
// End poses by kind 0, 1, 4, 5, 6, 7, 9, 10.
const StartEntry* const kEndPoseTables[START_KIND_MAX + 1] = {
    kEndPoseFew, kEndPoseFew, nullptr, nullptr,      kEndPoseFew, kEndPoseFew,
    kEndPoseFew, kEndPoseFew, nullptr, kEndPoseBoss, kEndPoseBoss};

// The two families of two-variant tables, each by character 0, 1, 4, 5, 7, 6; they hold no stage
// yet, each its own table so that the one family's rows never answer for the other.
const StartEntry2 kStartPoseEnd[] = {{START_TABLE_END, {0, 0}, 0, {{0, 0, 0}, {0, 0, 0}}}};
// With nothing but the end marker, the search finds no goal, so MissionGoalGet answers 0 and
// EndPoseGet goes on to its own tables.
const StartEntry2 kMissionGoalEnd[] = {{START_TABLE_END, {0, 0}, 0, {{0, 0, 0}, {0, 0, 0}}}};
// Characters 2 and 3, and numbers outside 0 to 7, get a null table, which Find2 accepts as "no
// row".
bool TwoVariantCharacter(s32 character) {
    return character == 0 || character == 1 || (character >= 4 && character <= 7);
}
// Two-player start poses.
const StartEntry2* StartPoseTable(s32 character) {
    return TwoVariantCharacter(character) ? kStartPoseEnd : nullptr;
}
// Mission goals.
const StartEntry2* MissionGoalTable(s32 character) {
    return TwoVariantCharacter(character) ? kMissionGoalEnd : nullptr;
}
#undef ZERO_ROW
#undef END_ROW
#undef WALKER_BATTLE_ROW
#undef WALKER_BATTLE_20
#undef WALKER_BATTLE_29

// Check points and start poses exist for two players only. The placing functions at the end accept
// up to PLAYER_MAX instead, so the two tests are not interchangeable.
bool PlayerValid(s32 player) {
    return player >= 0 && player < 2;
}

// Reads the character from the live player work, unlike PlayerCharOf, which reads the selection.
// Without a work the answer is -1, so callers must check the range before indexing a table by
// kind. The player index must already be valid.
s32 KindOf(s32 player) {
    const PlayerWork* w = PlayerWorkTbl[player];
    return w ? w->charId : -1;
}

// Null stands both for a kind without a table and for a stage without a row; callers treat the two
// alike.
const StartEntry* Find(const StartEntry* table, s16 stage) {
    if (!table) return nullptr;
    for (; table->stage != START_TABLE_END; table++)
        if (table->stage == stage) return table;
    return nullptr;
}

const StartEntry2* Find2(const StartEntry2* table, s16 stage) {
    if (!table) return nullptr;
    for (; table->stage != START_TABLE_END; table++)
        if (table->stage == stage) return table;
    return nullptr;
}

// Picks the column of a three-variant row: 0 for a lone player, 1 and 2 for players 1 and 2 when
// both are on the stage. The listed stages count as such even in a one-player game: on stage 20,
// player 0 gets column 1 and player 1 column 2. Column 0 of the battle rows is thus never read on
// those stages.
s32 VariantOf(s32 player) {
    const s16 n = StageNumber;
    if (TwoPlayerMode || n == 19 || n == 20 || n == 29 || n == 33 || n == 42) return player == 0 ? 1 : 2;
    return 0;
}

// The steps every placement shares.
void Place(s32 player) {
    // Position and heading must already be written to the task data, since everything below is
    // derived from them.
    TaskData1* d = PlayerData1Tbl[player];
    PlayerWork* w = PlayerWorkTbl[player];
    if (!d) return;
    if (TaskWork64* m = PlayerWork64Tbl[player]) {
        // The movement target takes the new heading and the velocity drops to zero, so neither
        // carries over from before the move.
        PlayerMove(m)->target[1] = d->ang[1];
        PlayerMove(m)->velocity = {0.0f, 0.0f, 0.0f};
    }
    if (w) {
        // The floor probe restarts 10 below the player: a start at y 40 gives a floor height of
        // 30. The object stood on before the move is forgotten with it.
        w->probe.floorHeight = d->pos.y - 10.0f;
        w->floorObj = nullptr;
        w->spd = {0.0f, 0.0f, 0.0f};
    }
    // Every history slot gets the new position, so a reader of older positions does not see the
    // place the player came from.
    for (s32 n = 0; n < PLAYER_HISTORY_LEN; n++)
        PlayerHistorySetPos(player, &d->pos, n);
    // The body refuses pushes from players, enemies and objects until the next frame start.
    if (d->colli && d->colli->shapes && d->colli->shapeCount > 0) d->colli->shapes[0].pushMask |= 0x70;
}

// Place comes last because it copies the heading and position set here. Pitch and roll are zeroed,
// as the table rows carry one heading only.
void PlaceAt(s32 player, s16 heading, const f32 pos[3]) {
    TaskData1* d = PlayerData1Tbl[player];
    if (!d) return;
    d->ang[0] = d->ang[2] = 0;
    d->ang[1] = heading;
    d->pos = {pos[0], pos[1], pos[2]};
    Place(player);
}

// A cleared record has stage 0, so on any other stage it still counts as foreign until
// CheckpointSave writes the stage. Clearing it again is harmless.
bool RecordOfOtherStage(s32 player) {
    return CheckpointRecords[player].stage != StageNumber;
}
} // namespace

// A player whose task already exists is not created again but is still put at the start. The
// second player is handled in two-player mode only.
void PlayersCreate() {
    if (!PlayerTaskTbl[0]) CharacterCreate(0, Player1Char);
    PlayerPutAtStart(0);
    if (TwoPlayerMode) {
        if (!PlayerTaskTbl[1]) CharacterCreate(1, Player2Char);
        PlayerPutAtStart(1);
    }
}

void PlayersRestart() {
    // Lets the branch for a player without a task run at most once per frame, over both players
    // and repeated calls. If both tasks are absent, only player 0 gets through.
    static u32 lastFrame = 0xFFFFFFFFu;
    // Without RestartKeep, rings and score return to their saved values before anyone is placed; a
    // check point restore in the loop below then takes the rings away again.
    if (!RestartKeep) {
        RingsRestore();
        Score = SavedScore;
        if (HudRecord) HudRecord->score = Score;
    }
    for (s32 p = 0; p < 2; p++) {
        if (PlayerTaskTbl[p]) {
            // The reset comes first, so that the start pose is written over whatever it leaves.
            PlayerRestartReset(p);
            PlayerPutAtStart(p);
        } else if (lastFrame != RealFrameCount) {
            lastFrame = RealFrameCount;
            if (StageNumber == 70) {
                // The cap applies after the subtraction: 3 becomes 2, and both 100 and 101 become
                // 99.
                s32 lives = Lives[p] - 1;
                Lives[p] = (s16)(lives > 99 ? 99 : lives);
                if (HudRecord) HudRecord->lives[p] = Lives[p];
            }
            GameFrameCount = 0;
        }
    }
}

// Clears the outputs first, so a caller gets the origin and heading 0 whenever no row applies. It
// answers 0 only for a bad index or missing task data; an unlisted kind or stage still answers 1.
// For example, kind 0 alone on stage 3 gets heading 0x4000 at (1.61, 40, -416).
s32 StartPositionGet(s32 player, f32 pos[3], s32 ang[3]) {
    for (s32 i = 0; i < 3; i++)
        pos[i] = 0.0f, ang[i] = 0;
    if (!PlayerValid(player) || !PlayerData1Tbl[player]) return 0;
    const s32 kind = KindOf(player);
    if (kind < 0 || kind > START_KIND_MAX) return 1;
    const StartEntry* e = Find(kStartTables[kind], StageNumber);
    if (!e) return 1;
    const s32 v = VariantOf(player);
    ang[1] = e->heading[v];
    for (s32 i = 0; i < 3; i++)
        pos[i] = e->pos[v][i];
    return 1;
}

// Places an existing player at the check point of this stage or, without one, at the table start.
// Null means no placement was made, except that a placed player without a work also yields null.
PlayerWork* PlayerPutAtStart(s32 player) {
    if (!PlayerValid(player) || !PlayerTaskTbl[player]) return nullptr;
    TaskData1* d = PlayerData1Tbl[player];
    if (!d) return nullptr;
    // Must precede the check point test, or a record from another stage would put the player at
    // that stage's coordinates.
    if (RecordOfOtherStage(player)) CheckpointClear(player);
    f32 pos[3];
    s32 ang[3];
    if (CheckpointRecords[player].checkpoint == -1) {
        // Starting over from the beginning also rewinds time, score and rings, but only for a lone
        // player. In two-player mode they are left alone here.
        if (!TwoPlayerMode && !RestartKeep) {
            TimeRestore();
            Score = SavedScore;
            if (HudRecord) HudRecord->score = Score;
            RingsRestore();
        }
        if (!StartPositionGet(player, pos, ang)) return nullptr;
    } else {
        CheckpointRestore(ang, player, pos);
    }
    for (s32 i = 0; i < 3; i++)
        d->ang[i] = ang[i];
    d->pos = {pos[0], pos[1], pos[2]};
    Place(player);
    return PlayerWorkTbl[player];
}

// Places the player without touching time, score or rings. The flag must be exactly 1, since
// CheckpointClear tests for that value to carry the running time over. The previous value is put
// back afterwards.
void PlayerPutAtStartKeep(s32 player) {
    const u8 keep = RestartKeep;
    RestartKeep = 1;
    PlayerPutAtStart(player);
    RestartKeep = keep;
}

void StartPoseGet(s32 player) {
    if (!PlayerValid(player)) return;
    static const f32 kZero[3] = {0, 0, 0};
    const StartEntry2* e = Find2(StartPoseTable(PlayerCharOf(player)), StageNumber);
    if (!e) {
        PlaceAt(player, 0, kZero);
        return;
    }
    // These rows have two columns, so the index is 0 or 1 and not VariantOf's 0 to 2.
    const s32 v = player == 0 ? 0 : 1;
    PlaceAt(player, e->heading[v], e->pos[v]);
}

// Answers 1 when a goal row was used, which tells EndPoseGet to stop. Two-player games, the battle
// stages, stage 33 and stages above 60 except 70 have no goal.
s32 MissionGoalGet(s32 player) {
    if (!PlayerValid(player) || TwoPlayerMode) return 0;
    const s16 n = StageNumber;
    if (n == 19 || n == 20 || n == 29 || n == 33 || n == 42 || (n > 60 && n != 70)) return 0;
    if (Mission != 1 && Mission != 2) return 0;
    const StartEntry2* e = Find2(MissionGoalTable(PlayerCharOf(player)), n);
    if (!e) return 0;
    // Missions 1 and 2 map to columns 0 and 1, which is why other missions are turned away above.
    PlaceAt(player, e->heading[Mission - 1], e->pos[Mission - 1]);
    return 1;
}

// A mission goal takes precedence; then comes the end-pose row of the player's kind, and last the
// origin with heading 0. The kind is range-checked because KindOf can answer -1.
void EndPoseGet(s32 player) {
    if (!PlayerValid(player) || MissionGoalGet(player)) return;
    const s32 kind = KindOf(player);
    static const f32 kZero[3] = {0, 0, 0};
    const StartEntry* e =
        kind >= 0 && kind <= START_KIND_MAX ? Find(kEndPoseTables[kind], StageNumber) : nullptr;
    if (!e) {
        PlaceAt(player, 0, kZero);
        return;
    }
    const s32 v = VariantOf(player);
    PlaceAt(player, e->heading[v], e->pos[v]);
}

void PlayerPlaceBeside(s32 player, s32 other) {
    if (player < 0 || player >= PLAYER_MAX || other < 0 || other >= PLAYER_MAX) return;
    TaskData1* d = PlayerData1Tbl[player];
    const TaskData1* o = PlayerData1Tbl[other];
    const PlayerWork* ow = PlayerWorkTbl[other];
    if (!d || !o) return;
    s32 h = 0;
    f32 s = 0.0f, f = 0.0f;
    // The other player's character sets the turn and the offsets, in that player's own frame. A
    // missing work selects -1 and so the default, which leaves all offsets zero and puts the
    // player in the same spot with the same heading. The cases may therefore read the costume
    // without a null test.
    switch (ow ? ow->charId : -1) {
    case 0:
        h = -546;
        if (ow->costume == 8) {
            s = 16.0f, f = -11.0f;
        } else {
            s = 13.0f, f = 12.0f;
        }
        break;
    case 1:
        // Headings count 0x10000 to the full turn, so 7645 is about 42 degrees. If the other
        // player has heading 0, this one stands 11 lower in x (behind) and 8 higher in z.
        h = 7645, s = 8.0f, f = -11.0f;
        break;
    case 4:
        // -21845 is a third of a turn backwards, about -120 degrees.
        h = -21845, s = 2.0f, f = -24.0f;
        break;
    case 5:
        h = 4369;
        if (ow->costume == 16) {
            s = 21.0f, f = -8.0f;
        } else {
            s = 8.0f, f = -13.0f;
        }
        break;
    case 6:
        h = -14563, s = 33.0f, f = 0.0f;
        break;
    case 7:
        h = 3640, s = 14.0f, f = -30.0f;
        break;
    default:
        break;
    }
    PlayerPlaceRelative(player, o->ang[1], o->pos, h, s, f, 0.0f);
}

// Places a player relative to a reference pose. The heading is added to the reference's, while
// side and forward are measured along the reference's axes, not the player's new ones. A positive
// drop lowers the player.
void PlayerPlaceRelative(s32 player, s32 refHeading, const KZS_VECTOR& refPos, s32 heading, f32 side,
                         f32 forward, f32 drop) {
    if (player < 0 || player >= PLAYER_MAX) return;
    TaskData1* d = PlayerData1Tbl[player];
    if (!d) return;
    d->ang[0] = d->ang[2] = 0;
    d->ang[1] = refHeading + heading;
    d->pos = refPos;
    // The complement angle swaps sine and cosine: forward runs along (cos, sin) of the reference
    // heading in x and z, and side a quarter turn on. For heading 0 the angle is 0x4000, so
    // forward adds to x and side to z.
    const KZS_ANGLE g = (KZS_ANGLE)(0x4000 - refHeading);
    d->pos.z = d->pos.z + forward * kzCos(g) + side * kzSin(g);
    d->pos.x = d->pos.x - (side * kzCos(g) - forward * kzSin(g));
    d->pos.y -= drop;
    Place(player);
}

void Player1CharSet(s32 character) {
    Player1Char = (u8)character;
}

// The chosen character, valid even before the player's task exists. Any index other than 0 answers
// for player 2.
s32 PlayerCharOf(s32 player) {
    return player == 0 ? Player1Char : Player2Char;
}

void StageNumberSet(s16 stage) {
    StageNumber = stage;
}

void CheckpointClear(s32 player) {
    if (!PlayerValid(player)) return;
    CheckpointRecord& r = CheckpointRecords[player];
    std::memset(&r, 0, sizeof(r));
    // Has to follow the memset, since 0 would pass for a check point already reached.
    r.checkpoint = -1;
    // In a kept restart the running time goes into the empty record, so it is not lost with the
    // old contents.
    if (RestartKeep == 1) {
        r.minutes = TimeMinutes;
        r.seconds = TimeSeconds;
        r.frames = TimeFrames;
    }
}

// Copies the recorded pose to the caller and puts time, rings and gravity back itself. The caller
// must still write the pose to the task data. An invalid player leaves the outputs untouched.
void CheckpointRestore(s32 ang[3], s32 player, f32 pos[3]) {
    if (!PlayerValid(player)) return;
    const CheckpointRecord& r = CheckpointRecords[player];
    for (s32 i = 0; i < 3; i++)
        pos[i] = r.pos[i], ang[i] = r.ang[i];
    if (!RestartKeep) {
        // The clock is shared, so in two-player mode one player's return must not rewind it for
        // the other.
        if (!TwoPlayerMode) {
            TimeMinutes = r.minutes;
            TimeSeconds = r.seconds;
            TimeFrames = r.frames;
            if (HudRecord)
                HudRecord->minutes = r.minutes, HudRecord->seconds = r.seconds, HudRecord->frames = r.frames;
        }
        // Adds the negative of the current count: with 37 rings it passes -37, leaving none.
        RingsAdd(player, -Rings[player]);
    }
    // A box of 11 by 16 by 19 units on stage 22, tested against the position just loaded. A check
    // point inside it gets fixed gravity values in place of the recorded ones.
    const bool box = StageNumber == 22 && pos[0] > -10685.0f && pos[0] < -10674.0f && pos[1] > -1021.0f &&
                     pos[1] < -1005.0f && pos[2] > -2915.0f && pos[2] < -2896.0f;
    if (box) {
        LandGravityDirSet(0, 0);
        GravityAxis = 3;
    } else {
        LandGravityDirSet(r.gravityAngleA, r.gravityAngleB);
        GravityAxis = r.gravityMode;
    }
}

// Stores the pose, time and gravity, and answers the number now on record, or -1 for an invalid
// player.
s32 CheckpointSave(const f32 pos[3], const s32 ang[3], s32 player, s32 checkpoint) {
    if (!PlayerValid(player)) return -1;
    // Without this, a high number left from another stage would make the test below refuse the
    // first check points of this one.
    if (RecordOfOtherStage(player)) CheckpointClear(player);
    CheckpointRecord& r = CheckpointRecords[player];
    // Going back to an earlier check point changes nothing: with 3 on record, saving 2 answers 3.
    // Saving 3 again does overwrite the pose and time.
    if (checkpoint < r.checkpoint) return r.checkpoint;
    r.stage = StageNumber;
    r.checkpoint = (s16)checkpoint;
    r.minutes = TimeMinutes;
    r.seconds = TimeSeconds;
    r.frames = TimeFrames;
    for (s32 i = 0; i < 3; i++)
        r.pos[i] = pos[i], r.ang[i] = ang[i];
    r.gravityAngleA = GravityAngX;
    r.gravityAngleB = GravityAngZ;
    r.gravityMode = GravityAxis;
    // The test looks at player 1's character whichever player saves. The whole record is copied,
    // so both players then return to the same place; 1 - player relies on the index check above.
    if (TwoPlayerMode && (Player1Char == 0 || Player1Char == 1)) CheckpointRecords[1 - player] = r;
    return r.checkpoint;
}
