// The race referee, the start signal and the start/goal gate.
#include "src/Cart/ModeMain/cartStartGoal.h"

#include <cmath>
#include <cstring>

#include "src/Cart/ModeMain/cartCar.h"
#include "src/Cart/ModeMain/cartJama.h"
#include "src/Cart/ModeMain/cartResult.h"
#include "src/Cart/ModeMain/cart_layout.h"
#include "src/Cart/ModeMain/cart_course.h"
#include "src/Cart/ModeMain/cart_mode.h"
#include "src/OBJECT/comobj.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzvec.h"
#include "src/gamelog.h"
#include "src/main_gc.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/score.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"

// Runs a kart race from the countdown to its end and works the gates that the karts drive through.
// The referee task clears the race state when it is made; then each step it advances the clock,
// turns every kart's movement into path lines and laps, and sorts the karts into ranks. Laps
// decide the race, and a goal counter then times the save and the end of the stage. The start gate
// follows the highest lap and the countdown digit to choose its lamps and sign. Time gates feed
// back into the referee by raising player 1's lap and the time left.
s32 KartMaxLap = 0;
s32 KartGateVoiceCount = 0;
s32 KartRefereeKill = 0;
s32 KartCameraFrame = 0;

namespace {
using kzvec::Cross;
using kzvec::Dot;
using kzvec::Sub;

void StartDestroy(Task*) {
    // Ends the countdown when the start task goes away; from then on startGoalExec runs the race
    // clock and the rank voices.
    KartCountingDown = 0;
}

void StartExec(Task* task) {
    // The task lives for one step, since its whole effect is in its destroy routine.
    TaskRetire(task);
}

s32 PlayerKart(const KartWork* w) {
    return w->args.isPlayer;
}

void PathProgress(KartWork* w, Task* t) {
    const s32 c = KartPathCount;
    if (c <= 0) return;
    if (KartPathCross((w->pathIndex + 1) % c, t)) {
        if (++w->pathIndex >= c) {
            w->lap++;
            w->pathIndex = 0;
        }
    } else {
        // A player may skip up to eight lines in one step, other karts two; a kart that misses
        // more makes no progress until it crosses a line within its reach.
        const s32 most = PlayerKart(w) ? 9 : 3;
        s32 moved = 0;
        for (s32 k = 2; k <= most && !moved; ++k)
            if (KartPathCross((w->pathIndex + k) % c, t)) {
                moved = 1;
                w->pathIndex += k;
                if (w->pathIndex >= c) {
                    w->lap++;
                    w->pathIndex -= c;
                }
            }
        for (s32 k = 1; k <= 2 && !moved && PlayerKart(w); ++k)
            if (KartPathCross(((w->pathIndex - k) % c + c) % c, t)) {
                moved = 1;
                w->pathIndex -= k + 1;
                if (w->pathIndex < 0) {
                    if (KartStoryRace) {
                        w->pathIndex = 0;
                    } else {
                        w->pathIndex += c;
                        w->lap--;
                    }
                }
            }
    }
    // lapMax never falls, so backing over the start line and crossing it again does not open a new
    // lap time.
    if (w->lap > w->lapMax) w->lapMax = w->lap;
}

void Rank() {
    const s32 c = KartPathCount;
    //! Without path points there is no progress to rank by.
    if (c <= 0) return;
    s32 scores[KART_MAX], order[KART_MAX];
    KartWork* works[KART_MAX];
    s32 n = 0;
    for (Task* t : KartTasks) {
        KartWork* w = KartWorkOf(t);
        // Karts fill KartTasks from the front, so the first slot without a kart ends the walk.
        if (!w) break;
        const s32 p = ((w->pathIndex % c) + c) % c;
        const s32 q = (p + 1) % c;
        const f32* a = KartPath[p].lane[1];
        const f32* b = KartPath[q].lane[1];
        const f32 seg = std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]));
        const f32 dx = t->data1->pos.x - b[0], dz = t->data1->pos.z - b[1];
        const f32 d = std::sqrt(dx * dx + dz * dz);
        //! Two equal path points give no progress instead of a division by zero.
        f32 prog = seg > 0.0f ? 100.0f - 100.0f * d / seg : 0.0f;
        if (prog < 0.0f) prog = 0.0f;
        scores[n] = ((w->lap + 10) * 1000 + p) * 1000 + (s32)prog;
        works[n++] = w;
    }
    KartRankSort(scores, n, order);
    // The order is ascending, so the last entry has the highest score and gets rank 1.
    for (s32 i = 0; i < n; ++i)
        works[order[i]]->rank = n - i;
}

// Player 1's lap times: on a story race the split of the current gate, else the running lap.
void LapTimes() {
    const KartWork* w = KartWorkOf(KartTasks[0]);
    if (!w) return;
    if (KartStoryRace) {
        // The current split is overwritten every step and freezes by itself once a time gate
        // raises the lap.
        if (w->lap >= 0 && w->lap < 3) std::memcpy(KartLapTimes[0][w->lap], KartRaceTime, 3);
        return;
    }
    const s32 l = w->lapMax;
    if (l < 0 || l >= 3) return;
    s8 t[3];
    std::memcpy(t, KartRaceTime, 3);
    // Takes the finished laps off the race time. At 1:30.50 with a first lap of 0:40.20, the
    // running lap is 0:50.30.
    for (s32 i = 0; i < l; ++i) {
        s8 d[3];
        KartTimeDiff(t, KartLapTimes[0][i], d);
        std::memcpy(t, d, 3);
    }
    std::memcpy(KartLapTimes[0][l], t, 3);
}

// The leading and last-place lines of the player karts (not while counting down).
void RankVoices() {
    for (Task* t : KartTasks) {
        KartWork* w = KartWorkOf(t);
        if (!w) break;
        if (!PlayerKart(w)) continue;
        w->voiceWait++;
        const s32 rank = w->rank;
        // Last place exists only with a full field; otherwise 0 is used, which no rank given by
        // Rank equals.
        const s32 last = KartTasks[KART_MAX - 1] ? KART_MAX : 0;
        for (s32 k = 0; k < 2; ++k) {
            const s32 want = k == 0 ? 1 : last;
            s32& time = k == 0 ? w->leadTime : w->lastTime;
            if (rank != want) {
                time = -1;
                continue;
            }
            // The count starts at -1, so the place must be held for 16 steps in a row. The test is
            // for equality: if the other conditions fail on that step, the line is not said until
            // the place is lost and taken again.
            if (++time == 15 && GameFrameCount > 700 && w->voiceWait > 300) {
                const s32 clip = KartExParam(w, k == 0 ? 3 : 4);
                if (clip >= 0) VoiceStart(2, clip);
                w->voiceWait = 0;
            }
        }
    }
}

// The first kart in task order to have three laps decides the race, and later calls return at
// once. With two players the other karts cannot end it; with one player any kart can.
void Decide(Task* t, KartWork* w) {
    if (w->lap < 3 || KartGoalReached) return;
    if (TwoPlayerMode) {
        if (!PlayerKart(w)) return;
        KartGoalReached = 1;
        PlayControlWord = 0;
        KartResultChoiceCreate();
        KartResultsOpen = 1;
    } else {
        KartGoalReached = 1;
    }
    const s32 clip = KartExParam(w, 2);
    if (clip >= 0) VoiceStart(2, clip);
    (void)t;
}
} // namespace

// Finds where the segment meets the triangle's plane, then checks that the point lies on the same
// side of all three edges. Either winding works, and touching an edge or the plane counts as a
// hit.
s32 SegmentHitsTriangle(const KZS_VECTOR& p0, const KZS_VECTOR& p1, const KZS_VECTOR& a, const KZS_VECTOR& b,
                        const KZS_VECTOR& c, KZS_VECTOR* at) {
    const KZS_VECTOR n = Cross(Sub(b, a), Sub(c, a));
    const f32 d0 = Dot(n, Sub(p0, a)), d1 = Dot(n, Sub(p1, a));
    // Equal distances mean a segment parallel to the plane or a triangle without area; leaving
    // here also keeps the division below from having a zero divisor.
    if ((d0 > 0.0f && d1 > 0.0f) || (d0 < 0.0f && d1 < 0.0f) || d0 == d1) return 0;
    // Share of the way from p0 to p1: distances 6 and -2 give 6 / 8 = 0.75.
    const f32 s = d0 / (d0 - d1);
    const KZS_VECTOR x = {p0.x + (p1.x - p0.x) * s, p0.y + (p1.y - p0.y) * s, p0.z + (p1.z - p0.z) * s};
    const f32 e0 = Dot(n, Cross(Sub(b, a), Sub(x, a)));
    const f32 e1 = Dot(n, Cross(Sub(c, b), Sub(x, b)));
    const f32 e2 = Dot(n, Cross(Sub(a, c), Sub(x, c)));
    if (!((e0 >= 0.0f && e1 >= 0.0f && e2 >= 0.0f) || (e0 <= 0.0f && e1 <= 0.0f && e2 <= 0.0f))) return 0;
    if (at) *at = x;
    return 1;
}

// Tests the kart's move since its previous position, flattened to height 0, against an upright
// triangle standing on path line n. The direction of travel is not reported, so PathProgress tells
// forward from back by which line was hit.
s32 KartPathCross(s32 n, Task* kart) {
    const KartWork* w = KartWorkOf(kart);
    if (!w || n < 0 || n >= KartPathCount) return 0;
    TaskData1 prev;
    std::memcpy(&prev, w->prev, sizeof prev);
    const KZS_VECTOR p0 = {kart->data1->pos.x, 0.0f, kart->data1->pos.z};
    const KZS_VECTOR p1 = {prev.pos.x, 0.0f, prev.pos.z};
    if (p0.x == p1.x && p0.z == p1.z) return 0;
    const f32* l0 = KartPath[n].lane[0];
    const f32* l3 = KartPath[n].lane[3];
    const f32* l2 = KartPath[n].lane[2];
    const f32 dx = l3[0] - l0[0], dz = l3[1] - l0[1];
    // The base is widened by three road widths on each side so that karts off the road still
    // cross. Lanes from -60 to 60 give a base from -420 to 420. As the sides lean towards the top,
    // the line at height 0 reaches from about -347 to 353.
    const KZS_VECTOR A = {l0[0] - 3.0f * dx, -20.0f, l0[1] - 3.0f * dz};
    const KZS_VECTOR B = {l3[0] + 3.0f * dx, -20.0f, l3[1] + 3.0f * dz};
    const KZS_VECTOR C = {l2[0], 100.0f, l2[1]};
    return SegmentHitsTriangle(p0, p1, A, B, C, nullptr);
}

// Shell sort into ascending order that leaves scores untouched and returns the indices: {30, 10,
// 20} gives order {1, 2, 0}. order needs room for n entries, and n above KART_MAX is cut.
void KartRankSort(const s32* scores, s32 n, s32* order) {
    s32 copy[KART_MAX];
    if (n > KART_MAX) n = KART_MAX;
    for (s32 i = 0; i < n; ++i) {
        copy[i] = scores[i];
        order[i] = i;
    }
    for (s32 gap = n / 2; gap > 0; gap /= 2)
        for (s32 i = gap; i < n; ++i)
            for (s32 j = i - gap; j >= 0 && copy[j + gap] < copy[j]; j -= gap) {
                const s32 s = copy[j];
                copy[j] = copy[j + gap];
                copy[j + gap] = s;
                const s32 o = order[j];
                order[j] = order[j + gap];
                order[j + gap] = o;
            }
}

void KartTimeDiff(const s8 a[3], const s8 b[3], s8 out[3]) {
    // Both times become hundredths of a second before the split, so borrowing between fields needs
    // no special case. b must not be later than a, or the fields come out negative.
    const s32 d = ((a[0] - b[0]) * 60 + a[1] - b[1]) * 100 + a[2] - b[2];
    out[0] = (s8)(d / 6000);
    out[1] = (s8)((d / 100) % 60);
    out[2] = (s8)(d % 100);
}

s32 KartGateMaxLap() {
    // Stays -1 when there are no karts.
    s32 m = -1;
    for (Task* t : KartTasks)
        if (const KartWork* w = KartWorkOf(t))
            if (w->lap > m) m = w->lap;
    return m;
}

void KartRaceStartCreate() {
    if (Task* t = TaskNewLinked(2, StartExec, "startExec")) {
        t->data1 = TaskData1New();
        t->dest = StartDestroy;
    }
}

void KartRefereeCreate() {
    std::memset(KartLapTimes, 0, sizeof KartLapTimes);
    for (auto& p : KartLapTimes)
        for (auto& l : p)
            l[0] = (s8)0xFF;
    // The stage clock and the HUD's time start from the stage's restart time.
    TimeMinutes = CheckpointTime[0];
    TimeSeconds = CheckpointTime[1];
    TimeFrames = CheckpointTime[2];
    if (HudRecord) {
        HudRecord->minutes = CheckpointTime[0];
        HudRecord->seconds = CheckpointTime[1];
        HudRecord->frames = CheckpointTime[2];
    }
    GameFrameCount = 0;
    KartRaceFrames = 0;
    std::memset(KartRaceTime, 0, sizeof KartRaceTime);
    // 60 seconds at 60 steps a second; time gates add to it in the same unit.
    KartTimeLeft = 3600;
    KartRefereeKill = 0;
    KartLimoCaught = 0;
    KartGoalFrames = 0;
    KartGoalReached = 0;
    KartResultsOpen = 0;
    KartLayoutHidden = 0;
    KartGateVoiceCount = 0;
    if (Task* t = TaskNewLinked(2, startGoalExec, "startGoalExec")) {
        t->data1 = TaskData1New();
        t->dest = NullRoutine;
    }
}

void startGoalExec(Task* task) {
    KartPlayerKarts[0] = KartTasks[0];
    KartPlayerKarts[1] = KartTasks[1];
    if (KartRefereeKill) {
        TaskRetire(task);
        return;
    }
    if (KartLimoCaught) {
        KartGoalFrames++;
        ClockStopped = 1;
        KartLayoutHidden = 1;
        PlayEnded = 1;
        if (KartGoalFrames == 300) ResultDisplayStart(0);
    } else if (KartGoalReached) {
        KartGoalFrames++;
        ClockStopped = 1;
        if (KartGoalFrames == 300) {
            KartLayoutHidden = 1;
            if (Mission != 1) StageEndCode = 8;
        }
        // While the result choice is open the counter swings between 199 and 200, so the stage end
        // at 300 has to wait for it to close.
        if (KartGoalFrames == 200 && KartResultsOpen) KartGoalFrames = 199;
        if (KartGoalFrames == 60) {
            const KartWork* w = KartWorkOf(KartTasks[0]);
            // Only a single player's win on these courses is saved. The menu course range also
            // keeps the index into the saved records within 0 to 2, and the counter passes 60
            // once, so the save is made once.
            if (w && w->rank == 1 && !TwoPlayerMode && KartCourseKind >= 2 && KartMenuCourse >= 0 &&
                KartMenuCourse <= 2) {
                SaveImageBuf.karts[KartMenuCourse].emblem = 1; // the course is cleared
                KartTimeRecord(KartRaceTime[0], KartRaceTime[1], KartRaceTime[2]);
                if (KartMenuCourse == 2) AchievementUnlock(10);
                SaveImageBuild();
            }
            PlayEnded = 1;
        }
    } else {
        KartTimeLeft--;
    }
    if (!KartCountingDown && !KartGoalReached) {
        if (KartRaceFrames < 268435456) KartRaceFrames++;
        // 4530 steps become 1 minute, 15 seconds and 50 hundredths.
        KartRaceTime[0] = (s8)(KartRaceFrames / 3600);
        KartRaceTime[1] = (s8)((KartRaceFrames / 60) % 60);
        KartRaceTime[2] = (s8)((KartRaceFrames % 60) * 100 / 60);
        // Comes before PathProgress, so the step that completes a lap is still written to that
        // lap.
        LapTimes();
    }
    for (Task* t : KartTasks) {
        KartWork* w = KartWorkOf(t);
        if (!w) break;
        PathProgress(w, t);
    }
    // Ranks stay as they were at the decision, which the save at step 60 relies on; path progress
    // above still goes on.
    if (KartGoalReached) return;
    Rank();
    if (!KartCountingDown) RankVoices();
    for (Task* t : KartTasks) {
        KartWork* w = KartWorkOf(t);
        if (!w) break;
        Decide(t, w);
    }
}

s32 KartGateSignLink = 1; // set at program start: the gate's signs are linked at the next race

namespace {
DataExportCache g_gate = {}, g_signs[3] = {};
const char* const kSignNames[3] = {"object_gate_gate_start_p", "object_gate_chack_p_chack_p",
                                   "object_gate_goal_p_goal_p"};
KZS_OBJECT* g_signParent = nullptr;  // the gate node whose child is the shown sign
KZS_OBJECT* g_signBefore = nullptr;  // the gate node whose sibling is the shown sign

KZS_OBJECT* Sign(s32 i) {
    return static_cast<KZS_OBJECT*>(DataExportOnce(&g_signs[i], kSignNames[i], "start gate"));
}

void GateSignsLink() {
    auto* gate = static_cast<KZS_OBJECT*>(DataExportOnce(&g_gate, "object_gate_gate_gate", "start gate"));
    KZS_OBJECT* const signs[3] = {Sign(0), Sign(1), Sign(2)};
    // The start sign is required because its sibling is copied to the others. If it or the gate is
    // absent, the link flag stays set and the next gate to start tries again.
    if (!gate || !signs[0]) return;
    KartGateSignsLink(gate, signs, &g_signParent, &g_signBefore);
    KartGateSignLink = 0;
}
} // namespace

void KartGateSignsLink(KZS_OBJECT* gate, KZS_OBJECT* const signs[3], KZS_OBJECT** parent, KZS_OBJECT** before) {
    KZS_OBJECT* start = signs[0];
    *parent = *before = nullptr;
    // The gate model is shared by every race of the session: a race before may have left its
    // check or goal sign where the start sign hung.
    for (s32 i = 0; i < 3 && !*parent && !*before; ++i) {
        if (!signs[i]) continue;
        *parent = KartNodeFindParent(0, gate, signs[i]);
        *before = KartNodeFindParent(1, gate, signs[i]);
    }
    // Whichever sign is hung in, the nodes that follow the start sign stay reachable in the gate's
    // tree.
    for (s32 i = 1; i < 3; ++i)
        if (KZS_OBJECT* sign = signs[i]) sign->sibling = start->sibling;
}

// Lamps 0-3 are the countdown, 4-5 show the check sign and 6-7 the goal sign; others fall back to
// 0. Lamp 5 at step 8 gives sign 1 with texture 73, leaves gate material 73 alone and sets the
// other two to 13.
void KartGateLook(s32 lamp, s32 steps, KartGateLookOut* out) {
    static const s16 kCountdown[4][3] = {{69, 72, 41}, {69, 71, 41}, {69, 70, 41}, {73, 15, 15}};
    if (lamp < 0 || lamp > 7) lamp = 0;
    if (lamp < 4) {
        *out = {0, -1, kCountdown[lamp][0], kCountdown[lamp][1], kCountdown[lamp][2]};
        return;
    }
    const s16 blink = (steps & 8) ? 13 : 14;
    *out = {lamp < 6 ? 1 : 2, (s16)(lamp & 1 ? 73 : 69), -1, blink, blink};
}

void KartGateDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || KartFarFromScreen(d->pos)) return;
    auto* gate = static_cast<KZS_OBJECT*>(DataExportOnce(&g_gate, "object_gate_gate_gate", "start gate"));
    if (!gate) return;
    KartGateLookOut look;
    KartGateLook(d->index, d->byte3, &look);
    KZS_OBJECT* sign = Sign(look.sign);
    if (sign) {
        // The model and its material table are shared, so the sign and textures are put in place
        // again before every draw.
        if (g_signParent) g_signParent->child = sign;
        if (g_signBefore) g_signBefore->sibling = sign;
    }
    KartPlistRow* table = KartPlistTable();
    if (sign && look.signMaterial >= 0) KartMaterialTexSet(table, look.signMaterial, sign, 73);
    const s16 materials[3] = {73, 72, 41};
    const s16 textures[3] = {look.material73, look.material72, look.material41};
    for (s32 i = 0; i < 3; ++i)
        if (textures[i] >= 0) KartMaterialTexSet(table, textures[i], gate, materials[i]);
    KartCourseObjectDraw(gate, d->pos, d->ang, nullptr);
}

void KartGateExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (d->action == 0) {
        d->action = 1;
        task->disp = KartGateDraw;
        if (KartGateSignLink) GateSignsLink();
        d->index = d->scale.x < 1.0f ? 0 : d->scale.x < 2.0f ? 4 : 6;
        d->byte3 = 0;
    } else {
        d->byte3++; // the step counter: bit 3 blinks the lamps
    }
    if (KartCountingDown) {
        // Digits 3, 2, 1, 0 give lamps 0, 1, 2, 3. The sound plays only on a change, so a gate
        // that begins at lamp 0 is silent for digit 3.
        const s32 lamp = 3 - KartCountdownDigit;
        if (d->index != (u8)lamp) {
            SeStart(KartCountdownDigit > 0 ? 24 : 25, task, 0, 0);
            d->index = (u8)lamp;
        }
        d->timer = 600;
        // Kept up to date during the countdown so that the first race step does not look like a
        // new lap.
        KartMaxLap = KartGateMaxLap();
    } else if (KartGoalReached) {
        d->index = 7;
    } else {
        d->timer--;
        const s32 m = KartGateMaxLap();
        // With the leader on lap 2, the last before Decide ends the race, the goal sign shows. The
        // new lap test follows so that its lamp 5 wins in the same step and holds until the timer
        // runs out.
        if (d->timer < 0) d->index = m == 2 ? 6 : 4;
        if (m != KartMaxLap) {
            d->index = 5;
            d->timer = 600;
        }
        KartMaxLap = m;
    }
}

// ---- Time gates and their voices (story course) ----

const s32 KartGateVoices[6][2] = {{1794, -1}, {1795, 1796}, {1797, -1}, {1801, -1}, {1802, 1803}, {1804, -1}};

namespace {
const ColliShape kTimeGateShape = {0, COLLI_FORM_BOX, 0, 0, 0x240000, {0.0f, 30.0f, 0.0f}, 100.0f, 50.0f, 5.0f, 0, {0, 0, 0}};
DataExportCache g_checkGate = {}, g_checkGateColli = {};

void GateSerifuExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    // Waits out the 240 steps set by KartGateVoice, then says the second line of the pair and ends
    // the task.
    if (--d->timer > 0) return;
    const s32 i = d->index;
    if (i >= 0 && i < 6 && KartGateVoices[i][1] >= 0) VoiceStart(2, KartGateVoices[i][1]);
    TaskRelease(task);
}
} // namespace

void KartGateVoice() {
    //! Each story course has three voice entries: a fourth time gate says nothing instead of
    //! reading the next course's lines or past the table.
    if (KartGateVoiceCount < 0 || KartGateVoiceCount >= 3) {
        KartGateVoiceCount++;
        return;
    }
    // Kind 1 uses rows 3-5: its second gate takes row 4, says 1802 at once and 1803 after 240
    // steps.
    const s32 i = KartGateVoiceCount + (KartCourseKind == 1 ? 3 : 0);
    VoiceStart(2, KartGateVoices[i][0]);
    KartGateVoiceCount++;
    if (KartGateVoices[i][1] < 0) return;
    if (Task* t = TaskNewLinked(2, GateSerifuExec, "cartGateSerifu")) {
        t->data1 = TaskData1New();
        if (!t->data1) {
            TaskRelease(t);
            return;
        }
        t->data1->index = (u8)i;
        t->data1->timer = 240;
    }
}

// Action 0 sleeps until a screen is near, 1 waits for a racer and 2 is passed. A passed gate is no
// longer enlisted for collision or tested, so it pays out once.
void KartTimeGateExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (d->action == 0) {
        if (KartFarFromAllScreens(d->pos)) return;
        task->disp = KartTimeGateDraw;
        // The collision node added below is allocated and registered under this task; this routine
        // removes and frees it.
        task->dest = KartTimeGateDestroy;
        ColliAttach(task, &kTimeGateShape, 1, 5);
        // The gate's frame is solid: its collision node joins the course's.
        KartObjectNodeAdd(task, static_cast<KZS_OBJECT*>(DataExportOnce(&g_checkGateColli, "cartCheckGateColli", "time gate")),
                          d->pos, d->ang[1]);
        d->action = 1;
    }
    if (d->action == 1) {
        const ColliInfo* c = d->colli;
        if (c && (c->flags & COLLI_HIT) && c->hitCount > 0 && KartIsRacer(c->hits[0].other) &&
            KartWorkOf(c->hits[0].other)) {
            d->action = 2;
            SeStart(25, task, 0, 0);
            s32 seconds = SetParamInt(d->scale.y);
            if (seconds < 0 || seconds > 99) {
                GameLogWarn("cart: time gate adds %d seconds; kept to 0-99", seconds);
                seconds = seconds < 0 ? 0 : 99;
            }
            KartTimeLeft += seconds * 60;
            // Player 1's lap rises whichever racer touched the gate; this also closes the current
            // split in LapTimes.
            if (KartWorkOf(KartTasks[0])) KartWorkOf(KartTasks[0])->lap++;
            KartTimeExtShow();
            KartGateVoice();
        } else {
            ColliEnlist(task);
        }
    }
    d->byte3 = (GameFrameCount >> 2) & 1; // the sign variant alternates every 4 steps
}

void KartTimeGateDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || KartFarFromScreen(d->pos)) return;
    auto* model = static_cast<KZS_OBJECT*>(DataExportOnce(&g_checkGate, "object_check_gate_gate", "time gate"));
    if (!model) return;
    KartMaterialTexSet(KartPlistTable(), d->byte3 ? 73 : 69, model, 73);
    KartCourseObjectDraw(model, d->pos, d->ang, nullptr);
}
