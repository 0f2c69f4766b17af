// Street fixtures (see o_ms_fixtures.h).
#include "src/stg17_mission/o_ms_fixtures.h"

#include <algorithm>
#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/sound.h"
#include "src/stage_models.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg13_brisvale/o_hammer.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

namespace {
// The callers take the result as a fraction of one: as a chance in R() < 0.3f, and with 0.5 taken
// off as an offset to either side of a centre.
f32 R() {
    return (f32)GameRandom() / 32768.0f;
}

KZS_TEXTURE_NAME g_lampNames[1] = {{"nox64_rh007", 0, nullptr}};
KZS_TEXTURE_LIST g_lampTex = {g_lampNames, 1};
KZS_TEXTURE_NAME g_glowNames[1] = {{"nox64_rh013", 0, nullptr}};
KZS_TEXTURE_LIST g_glowTex = {g_glowNames, 1};
DataExportCache g_lamp;
KZS_TEXTURE_NAME g_barrelNames[2] = {{"nox64_rh009", 0, nullptr}, {"nox64_rh011", 0, nullptr}};
KZS_TEXTURE_LIST g_barrelTex = {g_barrelNames, 2};
KZS_TEXTURE_NAME g_sandNames[1] = {{"nox64_ms011", 0, nullptr}};
KZS_TEXTURE_LIST g_sandTex = {g_sandNames, 1};
DataExportCache g_barrel, g_barrelSeeThrough;
// The heap's morphing tree with its motion and shape motion, and its final model.
DataExportCache g_heap, g_heapMotion, g_heapShape, g_heapFinal;
// The barrel's five burst pieces: the top nodes of a tree from the data module.
DataExportCache g_barrelPieces;
// Both the size of the parts array in Stg17BufferExec and the cap handed to CrashPartsFromTree, so
// the two must stay the same number.
constexpr s32 kBarrelPieces = 5;
const ColliShape kBarrelShape = {0, COLLI_FORM_CYLINDER, 0, 0, 0x400, {0.0f, 12.5f, 0.0f}, 10.0f, 14.5f, 0.0f, 0,
                                 {0, 0, 0}};
KZS_TEXTURE_NAME g_pressNames[4] = {{"nox128_ce002", 0, nullptr}, {"nox32_rh001", 0, nullptr},
                                    {"nox32_rh005", 0, nullptr}, {"nox64_rh012", 0, nullptr}};
KZS_TEXTURE_LIST g_pressTex = {g_pressNames, 4};
DataExportCache g_press, g_pressGlow;

// The press's land template, from the data module.
DataExportCache g_pressLand;
const KZS_OBJECT* PressTemplate() {
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&g_pressLand, "object_stg17_cl_hammer", "HAMMER"));
}

void Retire(Task* task) {
    SetObjectRetireOrRelease(task);
}

// Queued by Stg17RLightDisplay and run later, so it checks the matrix again and works from the
// world position in data1, not from any matrix the lamp was drawn with.
void RLightGlow(Task* task) {
    const TaskData1* d = task->data1;
    // The glow draws with its list's textures, and not without them.
    if (!d || !kzMatrixStack.current || !TexListHoldsTexture(&g_glowTex)) return;
    KZS_VECTOR view;
    kzCalcPoint(kzMatrixStack.current, &view, &d->pos, 0);
    // Depth counts for only a thousandth, so this is in effect the lamp's sideways distance from
    // the view axis. It turns the glow by 3 degrees per unit (182.04445 angle units make one
    // degree): a view position of (10, 0, -50) gives about 10.0, so 30 degrees. The glow therefore
    // rolls as the camera passes.
    const f32 l = std::sqrt(view.x * view.x + view.y * view.y + (view.z * 0.001f) * (view.z * 0.001f));
    const u8 fog = KzFogEnable; // given back as found after the glow
    // Setting the flag alone is not enough; kzUpdateFog has to follow each change, here and where
    // the old value is put back.
    KzFogEnable = 0;
    kzUpdateFog();
    EffBlendAdd(); // the glow adds light
    kzSetTextureList(&g_glowTex);
    // Maps the sine from -1..1 to 0..1, which swings the white glow's alpha between 0xFF and 0x50.
    // Timer 0 gives 0.5.
    const f32 t = (kzSin((KZS_ANGLE)(u16)d->timer) + 1.0f) * 0.5f;
    BillboardDrawIndexed(0, &d->pos, 6.0f, 6.0f, (KZS_ANGLE)(s32)(3.0f * l * 182.04445f),
                         ArgbLerp(0xFFFFFFFFu, 0x50FFFFFFu, t), 1, 0.0f);
    EffBlendNormal();
    KzFogEnable = fog;
    kzUpdateFog();
}

// The press's bounding radius, stored by Stg17PressCreate. Sand tasks keep their heap height in
// the same slot, so this holds for press tasks only.
f32 Radius(const Task* task) {
    return SlotAs<f32>(task->userWord);
}
} // namespace

void Stg17RLightCreate(Task* task) {
    if (!task->data1 || SetObjectCullFarSet(task)) return;
    StageObjectStart(task, Stg17RLightExec, Stg17RLightDisplay);
}

void Stg17RLightExec(Task* task) {
    if (!task->data1 || SetObjectCullFarSet(task)) return;
    // The timer is used as an angle, so its 16-bit wrap is seamless: 65536 / 384 makes one pulse
    // about 171 frames long.
    task->data1->timer = (s16)(task->data1->timer + 384);
}

void Stg17RLightDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzMatrixStack.current) return;
    KZS_VECTOR view;
    kzCalcPoint(kzMatrixStack.current, &view, &d->pos, 0);
    auto* lamp = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_lamp, "mesh_stg17_rlight", "RLIGHT"));
    // Nothing without the lamp's model or its list's textures.
    if (-view.z < -25.0f || !lamp || !TexListSetIfLoaded(&g_lampTex) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    if (d->ang[2]) kzRotateZ(m, d->ang[2]);
    LateDrawModel(lamp);
    kzPopMatrix();
    // Queued after the pop, because RLightGlow transforms the world position itself.
    LateDrawAddTask(&d->pos, task, RLightGlow, 6.0f);
}

void Stg17BufferCreate(Task* task) {
    if (!task->data1 || SetObjectCullFarSet(task)) return;
    StageObjectStart(task, Stg17BufferExec, Stg17BufferDisplay);
    ColliAttach(task, &kBarrelShape, 1, 4);
}

// An intact barrel enlists its collision again on each frame it runs. In the frame it breaks it
// skips that, retires, and leaves pieces, points, a sound and a sand heap in its place.
void Stg17BufferExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || SetObjectCullFarSet(task)) return;
    ColliHitCursorReset();
    const ColliHit* hit = d->colli ? ColliHitByAttack(task) : nullptr;
    // A hit counts only when it names another party. Status bit 0x4 breaks the barrel without a
    // hit, and is the only way for one that has no collision data.
    if (!(hit && hit->other) && !(d->status & 0x4)) {
        ColliEnlist(task);
        return;
    }
    // The lines below still read the position and angles through d, so they rely on retirement
    // leaving the task data in place until this function returns.
    Retire(task);
    KZS_ANGLE rot[3] = {0, 0, 0};
    // The probe starts 1.0 above the barrel's position, and the height found goes to the pieces as
    // their ground. The angles written to rot are not used.
    const f32 ground = LandGetGroundHeight(d->pos.x, d->pos.y + 1.0f, d->pos.z, rot);
    const KZS_VECTOR up = {0.0f, 0.7f, 0.0f};
    CrashPart parts[kBarrelPieces] = {};
    const s32 n = CrashPartsFromTree(static_cast<const KZS_OBJECT*>(DataExportOnce(
                                         &g_barrelPieces, "object_stg17_buffer_pieces", "BUFFER")),
                                     TexListHoldsTexture(&g_barrelTex) ? &g_barrelTex : nullptr, parts,
                                     kBarrelPieces); // none drawn without
    // With no pieces only the burst is left out; the points, the sound and the sand still follow.
    if (n > 0) CrashPiecesFromList(&d->pos, d->ang[1], parts, n, 0.5f, 0.8f, &up, ground, 0x2010);
    ScoreAdd(BUFFER_POINTS);
    SeStart(12, nullptr, 0, 0);
    // A failed spawn just means no heap. The heap stands at the barrel's place and takes its turn,
    // which the sand's displays read from data1 on every draw.
    if (Task* sand = TaskSpawn(TASK_DATA1, 2, Stg17SandStart, "ObjectSand")) {
        sand->data1->pos = d->pos;
        for (s32 k = 0; k < 3; k++)
            sand->data1->ang[k] = d->ang[k];
    }
}

void Stg17BufferDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzMatrixStack.current) return;
    KZS_VECTOR view;
    kzCalcPoint(kzMatrixStack.current, &view, &d->pos, 0);
    auto* barrel = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_barrel, "mesh_stg17_buffer", "BUFFER"));
    // The model is tested first because its radius sets the limit: the barrel is dropped once it
    // lies more than radius + 15 behind the camera.
    if (!barrel || -view.z < -(barrel->radius + 15.0f) || !TexListSetIfLoaded(&g_barrelTex) ||
        !kzPushMatrix())
        return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    const CameraView* cam = CameraViewDrawn();
    // The same margin as the cull above. A camera inside this sphere gets the see-through model at
    // alpha 0x60, so the barrel does not block the view; without a camera view the solid one is
    // drawn.
    const f32 r = barrel->radius + 15.0f;
    bool near = false;
    if (cam) {
        const f32 dx = cam->pos.x - d->pos.x, dy = cam->pos.y - d->pos.y, dz = cam->pos.z - d->pos.z;
        near = dx * dx + dy * dy + dz * dz < r * r;
    }
    if (near) {
        auto* seeThrough =
            static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_barrelSeeThrough, "mesh_stg17_buffer_seethrough", "BUFFER"));
        if (seeThrough) LateDrawModelParam(seeThrough, 0x60FFFFFFu);
    } else {
        LateDrawModel(barrel);
    }
    kzPopMatrix();
}

f32 Stg17SandHeight(const Task* task) {
    return SlotAs<f32>(task->userWord);
}

// The height must be zeroed before the first Stg17SandExec, which adds to it. That call also makes
// the first frame count, so the timer leaves here at 1.
void Stg17SandStart(Task* task) {
    StageObjectStart(task, Stg17SandExec, Stg17SandDisplay);
    task->disp3 = Stg17SandDisplay3;
    SlotSet(task->userWord, 0.0f);
    Stg17SandExec(task);
}

// Action 0 is growth and action 1 the fade, with the timer counting frames in each. The dust is
// drawn by lot in both phases.
void Stg17SandExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (R() < 0.3f) {
        const KZS_VECTOR still = {0.0f, 0.0f, 0.0f};
        // Dust appears up to 12 units to either side of the heap's centre and up to 9 above its
        // base.
        const KZS_VECTOR at = {d->pos.x + (R() - 0.5f) * 24.0f, d->pos.y + R() * 9.0f, d->pos.z + (R() - 0.5f) * 24.0f};
        DustSpawnE(&still, &at, 15.0f, 3.0f + 5.0f * R());
    }
    d->timer++;
    if (d->action == 0) {
        // The first two runs only raise dust. From the third on the heap gains 0.3 a frame, so a
        // height of 7, the one Stg17SandDisplay divides by, takes 24 steps (23 reach only 6.9).
        if (d->timer < 3) return;
        f32 h = Stg17SandHeight(task) + 0.3f;
        if (h >= SAND_HEAP_HEIGHT) {
            h = SAND_HEAP_HEIGHT;
            d->action = 1;
            // The zero is also a signal: Stg17SandDisplay still draws the morph in this frame, and
            // Stg17SandDisplay3 takes over when the timer reaches 1.
            d->timer = 0;
        }
        SlotSet(task->userWord, h);
        return;
    }
    // Retires at 31, one frame after the fade has reached alpha 0 at 30.
    if (d->timer > 30) Retire(task);
}

void Stg17SandDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // Growing, and in the frame it settled (the timer restarted at 0), the heap morphs.
    if (!d || (d->action != 0 && d->timer != 0)) return;
    auto* heap = static_cast<KZS_OBJECT*>(DataExportOnce(&g_heap, "object_stg17_sandheap", "sand heap"));
    if (!heap || !TexListSetIfLoaded(&g_sandTex) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    // The heap morphs from frame 0 at height 0 to frame 7 at its full height.
    const f32 h = Stg17SandHeight(task);
    // Runs the sine from 90 to 180 degrees, so the morph starts slowly and speeds up: height 0
    // gives frame 0, 3.5 gives about 2.05, and 7 gives 7.
    const f32 frame = 7.0f * (1.0f - kzSin((KZS_ANGLE)(s32)((h / 7.0f * 90.0f + 90.0f) * 182.04445f)));
    StageShapeTreeDraw(static_cast<KZS_MOTION*>(DataExportOnce(&g_heapMotion, "motion_stg17_sandheap", "sand heap")),
                       static_cast<KZS_MOTION*>(DataExportOnce(&g_heapShape, "shape_stg17_sandheap", "sand heap")),
                       heap, frame);
    kzPopMatrix();
}

void Stg17SandDisplay3(Task* task) {
    const TaskData1* d = task->data1;
    // The exact complement of the test in Stg17SandDisplay, so the heap is drawn by one of the two
    // and never by both.
    if (!d || d->action == 0 || d->timer == 0) return;
    auto* final = static_cast<KZS_CHUNK_MODEL*>(StageObjectModel(&g_heapFinal, "object_stg17_sandheap_final", "sand heap"));
    if (!final || !TexListSetIfLoaded(&g_sandTex) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    // Fades over 30 frames: timer 1 gives alpha 246, 15 gives 127 and 30 gives 0. The clamp keeps
    // the value within a byte before it is shifted into the colour.
    const f32 a = (1.0f - (f32)d->timer / 30.0f) * 255.0f;
    const u32 alpha = a <= 0.0f ? 0u : (a >= 255.0f ? 255u : (u32)a);
    // These are globals shared with other drawing, so they are saved here and put back after the
    // model.
    const u32 andMask = StripFlagAndMask, orMask = StripFlagOrMask;
    const KzColourF colour = ConstMaterialColour;
    DrawCtrlSet(0x800);
    StripFlagAndMask = 0xFF;
    StripFlagOrMask = 0xA00;
    ConstMaterialColour.a = 1.0f;
    ModelDrawTinted((alpha << 24) | 0xFFFFFFu, final);
    ConstMaterialColour = colour;
    StripFlagAndMask = andMask;
    StripFlagOrMask = orMask;
    DrawCtrlClear(0x800);
    kzPopMatrix();
}

// The press's current shift along y, written by Stg17PressExec; 0 when the task or its work slot
// is absent.
f32 Stg17PressOffset(const Task* task) {
    return task && task->work16 ? SlotAs<f32>(task->work16->word[0]) : 0.0f;
}

void Stg17PressCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || !task->work16) return;
    // The sizes and the stroke as numbers: a damaged stroke (not a number, infinite) moved the
    // press's land, and every rider it carries, to no place, and a damaged size scaled the land by
    // it; such a press strokes no distance and has the plain size.
    SetParamScaleRead(d, SET_XYZ);
    if (SetObjectCullFarSet(task)) return;
    StageObjectStart(task, Stg17PressExec, Stg17PressDisplay, LandSlotDestroy);
    // The low 12 bits are the stroke's speed, the angle added per timer step in Stg17PressExec.
    d->ang[2] = (KZS_ANGLE)(d->ang[2] & 0xFFF);
    HammerPhase(task);
    task->work16->word[0] = SlotAs<u32>(0.0f);
    const f32 s2 = d->scale.y + 1.0f;
    // Half the height, 50 at plain size, combined with a fixed 25 across (625 is its square):
    // scale.y 0 gives about 55.9 and scale.y 1 about 103.1.
    const f32 radius = std::sqrt((50.0f * s2) * (50.0f * s2) + 625.0f);
    SlotSet(task->userWord, radius);
    const KZS_OBJECT* land = PressTemplate();
    KZS_OBJECT* node = land && land->model ? LandSlotNew() : nullptr;
    // Without the template or a free slot the press still moves and is drawn, but has no land to
    // stand on; Stg17PressExec allows for the null node.
    if (!node) return;
    // The copy has to come before the writes below, which replace the template's scale, turn and
    // position with this press's own.
    LandNodeCopy(node, land);
    node->evalFlags &= ~7u;
    // Scales are stored as the excess over 1, so 0 means plain size. Stg17PressDisplay adds the
    // same 1 and drops the same low byte of the turn, which keeps the land and the drawn press
    // matched.
    node->scale[0] = d->scale.x + 1.0f;
    node->scale[1] = s2;
    node->scale[2] = d->scale.x + 1.0f;
    node->ang[1] = d->ang[1] & 0xFF00;
    node->pos[0] = d->pos.x;
    node->pos[1] = d->pos.y;
    node->pos[2] = d->pos.z;
    LandSlotKeep(task, node);
    DynColliAdd(LandSizeClass(radius) | 0x08000001u, node, task);
}

void Stg17PressExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || !task->work16) return;
    if (SetObjectCullFarSet(task)) return;
    HammerPhase(task);
    const s32 s = d->ang[2] & 0xFFF;
    // Action 0 starts half a turn away from the others. With speed 0x100 and another action, timer
    // 0 gives sine -1 and k = 0, and timer 128 gives k = 1; with action 0 the same timers give 1
    // and then 0.
    const KZS_ANGLE a = (KZS_ANGLE)((s32)(u16)d->timer * s - 0x4000 - (d->action == 0 ? 0x8000 : 0));
    const f32 k = kzSin(a) * 0.5f + 0.5f;
    // The high byte of ang[0] picks the direction and scale.z the length: a stroke of 40 at k =
    // 0.5 shifts the press by +20 when it is set and by -20 when it is not.
    const f32 offset = (d->ang[0] & 0xFF00) ? k * d->scale.z : -k * d->scale.z;
    task->work16->word[0] = SlotAs<u32>(offset);
    KZS_OBJECT* node = LandSlotOf(task);
    // The offset is already stored, so a press without land still moves on screen.
    if (!node) return;
    if (auto* carry = reinterpret_cast<FloorCarryWork*>(task->work56)) {
        // Must be taken before the node moves, since it is the step from the old height to the new
        // one: from 12 to 10 gives -2. Riders are carried by this amount, so computing it later
        // would give 0.
        const f32 delta = d->pos.y + offset - node->pos[1];
        carry[0].move.y = delta;
        carry[1].move.y = delta;
    }
    node->pos[1] = d->pos.y + offset;
    const KZS_VECTOR at = {node->pos[0], node->pos[1], node->pos[2]};
    ComObjNearBit(d, &at, Radius(task) + 10.0f);
}

void Stg17PressDisplay(Task* task) {
    const TaskData1* d = task->data1;
    auto* press = d ? static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_press, "mesh_stg17_press", "HAMMER")) : nullptr;
    // Nothing without the press's model or its list's textures.
    if (!press || !TexListSetIfLoaded(&g_pressTex) || !kzPushMatrix()) return;
    const f32 s1 = d->scale.x + 1.0f, s2 = d->scale.y + 1.0f;
    const f32 grow = std::max(s1, s2);
    KZS_MATRIX* m = kzMatrixStack.current;
    // The same offset that moves the land node, so the drawn press and its floor stay together.
    kzTranslate(m, d->pos.x, d->pos.y + Stg17PressOffset(task), d->pos.z);
    if (d->ang[1] & 0xFF00) kzRotateY(m, d->ang[1] & 0xFF00);
    kzScale(s1, s2, s1);
    // Both models are drawn scaled; their draw radius grows with the largest scale for the draw.
    const auto scaledDraw = [grow](KZS_MESH_MODEL* model, bool tinted, u32 colour) {
        const f32 radius = model->radius;
        // The model is cached and shared by every press, so its radius is enlarged for this one
        // draw only; left enlarged, it would grow again with each draw.
        model->radius = radius * grow;
        if (tinted)
            LateDrawModelParam(model, colour);
        else
            LateDrawModel(model);
        model->radius = radius;
    };
    DrawCtrlSet(0x2400);
    scaledDraw(press, false, 0);
    DrawCtrlClear(0x2400);
    // The glow pass: its own flags, constant alpha and blend word, all put back afterwards; the
    // constant material colour is left cleared.
    const u32 flags = DrawCtrlFlags, andMask = StripFlagAndMask, orMask = StripFlagOrMask;
    DrawCtrlFlags = (flags | 0x810u) & ~0x220u;
    ConstMaterialColour.a = 1.0f;
    StripFlagAndMask = 0xFF;
    StripFlagOrMask = 0xA00;
    // Runs between 0.5 and 1: frame 0 gives 0.5, frame 32 (a quarter turn) gives 1, and frame 64
    // gives 0.5 again. The absolute value makes the pulse repeat every 64 frames instead of 128.
    const f32 pulse = 0.5f + 0.5f * std::fabs(kzSin((KZS_ANGLE)(GameFrameCount * 512)));
    if (auto* glow = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_pressGlow, "mesh_stg17_press_glow", "HAMMER")))
        scaledDraw(glow, true, ArgbLerp(0x00000000u, 0xFFFFFFFFu, pulse));
    DrawCtrlFlags = flags;
    StripFlagAndMask = andMask;
    StripFlagOrMask = orMask;
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    kzPopMatrix();
}

// The named lists of the lamps, barrels, sand and press, bound by name to the stage's archives.
KZS_TEXTURE_LIST* Stg17FixtureTextureLists[] = {&g_lampTex, &g_glowTex, &g_barrelTex, &g_sandTex, &g_pressTex, nullptr};
