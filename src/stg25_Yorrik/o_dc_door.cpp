// The sandglass doors (see o_dc_door.h).
#include "src/stg25_Yorrik/o_dc_door.h"

#include <cmath>
#include <cstdlib>

#include "src/BossCommon/boss_draw.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_draw.h"
#include "src/stage_loop.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stage_object_start.h"
#include "src/stg25_Yorrik/o_dc_sandglass.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/stg28_Hobbrin/o_pc_keydoor.h"
#include "src/stg28_Hobbrin/stg28_draw.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
// The doors, frames and door lights are the data module's: a door and its texture list per type
// and variant, a frame and its list per variant of the framed types (0 and 2), a base, a glow and
// a list per door-light variant.
constexpr const char* kUser = "stage 25 door";
// Door tables hold four variants per type: type 2 with variant 3 is entry 11. Frame tables hold
// type 0 in entries 0 to 3 and type 2 in entries 4 to 7.
DataExportCache g_doorModels[16], g_doorLists[16], g_frameModels[8], g_frameLists[8];
DataExportCache g_lightBase[6], g_lightGlow[6], g_lightLists[6];
const char* const kDoorNames[16] = {"object_stg25_door00", "object_stg25_door01", "object_stg25_door02", "object_stg25_door03", "object_stg25_door10", "object_stg25_door11", "object_stg25_door12", "object_stg25_door13", "object_stg25_door20", "object_stg25_door21", "object_stg25_door22", "object_stg25_door23", "object_stg25_door30", "object_stg25_door31", "object_stg25_door32", "object_stg25_door33"};
const char* const kDoorListNames[16] = {"texlist_stg25_door00", "texlist_stg25_door01", "texlist_stg25_door02", "texlist_stg25_door03", "texlist_stg25_door10", "texlist_stg25_door11", "texlist_stg25_door12", "texlist_stg25_door13", "texlist_stg25_door20", "texlist_stg25_door21", "texlist_stg25_door22", "texlist_stg25_door23", "texlist_stg25_door30", "texlist_stg25_door31", "texlist_stg25_door32", "texlist_stg25_door33"};
const char* const kFrameNames[8] = {"mesh_stg25_doorframe00", "mesh_stg25_doorframe01", "mesh_stg25_doorframe02", "mesh_stg25_doorframe03", "mesh_stg25_doorframe20", "mesh_stg25_doorframe21", "mesh_stg25_doorframe22", "mesh_stg25_doorframe23"};
const char* const kFrameListNames[8] = {"texlist_stg25_doorframe00", "texlist_stg25_doorframe01", "texlist_stg25_doorframe02", "texlist_stg25_doorframe03", "texlist_stg25_doorframe20", "texlist_stg25_doorframe21", "texlist_stg25_doorframe22", "texlist_stg25_doorframe23"};
const char* const kLightBaseNames[6] = {"mesh_stg25_doorlight0", "mesh_stg25_doorlight1", "mesh_stg25_doorlight2", "mesh_stg25_doorlight3", "mesh_stg25_doorlight4", "mesh_stg25_doorlight5"};
const char* const kLightGlowNames[6] = {"object_stg25_doorlight_glow0", "object_stg25_doorlight_glow1", "object_stg25_doorlight_glow2", "object_stg25_doorlight_glow3", "object_stg25_doorlight_glow4", "object_stg25_doorlight_glow5"};
const char* const kLightListNames[6] = {"texlist_stg25_doorlight0", "texlist_stg25_doorlight1", "texlist_stg25_doorlight2", "texlist_stg25_doorlight3", "texlist_stg25_doorlight4", "texlist_stg25_doorlight5"};

// The door's model of its type and variant, with its texture list set; null without the list.
KZS_CHUNK_MODEL* DoorModel(const Task* door, s32 type) {
    const s32 i = type * 4 + SetParamMod(door->data1->scale.z, 4);
    const bool listed = DataTextureListSetOnce(&g_doorLists[i], kDoorListNames[i], kUser);
    KZS_CHUNK_MODEL* model = DataChunkModelOnce(&g_doorModels[i], kDoorNames[i], kUser);
    return listed ? model : nullptr;
}

// The share of the sandglass's run that the open door spends rattling: about 20 frames of a run of
// 300.
constexpr f32 kRattleFactor = 0.0667f;

// The land templates are the data module's: an upright door's ("object_stg25_cl_door") and a
// floor panel's ("object_stg25_cl_door_panel").
const KZS_OBJECT* LandTemplate(s32 type) {
    // Types 1 and 2 slide level and take the floor panel; types 0 and 3 rise and take the upright
    // door. The same split recurs in the movement, the collision shapes and the sight test.
    static DataExportCache upright, panel;
    return (type == 1 || type == 2) ? static_cast<const KZS_OBJECT*>(DataExportOnce(&panel, "object_stg25_cl_door_panel", "stage 25 door"))
                                    : static_cast<const KZS_OBJECT*>(DataExportOnce(&upright, "object_stg25_cl_door", "stage 25 door"));
}

// Valid once DoorCreateWith has stored 0.8 or 1 in scale.x; what the SET record held there is
// overwritten.
f32 Size(const Task* t) {
    return t->data1->scale.x;
}

// The level of the door's sounds: from -90 at the edge of range to 60 at the door; false when no
// player is in range.
bool DoorSoundLevel(const Task* door, f32 range, s8* level) {
    f32 best = -1000.0f;
    bool any = false;
    for (s32 p = 0; p < (TwoPlayerMode ? 2 : 1); p++) {
        const TaskData1* d = PlayerData1Tbl[p];
        if (!d) continue;
        const f32 dx = d->pos.x - door->data1->pos.x, dy = d->pos.y - door->data1->pos.y,
                  dz = d->pos.z - door->data1->pos.z;
        const f32 dist = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (dist >= range) continue;
        any = true;
        // Linear in the distance: with a range of 500, a player 250 away gives 250 * 150 / 500 -
        // 90 = -15. The loudest result, that of the nearest player, wins.
        const f32 l = (range - dist) * 150.0f / range - 90.0f;
        if (l > best) best = l;
    }
    // The caller's level is left untouched when nobody is in range, so it may be read after a true
    // result alone.
    if (any) *level = (s8)best;
    return any;
}

void DoorOneShotSound(Task* door) {
    const DoorWork* w = DoorWorkOf(door);
    if (w && w->hallsSounds) {
        // The stone halls' slam: at the door, full volume, heard by the distance alone.
        SeStartAt(2, &door->data1->pos, door, 0, 100);
        return;
    }
    s8 level;
    if (!DoorSoundLevel(door, 500.0f, &level)) return;
    SeStart(2, door, 0, 0);
    SeSetVolume(door, -1, level);
}

// Called on each closing frame. The hold is about one closing step long, and the volume is set
// anew so that it follows the players.
void DoorLoopSound(Task* door, s16 hold) {
    s8 level;
    if (!DoorSoundLevel(door, 500.0f, &level)) return;
    SeKeep(0x1016, door, 1, 0, hold);
    SeSetVolume(door, 0x1016, level);
}

// Raises the dust that fits the door's type, sized from a panel 50 by 10 times the door's size.
// The lift matters to type 3 alone: it is how far the door has come down from fully open.
void DoorDust(Task* door, const DoorWork* w, f32 lift) {
    const TaskData1* d = door->data1;
    const f32 s = Size(door), a = 50.0f * s, h = 10.0f * s;
    const f32 r = (f32)GameRandom() / 32768.0f;
    const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
    const f32 sn = kzSin(d->ang[1]), cs = kzCos(d->ang[1]);
    switch (DoorType(door)) {
    // The cloud sits just under the fixed frame point above the doorway, where the rising door
    // passes, and does not move with the door.
    case 0: {
        const KZS_VECTOR at = {w->framePoint.x + sn * h * 0.5f, w->framePoint.y - 4.0f, w->framePoint.z + cs * h * 0.5f};
        DustRectBurstA(&at, ang, (a + 4.0f) * 0.5f, (h + 4.0f) * 0.5f, 4.0f, 0.5f + 0.5f * r, 0.1f);
        break;
    }
    case 1: {
        const KZS_VECTOR at = {d->pos.x, d->pos.y + 2.0f, d->pos.z};
        // The tomb's floor panel puffs smaller than the stone halls' plate.
        DustRectBurstA(&at, ang, (a + 4.0f) * 0.5f, (a + 4.0f) * 0.5f, w->hallsSounds ? 4.0f : 3.0f, 0.5f + 0.5f * r, 0.1f);
        break;
    }
    // The burst is tipped a quarter turn to stand upright, at the edge the panel slides through.
    case 2: {
        const KZS_ANGLE tilt[3] = {0x4000, d->ang[1], 0};
        const KZS_VECTOR at = {w->framePoint.x - sn * 4.0f, w->framePoint.y + h * 0.5f, w->framePoint.z - cs * 4.0f};
        DustRectBurstA(&at, tilt, (a + 4.0f) * 0.5f, (h + 4.0f) * 0.5f, 4.0f, 0.5f + 0.5f * r, 0.1f);
        break;
    }
    default: {
        // The door's height plus the distance it has come down stays near the fully open height,
        // so this cloud hangs at the top of the opening while the door sinks.
        const KZS_VECTOR at = {d->pos.x + sn * h * 0.5f, d->pos.y + lift, d->pos.z + cs * h * 0.5f};
        DustRectBurstA(&at, ang, (a + 4.0f) * 0.5f, (h + 4.0f) * 0.5f, 4.0f, 0.5f + 0.5f * r, 0.1f);
        // Two more bursts cover the side edges, centred halfway up the part already lowered and
        // growing with it.
        for (s32 side = -1; side <= 1; side += 2) {
            // XZRotate: (a - 4) / 2 to the side, h / 2 back.
            const f32 b = side * (a - 4.0f) * 0.5f, c = -h * 0.5f;
            const KZS_VECTOR at2 = {d->pos.x + b * cs + c * sn, d->pos.y + lift * 0.5f, d->pos.z + c * cs - b * sn};
            // The stone halls' side puffs stand upright along the edges.
            const KZS_ANGLE turned[3] = {(KZS_ANGLE)(w->hallsSounds ? 0x4000 : 0), (KZS_ANGLE)(d->ang[1] + side * 0x4000), 0};
            // Each burst draws its own density.
            const f32 rs = (f32)GameRandom() / 32768.0f;
            DustRectBurstA(&at2, turned, (h + 4.0f) * 0.5f, lift * 0.5f, 4.0f, 0.5f + 0.5f * rs, 0.1f);
        }
        break;
    }
    }
}

// Leaves the new state in index; DoorExec moves it into action at the start of its next run, so a
// later request in the same frame replaces an earlier one.
void Request(Task* door, u8 state) {
    door->data1->index = state;
}

// What the state routines read of the door's sandglass this frame.
struct DoorGlass {
    bool running;   // the sandglass is in its running state
    s32 n;          // frames it has run
    f32 s, full;    // the door's size and its open height (48 s)
    f32 duration;   // the sandglass's run in frames
    s32 open;       // frames the door takes to open
};

// The tomb shakes the nearer player's screen in one-player play only; the stone halls shake player
// 1's by the key door's rule in either play.
void Quake(Task* door, const DoorWork* w) {
    if (w->hallsSounds)
        KeyDoorQuake(door);
    else if (!TwoPlayerMode)
        DoorQuake(door);
}

// The run has ended: the door shuts (a closing type-3 door raises a last cloud at its foot and
// quakes; the other types only shut).
void DoorRunEnds(Task* door, DoorWork* w, const DoorGlass& g) {
    // The moving states call this last, so when the sandglass stops, the request to shut overrides
    // whatever the state itself asked for.
    if (g.running) return;
    // A type-3 door stopped while opening or rattling shuts without the cloud and the quake.
    if (door->data1->action == DOOR_CLOSING && DoorType(door) == 3) {
        const TaskData1* d = door->data1;
        const f32 sn = kzSin(d->ang[1]), cs = kzCos(d->ang[1]);
        const KZS_VECTOR at = {d->pos.x + 5.0f * g.s * sn, d->pos.y + 2.0f, d->pos.z + 5.0f * g.s * cs};
        const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
        const f32 r = (f32)GameRandom() / 32768.0f;
        DustRectBurstA(&at, ang, (50.0f * g.s + 4.0f) * 0.5f, (10.0f * g.s + 4.0f) * 0.5f, 4.0f, 1.0f + r, 0.1f);
        Quake(door, w);
    }
    w->offset = 0.0f;
    DoorOneShotSound(door);
    Request(door, DOOR_SHUT);
}

// A shut door just watches for the sandglass to start; all movement is then timed by the
// sandglass's frame count, not by a counter of the door's own.
void DoorWaitState(Task* door, DoorWork*, const DoorGlass& g) {
    if (g.running) Request(door, DOOR_OPENING);
}

void DoorOpenState(Task* door, DoorWork* w, const DoorGlass& g) {
    // Starts slowly and gains speed over a quarter turn. With 20 opening frames and size 1, frame
    // 10 gives an angle of 8190 and an offset of about 14 of the full 48.
    w->offset = (1.0f - kzCos((KZS_ANGLE)(16384 / g.open * g.n))) * g.full;
    if (g.n >= g.open) {
        Quake(door, w);
        // The whole-number division falls a little short of a quarter turn (16380 for 20 frames),
        // so the end height is set outright.
        w->offset = g.full;
        // From here scale.y is the rattle's amplitude, which DoorRattleState shrinks each frame.
        door->data1->scale.y = 0.2f;
        DoorOneShotSound(door);
        Request(door, DOOR_RATTLING);
    }
    DoorRunEnds(door, w, g);
}

void DoorRattleState(Task* door, DoorWork* w, const DoorGlass& g) {
    // Half a turn per frame makes the cosine flip between 1 and -1, so the door jumps above and
    // below its open height. The amplitude starts at 0.2 and loses a tenth each frame.
    w->offset = kzCos((KZS_ANGLE)(32768 * (g.n - g.open))) * door->data1->scale.y + g.full;
    door->data1->scale.y *= 0.9f;
    // With a run of 300 and 20 opening frames the limit is about 40.01, so closing is requested at
    // frame 41.
    if (g.duration * kRattleFactor + (f32)g.open <= (f32)g.n) {
        w->offset = g.full;
        Request(door, DOOR_CLOSING);
    }
    DoorRunEnds(door, w, g);
}

// Lowers the door in sixteen steps of 3 times its size, which add up to the open height of 48
// times its size. Each step starts gently and ends at its fastest, so the door comes down in
// jerks.
void DoorCloseState(Task* door, DoorWork* w, const DoorGlass& g) {
    // The frame at which closing begins, by the same sum that ends the rattling; the two must stay
    // equal or the door jumps between the states.
    const f32 b = g.duration * kRattleFactor + (f32)g.open;
    const f32 c = DoorStepLength(g.duration, (f32)g.open);
    const s32 e = SetParamInt((f32)g.n - b);
    if (c <= 0.0f) {
        // A run with no closing frames has no steps: the door shuts at once. Steps shorter than a
        // frame are still taken in their turn.
        w->offset = 0.0f;
    } else {
        if (w->hallsSounds)
            // The stone halls' grinding: on its own key beside the slam's, at the door.
            SeKeepOwned(0x1016, reinterpret_cast<u8*>(door) + 1, &door->data1->pos, 1, 125,
                        (s16)((s32)c > 10 ? (s32)c : 10));
        else
            DoorLoopSound(door, (s16)((s32)c > 15 ? (s32)c : 15));
        // Steps done toward zero: a newer run of the key seen before its closing began has done none.
        const f32 m = std::trunc((f32)e / c);
        const f32 t = FloatWrap((f32)e, c);
        // With size 1, steps of 16.25 frames and 40 frames gone, two whole steps give 6 and the
        // third, 7.5 frames in, adds about 0.75: the door has come down 6.75.
        const f32 wv = (1.0f - kzCos((KZS_ANGLE)(t / c * 16384.0f))) * 3.0f * g.s + 3.0f * g.s * m;
        // Held at zero so that a door past its last step does not sink below its shut position.
        w->offset = g.full - wv > 0.0f ? g.full - wv : 0.0f;
        // The interval is at least 15, so the remainder below cannot divide by zero.
        const s32 k = DoorDustInterval(g.duration, (f32)g.open);
        if (e % k == 0) DoorDust(door, w, wv); // a frame before the closing began puffs as well
    }
    DoorRunEnds(door, w, g);
}

// Gathers the timing of the sandglass whose key is the low byte of angle z and runs the state in
// action. Without such a sandglass nothing changes: the door keeps its state and its offset.
void StateStep(Task* door, DoorWork* w) {
    Task* sandglass = SandglassFindByKey((u8)door->data1->ang[2]);
    const SandglassWork* gw = SandglassWorkOf(sandglass);
    if (!gw) return;
    DoorGlass g;
    g.running = sandglass->data1->action == SANDGLASS_RUNNING;
    g.n = gw->count;
    g.s = Size(door);
    g.full = 48.0f * g.s;
    g.duration = sandglass->data1->scale.x;
    // An opening time of zero or less falls back to 20 frames, which also keeps the division in
    // DoorOpenState valid.
    g.open = w->openFrames > 0 ? w->openFrames : 20;
    switch (door->data1->action) {
    case DOOR_SHUT:
        DoorWaitState(door, w, g);
        break;
    case DOOR_OPENING:
        DoorOpenState(door, w, g);
        break;
    case DOOR_RATTLING:
        DoorRattleState(door, w, g);
        break;
    default:
        DoorCloseState(door, w, g);
        break;
    }
}

// Both shapes are given for a door of size 1; DoorCreateWith scales its own copies, so these stay
// as they are.
const ColliShape kRiseShape = {0, COLLI_FORM_CYLINDER, 0x77, 0, 0, {0.0f, 5.0f, 5.0f}, 5.0f, 25.0f, 0.0f, 0, {0, 0, 0}};
const ColliShape kSlideShape = {0, COLLI_FORM_CYLINDER, 0x77, 0, 0, {0.0f, 0.0f, -15.0f}, 10.0f, 25.0f, 0.0f, 0, {0, 0, 0}};
s32 TombShapes(s32 type, ColliShape* out) {
    out[0] = (type == 1 || type == 2) ? kSlideShape : kRiseShape;
    return 1;
}
const DoorBuild kTombBuild = {LandTemplate, TombShapes};
} // namespace

DoorWork* DoorWorkOf(Task* task) {
    return task && task->work64 ? reinterpret_cast<DoorWork*>(task->work64) : nullptr;
}

// Widened before the absolute value is taken, so negative angles are accepted as well: -3 gives
// type 3 and -4 type 0.
s32 DoorType(const Task* task) {
    return std::abs((s32)(s16)task->data1->ang[0]) % 4;
}

// One sixteenth of the frames left after opening and rattling. A run of 300 with 20 opening frames
// leaves about 260, so a step takes some 16 frames. A run too short to leave any gives zero or
// less, which DoorCloseState handles apart.
f32 DoorStepLength(f32 duration, f32 openFrames) {
    const f32 b = duration * kRattleFactor + openFrames;
    return 0.0625f * (f32)SetParamInt(duration - b);
}

// Puffs once per step when a step lasts 15 frames or more, otherwise once per two steps, and not
// more often than every 15 frames. A run of 200 with 20 opening frames has steps of about 10 and
// puffs about every 20.
s32 DoorDustInterval(f32 duration, f32 openFrames) {
    const f32 c = DoorStepLength(duration, openFrames);
    s32 k = SetParamInt(c);
    if (k < 15) k = SetParamInt(2.0f * c);
    return k < 15 ? 15 : k;
}

void DoorCreate(Task* task) {
    DoorCreateWith(task, kTombBuild);
}

// Sets up a door from the given land template and shapes, so that another stage can share the
// states and drawing. What can fail is tried first: without a work record or the collision child
// it returns before any of the door's routines are installed.
void DoorCreateWith(Task* task, const DoorBuild& build) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    DoorWork* w = DoorWorkOf(task);
    if (!w) return;
    ColliShape shapes[DOOR_SHAPES_MAX] = {};
    s32 count = build.shapes ? build.shapes(DoorType(task), shapes) : 0;
    // Limits the count to what the local array holds, since it is used below to walk that array.
    count = count < 0 ? 0 : (count > DOOR_SHAPES_MAX ? DOOR_SHAPES_MAX : count);
    Task* child = count > 0 ? TaskSpawnChild(TASK_DATA1, DoorColliExec, task) : nullptr;
    if (count > 0 && !child) return;
    task->exec = DoorExec;
    task->disp = DoorDisplay;
    task->disp2 = DoorGhostDisplay;
    task->dest = DynLandRelease;
    // Bit 8 of angle z picks the small door; the low byte of the same angle is the sandglass's
    // key.
    const f32 s = (d->ang[2] & 0x100) ? 0.8f : 1.0f;
    d->scale.x = s;
    const s32 type = DoorType(task);
    // Fixed here from the shut position because the door's own position moves later; the frame and
    // most of the dust are placed by it.
    w->framePoint = d->pos;
    if (type == 1 || type == 2) {
        // Half the panel's width of 50 along the sliding direction, which is the edge the panel
        // passes.
        w->framePoint.x += 25.0f * s * kzSin(d->ang[1]);
        w->framePoint.z += 25.0f * s * kzCos(d->ang[1]);
    } else {
        w->framePoint.y += 50.0f * s;
    }
    const KZS_VECTOR size = {s, s, s};
    const KZS_ANGLE facing[3] = {0, d->ang[1], 0};
    DynLandTake(task, build.landTemplate ? build.landTemplate(type) : nullptr, 7u, &size, facing, 0x48000001u);
    if (child) {
        for (s32 i = 0; i < count; i++) {
            ColliShape& shape = shapes[i];
            shape.centre.x *= s;
            shape.centre.y *= s;
            shape.centre.z *= s;
            shape.a *= s;
            shape.b *= s;
            shape.c *= s;
        }
        ColliAttach(child, shapes, count, 4);
        child->data1->pos = d->pos;
        child->data1->ang[1] = d->ang[1];
    }
    w->offset = 0.0f;
    d->action = DOOR_SHUT;
    d->index = DOOR_NO_REQUEST;
    // The movement is reckoned from this point as closed plus offset, so rounding does not build
    // up over many runs.
    w->closed = d->pos;
}

// Takes over a pending request, lets the state compute the offset, places the door by it and then
// passes the movement on to the carry record and the land. The order matters, since both need the
// position of this frame.
void DoorExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    DoorWork* w = DoorWorkOf(task);
    if (d->index != DOOR_NO_REQUEST) {
        d->action = d->index;
        d->index = DOOR_NO_REQUEST;
    }
    StateStep(task, w);
    const KZS_VECTOR before = d->pos;
    // Types 1 and 2 slide along their heading, the others rise.
    if (DoorType(task) == 1 || DoorType(task) == 2) {
        d->pos.x = w->closed.x + w->offset * kzSin(d->ang[1]);
        d->pos.z = w->closed.z + w->offset * kzCos(d->ang[1]);
    } else {
        d->pos.y = w->closed.y + w->offset;
    }
    // The carry record of both players' entries takes the door's movement of the frame.
    if (auto* carry = reinterpret_cast<FloorCarryWork*>(task->work56)) {
        // The difference is the movement of this frame alone, so it is zero while the door rests.
        // Both entries get it, whichever player stands on the door.
        const KZS_VECTOR moved = {d->pos.x - before.x, d->pos.y - before.y, d->pos.z - before.z};
        carry[0].move = carry[1].move = moved;
    }
    // The land has its own copy of the position and would stay behind at the shut door without
    // this.
    if (KZS_OBJECT* land = DynLandSlot(task)) {
        land->pos[0] = d->pos.x;
        land->pos[1] = d->pos.y;
        land->pos[2] = d->pos.z;
    }
    // 71 is about the diagonal of the panel, 50 by 50, so the range covers it whichever way it
    // faces.
    ComObjNearBit(d, &d->pos, 71.0f * Size(task) + 10.0f);
}

// The shapes belong to this child and not to the door, so it copies the door's position and
// heading before it enlists itself each frame.
void DoorColliExec(Task* child) {
    const Task* door = child->parent;
    if (!door || !door->data1) return;
    child->data1->pos = door->data1->pos;
    child->data1->ang[1] = door->data1->ang[1];
    ColliEnlist(child);
}

void DoorQuake(Task* door) {
    const TaskData1* d = door->data1;
    s32 who = -1;
    f32 best = 0.0f;
    for (s32 p = 0; p < (TwoPlayerMode ? 2 : 1); p++) {
        const TaskData1* pd = PlayerData1Tbl[p];
        if (!pd) continue;
        const f32 dx = pd->pos.x - d->pos.x, dy = pd->pos.y - d->pos.y, dz = pd->pos.z - d->pos.z;
        const f32 r = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The first player found is taken whatever the distance; a later one must be nearer to
        // replace it.
        if (who < 0 || r < best) {
            who = p;
            best = r;
        }
    }
    if (who < 0 || who >= CAMERA_SCREEN_MAX) return;
    // The shake fades with distance: 8 within 1 unit, 0.2 at 40 units.
    const f32 q = best <= 1.0f ? 8.0f : 8.0f / best;
    CameraScreen& cs = CameraScreens[who];
    // A weaker quake does not cut short a stronger one still running; an equal one starts it
    // again.
    if (cs.shakeCount == 0 || q >= cs.shakeAmp) {
        cs.shakeAmp = q;
        cs.shakeState = 1;
        cs.shakeCount = 2;
    }
}

// Turns (b, c) by the angle in the level plane: a quarter turn takes (b, c) to (c, -b).
void XZRotate(KZS_ANGLE angle, f32 b, f32 c, f32* x, f32* z) {
    const f32 sn = kzSin(angle), cs = kzCos(angle);
    *x = b * cs + c * sn;
    *z = c * cs - b * sn;
}

namespace {
// The current screen's player and camera in the door's frame; false when either is missing.
bool SightEnds(const TaskData1* d, KZS_VECTOR* player, KZS_VECTOR* camera) {
    const s32 screen = CameraCurScreen;
    // The screen number indexes both the camera and the player table, so it is checked against
    // both before use.
    if (screen < 0 || screen >= 4 || screen >= PLAYER_MAX) return false;
    const TaskData1* p = PlayerData1Tbl[screen];
    const CameraView* v = CameraViewPtr[screen];
    if (!p || !v) return false;
    const KZS_ANGLE back = (KZS_ANGLE)-d->ang[1];
    const KZS_VECTOR ends[2] = {p->pos, v->pos};
    KZS_VECTOR* out[2] = {player, camera};
    for (s32 i = 0; i < 2; i++) {
        const f32 x = ends[i].x - d->pos.x, z = ends[i].z - d->pos.z;
        // The turn about Y by -angle: the inverse of the door's facing.
        f32 lx, lz;
        XZRotate(back, x, z, &lx, &lz);
        *out[i] = {lx, ends[i].y - d->pos.y, lz};
    }
    return true;
}
} // namespace

// Tells whether the line from camera to player passes through an upright panel in the door's
// frame. The panel lies at local z = -back; adding back to both ends moves it to zero, so a change
// of sign means the line crosses it.
s32 LineOfSightPanel(const TaskData1* d, f32 back, f32 halfWidth, f32 yMin, f32 yMax) {
    KZS_VECTOR p, c;
    if (!d || !SightEnds(d, &p, &c)) return 0;
    p.z += back;
    c.z += back;
    // Ends on the same side, or at equal depth, cannot cross; this also keeps the division below
    // from being by zero.
    if (p.z == c.z || (p.z < 0.0f) == (c.z < 0.0f)) return 0;
    // The fraction of the way from camera to player: a camera at 30 and a player at -10 cross at
    // 30 / 40 = 0.75.
    const f32 t = c.z / (c.z - p.z);
    const f32 x = c.x + (p.x - c.x) * t, y = c.y + (p.y - c.y) * t;
    return (x > -halfWidth && x < halfWidth && y > yMin && y < yMax) ? 1 : 0;
}

s32 DoorLineOfSightWall(const Task* door) {
    // For size 1 the panel reaches 30 to each side and from -10 to 50 in height, a little more
    // than the door itself.
    const f32 a = 50.0f * Size(door);
    return LineOfSightPanel(door->data1, 0.0f, a * 0.5f + 5.0f, -10.0f, a);
}

// The same crossing test for the lying types, with the plane at the door's own height, so camera
// and player must be one above and one below it.
s32 DoorLineOfSightFloorPlane(const Task* door) {
    KZS_VECTOR p, c;
    if (!SightEnds(door->data1, &p, &c)) return 0;
    if (p.y == c.y || (p.y < 0.0f) == (c.y < 0.0f)) return 0;
    const f32 t = c.y / (c.y - p.y);
    const f32 x = c.x + (p.x - c.x) * t, z = c.z + (p.z - c.z) * t;
    const f32 a = 50.0f * Size(door), lim = a * 0.5f + 5.0f;
    return (x > -lim && x < lim && z > -lim && z < lim) ? 1 : 0;
}

namespace {
// DoorDisplay and DoorGhostDisplay both ask this, with opposite answers, so for a given view the
// door is drawn either solid or faded, not both.
s32 SightCrosses(const Task* door) {
    const s32 type = DoorType(door);
    return (type == 1 || type == 2) ? DoorLineOfSightFloorPlane(door) : DoorLineOfSightWall(door);
}
} // namespace

void DoorDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const DoorWork* w = DoorWorkOf(task);
    const s32 type = DoorType(task);
    const f32 s = Size(task);
    DrawCtrlSet(0x2400);
    // The frame is drawn at its fixed point whatever the sight test says, so it stays solid while
    // the door in it fades.
    if (w && (type == 0 || type == 2) && kzPushMatrix()) {
        const s32 f = (type == 2 ? 4 : 0) + SetParamMod(d->scale.z, 4);
        const bool listed = DataTextureListSetOnce(&g_frameLists[f], kFrameListNames[f], kUser);
        kzTranslate(kzMatrixStack.current, w->framePoint.x, w->framePoint.y, w->framePoint.z);
        // Type 2's frame is turned half a circle from the door's heading.
        const KZS_ANGLE turn = (KZS_ANGLE)(d->ang[1] + (type == 2 ? 0x8000 : 0));
        if (turn) kzRotateY(kzMatrixStack.current, turn);
        auto* frame = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_frameModels[f], kFrameNames[f], kUser));
        DrawMeshModelUniform(listed ? frame : nullptr, s);
        kzPopMatrix();
    }
    // Skipped while the door stands between the camera and the player; the faded pass draws it
    // then.
    if (!SightCrosses(task) && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
        DrawModelUniform(DoorModel(task, type), s);
        kzPopMatrix();
    }
    DrawCtrlClear(0x2400);
}

void DoorGhostDisplay(Task* task) {
    if (!SightCrosses(task)) return;
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    KZS_CHUNK_MODEL* model = DoorModel(task, DoorType(task));
    // These three are shared by all drawing, so they are saved here and put back after the draw;
    // otherwise the fade settings would leak into later models.
    const u32 flags = DrawCtrlFlags, orMask = StripFlagOrMask;
    const KzColourF colour = ConstMaterialColour;
    DrawCtrlFlags = flags | 0x800u;
    ConstMaterialColour.a = 1.0f;
    StripFlagOrMask = 0x8800u;
    DrawModelUniformFaded(model, Size(task));
    DrawCtrlFlags = flags;
    StripFlagOrMask = orMask;
    ConstMaterialColour = colour;
    kzPopMatrix();
}

void DoorLightCreate(Task* task) {
    if (ComObjCull(task)) return;
    StageObjectStart(task, ObjectDeleteOutOfRange, DoorLightDisplay);
}

void DoorLightDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // The phase comes from the shared frame count, so all door lights pulse together.
    const s32 p = ClockStep(GameFrameCount, 1, 60);
    // A quick rise and a slow fall: phases 0 to 4 give 0, 63, 127, 191 and 255, phase 5 is still
    // 255, and the value then sinks to 0 at phase 59.
    const s32 b = p < 5 ? (s32)((f32)p * 0.25f * 255.0f) : (s32)((f32)(59 - p) / 54.0f * 255.0f);
    const u32 grey = (u32)b & 0xFFu;
    const s32 v = SetParamMod(d->scale.z, 6);
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    // The base and its glow draw with the light's list alone.
    const bool listed = DataTextureListSetOnce(&g_lightLists[v], kLightListNames[v], "stage 25 door light");
    DrawCtrlSet(0x2400);
    auto* base = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_lightBase[v], kLightBaseNames[v], "stage 25 door light"));
    if (listed && base) kzDrawMeshModel(base);
    KZS_CHUNK_MODEL* glow = DataChunkModelOnce(&g_lightGlow[v], kLightGlowNames[v], "stage 25 door light");
    // The brightness goes into all four bytes of the tint: 127 becomes 0x7F7F7F7F.
    DrawModelAdditiveTint(listed ? glow : nullptr, grey << 24 | grey << 16 | grey << 8 | grey);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}
