// Stage 21's fires, torch lights, chimneys and light shafts (see o_so_fire.h).
#include "src/stg21_Mirradun/o_so_fire.h"

#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_objlight.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_draw.h"
#include "src/stage_models.h"
#include "src/stage_frame.h"
#include "src/stg21_Mirradun/stg21.h"
#include "src/OBJECT/o_modmod.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/uvanim.h"

namespace {
// The row is kept in task->spare and indexes kRows, kBase, kBaseTex and kFlames alike, so a new
// row must take the same place in all four tables.
enum : u32 { ROW_FIRE2 = 0, ROW_FIRE3 = 1, ROW_FIRE4 = 2, ROW_WALL = 3 };
// Collision and sound values of one kind of fire at size 1. Only the first shapeCount shapes are
// filled in; the creation loop must not go past them.
struct FireRow {
    ColliShape shapes[2];
    s32 shapeCount;
    // Height of the crackle's source above the fire's position, before scaling.
    f32 soundHeight;
};
// Builds a table sphere from its centre height, its forward offset and its radius; x stays 0.
ColliShape Sphere(f32 cy, f32 cz, f32 r) {
    return {0, COLLI_FORM_SPHERE, 0x77, 0x22, 0x400, {0.0f, cy, cz}, r, 0.0f, 0.0f, 0, {0, 0, 0}};
}
// Builds a table cylinder on the vertical axis; a holds the radius and b the height, and creation
// scales both.
ColliShape Cylinder(f32 cy, f32 r, f32 h) {
    return {0, COLLI_FORM_CYLINDER, 0xFF, 0x0C, 0x2000, {0.0f, cy, 0.0f}, r, h, 0.0f, 0, {0, 0, 0}};
}
// The template values (centres and sizes times s at creation).
const FireRow kRows[4] = {{{Sphere(20, 0, 20), {}}, 1, 40.0f},
                          {{Sphere(35, 0, 7.5f), Cylinder(15, 7.5f, 15)}, 2, 40.0f},
                          {{Sphere(6, 0, 7), {}}, 1, 12.0f},
                          {{Sphere(5, 3, 6), {}}, 1, 10.0f}};
// The torch light: direction (replaced when added), intensity 100, ambient 0.2, a warm colour.
const ObjLight kTorch = {{0.3f, 0.1f, 1.0f}, 100.0f, 0.2f, {1.0f, 0.75f, 0.25f}};

// Each row's base model and texture list, the two flame models, the chimney's eleven and the
// smoke's ten frames with their texture lists, and the light shaft, from the data module.
DataExportCache g_base[4], g_baseTex[4], g_flame[2], g_chimney[11], g_chimneyTex[11], g_smoke[10], g_smokeTex[10],
    g_shaft, g_shaftTex;
const char* const kBase[4] = {"object_stg21_fire2", "object_stg21_fire3", "object_stg21_fire4",
                              "object_stg21_wallfire"};
const char* const kBaseTex[4] = {"texlist_stg21_fire2", "texlist_stg21_fire3", "texlist_stg21_fire4",
                                 "texlist_stg21_wallfire"};
const char* const kFlame[2] = {"object_stg21_flame_a", "object_stg21_flame_b"};
// Entry 0 is the chimney at rest and 1 to 10 are the steps of a puff.
const char* const kChimney[11] = {"object_stg21_chimney00", "object_stg21_chimney01", "object_stg21_chimney02",
                                  "object_stg21_chimney03", "object_stg21_chimney04", "object_stg21_chimney05",
                                  "object_stg21_chimney06", "object_stg21_chimney07", "object_stg21_chimney08",
                                  "object_stg21_chimney09", "object_stg21_chimney10"};
const char* const kChimneyTex[11] = {
    "texlist_stg21_chimney00", "texlist_stg21_chimney01", "texlist_stg21_chimney02", "texlist_stg21_chimney03",
    "texlist_stg21_chimney04", "texlist_stg21_chimney05", "texlist_stg21_chimney06", "texlist_stg21_chimney07",
    "texlist_stg21_chimney08", "texlist_stg21_chimney09", "texlist_stg21_chimney10"};
// Entry n goes with chimney entry n + 1, as the smoke has no frame for the resting state.
const char* const kSmoke[10] = {"object_stg21_smoke0", "object_stg21_smoke1", "object_stg21_smoke2",
                                "object_stg21_smoke3", "object_stg21_smoke4", "object_stg21_smoke5",
                                "object_stg21_smoke6", "object_stg21_smoke7", "object_stg21_smoke8",
                                "object_stg21_smoke9"};
const char* const kSmokeTex[10] = {"texlist_stg21_smoke0", "texlist_stg21_smoke1", "texlist_stg21_smoke2",
                                   "texlist_stg21_smoke3", "texlist_stg21_smoke4", "texlist_stg21_smoke5",
                                   "texlist_stg21_smoke6", "texlist_stg21_smoke7", "texlist_stg21_smoke8",
                                   "texlist_stg21_smoke9"};
// Per row: the flame model (0 A, 1 B), its offset before scaling and its scale (times s).
struct FlameRow {
    // Index into kFlame and g_flame; three of the four rows share model 1.
    s32 model;
    KZS_VECTOR offset;
    f32 scale;
};
const FlameRow kFlames[4] = {{0, {0.0f, 36.0f, 0.0f}, 2.5f},
                             {1, {0.0f, 35.0f, 0.0f}, 0.5f},
                             {1, {0.0f, 7.0f, 0.0f}, 0.5f},
                             {1, {0.0f, 5.0f, 5.0f}, 0.5f}};

KZS_CHUNK_MODEL* Model(DataExportCache* cache, const char* name, const char* user) {
    return static_cast<KZS_CHUNK_MODEL*>(StageObjectModel(cache, name, user));
}
// Uses the position and heading alone; any x or z angle is ignored. It changes the current matrix,
// so callers push first.
void Place(const TaskData1* d) {
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
}

// The glowing look of the flames, smoke and light shafts: constant full-alpha material, strip
// flags forced to the blend word, the chunk draw state 0x900 while they draw and 0x2500 after.
struct GlowState {
    // The caller's draw globals, held between GlowBegin and GlowEnd. The chunk blend bits are not
    // among them, since the end sets those to a fixed value.
    u32 flags, andMask, orMask;
    KzColourF colour;
};
// Must be paired with GlowEnd, which needs the returned copy: nothing else remembers the old
// values. Flames and smoke pass 0xB00 and the light shaft 0xA00.
GlowState GlowBegin(u32 blend) {
    const GlowState kept = {DrawCtrlFlags, StripFlagAndMask, StripFlagOrMask, ConstMaterialColour};
    DrawCtrlFlags = (kept.flags & ~0x220u) | 0x8810u;
    StripFlagAndMask = 0xFF;
    StripFlagOrMask = blend;
    ConstMaterialColour = {1.0f, 1.0f, 1.0f, 1.0f};
    KzChunkStateDirty |= 8u;
    KzChunkBlendBits = 0x900u;
    return kept;
}
void GlowEnd(const GlowState& kept) {
    // Keeps the low 26 bits and sets the top six to 0x25, the same number that 0x2500 below
    // carries in its high byte. There may be no current texture state, hence the test.
    if (kzCurrentTexState) kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
    KzChunkStateDirty |= 8u;
    KzChunkBlendBits = 0x2500u;
    DrawCtrlFlags = kept.flags;
    StripFlagAndMask = kept.andMask;
    StripFlagOrMask = kept.orMask;
    ConstMaterialColour = kept.colour;
}

f32 SizeOf(const TaskData1* d) {
    return d->scale.x + 1.0f;
}
// The size parameter (the torch light's range) read as a SET number once, at creation: one that
// is no number or infinite is 0, the plain size (no light for the torch).
void SizeRead(TaskData1* d) {
    d->scale.x = SetParamFloat(d->scale.x);
}
// One word with a different meaning for each kind of task: the flame frame of a fire, the puff
// step of a chimney, the sway offset of a light shaft.
u32& Counter(Task* t) {
    return t->userWord;
}
// A GameRandom value of 16384 gives 0.5; the result stays below 1 as long as the generator stays
// below 32768.
f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}

// The crackle, kept while player 1 is within 100 of the fire's sound point.
void Crackle(Task* task) {
    const TaskData1* d = task->data1;
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    // The source rises with the fire's size: a row height of 40 at size 1.5 puts it 60 above the
    // position.
    const KZS_VECTOR at = {d->pos.x, d->pos.y + kRows[task->spare].soundHeight * SizeOf(d), d->pos.z};
    if (kzDistance(&p->pos, &at) < 100.0f) SeKeepOwned(2, task, &at, 1, 25, 15);
}

// Common creation of the four fires. The size is read before SizeOf is used, and spare is set
// before Crackle, which looks up its row there. The base and the flame get separate draw
// callbacks.
void Create(Task* task, u32 row) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    SizeRead(d);
    task->spare = row;
    task->exec = FireExec;
    task->disp = FireDraw;
    task->disp2 = FireFlameDraw;
    task->dest = NullRoutine;
    const f32 s = SizeOf(d);
    // Scaled in a local copy, so the shared table keeps its size 1 values for the next fire. At
    // size 2 the cylinder of FIRE3 gets centre height 30, radius 15 and height 30.
    ColliShape shapes[2];
    for (s32 i = 0; i < kRows[row].shapeCount; i++) {
        shapes[i] = kRows[row].shapes[i];
        shapes[i].centre = {shapes[i].centre.x * s, shapes[i].centre.y * s, shapes[i].centre.z * s};
        shapes[i].a *= s;
        shapes[i].b *= s;
    }
    ColliAttach(task, shapes, kRows[row].shapeCount, 4);
    d->ang[0] = d->ang[2] = 0;
    // A start frame from 0 to 15, so that fires made together need not flicker in step.
    Counter(task) = (u32)(Random01() * 16.0f);
    // The small fire asks for its crackle once, here; the other rows ask every frame in FireExec.
    if (row == ROW_FIRE4) Crackle(task);
}
} // namespace

void Fire2Create(Task* task) {
    Create(task, ROW_FIRE2);
}
void Fire3Create(Task* task) {
    Create(task, ROW_FIRE3);
}
void Fire4Create(Task* task) {
    Create(task, ROW_FIRE4);
}
void WallFireCreate(Task* task) {
    Create(task, ROW_WALL);
}

void FireExec(Task* task) {
    if (ComObjCull(task)) return;
    ColliEnlist(task);
    if (task->spare != ROW_FIRE4) Crackle(task);
    // The counter runs 0 to 15 and wraps to 0, so it can be used directly as the flame's texture
    // number.
    if (++Counter(task) >= FIRE_FRAMES) Counter(task) = 0;
}

void FireDraw(Task* task) {
    const TaskData1* d = task->data1;
    // The mask keeps the index inside the four-entry tables.
    const u32 row = task->spare & 3u;
    KZS_CHUNK_MODEL* base = Model(&g_base[row], kBase[row], "fire");
    // The push comes last in the chain, so an early return for a missing model or list leaves no
    // matrix to pop.
    if (!base || !DataTextureListSetOnce(&g_baseTex[row], kBaseTex[row], "fire") || !kzPushMatrix()) return;
    Place(d);
    DrawModelUniform(base, SizeOf(d));
    kzPopMatrix();
}

void FireFlameDraw(Task* task) {
    const TaskData1* d = task->data1;
    const FlameRow& row = kFlames[task->spare & 3u];
    KZS_CHUNK_MODEL* flame = Model(&g_flame[row.model], kFlame[row.model], "fire");
    // Nothing without the flame's model or the fire list's textures.
    if (!flame || !TexListHoldsTexture(Stage21FireTextures())) return;
    // The model is shared between fires, so each one sets its own frame just before drawing;
    // otherwise it would show the frame of the fire drawn before it.
    ModelTextureNumberSet(flame, (s32)(Counter(task) & 15u));
    if (!kzPushMatrix()) return;
    const f32 s = SizeOf(d);
    KZS_MATRIX* m = kzMatrixStack.current;
    Place(d);
    // Scaling before the translation scales the row's offset too: the 36 of FIRE2 becomes 72 at
    // size 2.
    kzScale(s, s, s);
    kzTranslate(m, row.offset.x, row.offset.y, row.offset.z);
    if (kzPushMatrix()) {
        // The flame faces the viewer.
        MatrixFaceScreen(kzMatrixStack.current);
        // The fog, glow and matrix changes are undone in the reverse order of their setting.
        const u8 fog = KzFogEnable; // drawn without fog, which comes back as it was
        StageFogSwitch(0);
        const GlowState kept = GlowBegin(0xB00);
        kzSetTextureList(Stage21FireTextures());
        DrawModelUniform(flame, row.scale * s);
        GlowEnd(kept);
        StageFogSwitch(fog);
        kzPopMatrix();
    }
    kzPopMatrix();
}

// Here scale.x is the light's range itself, without the 1 that SizeOf adds, and the cull test gets
// its square. The light has no model, so its draw does nothing.
void TorchLightCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    SizeRead(d);
    if (SetObjectCullFar(task, d->scale.x * d->scale.x)) return;
    task->exec = TorchLightExec;
    task->disp = NullRoutine;
    task->dest = NullRoutine;
}

void TorchLightExec(Task* task) {
    TaskData1* d = task->data1;
    if (SetObjectCullFar(task, d->scale.x * d->scale.x)) return;
    // The light is added anew on every update, for both player slots, from the constant template.
    // An add may give back nothing, and then there is nothing to flicker.
    for (s32 player = 0; player < 2; player++)
        if (ObjLight* light = ObjLightAdd(player, &d->pos, &kTorch, d->scale.x)) ObjLightFlicker(light);
}

void ChimneyCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    SizeRead(d);
    Counter(task) = 0;
    task->exec = ChimneyExec;
    task->disp = ChimneyDraw;
    task->disp2 = ChimneySmokeDraw;
    task->dest = NullRoutine;
    d->action = 0;
}

// action is 0 at rest and 1 during a puff; the step in Counter matters only during a puff, and
// both draws read the pair.
void ChimneyExec(Task* task) {
    TaskData1* d = task->data1;
    if (ComObjCull(task)) return;
    // Steps advance on even game frames only, so the ten steps of a puff last about 20 frames.
    if (d->action == 1 && (GameFrameCount & 1) == 0) {
        if (++Counter(task) >= CHIMNEY_PUFF_STEPS) {
            d->action = 0;
            Counter(task) = 0;
        }
    }
    // A chance of 1 in 300 a frame, about 300 frames of rest on average. The test follows the end
    // of a puff, so a new one can begin in the same frame.
    if (d->action == 0 && Random01() < 0.0033333334f) {
        d->action = 1;
        Counter(task) = 0;
    }
}

void ChimneyDraw(Task* task) {
    const TaskData1* d = task->data1;
    // Steps 0 to 9 select models 1 to 10, leaving model 0 for the resting chimney.
    const s32 f = d->action == 1 ? (s32)(Counter(task) % CHIMNEY_PUFF_STEPS) + 1 : 0;
    KZS_CHUNK_MODEL* model = Model(&g_chimney[f], kChimney[f], "chimney");
    if (!model || !DataTextureListSetOnce(&g_chimneyTex[f], kChimneyTex[f], "chimney") || !kzPushMatrix())
        return;
    Place(d);
    DrawModelUniform(model, SizeOf(d));
    kzPopMatrix();
}

void ChimneySmokeDraw(Task* task) {
    const TaskData1* d = task->data1;
    // The smoke exists only during a puff and uses the same step as the chimney model, so the two
    // stay together.
    if (d->action != 1) return;
    const s32 f = (s32)(Counter(task) % CHIMNEY_PUFF_STEPS);
    KZS_CHUNK_MODEL* smoke = Model(&g_smoke[f], kSmoke[f], "chimney");
    if (!smoke || !DataTextureListSetOnce(&g_smokeTex[f], kSmokeTex[f], "chimney") || !kzPushMatrix()) return;
    const f32 s = SizeOf(d);
    Place(d);
    // Moves to 300 above the base, scaled with the chimney, before the matrix is turned to the
    // viewer; in the other order the offset would follow the screen's axes.
    kzTranslate(kzMatrixStack.current, 0.0f, 300.0f * s, 0.0f);
    if (kzPushMatrix()) {
        MatrixFaceScreen(kzMatrixStack.current);
        const u8 fog = KzFogEnable; // drawn without fog, which comes back as it was
        StageFogSwitch(0);
        const GlowState kept = GlowBegin(0xB00);
        DrawModelUniform(smoke, s);
        GlowEnd(kept);
        StageFogSwitch(fog);
        kzPopMatrix();
    }
    kzPopMatrix();
}

// Nothing is updated per frame except the range check: the sway is worked out in the draw from the
// game's frame count.
void LightShaftCreate(Task* task) {
    if (!task->data1 || ComObjCull(task)) return;
    SizeRead(task->data1);
    task->exec = ObjectDeleteOutOfRange;
    task->disp = LightShaftDraw;
    task->dest = NullRoutine;
    // A random offset, fixed for the shaft's life, so that neighbouring shafts need not sway
    // together.
    Counter(task) = (u32)(Random01() * 65536.0f);
}

void LightShaftDraw(Task* task) {
    const TaskData1* d = task->data1;
    KZS_CHUNK_MODEL* model = Model(&g_shaft, "object_stg21_lightshaft", "light shaft");
    if (!model || !DataTextureListSetOnce(&g_shaftTex, "texlist_stg21_lightshaft", "light shaft") ||
        !kzPushMatrix())
        return;
    const u32 u = Counter(task) + (u32)GameFrameCount;
    // A full turn is 65536, so this sway repeats every 1024 frames and reaches about 5 degrees
    // either way. The next one repeats every 512 frames and reaches about 15 degrees.
    const KZS_ANGLE a = (KZS_ANGLE)(s32)(kzSin((KZS_ANGLE)((u * 64u) & 0xFFFFu)) * 910.0f);
    const KZS_ANGLE b = (KZS_ANGLE)(s32)(kzSin((KZS_ANGLE)((u * 128u) & 0xFFFFu)) * 2730.0f);
    Place(d);
    // The fixed part, 32768 - 6371 = 26397, is about 145 degrees, so the tilt swings between
    // roughly 140 and 150. The mask brings the sum back into one turn.
    const KZS_ANGLE tilt = (KZS_ANGLE)((a - 6371 + 0x8000) & 0xFFFF);
    if (tilt) kzRotateX(kzMatrixStack.current, tilt);
    if (b) kzRotateY(kzMatrixStack.current, b);
    const GlowState kept = GlowBegin(0xA00);
    LightShaftModelDraw(model, SizeOf(d));
    GlowEnd(kept);
    kzPopMatrix();
}

void LightShaftModelDraw(KZS_CHUNK_MODEL* model, f32 s) {
    if (!model) return;
    // The model is shared and its radius does not follow the matrix scale, so it is scaled by hand
    // for this draw. Without the restore it would grow with every draw: 100 at size 2 would become
    // 200, then 400.
    const f32 radius = model->radius;
    model->radius = radius * s;
    // Scales the current matrix without a push of its own; the caller must have pushed one.
    kzScale(s, s, s);
    // Tinted through a copy of its material list where the model may name one, else plainly.
    ModelDrawTinted(0x28282828u, model);
    model->radius = radius;
}
