// Stage 18's underwater effects (see ef_ts_mizugomi.h).
#include "src/stg18_Teskara/ef_ts_mizugomi.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/fog_task.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_object_start.h"
#include "src/stg07_coalmine/suimen.h"
#include "src/stg16_Koruna/o_wc_wind.h"
#include "src/stg18_Teskara/stg18.h"
#include "src/stg34_WendrelTarvo/stg34_helpers.h"
#include "src/stg38_WendrelGrotha/ef_cc_mizugomi.h"
#include "src/stg38_WendrelGrotha/stg38_currents.h"
#include "src/task.h"
#include "src/vibration.h"
#include "src/Kzutil/kzlight.h"

namespace {
// Runs two kinds of water current, one upright and one level, with their bubbles, and draws the
// floating debris. Creating a current makes its sizes usable, installs its routines and spawns a
// child task that owns a BubbleSet. Each frame the current pushes the players inside it and keeps
// its sound going, while the child moves the bubbles and decides whether they show. The current
// holds its child in a work slot and the child holds the set in its own. Freeing the current
// retires the child, whose dest routine frees the memory.
constexpr const char* kFile = "ef_ts_mizugomi";
KZS_TEXTURE_NAME g_texNames[1] = {{"ts_awa", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_texNames, 1};

f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}

// A screen number outside 0 to 3 gives null, which callers treat as a screen without a camera.
const CameraView* ScreenView(s32 screen) {
    return (screen >= 0 && screen < 4) ? CameraViewPtr[screen] : nullptr;
}

// The arrays go before the set that points at them. Emptying the slot makes a later BubblesOf
// return null instead of freed memory.
void BubblesFree(Task* child) {
    BubbleSet* b = stg18::BubblesOf(child);
    if (!b) return;
    if (b->points) MemFreeG(b->points, kFile, 383);
    if (b->distances) MemFreeG(b->distances, kFile, 387);
    MemFreeG(b, kFile, 391);
    SlotSet(child->work64, static_cast<BubbleSet*>(nullptr));
}

// The particle draw of a current's bubbles (0.15 across) and of the debris specks (0.075), in the
// stage's speck list.
void BubblesDraw(Task* child) {
    const TaskData1* d = child->data1;
    BubbleSet* b = stg18::BubblesOf(child);
    if (!b || !d || d->action != 0) return;
    // The points are offsets from the child's position. Those of a side current are already turned
    // to its heading, so no rotation is needed here.
    SpecksDraw(&d->pos, b->points, b->count, &g_tex, 0.15f);
}

void DebrisDraw(Task* task) {
    MizugomiSpecksDraw(task, &g_tex);
}

// A bubble child of the current with n points (and distances for a side current); null when an
// allocation fails (nothing kept).
Task* BubblesCreate(Task* parent, s32 n, bool distances, TaskRoutine exec) {
    Task* child = TaskSpawnChild(TASK_DATA1, exec, parent);
    if (!child) return nullptr;
    auto* b = static_cast<BubbleSet*>(MemCallocG(1, sizeof(BubbleSet), kFile, distances ? 587 : 425));
    // Each allocation depends on the one before, so a failure skips the rest. With n zero no array
    // is asked for, and the child is still made with an empty set.
    KZS_VECTOR* pts = b && n > 0 ? static_cast<KZS_VECTOR*>(MemCallocG((u32)n, sizeof(KZS_VECTOR), kFile, distances ? 595 : 433)) : nullptr;
    f32* dist = pts && distances ? static_cast<f32*>(MemCallocG((u32)n, sizeof(f32), kFile, 604)) : nullptr;
    if (!b || (n > 0 && !pts) || (distances && n > 0 && !dist)) {
        // The distances need no free here: they exist only when the set and the points do too, and
        // then this branch is not reached.
        if (pts) MemFreeG(pts, kFile, 599);
        if (b) MemFreeG(b, kFile, 608);
        TaskRelease(child);
        return nullptr;
    }
    b->points = pts;
    b->count = n;
    b->distances = dist;
    SlotSet(child->work64, b);
    // Set after the record is in its slot, so a child released on the failure path above does not
    // have BubblesFree attached.
    child->dest = BubblesFree;
    child->disp2 = BubblesDraw;
    // The child keeps its own copy of place, heading and sizes, which its step and draw read. A
    // later change to the parent's data does not reach the bubbles.
    child->data1->pos = parent->data1->pos;
    child->data1->ang[1] = parent->data1->ang[1];
    child->data1->scale = parent->data1->scale;
    child->data1->action = 0;
    return child;
}

// The bubble child of a wind is kept in its 64-byte record slot, of a side current in its
// 16-byte record slot (neither row allocates that record).
template <class Slot> Task* ChildOf(const Slot& slot) {
    return SlotAs<Task*>(slot);
}

template <class Slot> void ChildRetire(Slot& slot) {
    // The child is not released here but on its next run, when TaskRelease takes the place of its
    // routine. The slot is emptied at once so that nobody reaches it in between.
    if (Task* child = ChildOf(slot)) child->exec = TaskRelease;
    SlotSet(slot, static_cast<Task*>(nullptr));
}

// The bubbles of a child while the currents show (action 0); null while they are hidden (action
// 1) or without a record.
BubbleSet* ShownBubbles(Task* child) {
    BubbleSet* b = stg18::BubblesOf(child);
    if (!b) return nullptr;
    // Renewed on each run, and BubblesDraw obeys it. While hidden the bubbles are not moved
    // either, so they go on from where they stood.
    child->data1->action = Stg18CurrentsVisible() ? 0 : 1;
    return child->data1->action == 0 ? b : nullptr;
}

void WindBubbles(Task* child) {
    if (BubbleSet* b = ShownBubbles(child)) ColumnParticlesStep(b->points, b->count, child->data1->scale.y);
}

void SideBubbles(Task* child) {
    const TaskData1* d = child->data1;
    // The points are turned to the heading, so no single coordinate tells how far along the
    // current a bubble is; the kept distances do.
    if (BubbleSet* b = ShownBubbles(child)) StreamParticlesStep(b->points, b->distances, b->count, d->ang[1], d->scale.y);
}

// The current's sound level for a camera e beyond its radius (quieter above the water).
s8 SoundLevel(f32 e, bool above) {
    // At the edge, e of 0, the value passed on is 25 below the water and 0 above it. Both fall to
    // -75 at e of 75, the distance beyond which the callers ask for no sound.
    const f32 v = above ? (75.0f - e) * 0.75f : 75.0f - e;
    return SeVolumeLevel(v * 4.0f / 3.0f - 75.0f);
}

// dir is the whole way from start to end, not a unit direction, so callers must scale it by the
// current's length.
f32 SegmentDist(const KZS_VECTOR& start, const KZS_VECTOR& dir, const KZS_VECTOR& p) {
    const MoveSegment seg = {start, dir};
    return std::sqrt(PointSegmentDistSq(&seg, &p));
}

void FallRumble(s32 player, bool heightTest, f32 before) {
    const TaskData1* p = PlayerData1Tbl[player];
    const PlayerWork* pw = PlayerWorkTbl[player];
    if (!p || !pw || p->action != 10) return;
    // True just in the frame where the motion steps from its start to above zero, so one pass of
    // the motion gives one rumble.
    if (!(pw->motion.prevFrame <= 0.0f && pw->motion.frame > 0.0f)) return;
    // A player who rose by 2 or more since the earlier height gets no rumble: from 50 to 52 is
    // refused, from 50 to 51.9 is not.
    if (heightTest && !(p->pos.y - before < 2.0f)) return;
    VibSlightStart18(player);
}
} // namespace

BubbleSet* stg18::BubblesOf(const Task* child) {
    return child ? SlotAs<BubbleSet*>(child->work64) : nullptr;
}

// The count grows with length and with the square of the radius: length 200 and radius 30 give 20
// * 9 * 0.5 = 90 bubbles.
s32 stg18::BubbleCount(f32 length, f32 radius) {
    const f32 n = length / 10.0f * (radius / 10.0f) * (radius / 10.0f) * 0.5f;
    // Written as a negated test so that a value that is not a number also gives 0. The upper limit
    // is likewise checked before the cast, as converting a float too large for s32 is undefined.
    if (!(n > 0.0f)) return 0;
    if (n > (f32)BUBBLES_MAX) {
        // The count asked for is logged as it stands: it may lie beyond any integer.
        GameLogWarn("current: %.0f bubbles asked for; %d made", (double)n, BUBBLES_MAX);
        return BUBBLES_MAX;
    }
    return (s32)n;
}

// The leading :: reaches the shared creation instead of this function. The debris is then drawn
// through disp2 with this stage's texture, and disp is emptied.
Task* stg18::MizugomiCreate() {
    Task* t = ::MizugomiCreate(&MizugomiTask);
    if (t) {
        t->disp2 = DebrisDraw;
        t->disp = nullptr;
    }
    return t;
}

// The same column as the flooded hall's upstream: a cylinder, or a cone whose radius shrinks from
// the base radius at the column's foot to the top radius at its head wherever the column stands.
s32 stg18::WindContains(const Task* wind, const KZS_VECTOR* p, f32 lift, KZS_VECTOR* push) {
    return UpstreamContains(wind, p, lift, push);
}

namespace {
// The SET sizes of a current as numbers: one that is not (or is endless) reads as 0, a current
// that takes in nobody and has no bubbles, so that no push of the player becomes no number.
void CurrentSizes(TaskData1* d) {
    d->scale = {SetParamFloat(d->scale.x), SetParamFloat(d->scale.y), SetParamFloat(d->scale.z)};
}
} // namespace

void stg18::WindCreate(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    CurrentSizes(d);
    StageObjectStart(task, WindExec, NullRoutine, WindFree);
    SlotSet(task->work64, static_cast<Task*>(nullptr));
    // Bit 0 of the x rotation switches on the bubbles here and the sound in WindExec. The push
    // works without it.
    if ((d->ang[0] & 1) && PlayerData1Tbl[0]) {
        const s32 n = BubbleCount(d->scale.y, d->scale.z);
        if (Task* child = BubblesCreate(task, n, false, WindBubbles)) {
            BubbleSet* b = BubblesOf(child);
            for (s32 i = 0; i < b->count; i++) StreamPointInCylinder(&b->points[i], d->scale.y, d->scale.x);
            SlotSet(task->work64, child);
        }
    }
    // From here on this angle holds one bit for each player inside the current. A leftover value
    // would read as a player already inside and suppress the entry vibration.
    d->ang[2] = 0;
    if (task->work16) {
        f32* w = reinterpret_cast<f32*>(task->work16->word);
        // Player i's last height is kept in word i * 2 + 1, so the two players use words 1 and 3.
        if (PlayerData1Tbl[0]) w[1] = PlayerData1Tbl[0]->pos.y;
        if (TwoPlayerMode && PlayerData1Tbl[1]) w[3] = PlayerData1Tbl[1]->pos.y;
    }
}

void stg18::WindExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    f32* heights = task->work16 ? reinterpret_cast<f32*>(task->work16->word) : nullptr;
    for (s32 i = 0; i < (TwoPlayerMode ? 2 : 1); i++) {
        const TaskData1* p = PlayerData1Tbl[i];
        if (!p) continue;
        const s32 bit = 1 << i;
        KZS_VECTOR push;
        if (WindContains(task, &p->pos, Stg16WindLift(task, i), &push)) {
            // The bit is still clear only on the frame of entry, so the vibration starts once per
            // visit. Leaving clears it again.
            if (!(d->ang[2] & bit)) VibStart(i, 20, 0, 3);
            d->ang[2] |= bit;
            PlayerRequestWithPush(i, push.x, push.y, push.z);
            // Without a record the player's own height is passed, the difference is 0 and the
            // height test passes.
            FallRumble(i, true, heights ? heights[i * 2 + 1] : p->pos.y);
        } else {
            d->ang[2] &= ~bit;
        }
    }
    // Stored after the loop above, which needs the heights of the previous frame to tell how far a
    // player has risen.
    if (heights)
        for (s32 i = 0; i < (TwoPlayerMode ? 2 : 1); i++)
            if (PlayerData1Tbl[i] && heights[i * 2 + 1] != PlayerData1Tbl[i]->pos.y) heights[i * 2 + 1] = PlayerData1Tbl[i]->pos.y;
    if (!(d->ang[0] & 1)) return;
    s8 best = -128;
    bool any = false;
    for (s32 s = (TwoPlayerMode ? 1 : 0); s >= 0; s--) {
        const CameraView* v = ScreenView(s);
        if (!v || !PlayerData1Tbl[s]) continue;
        // Distance from the camera to the current's side, negative inside: 50 from the axis with
        // radius 20 gives 30.
        const f32 e = SegmentDist(d->pos, {0.0f, d->scale.y, 0.0f}, v->pos) - d->scale.x;
        if (e > 75.0f) continue;
        const s8 level = SoundLevel(e, v->pos.y > Stg18WaterHeight(s));
        // One sound serves both screens, so the louder level wins.
        if (!any || level > best) best = level;
        any = true;
    }
    if (any) {
        SeKeep(6, task, 1, 0, 10);
        SeSetVolume(task, -1, best);
    }
}

void stg18::WindFree(Task* task) {
    ChildRetire(task->work64);
}

// Bubbles are made here without asking for a rotation bit, and the child goes into work16 instead
// of work64; SideWindFree must look in the same slot.
void stg18::SideWindCreate(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    CurrentSizes(d);
    StageObjectStart(task, SideWindExec, NullRoutine, SideWindFree);
    SlotSet(task->work16, static_cast<Task*>(nullptr));
    if (!PlayerData1Tbl[0]) return;
    const s32 n = BubbleCount(d->scale.y, d->scale.x);
    if (Task* child = BubblesCreate(task, n, true, SideBubbles)) {
        BubbleSet* b = BubblesOf(child);
        for (s32 i = 0; i < b->count; i++) RandomPointInSideCurrent(&b->points[i], d->ang[1], d->scale.y, d->scale.x, &b->distances[i]);
        SlotSet(task->work16, child);
    }
}

void stg18::SideWindExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    TaskData1* p = PlayerData1Tbl[0];
    if (p && p->action != 87 && PlayerInStream(task)) {
        const f32 s = StreamPushStrength(task);
        p->status |= 0x1000;
        p->index = 8;
        if (PlayerWork64Tbl[0]) {
            PlayerWork64* mv = PlayerMove(PlayerWork64Tbl[0]);
            // Heading 0 pushes towards negative z and a quarter turn towards negative x. The push
            // is added to what is there, so overlapping currents combine.
            mv->push.x += -s * kzSin(d->ang[1]);
            mv->push.z += -s * kzCos(d->ang[1]);
        }
        // Cleared on every frame inside, so no vertical speed builds up while the player is
        // carried along.
        if (PlayerWorkTbl[0]) PlayerWorkTbl[0]->spd.y = 0.0f;
        FallRumble(0, false, 0.0f);
    }
    if (const CameraView* v = ScreenView(CameraCurScreen)) {
        // The same direction as the push, scaled to the current's length, so the sound follows the
        // whole stream and not just its source.
        const KZS_VECTOR dir = {-kzSin(d->ang[1]) * d->scale.y, 0.0f, -kzCos(d->ang[1]) * d->scale.y};
        const f32 e = SegmentDist(d->pos, dir, v->pos) - d->scale.x;
        if (e <= 75.0f) {
            SeKeep(6, task, 1, 0, 10);
            SeSetVolume(task, -1, SoundLevel(e, v->pos.y > Stg18WaterHeight(0)));
        }
    }
}

void stg18::SideWindFree(Task* task) {
    ChildRetire(task->work16);
}

// Picks a point in the cross-section, within four fifths of the radius, and a distance t along the
// stream, then turns both by the heading. t is zero or negative because the stream runs towards
// negative z at heading 0: length 100 and a draw of 0.5 give t = -50 and a z of -50.
void RandomPointInSideCurrent(KZS_VECTOR* out, KZS_ANGLE heading, f32 length, f32 radius, f32* distance) {
    const KZS_ANGLE d = (KZS_ANGLE)(s32)(Rand() * 65536.0f);
    const f32 px = Rand() * kzCos(d) * radius * 0.8f;
    const f32 py = Rand() * kzSin(d) * radius * 0.8f;
    const f32 t = -Rand() * length;
    *out = {px * kzCos(heading) + t * kzSin(heading), py, -px * kzSin(heading) + t * kzCos(heading)};
    // Callers that do not track the distance may pass null.
    if (distance) *distance = t;
}

f32 WaveSum3(s32 t) {
    return MizugomiWave(t);
}

s32 Stg18CurrentsVisible() {
    if (!((u32)LandAreaMask[0] & STG18_AREA_DEEP)) return 0;
    const CameraView* v = ScreenView(CameraCurScreen);
    // Negated so that a camera exactly at the surface counts as out of the water and hides the
    // currents.
    if (!v || !(Stg18WaterHeight(0) > v->pos.y)) return 0;
    if (const TaskData1* p = PlayerData1Tbl[0]) {
        const f32 x = p->pos.x, z = p->pos.z;
        // Two adjoining boxes, each including its lower bounds but not its upper ones. A player at
        // x 200, z 1210 is outside the first and inside the second, so no gap lies between them.
        // Below or at height 100 neither applies.
        if (p->pos.y > 100.0f && ((x >= -80.0f && x < 270.0f && z >= 860.0f && z < 1210.0f) ||
                                  (x >= 140.0f && x < 270.0f && z >= 1210.0f && z < 1450.0f)))
            return 0;
    }
    return 1;
}

Task* VibSlightStart18(s32 player) {
    return VibSlightStartNamed("VibSlightExec", player, 30);
}

// The named lists of the floating debris, bound by name to the stage's archives.
KZS_TEXTURE_LIST* Stg18DebrisTextureLists[] = {&g_tex, nullptr};
