// Cut-scene effect timeline (see event_timeline.h).
#include "src/Event/event_timeline.h"

#include <cstring>

#include "src/Event/event_mode.h"
#include "src/Event/event_movie.h"
#include "src/Event/loader.h"
#include "src/Event/newevent.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_lensflare.h"
#include "src/OBJECT/ef_message.h"
#include "src/OBJECT/ef_ringsparkle.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/ef_thrust.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/menu/staffroll.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/stage_play.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/uvanim.h"

// Each shown colour follows its target: EventTimelineStep moves it a little every call, so a
// screen record that writes only the target makes a fade, and one that writes both makes a cut.
u32 EventOverlayColour = 0;
u32 EventBackColour = 0;
u32 EventOverlayTarget = 0;
u32 EventBackTarget = 0;
s32 EventLensFlareOn = 0;
KZS_VECTOR EventLensFlarePoint = {0.0f, 0.0f, 0.0f};
// One kind per light channel, taken from the last key that fired there. Kind 2 makes LightsStep
// blend between keys; with another kind the channel keeps the values of that key until the next
// one fires.
s32 EventLightKind[4] = {1, 1, 1, 1};
EventAfterImageSlot EventAfterImageSlots[EVENT_AFTERIMAGE_SLOTS];
EventGlare EventGlares[EVENT_GLARES];

namespace {
// EventVoiceClip searches these rows by key. Event 210 with voice 210 gives key 210 x 1000 + 210 =
// 210210, which is clip 719.
struct VoiceRow {
    s32 key;  // event x 1000 + voice; -1 ends the table
    s32 clip; // index in the event voice archive
};
// The rows run in clip order from the first event line to the last one of the staff-roll
// event. Only these two rows are known here; a key between them plays no voice.
const VoiceRow kVoiceTable[] = {{10, 0}, {210210, 719}, {-1, -1}};

// Glare curves: steps {mode, frames}; mode 1 rises 0 to 1, 2 falls 1 to 0, 0 holds the level,
// 3 (no frames) turns the level off.
struct CurveStep {
    s8 mode, length;
};
// The step list of one glare kind. EventGlareCurve adds up the lengths to find the period, so a
// step of length 0 takes no time and only changes the level left for the steps after it.
struct Curve {
    const CurveStep* steps;
    s32 count;
};
const CurveStep kC1[] = {{1, 2}, {2, 3}, {0, 3}};
const CurveStep kC2[] = {{1, 5}, {3, 0}};
const CurveStep kC3[] = {{1, 10}, {3, 0}};
const CurveStep kC4[] = {{1, 5}, {2, 2}, {0, 3}};
const CurveStep kC5[] = {{1, 12}, {3, 0}};
const CurveStep kC6[] = {{1, 2}, {3, 0}, {1, 2}, {3, 0}, {0, 5}};
const CurveStep kC7[] = {{1, 4}, {3, 0}, {1, 4}, {3, 0}, {1, 4}, {3, 0}, {0, 10}};
const CurveStep kC8[] = {{1, 15}, {3, 0}, {0, 3}};
const CurveStep kC9[] = {{1, 13}, {3, 0}, {1, 5}, {3, 0}, {0, 3}};
const CurveStep kC10[] = {{1, 8}, {2, 8}};
const CurveStep kC11[] = {{1, 12}, {2, 12}, {0, 5}};
const CurveStep kC12[] = {{1, 8}, {2, 1}};
#define CURVE(a) {a, (s32)(sizeof(a) / sizeof(a[0]))}
// Indexed directly by glare kind, 1 to 12. Entry 0 is empty because EventGlareCurve refuses kind
// 0, so a new curve must be added at the end and the upper limit there raised with it.
const Curve kCurves[13] = {{nullptr, 0}, CURVE(kC1), CURVE(kC2),  CURVE(kC3),  CURVE(kC4),  CURVE(kC5), CURVE(kC6),
                           CURVE(kC7),   CURVE(kC8), CURVE(kC9),  CURVE(kC10), CURVE(kC11), CURVE(kC12)};
#undef CURVE

typedef Particle* (*Spawner)(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale);
// ThrustSpawn takes the velocity before the position; this adapter swaps the two so that it fits
// the Spawner signature of the table.
Particle* Thrust(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale) {
    return ThrustSpawn(velocity, position, scale);
}
// Particle routines by record type; null: the type has no spawner.
const Spawner kSpawners[16] = {nullptr,     DustSpawn,           GlitterSpawn,        RingSparkleSpawn,
                               ParticleSpawnKind4, SparkSpawn,  Thrust,              ParticleSpawnKind7,
                               nullptr,     nullptr,             ParticleSpawnKind10, BlackSmokeSpawn,
                               DustSpawnD,  SnowSpawn,           ParticleSpawnKind14, ParticleSpawnKind15};

// The event number of the last EventTimelineReset. It starts at -1, which differs from a real
// event number, so the first reset also sets the light kinds.
s32 g_lastResetEvent = -1;

// The opening text.
enum : s32 { OPEN_FIRST = 0, OPEN_REVEAL = 1, OPEN_WAIT = 2, OPEN_FINISH = 3 };
// Borrowed from the entries of EventMessages, not copied, so it must be dropped before the
// messages go. Null means that there is no opening text, and EventOpeningTextStep then reports the
// end at once.
const char* g_openText = nullptr;
s32 g_openX = 0;
// OPEN_WAIT serves both the next reveal and the finish; g_openNext holds the state it leaves for.
s32 g_openState = OPEN_FIRST, g_openNext = OPEN_REVEAL, g_openCount = 0, g_openWait = 0, g_openFinish = 0;
char g_openVisible[1024];
// A drawn canvas that must outlive its draw call. The count falls by one per CanvasesDue call, and
// the canvas is freed when it reaches 0; a null canvas marks a free place.
struct WaitingCanvas {
    s32 frames;
    MsgCanvas* canvas;
};
WaitingCanvas g_canvases[8];

Task* g_blareMaker = nullptr;

// True for the one step whose span holds the frame, open at the start and closed at the end. With
// a step from 9.5 to 10.5 a record at 10 fires, and the next step, from 10.5, leaves it out. This
// keeps records from being lost or repeated when the clock moves by fractions or by more than one
// frame; a clock that stands still fires nothing.
bool Fires(s32 frame) {
    const f32 at = (f32)frame;
    return EventFramePrev < at && at <= EventFrame;
}

// lastScene is an index and not a count: with lastScene 3 the scenes 0 to 3 are valid.
const EventSceneRec* CurrentScene() {
    if (!EventData || EventScene < 0 || EventScene > EventData->lastScene) return nullptr;
    return &EventData->scenes[EventScene];
}

// The point of track motion `track` of scene `scene` at the scene's integer frame; false when
// the scene has no such track.
bool TrackPoint(s32 scene, s32 track, KZS_VECTOR* out) {
    *out = {0.0f, 0.0f, 0.0f};
    // The point was zeroed before these tests, so a caller that ignores the result, as
    // ParticleFire does, goes on with the origin and not with an unset vector.
    if (!EventData || scene < 0 || scene > EventData->lastScene) return false;
    const EventSceneRec& sc = EventData->scenes[scene];
    if (track < 0 || track >= sc.trackCount || !sc.tracks) return false;
    EventMotionPoint(sc.tracks[track], (s32)EventSceneFrame, out);
    return true;
}

// Width and height of texture n of the event list (the loader has turned the pairs into the
// machine's order with the rest of the scene file).
bool TextureSize(s32 n, f32* w, f32* h) {
    if (!EventData || !EventData->texSizes || n < 0) return false;
    const u8* p = static_cast<const u8*>(EventData->texSizes) + 4 * n;
    // The table comes from the scene file, so the four bytes are checked before they are read. The
    // pair is then copied out with memcpy, which needs no alignment of the source.
    if (!ConvertSpanValid(p, 4)) return false;
    s16 pair[2];
    std::memcpy(pair, p, sizeof pair);
    *w = (f32)pair[0];
    *h = (f32)pair[1];
    return true;
}

bool TextureValid(s32 n) {
    return EventTexList && n >= 0 && (u32)n < EventTexList->count;
}

// The fields of a cue are independent, and one cue may start several sounds. A negative number
// means that the field is unused, so 0 is a real sound effect or voice number.
void CueFire(const EventSoundCue& c) {
    if (c.se >= 0) SeStartLong((SeId)c.se);
    // Only event 210 starts the staff roll. A larger value rolls more slowly: 94 gives 22560 / (94
    // x 600) = 0.4.
    if (EventCurrent == 210 && c.staffRoll >= 0) {
        StaffRollStart();
        //! a value of 0 has no finite speed: the roll starts at the speed it has
        if (c.staffRoll > 0) StaffRoll.speed = 22560.0f / ((f32)c.staffRoll * 600.0f);
    }
    // The voice number is only unique within its event, hence the key of event x 1000 + voice. A
    // key without a row gives -1 and no voice is started.
    if (c.voice >= 0) {
        const s32 clip = EventVoiceClip(EventCurrent * 1000 + c.voice);
        if (clip >= 0) VoiceStart(2, clip);
    }
    // One byte longer than the field, which leaves room for a terminator after a name that fills
    // it. A music name of "-" is a command to the running music state and not a track to select.
    char name[sizeof(c.music) + 1];
    if (EventNameField(name, c.music, sizeof(c.music))) {
        if (std::strcmp(name, "-") == 0) {
            if (MusicStatePtr) MusicStatePtr->pendingState = 3;
        } else {
            MusicSelect(name);
            MusicStart();
        }
    }
    if (EventNameField(name, c.jingle, sizeof(c.jingle))) JingleStart(name);
}

// ---- Screen sprites ----
struct SpriteWork {
    s32 start, fadeIn, fadeOut, texture, duration;
    f32 x, y, scaleX, scaleY;
    f32 alpha;
    f32 colour[3];
};
// The record is laid over the task's 64-byte work area by a cast, so a field added beyond that
// size would write past it.
static_assert(sizeof(SpriteWork) <= 64);

SpriteWork* SpriteOf(Task* task) {
    return reinterpret_cast<SpriteWork*>(task->work64);
}

void SpriteExec(Task* task) {
    SpriteWork* s = SpriteOf(task);
    const f32 d = EventFrame - (f32)s->start;
    if (d < 30.0f && s->fadeIn)
        s->alpha = d / 30.0f;
    else if (d >= (f32)(s->duration - 30) && s->fadeOut)
        s->alpha = ((f32)(s->start + s->duration) - EventFrame) / 30.0f;
    else
        s->alpha = 1.0f;
    s->colour[0] = s->colour[1] = s->colour[2] = 1.0f;
    if (d >= (f32)s->duration) TaskRetire(task);
}

void SpriteDisplay(Task* task) {
    const SpriteWork* s = SpriteOf(task);
    f32 w = 0.0f, h = 0.0f;
    if (!TextureValid(s->texture) || !TextureSize(s->texture, &w, &h)) return;
    const KZS_SPRITE_FRAME frame = {(s16)w, (s16)h, (s16)(w / 2), (s16)(h / 2), 0, 0, 256, 256, (s16)s->texture, 0};
    // The record's position counts from the middle of the 640 x 480 screen: x = -100 puts the
    // sprite's centre at 220.
    const KZS_SPRITE sprite = {{320.0f + s->x, 240.0f + s->y, 0.0f}, s->scaleX, s->scaleY, 0, EventTexList, &frame};
    // The draw flags and the constant colour are shared by everything drawn later, so both are
    // saved here and put back after the sprite.
    const u32 flagsWas = DrawCtrlFlags;
    const KzColourF colourWas = ConstMaterialColour;
    ConstMaterialColour = {s->alpha, s->colour[0], s->colour[1], s->colour[2]};
    kzDrawSprite2D(0, &sprite, -1.0f, SPRITE_TINT | SPRITE_BLEND);
    ConstMaterialColour = colourWas;
    DrawCtrlFlags = flagsWas;
}

// The record is copied into the task, which therefore doesn't depend on it afterwards. Alpha
// starts at 0 and the first SpriteExec sets the real level. If no task can be made, the sprite is
// left out.
void SpriteStart(const EventScreenRecord& r, s32 fadeIn) {
    Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK64, 2, SpriteExec, "spriteExec");
    if (!t) return;
    SpriteWork* s = SpriteOf(t);
    *s = {r.frame, fadeIn, r.fadeOut, r.texture, r.duration, (f32)r.x, (f32)r.y, r.scaleX, r.scaleY, 0.0f, {1, 1, 1}};
    t->disp2 = SpriteDisplay;
}

// Types 1 and 6 set only a target and so fade; types 2 and 5 set colour and target together and so
// change at once. Both must be written there, or the next step would start fading back to the old
// target.
void ScreenFire(const EventScreenRecord& r) {
    switch (r.type) {
    case 1:
        EventOverlayTarget = r.colour;
        break;
    case 2:
        EventOverlayColour = EventOverlayTarget = r.colour;
        break;
    case 3:
    case 4:
        SpriteStart(r, r.type == 3);
        break;
    case 5:
        EventBackColour = EventBackTarget = r.colour;
        break;
    case 6:
        EventBackTarget = r.colour;
        break;
    default:
        break;
    }
}

void GlareAdd(const EventParticleRecord& r) {
    // Id, curve kind and texture number: each + 0.1, truncated; a value that is no number within
    // the integers gives no entry.
    s32 field[3];
    for (s32 i = 0; i < 3; i++) {
        // The values are stored in reverse: value[2] is the id, value[1] the curve kind, value[0]
        // the texture. The added 0.1 keeps a float slightly under a whole number from losing one:
        // 2.99 becomes 3.09 and then 3. The range test comes before the cast because casting an
        // out-of-range float is undefined, and it also fails for a NaN.
        const f32 v = r.value[2 - i] + 0.1f;
        if (!(v > -2147483648.0f && v < 2147483648.0f)) {
            GameLogWarn("event %d: a glare record at frame %d holds a value out of range; left out", (int)EventCurrent,
                        (int)r.frame);
            return;
        }
        field[i] = (s32)v;
    }
    // Id 0 marks a free entry. With all entries taken the new glare is left out without a message.
    for (EventGlare& g : EventGlares) {
        if (g.id != 0) continue;
        g = {field[0], field[1], field[2], EventScene, r.track, r.value[3], (f32)r.frame};
        return;
    }
}

// Ids are compared with a tolerance of 0.3 because the record holds a float: 2.9 still removes id
// 3. Every glare of that id goes. Values under 0.7 are refused, since id 0 means a free entry.
void GlareRemove(f32 id) {
    if (id < 0.7f) return;
    for (EventGlare& g : EventGlares)
        if (g.id != 0 && (f32)g.id >= id - 0.3f && (f32)g.id <= id + 0.3f) g.id = 0;
}

// Types 8, 9, 17 and 18 are switches for the lens flare and the glares and make no particle; the
// others go to the spawner table. For those, value[0] is the scale and value[1] to value[3] are
// read as the velocity vector.
void ParticleFire(const EventParticleRecord& r) {
    if (r.type <= 0 || r.type >= 19) return;
    KZS_VECTOR p;
    TrackPoint(EventScene, r.track, &p);
    switch (r.type) {
    case 8:
        EventLensFlareOn = 1;
        EventLensFlarePoint = p;
        return;
    case 9:
        EventLensFlareOn = 0;
        return;
    case 17:
        GlareAdd(r);
        return;
    case 18:
        GlareRemove(r.value[2]);
        return;
    default:
        break;
    }
    EventParticleSpawn(r.type, &p, reinterpret_cast<const KZS_VECTOR*>(&r.value[1]), r.value[0]);
}

// Searches the whole channel for the nearest key at or before the clock and the nearest one after
// it, so the keys needn't be sorted. Keys at frame 0 or below can't be the earlier one, and keys
// from 0x7000 up can't be the later one. Between keys at 100 and 200, frame 150 gives t = 0.5, and
// a value going from 2 to 4 becomes 3. Without a key on both sides the slot keeps what it has.
void LightInterpolate(s32 ch) {
    const EventLightKey* keys = EventEffectTables.lights[ch];
    const EventLightKey *prev = nullptr, *next = nullptr;
    for (s32 i = 0; i < 256; i++) {
        const EventLightKey& k = keys[i];
        const f32 f = (f32)k.frame;
        if (k.frame > 0 && f <= EventFrame && (!prev || k.frame > prev->frame)) prev = &k;
        if (f > EventFrame && k.frame < 0x7000 && (!next || k.frame < next->frame)) next = &k;
    }
    if (!prev || !next) return;
    const f32 span = (f32)(next->frame - prev->frame);
    const f32 t = span != 0.0f ? (EventFrame - (f32)prev->frame) / span : 0.0f;
    // The loop below writes ten floats through this pointer, so the slot must stay ten consecutive
    // floats beginning with dir, in the order of the key's values.
    f32* slot = &EventLightSlots[ch].dir[0];
    for (s32 v = 0; v < 10; v++)
        slot[v] = prev->value[v] + t * (next->value[v] - prev->value[v]);
}

// Keys that fire are copied first and the blend runs after them, so a key that switches its
// channel to kind 2 is blended in the same step. Only the first firing key of a channel counts.
void LightsStep() {
    for (s32 ch = 0; ch < 4; ch++) {
        for (const EventLightKey& k : EventEffectTables.lights[ch]) {
            if (!Fires(k.frame)) continue;
            std::memcpy(&EventLightSlots[ch], k.value, sizeof(EventLightSlot));
            EventLightKind[ch] = k.kind;
            break;
        }
    }
    for (s32 ch = 0; ch < 4; ch++)
        if (EventLightKind[ch] == 2) LightInterpolate(ch);
}

// ---- After-images ----
struct AfterImageWork {
    KZS_OBJECT* tree;
    KZS_MOTION* motion;
    KZS_MOTION* shape;
    f32 frame;
    s32 kind;
    u32 flags;
    s32 life, age;
    f32 alpha;
};
static_assert(sizeof(AfterImageWork) <= 64);

AfterImageWork* AfterImageOf(Task* task) {
    return reinterpret_cast<AfterImageWork*>(task->work64);
}

// The image fades in a straight line over its life: with life 4 the levels are 0.75, 0.5 and 0.25,
// and the fourth call retires it. A life of 0 or less retires it on the first call without a
// division by zero.
void AfterImageExec(Task* task) {
    AfterImageWork* a = AfterImageOf(task);
    a->age++;
    a->alpha = a->life > 0 ? 1.0f - (f32)a->age / (f32)a->life : 0.0f;
    if (a->age >= a->life) TaskRetire(task);
}

void AfterImageDisplay(Task* task) {
    const AfterImageWork* a = AfterImageOf(task);
    // Alpha is exactly 1 until the first AfterImageExec, so a fresh image isn't drawn on top of
    // the entity it copies.
    if (!(a->alpha > 0.0f && a->alpha < 1.0f) || !a->tree || a->kind == 4) return;
    const u32 flagsWas = DrawCtrlFlags;
    const KzColourF colourWas = ConstMaterialColour;
    DrawCtrlFlags |= DRAWCTRL_ADD_MATERIAL;
    // The colour is added to the material, so the first component, alpha, is given as a negative
    // amount: a level of 0.75 adds -0.25 and the colour components stay as they are.
    ConstMaterialColour = {a->alpha - 1.0f, 0.0f, 0.0f, 0.0f};
    if (a->kind == 6 || a->kind == 7) {
        EventEntity e = {};
        e.flags = a->flags;
        EventEntityLights(&e);
    }
    if (kzPushMatrix()) {
        switch (a->kind) {
        case 2:
        case 6:
            kzDrawMotion(a->motion, a->tree, a->frame);
            break;
        case 3:
        case 7:
            kzDrawShapeMotionHooked(a->motion, a->shape, a->tree, EventSceneFrame,
                                    KZ_SHAPE_VALUES_CONSOLE_ORDER);
            break;
        default:
            kzDrawObject(a->tree);
            break;
        }
        kzPopMatrix();
    }
    ConstMaterialColour = colourWas;
    DrawCtrlFlags = flagsWas;
}

// Slot k belongs to target k; the entities of the scene that use that model tree each leave one
// image per call while the slot is armed. The count is compared after the increase, so a slot with
// count 3 disarms on its fourth image. When no task can be made, the slot stays armed and the next
// call tries again.
void AfterImagesOf(s32 scene) {
    if (!EventData || !EventData->afterImageTargets || scene < 0 || scene > EventData->lastScene) return;
    const EventSceneRec& sc = EventData->scenes[scene];
    for (s32 k = 0; k < EVENT_AFTERIMAGE_SLOTS; k++) {
        EventAfterImageSlot& slot = EventAfterImageSlots[k];
        KZS_OBJECT* target = EventData->afterImageTargets[k];
        if (!slot.armed || !target) continue;
        for (s32 i = 0; i < sc.entityCount && slot.armed; i++) {
            const EventEntity& e = sc.entities[i];
            if (e.tree != target) continue;
            Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK64, 2, AfterImageExec, "blareImage");
            if (!t) return;
            *AfterImageOf(t) = {e.tree, e.motion, e.shape, EventSceneFrame, EventEntityKind(&e), e.flags,
                                slot.life, 0, 1.0f};
            t->disp = AfterImageDisplay;
            if (++slot.made > slot.count) slot.armed = 0;
        }
    }
}

// Scene 0 is handled in addition to the current scene. The test keeps its entities from leaving
// two images per step when scene 0 is itself the current one.
void BlareExec(Task*) {
    AfterImagesOf(0);
    if (EventScene != 0) AfterImagesOf(EventScene);
}

// Runs as the maker goes away, however that happens. Without it BlareTrigger would take the old
// pointer for a live maker and make no new one.
void BlareDestroy(Task*) {
    g_blareMaker = nullptr;
}

// Firing a slot again restarts it with a fresh image count. Negative entries are unused places in
// the record. One maker task serves all slots, so it is made only when none exists.
void BlareTrigger(const EventBlareTrigger& r) {
    for (s8 s : r.slot) {
        if (s < 0) continue;
        if (s >= EVENT_AFTERIMAGE_SLOTS) {
            GameLogWarn("event %d: after-image slot %d is beyond the 64; left out", (int)EventCurrent, (int)s);
            continue;
        }
        EventAfterImageSlots[s] = {1, r.life, r.count, 0};
    }
    if (!g_blareMaker) {
        g_blareMaker = TaskSpawn(0, 2, BlareExec, "blareExec");
        if (g_blareMaker) g_blareMaker->dest = BlareDestroy;
    }
}

// ---- Model effects ----
// The three built-in piece models, from the data module.
DataExportCache g_builtIn[3] = {};
const char* const kBuiltInNames[3] = {"object_event_piece0", "object_event_piece1", "object_event_piece2"};

// A piece keeps its position and turn in its common record, the rest here.
struct PieceWork {
    KZS_VECTOR vel, accel;
    s32 spin[3];
    f32 scale;
    s32 model, particle, period, age;
};
static_assert(sizeof(PieceWork) <= 64);

PieceWork* PieceOf(Task* task) {
    return reinterpret_cast<PieceWork*>(task->work64);
}

f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}

// Angles are 65536 units to a full turn, so 90 degrees gives 16384.
s32 Degrees(f32 d) {
    return (s32)(d * 65536.0f / 360.0f);
}

// The position moves by the old velocity before the acceleration is added. A piece lives for 180
// calls, and with a period of 20 it leaves a particle at ages 20, 40 and so on, passing on its
// present velocity.
void PieceExec(Task* task) {
    PieceWork* p = PieceOf(task);
    TaskData1* d = task->data1;
    d->pos = {d->pos.x + p->vel.x, d->pos.y + p->vel.y, d->pos.z + p->vel.z};
    p->vel = {p->vel.x + p->accel.x, p->vel.y + p->accel.y, p->vel.z + p->accel.z};
    for (s32 i = 0; i < 3; i++)
        d->ang[i] = (KZS_ANGLE)(d->ang[i] + p->spin[i]);
    p->age++;
    if (p->period > 0 && p->age % p->period == 0) EventParticleSpawn(p->particle, &d->pos, &p->vel, 1.0f);
    if (p->age >= 180) TaskRetire(task);
}

void PieceDisplay(Task* task) {
    const PieceWork* p = PieceOf(task);
    const TaskData1* d = task->data1;
    if (p->model < 0 || p->model > 2) return;
    // The model is looked up before the matrix is pushed, so returning without one leaves the
    // matrix stack balanced.
    KZS_CHUNK_MODEL* model = DataChunkModelOnce(&g_builtIn[p->model], kBuiltInNames[p->model], "event model effect");
    if (!model || !kzPushMatrix()) return;
    kzSetTextureList(EventEffectTextures());
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[2]) kzRotateZ(m, d->ang[2]);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    if (d->ang[0]) kzRotateX(m, d->ang[0]);
    DrawModelUniform(model, p->scale);
    kzPopMatrix();
}

void ModelEffectFire(const EventModelEffect& r) {
    if (r.model < 0 || r.model > 2) {
        GameLogWarn("event %d: model effect with built-in model %d; left out", (int)EventCurrent, (int)r.model);
        return;
    }
    for (s32 i = 0; i < r.pieces; i++) {
        Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK64, 2, PieceExec, "singleModelEffectExec");
        if (!t) return; // the remaining pieces are not made
        PieceWork* p = PieceOf(t);
        *p = {};
        TaskData1* d = t->data1;
        d->pos = {r.start[0], r.start[1], r.start[2]};
        p->accel = {r.accel[0], r.accel[1], r.accel[2]};
        p->scale = r.scale * (0.5f + Random01());
        const s32 half = r.spread / 2;
        // The spread is already in angle units, unlike angleX and angleY, which are degrees. It is
        // centred on the base angle: a spread of 8192 with a random value of 0.75 gives 6144 -
        // 4096 = 2048.
        auto spread = [&] { return r.spread > 0 ? (s32)(Random01() * (f32)r.spread) - half : 0; };
        KZS_MATRIX m = kzUnitMatrix;
        const s32 az = spread(), ay = Degrees((f32)r.angleY) + spread(), ax = Degrees((f32)r.angleX) + spread();
        if (az) kzRotateZ(&m, (KZS_ANGLE)az);
        if (ay) kzRotateY(&m, (KZS_ANGLE)ay);
        if (ax) kzRotateX(&m, (KZS_ANGLE)ax);
        // The speed is laid along y, varied by the random factor, and then turned by the matrix,
        // so the angles tilt the throw away from the y axis.
        const KZS_VECTOR v = {0.0f, r.speed * (0.5f + Random01()), 0.0f};
        kzCalcPoint(&m, &p->vel, &v, 1);
        for (s32 k = 0; k < 3; k++) {
            d->ang[k] = (KZS_ANGLE)Degrees(Random01() * 360.0f);
            p->spin[k] = Degrees(Random01() * 30.0f - 15.0f);
        }
        p->model = r.model;
        p->particle = r.particle;
        //! a period of 0 would divide by zero: such a piece trails nothing
        p->period = r.period;
        t->disp = PieceDisplay;
    }
}

// The record is not const because the "jp" in the opening movie's name is overwritten with "us"
// when TextLanguage is 1. The change stays in the loaded table; if the record fires again the name
// no longer matches and is used as it is.
void MovieFire(EventMovieRecord& r) {
    char name[sizeof(r.name) + 1];
    switch (r.kind) {
    case 1:
    case 3:
    case 4:
        if (TextLanguage == 1 && std::strncmp(r.name, "op360jp.m1v", sizeof(r.name)) == 0) {
            r.name[5] = 'u';
            r.name[6] = 's';
        }
        EventNameField(name, r.name, sizeof(r.name));
        // The record's depth is negated, and 0, which stands for no depth given, becomes 1.
        EffectMovieStart(name, r.x, r.y, r.depth == 0.0f ? 1.0f : -r.depth, r.kind);
        break;
    case 2:
        EventNameField(name, r.name, sizeof(r.name));
        TextureMovieStart(name, r.texture);
        break;
    case 5:
        EventMoviePauseHook(1);
        break;
    case 6:
        EventMoviePauseHook(0);
        break;
    default:
        break;
    }
}

// Moves each of the four colour bytes by at most 3 towards its target and lands on it exactly
// instead of swinging round it. From 0 to 255 takes 85 calls. The bytes are handled apart so that
// none carries into its neighbour.
u32 Approach(u32 colour, u32 target) {
    u32 out = 0;
    for (s32 shift = 0; shift < 32; shift += 8) {
        s32 c = (s32)((colour >> shift) & 0xFF);
        const s32 t = (s32)((target >> shift) & 0xFF);
        c = c < t ? (t - c > 3 ? c + 3 : t) : (c - t > 3 ? c - 3 : t);
        out |= (u32)c << shift;
    }
    return out;
}

// ---- Opening text ----
void CanvasesDue() {
    for (WaitingCanvas& w : g_canvases) {
        if (!w.canvas || --w.frames > 0) continue;
        MsgCanvasFree(w.canvas);
        w = {0, nullptr};
    }
}

// Makes a new canvas from the visible text on every call, because the text grows, and hands it to
// g_canvases to be freed later. A window wider than 1.6 to 1 gets the larger text; a height of 0
// counts as narrow and avoids the division.
void OpeningDraw() {
    MsgCanvas* c = MsgCanvasCreate(g_openVisible, TextLanguage, -1, -1);
    if (!c) return;
    const bool wide = KzWindowHeight > 0.0f && KzWindowWidth / KzWindowHeight > 1.6f;
    if (wide)
        MsgCanvasDraw(c, nullptr, (f32)g_openX, 201.6f, 1.2f, 1.2f);
    else
        MsgCanvasDraw(c, nullptr, (f32)g_openX + 40.0f, 208.0f, 1.0f, 1.0f);
    for (WaitingCanvas& w : g_canvases) {
        if (w.canvas) continue;
        w = {3, c};
        return;
    }
    //! with every waiting place taken the canvas would never be freed: it goes at once
    MsgCanvasFree(c);
}

// One reveal: the first count characters made visible; true at the end of the text.
bool Reveal(bool* sound) {
    // The visible text is rebuilt from the start each time. One count takes a byte 7, which shows
    // nothing and so acts as a pause, or a line break, or a pair of bytes; single-byte text
    // therefore appears two letters at a time. The margin of 3 leaves room for a pair and the
    // terminator, and a full buffer counts as the end of the text.
    u32 out = 0, taken = 0;
    const u8* p = reinterpret_cast<const u8*>(g_openText);
    u8 last0 = 0, last1 = 0;
    while (taken < (u32)g_openCount && *p && out + 3 < sizeof(g_openVisible)) {
        last0 = p[0];
        last1 = 0;
        if (p[0] == 7) {
            p++;
        } else if (p[0] == '\n') {
            g_openVisible[out++] = '\n';
            p++;
        } else {
            g_openVisible[out++] = (char)p[0];
            if (p[1]) {
                last1 = p[1];
                g_openVisible[out++] = (char)p[1];
                p += 2;
            } else {
                p++;
            }
        }
        taken++;
    }
    g_openVisible[out] = '\0';
    const bool end = *p == 0 || out + 3 >= sizeof(g_openVisible);
    *sound = !(end || last0 == 7 || last0 == '\n' || (last0 == 0x81 && last1 == 0x40));
    return end;
}
} // namespace

// A task the timeline made for the current event: an after-image, a screen sprite, a model piece
// or the after-image maker, running or retired and waiting for its release.
static bool TimelineTask(const Task* t) {
    if (t->exec == AfterImageExec || t->exec == SpriteExec || t->exec == PieceExec || t->exec == BlareExec)
        return true;
    return t->exec == TaskRelease &&
           (t->disp == AfterImageDisplay || t->disp == PieceDisplay || t->disp2 == SpriteDisplay);
}

void EventTimelineTasksRelease() {
    // The opening text's canvases kept for their last frames on screen: an event ended in the
    // middle of its text (a soft reset) would leave them naming texture slots that the mode's
    // exit frees for the next mode's lists.
    for (WaitingCanvas& w : g_canvases) {
        if (w.canvas) MsgCanvasFree(w.canvas);
        w = {0, nullptr};
    }
    g_openText = nullptr;
    g_openState = OPEN_FIRST;
    // Releasing a task changes the list, so the search starts again from the head after each one.
    // The list is circular, hence the stop at the head. Level 2 is enough because the tasks above
    // are all spawned there.
    for (;;) {
        Task* found = nullptr;
        if (Task* head = TaskLevelHeads[2]) {
            Task* t = head;
            do {
                if (TimelineTask(t)) found = t;
                t = t->next;
            } while (!found && t && t != head);
        }
        if (!found) return;
        TaskRelease(found);
    }
}

// Clears the lasting state but touches no task and frees no canvas; that is the work of
// EventTimelineTasksRelease.
void EventTimelineClear() {
    EventOverlayColour = EventOverlayTarget = 0;
    EventBackColour = EventBackTarget = 0;
    EventLensFlareOn = 0;
    std::memset(EventGlares, 0, sizeof(EventGlares));
    std::memset(EventAfterImageSlots, 0, sizeof(EventAfterImageSlots));
    g_openText = nullptr;
    g_openState = OPEN_FIRST;
}

void EventTimelineReset() {
    std::memset(EventGlares, 0, sizeof(EventGlares));
    // The light kinds survive a reset of the same event and return to 1 only when the event number
    // has changed.
    if (EventCurrent != g_lastResetEvent) {
        for (s32& k : EventLightKind)
            k = 1;
    }
    g_lastResetEvent = EventCurrent;
    EventOverlayColour = EventOverlayTarget = 0;
    EventBackColour = EventBackTarget = 0;
    EventLensFlareOn = 0;
    LogicSteps = 1;
    LogicStepIndex = 0;
}

void EventTimelineStep() {
    EventEffects& fx = EventEffectTables;
    if (EventMessages) {
        // Message i is timed by subtitle record i, so the count is limited to the size of the
        // record table even when the file holds more messages.
        const s32 n = EventMessages->count < (s32)EVENT_SUBTITLES ? EventMessages->count : (s32)EVENT_SUBTITLES;
        for (s32 i = 0; i < n; i++)
            if (Fires(fx.subtitles[i].start))
                EventSubtitleOpen(2, EventMessages->entries[i].text, fx.subtitles[i].time);
    }
    for (const EventSoundCue& c : fx.cues)
        if (c.frame != 0 && Fires(c.frame)) CueFire(c);
    for (const EventScreenRecord& r : fx.screens)
        if (Fires(r.frame)) ScreenFire(r);
    GameFrameCount = 0;
    for (const EventParticleRecord& r : fx.particles)
        if (Fires(r.frame)) ParticleFire(r);
    LightsStep();
    for (const EventBlareTrigger& r : fx.blares)
        if (Fires(r.frame)) BlareTrigger(r);
    for (const EventModelEffect& r : fx.modelEffects)
        if (Fires(r.frame)) ModelEffectFire(r);
    for (EventMovieRecord& r : fx.movies)
        if (Fires(r.frame)) MovieFire(r);
    // A press advances the cut only where the current scene has cuts and no advance is already
    // under way, so a second press can't restart the timer.
    const EventSceneRec* sc = CurrentScene();
    if (EventCutIndex >= 0 && sc && sc->cuts && sc->cuts->count > 0 && EventCutAdvance != 1 &&
        (PlayerPad[0].press & 0x04)) {
        EventCutAdvance = 1;
        EventCutTimer = 0.0f;
    }
    // Runs after the records have fired, so a fade begins in the same step as its screen record.
    EventOverlayColour = Approach(EventOverlayColour, EventOverlayTarget);
    EventBackColour = Approach(EventBackColour, EventBackTarget);
}

void EventParticleSpawn(s32 type, const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 scale) {
    const Spawner spawn = type > 0 && type < 16 ? kSpawners[type] : nullptr;
    if (!spawn) {
        // Static, so a missing spawner is logged once in the whole run and not for every particle.
        static bool warned;
        if (!warned) GameLogWarn("event: particle type %d has no spawner; nothing is made", (int)type);
        warned = true;
        return;
    }
    spawn(position, velocity, scale);
}

// The level at a time since the glare's start, with the curve repeating. Curve 1 lasts 2 + 3 + 3 =
// 8 frames: at 9 the walk is back at 1 and halfway up the rise, 0.5; at 4 it is 2 frames into the
// fall, 1 - 2/3 = 0.33; at 6 it holds the 0 left by the fall.
f32 EventGlareCurve(s32 kind, f32 elapsed) {
    if (kind < 1 || kind > 12 || elapsed < 0.0f) return 0.0f;
    const Curve& c = kCurves[kind];
    s32 total = 0;
    for (s32 i = 0; i < c.count; i++)
        total += c.steps[i].length;
    if (total <= 0) return 0.0f;
    // The walk starts again with the first step after the last.
    f32 t = elapsed - (f32)((s32)(elapsed / (f32)total) * total);
    f32 level = 0.0f;
    for (s32 i = 0; i < c.count; i++) {
        const CurveStep& s = c.steps[i];
        // A step of length 0 can't pass this test, so the division below never meets a zero
        // length.
        if (t < (f32)s.length) {
            const f32 d = t / (f32)s.length;
            return s.mode == 1 ? d : s.mode == 2 ? 1.0f - d : level;
        }
        t -= (f32)s.length;
        level = s.mode == 1 ? 1.0f : s.mode == 0 ? level : 0.0f;
    }
    return level;
}

void EventGlareDraw() {
    for (EventGlare& g : EventGlares) {
        if (g.id == 0) continue;
        // A glare lives only in the scene it was started in. Once the scene changes, all entries
        // with its id go together; the id is copied first because the loop clears this entry too.
        if (g.scene != EventScene) {
            const s32 id = g.id;
            for (EventGlare& o : EventGlares)
                if (o.id == id) o.id = 0;
            continue;
        }
        const f32 s = EventGlareCurve(g.kind, EventFrame - g.start) * g.scale;
        f32 w = 0.0f, h = 0.0f;
        if (s <= 0.0001f || !TextureValid(g.texture) || !TextureSize(g.texture, &w, &h)) continue;
        KZS_VECTOR p;
        if (!TrackPoint(g.scene, g.track, &p)) continue;
        const KZS_SPRITE_FRAME frame = {(s16)w, (s16)h, (s16)(w / 2), (s16)(h / 2), 0, 0, 256, 256, (s16)g.texture, 0};
        const KZS_SPRITE sprite = {p, s, s, 0, EventTexList, &frame};
        // Added to the picture: the blend bits of the attribute word for this sprite only.
        const u32 attribute = kzCurrentTexState ? kzCurrentTexState->attribute : 0;
        if (kzCurrentTexState) kzCurrentTexState->attribute = (attribute & 0x03FFFFFFu) | 0x84000000u;
        kzDrawSprite3D(0, &sprite, 0x30);
        if (kzCurrentTexState) kzCurrentTexState->attribute = attribute;
    }
}

void EventLensFlareDraw() {
    if (EventLensFlareOn) LensFlareDraw(&EventLensFlarePoint);
}

s32 EventOpeningTextStart() {
    g_openText = nullptr;
    g_openState = OPEN_FIRST;
    if (!EventMessages) return 0;
    const s32 n = EventMessages->count < (s32)EVENT_SUBTITLES ? EventMessages->count : (s32)EVENT_SUBTITLES;
    // The opening text is the first message whose record starts at -1. Its time field is then not
    // a duration but the x position of the text.
    for (s32 i = 0; i < n; i++) {
        if (EventEffectTables.subtitles[i].start != -1 || !EventMessages->entries[i].text) continue;
        g_openText = EventMessages->entries[i].text;
        g_openX = EventEffectTables.subtitles[i].time;
        return 1;
    }
    return 0;
}

// Call once per frame until it returns 1. Each reveal is drawn once and then six times more in
// OPEN_WAIT, so a new pair appears every seventh call. At the end nothing more is drawn; seven
// calls pass while CanvasesDue frees the canvases still waiting, for which three are enough.
s32 EventOpeningTextStep() {
    if (!g_openText) return 1;
    switch (g_openState) {
    case OPEN_FIRST:
        g_openCount = 0;
        g_openFinish = 0;
        g_openNext = OPEN_REVEAL;
        g_openState = OPEN_REVEAL;
        [[fallthrough]];
    case OPEN_REVEAL: {
        g_openCount++;
        bool sound = false;
        g_openNext = Reveal(&sound) ? OPEN_FINISH : OPEN_REVEAL;
        if (sound) SeStart((SeId)0x801E, nullptr, 0, 0);
        OpeningDraw();
        CanvasesDue();
        g_openWait = 6;
        g_openState = OPEN_WAIT;
        return 0;
    }
    case OPEN_WAIT:
        OpeningDraw();
        if (--g_openWait <= 0) g_openState = g_openNext;
        return 0;
    default:
        CanvasesDue();
        return ++g_openFinish >= 7 ? 1 : 0;
    }
}

s32 EventVoiceClip(s32 key) {
    for (const VoiceRow* r = kVoiceTable; r->key >= 0; r++)
        if (r->key == key) return r->clip;
    return -1;
}

Task* EventSubtitleOpen(s32 type, const char* text, s32 time) {
    Task* t = MsgWinOpen(type, text, time, TextLanguage);
    // The record can be null, and then the window is left alone. Otherwise the text moves down by
    // 30 and the panel colour is cleared, which changes only this window.
    if (MsgWindow* w = MsgWinRecord(t)) {
        w->canvas.y = (u16)(w->canvas.y + 30);
        w->canvas.panelColour = 0;
    }
    return t;
}
