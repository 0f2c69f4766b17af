// Play counters: lives, rings, score and the stage clock, mirrored into the HUD record; the
// special-attack level raises of two-player play.
#include "src/play_counters.h"

#include <cmath>

#include "src/Kzutil/kztypes.h"
#include "src/adx.h"
#include "src/menu/frontend.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/player.h"
#include "src/player_start.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/task.h"

// Keeps the counters of a stage play as globals and copies them into the HUD record through small
// helpers that do nothing while HudRecord is null. A ring gain runs the longest path: RingsAdd
// clamps the count, may hand extra lives to LivesAdd, then in two-player play asks
// TwoPlayerTrailLevel for a handicap, SpecialThresholdsGet for the ring steps and MaskAdjust for
// the final special-attack level. Player, sound and position queries go through PlayCounterLink,
// which PlayCounterLinksInstall fills; before that, the null checks leave out the sounds and the
// player-dependent rules. A caller that changes a counter directly must refresh the HUD copy
// itself.
s16 Lives[2] = {LIVES_START, LIVES_START};
s16 Rings[2];
s16 SavedRings;
s32 Score;
u8 TimeMinutes, TimeSeconds, TimeFrames;
u8 CheckpointTime[3];
s32 GameFrameCount;
u8 SpecialAttackLevel[2][3];
u8 SpecialAttackTimer[2];
s16 RivalEventTimer = 0;
u8 RivalEventFlags[3] = {0, 0, 0};
u8 HandicapOption;
s32 SpecialVoiceToggle;
PlayCounterLinks PlayCounterLink;

s32 ClockStep(s32 clock, u32 each, u32 count) {
    if (each == 0 || count == 0) return 0;
    // With clock 29, each 4 and count 3, 29 / 4 = 7 and 7 % 3 gives step 1.
    return (s32)(((u32)clock / each) % count);
}

namespace {

void HudClock() {
    if (!HudRecord) return;
    HudRecord->minutes = TimeMinutes;
    HudRecord->seconds = TimeSeconds;
    HudRecord->frames = TimeFrames;
}

void HudCheckpointClock() {
    if (!HudRecord) return;
    HudRecord->cpMinutes = CheckpointTime[0];
    HudRecord->cpSeconds = CheckpointTime[1];
    HudRecord->cpFrames = CheckpointTime[2];
}

void HudLives() {
    if (!HudRecord) return;
    HudRecord->lives[0] = Lives[0];
    HudRecord->lives[1] = Lives[1];
}

void HudRings(s32 player) {
    if (HudRecord) HudRecord->rings[player] = Rings[player];
}

void HudScore() {
    if (HudRecord) HudRecord->score = Score;
}

bool FactsGet(s32 player, PlayerFacts* out) {
    *out = PlayerFacts{};
    // The record was cleared first, so a caller that ignores a failed query reads zeros (character
    // 0, no variant, no status bits) and not stale data.
    return PlayCounterLink.playerFacts && PlayCounterLink.playerFacts(player, out) != 0;
}

f32 Distance(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

s32 DoubleCapped(s32 mask) {
    // The mask bits 1, 2 and 4 stand for levels 1, 2 and 3, so doubling raises by one level: 1
    // becomes 2, 2 becomes 4, and 4 stays.
    return mask * 2 > 4 ? 4 : mask * 2;
}

// The mask of crossed thresholds adjusted by the player's base character.
s32 MaskAdjust(s32 mask, s32 b, s32 c, s32 v, s32 level) {
    // Order matters within each group: a variant's fixed result wins over the trail level, and the
    // level that forces 4 is tested before the ones that only double. A result of 0 cancels the
    // raise in RingsAdd.
    switch (b) {
    case 0:
    case 1:
        if (c == 0 && v == 1) return 2;
        if (c == 1 && v == 1) return 4;
        if (level == 3 || level == 6) return 4;
        if (level == 5) return 2;
        if (level == 1 || level == 2) return DoubleCapped(mask);
        return mask;
    case 4:
    case 5:
        if (c == 4 && v == 1) return 2;
        if (c == 5 && v == 1) return 4;
        if (level == 4 || level >= 7) return 4;
        if (level == 2 || level == 3 || level == 5 || level == 6) return DoubleCapped(mask);
        return mask;
    case 6:
    case 7:
        if (c == 6 && v == 1) return 0;
        if (c == 7 && v == 1) return 4;
        if (level == 3 || level == 6) return 4;
        if (level == 1 || level == 2) return DoubleCapped(mask);
        return mask;
    default:
        return mask; // 2, 3 and above 7
    }
}

void SpecialVoice(s32 player, s32 charId) {
    s32 clip = -1;
    switch (charId) {
    case 0:
        clip = 1519;
        break;
    case 1:
        clip = 1518;
        break;
    case 4:
        clip = 1244;
        break;
    case 5:
        clip = 1245;
        break;
    case 6:
        clip = 1633;
        break;
    case 7: {
        PlayerFacts other;
        // The clip depends on the opponent: 1632 against character 6, otherwise 1732, also when
        // the opponent can't be queried.
        clip = (FactsGet(1 - player, &other) && other.charId == 6) ? 1632 : 1732;
        break;
    }
    case 8:
        if (VoiceLanguage != 0) {
            clip = 2677;
        } else {
            clip = SpecialVoiceToggle ? 2671 : 2684;
            // Flips only on this language branch, so from 0 the clips run 2684, 2671, 2684 and so
            // on.
            SpecialVoiceToggle ^= 1;
        }
        break;
    default:
        break;
    }
    if (clip >= 0 && PlayCounterLink.voiceStart) PlayCounterLink.voiceStart(2, clip);
}

} // namespace

void PlayCountersReset() {
    SavedRings = 0;
    // StageNumber must already hold the new stage here, because stage 66 starts player 1 with 50
    // rings.
    Rings[0] = StageNumber == 66 ? 50 : 0;
    Rings[1] = 0;
    Score = 0;
    SavedScore = 0;
    // Has to come before the clock is loaded from CheckpointTime below; otherwise the old check
    // point's time would become the starting time.
    CheckpointTimeClear();
    TimeMinutes = CheckpointTime[0];
    TimeSeconds = CheckpointTime[1];
    TimeFrames = CheckpointTime[2];
    GameFrameCount = 0;
    RingTotal = 0;
    RingTotalBase = 0;
    Lives[0] = LIVES_START;
    Lives[1] = LIVES_START;
    if (HudRecord) {
        HudRings(0);
        HudRings(1);
        HudScore();
        HudCheckpointClock();
        HudClock();
        HudLives();
        HudRecord->ringTotal = 0;
    }
}

void CheckpointTimeClear() {
    CheckpointTime[0] = CheckpointTime[1] = CheckpointTime[2] = 0;
    HudCheckpointClock();
}

void CheckpointTimeSave() {
    CheckpointTime[0] = TimeMinutes;
    CheckpointTime[1] = TimeSeconds;
    CheckpointTime[2] = TimeFrames;
    HudCheckpointClock();
}

void TimeRestore() {
    TimeMinutes = CheckpointTime[0];
    TimeSeconds = CheckpointTime[1];
    TimeFrames = CheckpointTime[2];
    // The frame count has no check point copy, so it restarts from 0 even when the clock resumes
    // at a later time.
    GameFrameCount = 0;
    HudClock();
}

void RingsRestore() {
    // Stage 66 ignores SavedRings and hands out its fixed 50 again.
    Rings[0] = StageNumber == 66 ? 50 : SavedRings;
    Rings[1] = 0;
    HudRings(0);
    HudRings(1);
}

void LivesReset() {
    Lives[0] = LIVES_START;
    Lives[1] = LIVES_START;
    HudLives();
}

void LivesAdd(s32 player, s32 delta) {
    // Keeps the index within the two-entry arrays, so 2 counts as player 0.
    player &= 1;
    if (delta > 0 && PlayCounterLink.seStart) PlayCounterLink.seStart(SE_EXTRA_LIFE);
    s16 result = static_cast<s16>(Lives[player] + delta);
    if (result > LIVES_MAX || (delta > 0 && result < 0)) result = LIVES_MAX;
    Lives[player] = result; //! a negative count is kept: the game-over handling reads it
    HudLives();
}

void ScoreAdd(s32 points) {
    if (points < 0) points = 0; // never lowers the score (an unsigned sum would wrap to the cap)
    PlayerFacts p1;
    // Only player 1's status is consulted, and the doubling comes before the cap. Without player
    // facts the points count once.
    if (FactsGet(0, &p1) && (p1.status & 0x8000)) points *= 2;
    u32 sum = static_cast<u32>(Score) + static_cast<u32>(points);
    // A score of 99,999,950 plus 100 points sums to 100,000,050 and is stored as 99,999,999.
    Score = sum > static_cast<u32>(SCORE_MAX) ? SCORE_MAX : static_cast<s32>(sum);
    HudScore();
}

void SpecialThresholdsGet(s32 c, s32 v, s32 level, s32 out[3]) {
    s32 base = 20; // thresholds base, 2 x base, 3 x base
    switch (c) {
    case 4:
    case 5:
    case 15:
    case 16:
        // Trail level 5 keeps the wider step of 20, although levels 3, 4 and 6 upward use 10.
        base = (level == 3 || level == 4 || level >= 6) ? 10 : 20;
        break;
    case 6:
    case 7:
    case 14:
        if (level >= 5)
            base = 5;
        else if (level >= 2)
            base = 10;
        else
            base = (c == 7 && v == 1) ? 10 : 20;
        break;
    case 8:
        base = 10;
        break;
    case 13:
        if (level >= 5)
            base = 5;
        else if (level >= 2)
            base = 10;
        else
            base = 15;
        break;
    default:
        base = level >= 2 ? 10 : 20;
        break;
    }
    // Character 13 at level 3 has base 10, giving 10, 20 and 30. RingsAdd uses the last value as
    // the length of the repeating cycle, so it must stay above zero.
    out[0] = base;
    out[1] = base * 2;
    out[2] = base * 3;
}

void RingsAdd(s32 player, s32 delta) {
    player &= 1;
    const s32 before = Rings[player];
    s32 after = static_cast<s16>(before + delta);
    if (after < 0) after = 0;
    if (after > RINGS_MAX) after = RINGS_MAX;
    Rings[player] = static_cast<s16>(after);
    // Compares whole hundreds after clamping: 95 + 210 = 305 gives three lives in one call, hence
    // one sound. Only this change is compared, so losing rings and crossing the same hundred again
    // earns another life.
    if (!TwoPlayerMode && after / 100 > before / 100) LivesAdd(player, after / 100 - before / 100);
    HudRings(player);

    if (!TwoPlayerMode || !PlayerData1Tbl[player] || StageNumber == 70 || StageNumber == 71) return;
    PlayerFacts me;
    const bool hasWork = FactsGet(player, &me);
    const s32 level = TwoPlayerTrailLevel(player);
    s32 t[3];
    SpecialThresholdsGet(me.charId, me.variant, level, t);
    // Thresholds repeat every t[2] rings. With steps 20, 40, 60, going from 75 to 85 gives m = 15
    // and s = 25, which crosses the first step. The real change after clamping is used, and a loss
    // makes s smaller than m, so nothing is crossed.
    const s32 m = before % t[2];
    const s32 s = m + (after - before);
    s32 mask = 0;
    if (m < t[0] && t[0] <= s) mask = 1;
    if (m < t[1] && t[1] <= s) mask = 2;
    // Later tests overwrite earlier ones, so a gain that crosses several steps counts as the
    // highest.
    if (m < t[2] && t[2] <= s) mask = 4;
    if (mask == 0) return;
    mask = MaskAdjust(mask, me.baseChar, me.charId, me.variant, level);
    u8* lv = SpecialAttackLevel[player];
    if (mask & 4) {
        // Exactly one flag is left set; a new raise replaces the previous level, even a higher
        // one.
        lv[0] = 0, lv[1] = 0, lv[2] = 1;
    } else if (mask & 2) {
        lv[0] = 0, lv[1] = 1, lv[2] = 0;
    } else if (mask & 1) {
        lv[0] = 1, lv[1] = 0, lv[2] = 0;
    } else {
        return;
    }
    // Without player facts the level flags above are still set, but no voice plays and the timer
    // is not started.
    if (hasWork) {
        SpecialVoice(player, me.charId);
        SpecialAttackTimer[player] = SPECIAL_ATTACK_TIME;
    }
}

s32 TwoPlayerTrailLevel(s32 player) {
    if (!TwoPlayerMode || HandicapOption == 0 || player < 0 || player > 1) return 0;
    if (!PlayerData1Tbl[0] || !PlayerData1Tbl[1]) return 0;
    const s32 other = 1 - player;
    const s32 c = player == 0 ? Player1Char : Player2Char;
    s32 level = 0;
    switch (c) {
    case 0:
    case 1: {
        // Zeroed because the results of the position calls are ignored: a failed start query then
        // measures from the origin.
        KZS_VECTOR start{}, end{};
        if (!PlayCounterLink.startPosition || !PlayCounterLink.stageEndPoint) return 0;
        PlayCounterLink.startPosition(player, &start);
        PlayCounterLink.stageEndPoint(&end);
        const f32 course = Distance(start, end);
        if (!(course > 0.0f)) return 0; // start and end at one point: nobody trails
        // Both distances are taken from this player's start point. On a course of 1000, being 300
        // away while the other is 450 away gives -0.15, which is level 2.
        const f32 r =
            (Distance(PlayerData1Tbl[player]->pos, start) - Distance(PlayerData1Tbl[other]->pos, start)) /
            course;
        if (r < -0.2f)
            level = 3;
        else if (r < -0.1f)
            level = 2;
        else if (r < -0.05f)
            level = 1;
        else
            return 0;
        break;
    }
    case 4:
    case 5: {
        if (!PlayCounterLink.huntCounts) return 0;
        s32 myFound = 0, myHeld = 0, otherFound = 0, otherHeld = 0;
        PlayCounterLink.huntCounts(player, &myFound, &myHeld);
        PlayCounterLink.huntCounts(other, &otherFound, &otherHeld);
        if (myFound > otherFound) return 0;
        if (otherHeld < myHeld) return 0;
        // Equal holdings leave level 0 but do not return, so the stronger handicap below still
        // applies.
        level = otherHeld > myHeld ? 2 : 0;
        break;
    }
    case 6:
    case 7: {
        PlayerFacts me, them;
        if (!FactsGet(player, &me) || !FactsGet(other, &them)) return 0;
        // A positive difference means the other has more life: 10 against 4 gives 6, level 2.
        const f32 d = them.life - me.life;
        if (d >= 7.5f)
            level = 3;
        else if (d >= 5.0f)
            level = 2;
        else if (d >= 2.5f)
            level = 1;
        else
            return 0;
        break;
    }
    default:
        level = 0;
        break;
    }
    // Reached only by paths that did not return 0 above. Levels 1 to 3 become 4 to 6, or one more
    // for base characters 4 and 5; characters without a trailing rule go from 0 to 3 or 4.
    if (HandicapOption == 2) {
        PlayerFacts me;
        const bool known = FactsGet(player, &me);
        level += (known && (me.baseChar == 4 || me.baseChar == 5)) ? 4 : 3;
    }
    return level;
}

namespace {
s32 FactsFromPlayerWork(s32 player, PlayerFacts* out) {
    if (!out || player < 0 || player >= PLAYER_MAX) return 0;
    const PlayerWork* w = PlayerWorkTbl[player];
    if (!w) return 0;
    *out = PlayerFacts{};
    out->baseChar = static_cast<u8>(w->baseChar);
    out->variant = static_cast<u8>(w->costume);
    out->charId = static_cast<u8>(w->charId);
    out->status = w->status;
    out->life = w->life;
    return 1;
}
void SoundEffect(s32 id) {
    SeStart(id, nullptr, 0, 0);
}
void Voice(s32 voiceClass, s32 clip) {
    VoiceStart(static_cast<s8>(voiceClass), clip);
}

s32 StartPoint(s32 player, KZS_VECTOR* out) {
    f32 pos[3];
    s32 ang[3];
    // The start angles are fetched only because the call supplies them; on failure the caller's
    // vector is left unchanged.
    if (!out || !StartPositionGet(player, pos, ang)) return 0;
    *out = {pos[0], pos[1], pos[2]};
    return 1;
}
// The stage's end point; a stage without one measures from the origin.
s32 EndPoint(KZS_VECTOR* out) {
    if (!out) return 0;
    StageEndPointGet(out);
    return 1;
}
} // namespace

void PlayCounterLinksInstall() {
    // huntCounts is not assigned here, so installing again leaves a running hunt's link in place.
    PlayCounterLink.playerFacts = FactsFromPlayerWork;
    PlayCounterLink.seStart = SoundEffect;
    PlayCounterLink.voiceStart = Voice;
    PlayCounterLink.startPosition = StartPoint;
    PlayCounterLink.stageEndPoint = EndPoint;
}
