// Hero-type light ribbons (one kind a player attack while it grows), the time-stop flash of the
// Vendra control move, the player-1 flash burst, the metal double's jet flames ("MSJetExecutor")
// and the upgrade shell drawn with the player.
#include <cmath>

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzsprite.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/stage_play.h"
#include "src/uvanim.h"
#include "src/texture.h"

namespace {
// Ribbons are built as a triangle strip that gains two vertices a step around a player, then
// switches its own task routine to a fade. The two flashes turn a running time into scaled copies
// of one model through tables of layers: the Vendra flash reads its time from the player's motion,
// the player-1 flash from its own countdown. Metal jets slide away from the player along a node's
// direction, keeping their offset in the task's angle slots. The upgrade shell has no task and is
// drawn directly when called. Drawings that change fog, blend, texture list or matrix put them
// back before returning.
constexpr u32 kWhite = 0xFFFFFFFFu;
constexpr s32 kCap = TRAIL_VERTEX_MAX;
// The upgrade shell and its surface scroll, from the data module.
DataExportCache g_shell = {};
DataExportCache g_shellUv = {};

// Only SpiralTrailSpawn attaches this shape; the rising ribbon is made without one.
const ColliShape kRibbonShape = {0, COLLI_FORM_SPHERE, 0x70, 0x4D, 0x8400, {0, 0, 0}, 2.0f, 0.0f, 0.0f,
                                 0, {0, 0, 0}};

// Valid just for tasks made by EffectTrailTaskCreate, whose work slot holds the vertex record.
EffectTrailRecord* Verts(Task* task) {
    return reinterpret_cast<EffectTrailRecord*>(task->work16);
}

// The ribbon's centre: midway between the body centre and the position, lifted for a rising one
// against its own player's gravity (the second player's may be turned apart from the first's).
bool RibbonCentre(s32 pl, f32 lift, KZS_VECTOR* c) {
    const TaskData1* pd = EffPlayerData1(pl);
    if (!pd) return false;
    KZS_VECTOR body = pd->pos;
    // body already holds the position, so the midpoint has usable input even where the call leaves
    // it alone.
    PlayerBodyCentre(pl, &body);
    const KZS_VECTOR g = PlayerGravityDirOf(pl);
    *c = {(body.x + pd->pos.x) * 0.5f - lift * g.x,
          (body.y + pd->pos.y) * 0.5f - lift * g.y,
          (body.z + pd->pos.z) * 0.5f - lift * g.z};
    return true;
}

KZS_VECTOR RibbonPoint(const KZS_VECTOR& c, const TaskData1* d, f32 r) {
    // ang[0] is the elevation and ang[1] the heading, 65536 to a full turn. With both 0 the point
    // lies r along +z; a heading of 0x4000 moves it to +x.
    const f32 ca = kzCos(d->ang[0]), sa = kzSin(d->ang[0]);
    return {c.x + r * ca * kzSin(d->ang[1]), c.y + r * sa, c.z + r * ca * kzCos(d->ang[1])};
}

void RibbonVertex(KzWorldTexVertex* v, const KZS_VECTOR& p, f32 u, f32 w) {
    *v = {p.x, p.y, p.z, kWhite, u, w};
}

// One growing step: the head moves, two vertices are written; full, the ribbon fades.
void RibbonGrow(Task* task, bool rising) {
    TaskData1* d = task->data1;
    const s32 pl = d->index;
    KZS_VECTOR c;
    // byte3 is the number of vertices written so far, so the rising centre climbs 0.4 units for
    // each pair: 0.4 at 2 vertices, 4.0 at 20.
    if (!RibbonCentre(pl, rising ? 0.2f * d->byte3 : 0.0f, &c)) {
        EffEnd(task);
        return;
    }
    d->ang[1] += d->ang[2];
    // The falling ribbon closes in on the player, 25 to 21.25 to about 18.1, while the rising one
    // widens by a hundredth a step.
    d->scale.x *= rising ? 1.01f : 0.85f;
    const f32 r = d->scale.x;
    d->pos = RibbonPoint(c, d, r);
    // timer is used here as the vertex limit, not as a clock. Clamping it to kCap keeps the writes
    // inside the vertex array.
    const s32 cap = d->timer < kCap ? d->timer : kCap;
    for (s32 k = 0; k < 2 && d->byte3 < cap; k++) {
        const s32 n = d->byte3;
        // Even vertices lie on the outer edge and odd ones on the inner edge. Both use this step's
        // angles, so a pair forms one crossbar of the strip.
        const KZS_VECTOR p = RibbonPoint(c, d, n % 2 == 0 ? r : r - (rising ? 0.4f : 0.8f));
        f32 u, w;
        // The last pair takes the u = 1 end of the texture, matching the u = 0 pair written by
        // RibbonNew. Pairs between them swing between 0.5625 and 0.4375, so the middle of the
        // picture repeats along the ribbon.
        if (n == cap - 1) {
            u = 1.0f, w = 1.0f;
        } else if (n == cap - 2) {
            u = 1.0f, w = 0.0f;
        } else {
            static const f32 kU[4] = {0.5625f, 0.5625f, 0.4375f, 0.4375f};
            static const f32 kV[4] = {0.0f, 1.0f, 0.0f, 1.0f};
            u = kU[n % 4], w = kV[n % 4];
        }
        RibbonVertex(&Verts(task)->v[n], p, u, w);
        d->byte3 = (u8)(n + 1);
    }
    if (d->byte3 < cap) {
        // Listed again on each growing step, so a ribbon that has gone over to fading is no longer
        // entered.
        if (!rising) ColliEnlist(task);
    } else {
        task->exec = SpiralTrailFade;
    }
}

bool Growing(const Task* task) {
    // The task routine itself is the state. RibbonDisplay relies on this to draw the head sprite
    // while growing and drop it in the fade.
    return task->exec == SpiralTrailStep || task->exec == SpiralTrailStepRise;
}

void RibbonDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_TEXTURE_LIST* list = EffTexListFor(EffPlayerWork(d->index));
    if (!TexListHoldsTexture(list)) return; // its head and strip are the character's effect pictures
    EffFogOff();
    EffBlendAdd();
    if (Growing(task)) {
        static const KZS_SPRITE_FRAME kHead = {32, 32, 16, 16, 0, 0, 255, 255, EFFTEX_CHARGE_HEAD, 0};
        const f32 scale = task->exec == SpiralTrailStepRise ? 0.05f : 0.2f;
        KZS_SPRITE s = {d->pos, scale, scale, 0, list, &kHead};
        kzDrawSprite3D(0, &s, 0x30);
    }
    // RibbonNew leaves two vertices, which is a single crossbar; a strip needs the second pair
    // from the first growing step.
    if (d->byte3 > 3) {
        kzSetTextureList(list);
        kzSetTexture(EFFTEX_CHARGE_STRIP);
        kzBeginTexturedPolygon3D(1);
        kzDrawTexturedStrip3D(Verts(task)->v, d->byte3 < kCap ? d->byte3 : kCap);
    }
    EffFogRestore();
    EffBlendNormal();
}

Task* RibbonNew(s32 pl, TaskRoutine step) {
    KZS_VECTOR c;
    // Checked before a task is made, so a player without data leaves nothing to clean up.
    if (!RibbonCentre(pl, 0.0f, &c)) return nullptr;
    Task* task = EffectTrailTaskCreate(step);
    if (!task) return nullptr;
    TaskData1* d = task->data1;
    d->index = (u8)pl;
    d->kind = 5;
    d->scale.x = 25.0f + 15.0f * EffRandom();
    // For EffRandom from 0 to 1 the elevation runs from -11.25 to 56.25 degrees, and the heading
    // step below from about 5.6 to 14 degrees a step.
    d->ang[0] = (KZS_ANGLE)(12288.0f * EffRandom() - 2048.0f);
    d->ang[1] = (KZS_ANGLE)(65536.0f * EffRandom());
    d->ang[2] = (KZS_ANGLE)(1024.0f + 1536.0f * EffRandom());
    RibbonVertex(&Verts(task)->v[0], RibbonPoint(c, d, d->scale.x), 0.0f, 0.0f);
    RibbonVertex(&Verts(task)->v[1], RibbonPoint(c, d, d->scale.x - 1.5f), 0.0f, 1.0f);
    d->pos = RibbonPoint(c, d, d->scale.x);
    d->timer = TRAIL_VERTEX_MAX;
    d->byte3 = 2;
    Verts(task)->mode = 0;
    task->disp2 = RibbonDisplay;
    return task;
}

// ---- Flash drawings ----
struct FlashLayer {
    f32 lo, hi;          // open range of the time
    KZS_ANGLE rot[2][2]; // up to two rotations: axis (0 none, 'X', 'Y', 'Z') and angle
    f32 k, x0;           // s = k (t - x0)
};
// Ranges overlap on purpose of the table's times: at t = 4 the first two layers are both drawn.
// Nothing is drawn from t = 16 on.
const FlashLayer kVendraLayers[4] = {{0, 5, {{'Z', 0x4000}, {0, 0}}, 0.02f, 0},
                                     {3, 11, {{'X', 0x2000}, {0, 0}}, 0.04f, 3},
                                     {8, 16, {{'X', 0x2000}, {'Y', 0x4000}}, 0.07f, 8},
                                     {11, 16, {{'Z', 0x3000}, {'Y', 0x4000}}, 0.03f, 11}};
// The first four rows repeat the Vendra layers at ten times the growth. No row covers t from 30 to
// 35, so the model vanishes there before the last burst.
const FlashLayer kPlayerOneLayers[7] = {
    {0, 5, {{'Z', 0x4000}, {0, 0}}, 0.2f, 0},          {3, 11, {{'X', 0x2000}, {0, 0}}, 0.4f, 3},
    {8, 16, {{'X', 0x2000}, {'Y', 0x4000}}, 0.7f, 8},  {11, 16, {{'Z', 0x3000}, {'Y', 0x4000}}, 0.3f, 11},
    {15, 25, {{'Z', 0x3800}, {0, 0}}, 0.3f, 15},       {20, 30, {{'Z', 0xE000}, {'Y', 0x2000}}, 0.2f, 20},
    {35, 50, {{'Z', 0x4000}, {'Y', 0xF000}}, 0.5f, 35}};

void DrawLayers(const FlashLayer* layers, s32 n, f32 t, KZS_OBJECT* model) {
    for (s32 i = 0; i < n; i++) {
        const FlashLayer& l = layers[i];
        // Each row's x0 equals its lo, so the open lower bound also keeps the scale above zero.
        // The push comes last in the test, so a skipped layer has nothing to pop.
        if (!(t > l.lo && t < l.hi) || !kzPushMatrix()) continue;
        for (const auto& r : l.rot) {
            if (r[0] == 'X') kzRotateX(kzMatrixStack.current, r[1]);
            if (r[0] == 'Y') kzRotateY(kzMatrixStack.current, r[1]);
            if (r[0] == 'Z') kzRotateZ(kzMatrixStack.current, r[1]);
        }
        // Vendra's second layer at t = 5 gives 0.04 * (5 - 3) = 0.08. Scaling after the rotations
        // spreads the model along its own x and z and leaves its y size alone.
        const f32 s = l.k * (t - l.x0);
        kzScale(s, 1.0f, s);
        EffDrawModel(model);
        kzPopMatrix();
    }
}

// Other base characters get null, and both flash drawings then show nothing.
KZS_OBJECT* FlashModel(const PlayerWork* pw) {
    if (!pw) return nullptr;
    if (pw->baseChar == PLBASE_HERO) return EffModel(29);
    if (pw->baseChar == PLBASE_RIVAL) return EffModel(102);
    return nullptr;
}

// The grey full-screen quad of a flash frame, across the window's width.
void FlashScreen() {
    // A 1280 x 720 window gives 2 / 1.5 = 1.333, so the quad runs from about -106.7 to 746.7. A
    // height of zero falls back to the plain 640 width.
    const f32 ratio = KzWindowHeight > 0.0f ? (KzWindowWidth / 640.0f) / (KzWindowHeight / 480.0f) : 1.0f;
    const f32 left = (ratio - 1.0f) * -320.0f;
    const f32 right = 640.0f - left;
    const KzScreenColVertex v[4] = {{left, 0.0f, 0.4999f, 0xFF808080u},
                                    {right, 0.0f, 0.4999f, 0xFF808080u},
                                    {left, 480.0f, 0.4999f, 0xFF808080u},
                                    {right, 480.0f, 0.4999f, 0xFF808080u}};
    if (kzCurrentTexState)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x40000000u;
    kzDrawPolygon2D(1, 4, v);
    EffBlendNormal();
}

void VendraFlashDraw(const PlayerWork* pw, const KZS_VECTOR& at, f32 x) {
    KZS_OBJECT* model = FlashModel(pw);
    if (!(x >= 0.0f && x <= 60.0f) || !model || !kzPushMatrix()) return;
    // The layers are drawn from the character's effect list, and not without its textures; the
    // grey screen is drawn either way.
    KZS_TEXTURE_LIST* list = EffTexListFor(pw);
    const bool listed = TexListHoldsTexture(list);
    if (listed) kzSetTextureList(list);
    EffFogOff(); // given back as found after the flash
    kzTranslate(kzMatrixStack.current, at.x, at.y, at.z);
    // Flashes the screen just after whole frame numbers: 3.05 passes, 3.5 and 2.95 do not. A
    // motion running at half speed therefore shows it on alternate half frames.
    if (std::fabs(x - std::trunc(x)) < 0.1f) FlashScreen();
    if (listed) DrawLayers(kVendraLayers, 4, x, model);
    kzPopMatrix();
    EffFogRestore();
}

struct VendraFlashRecord {
    u8 pl;
    u8 pad;
    s16 left; // frames left
    f32 lastFrame;
    u32 spare[2];
};
static_assert(sizeof(VendraFlashRecord) == 16);

void VendraFlashStep(Task* task) {
    VendraFlashRecord* r = reinterpret_cast<VendraFlashRecord*>(task->work16);
    const PlayerWork* pw = EffPlayerWork(r->pl);
    // The old value is tested, so a start of 60 lasts 61 runs and ends on the next. A missed move
    // ends the flash at once.
    if (!pw || (pw->status & PLWS_MISSED) || r->left-- < 0) EffEnd(task);
}

void VendraFlashDisplay(Task* task) {
    VendraFlashRecord* r = reinterpret_cast<VendraFlashRecord*>(task->work16);
    const PlayerWork* pw = EffPlayerWork(r->pl);
    if (!pw) return;
    const f32 t = pw->motion.frame;
    // The flash begins at motion frame 16, whatever the task's age; left just bounds how long the
    // task lives.
    if (!(t >= 16.0f)) return;
    const s32 node = pw->charId == 8 ? 5 : pw->baseChar == PLBASE_RIVAL ? 1 : 0;
    VendraFlashDraw(pw, pw->nodePos[node], t - 16.0f);
    r->lastFrame = std::floor(t);
}

void PlayerOneFlashStep(Task* task) {
    EffectWork36* w = EffWork(task);
    const PlayerWork* pw = EffPlayerWork(1);
    if ((pw && (pw->status & PLWS_MISSED)) || w->count-- < 0) {
        EffEnd(task);
        return;
    }
    // A new size each step makes the glow flicker between 0.7 and 1.3.
    w->size = 0.7f + 0.6f * EffRandom();
}

void PlayerOneFlashDisplay(Task* task) {
    EffectWork36* w = EffWork(task);
    // Mode 0 follows the player at each draw; mode 1 keeps the position given at the spawn.
    if (w->mode == 0) PlayerEffectPoint(1, &w->pos);
    const f32 t = (f32)(60 - w->count);
    // The glow and the layers are the character's effect pictures: nothing without them.
    if (!(t >= 0.0f && t <= 60.0f) || !w->model || !TexListHoldsTexture(&w->texOne) || !kzPushMatrix())
        return;
    KZS_TEXTURE_LIST* kept = EffListBind(&w->texOne);
    kzTranslate(kzMatrixStack.current, w->pos.x, w->pos.y, w->pos.z);
    if (std::fabs(t - std::trunc(t)) < 0.1f) {
        static const KZS_SPRITE_FRAME kGlow = {2, 2, 1, 1, 0, 0, 255, 255, EFFTEX_GLIGHT, 0};
        // The roll is taken from the random size, so the glow also jumps round: size 1.0 gives
        // 1299544, which is 19 full turns and 54360.
        KZS_SPRITE s = {{0.0f, 0.0f, 0.0f}, w->size, w->size, (KZS_ANGLE)(s32)(w->size * 1299544.0f),
                        &w->texOne,         &kGlow};
        EffBlendAdd();
        kzDrawSprite3D(0, &s, 0x31);
        EffBlendNormal();
    }
    DrawLayers(kPlayerOneLayers, 7, t, w->model);
    EffListRestore(kept);
    kzPopMatrix();
}

// ---- Metal jets ----
KZS_VECTOR JetOffset(const TaskData1* d) {
    // These angle slots hold the bits of floats for a jet and must be read through SlotAs, never
    // used as angles.
    return {SlotAs<f32>(d->ang[0]), SlotAs<f32>(d->ang[1]), SlotAs<f32>(d->ang[2])};
}

void JetOffsetStep(TaskData1* d) {
    const KZS_VECTOR o = JetOffset(d);
    // Just the length carries over from step to step; the direction is taken afresh, so the whole
    // offset swings with the player's node. A length of 2 with scale.z 0.2 becomes 2.15.
    const f32 len = std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z) + 0.75f * d->scale.z;
    const PlayerWork* pw = EffPlayerWork(d->index);
    const KZS_VECTOR dir = pw ? pw->nodeDir[8] : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    SlotSet(d->ang[0], len * dir.x);
    SlotSet(d->ang[1], len * dir.y);
    SlotSet(d->ang[2], len * dir.z);
}
} // namespace

void SpiralTrailSpawn(s32 player) {
    if (Task* task = RibbonNew(player, SpiralTrailStep)) {
        // If the attach fails the ribbon still runs, and no radius is set on it.
        if (ColliAttach(task, &kRibbonShape, 1, 1)) ColliSetRadius(task, nullptr, 2.0f);
    }
}

Task* SpiralTrailRiseSpawn(s32 player) {
    return RibbonNew(player, SpiralTrailStepRise);
}

void SpiralTrailStep(Task* task) {
    RibbonGrow(task, false);
}

void SpiralTrailStepRise(Task* task) {
    RibbonGrow(task, true);
}

void SpiralTrailFade(Task* task) {
    TaskData1* d = task->data1;
    const s32 n = d->byte3 < kCap ? d->byte3 : kCap;
    for (s32 i = 0; i < n; i++) {
        u32& c = Verts(task)->v[i].colour;
        // Tested before the subtraction, so the alpha in the top byte cannot wrap. White goes down
        // by 8 a step to 0x07FFFFFF after 31 steps, and the next run ends the ribbon.
        if (c <= 0x08000000u) {
            EffEnd(task);
            return;
        }
        c -= 0x08000000u;
    }
}

void VendraControlFlashSpawn(s32 player) {
    Task* task = EffTaskWithRecord(0, VendraFlashStep, "TarvoEffectVendraControlEffectExecutor",
                                   sizeof(VendraFlashRecord));
    if (!task) return;
    VendraFlashRecord* r = reinterpret_cast<VendraFlashRecord*>(task->work16);
    r->pl = (u8)player;
    r->left = 60;
    task->disp2 = VendraFlashDisplay;
}

void PlayerOneFlashSpawn(const KZS_VECTOR* pos) {
    Task* task = EffectTaskCreate(PlayerOneFlashStep);
    if (!task) return;
    EffectWork36* w = EffWork(task);
    w->pl = 1;
    w->mode = pos ? 1 : 0;
    if (pos) w->pos = *pos;
    w->count = 60;
    const PlayerWork* pw = EffPlayerWork(1);
    w->model = FlashModel(pw);
    // The list is copied into the record, so the display binds it without looking the player up
    // again. Without a player the model is null and the display returns early.
    if (pw) w->texOne = *EffTexListFor(pw);
    w->size = 1.0f;
    task->disp2 = PlayerOneFlashDisplay;
}

void MetalJetSpawn(s32 player, s32 kind, f32 size) {
    static const EffJetKind kMetalJets[4] = {
        {0.19f, 0.04f, 0.02f}, {0.14f, 0.07f, 0.024f}, {0.25f, 0.07f, 0.015f}, {0.1f, 0.05f, 0.02f}};
    Task* task = EffJetNew(player, MetalJetExec, MetalJetDisplay, "MSJetExecutor", kind, size, kMetalJets);
    if (!task) return;
    TaskData1* d = task->data1;
    // Only the length of this seed matters, because JetOffsetStep turns it to the node's direction
    // straight away. All three slots must be set first, since that step reads them all.
    SlotSet(d->ang[0], d->scale.z + 1.75f);
    SlotSet(d->ang[1], 0.0f);
    SlotSet(d->ang[2], 0.0f);
    JetOffsetStep(d);
    // Picks one of four pictures, 9 to 12 once the display adds 9.
    d->byte3 = (u8)(s32)(EffRandom() * 4.0f);
}

void MetalJetExec(Task* task) {
    if (EffJetFade(task)) JetOffsetStep(task->data1);
}

void MetalJetDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const TarvoWork* tw = TarvoWorkOf(d->index);
    if (FrozenPlayer != 0 || !tw || !tw->texList) return;
    KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    PlayerEffectPoint(d->index, &at);
    const KZS_VECTOR o = JetOffset(d);
    const KZS_SPRITE_FRAME f = {2, 2, 1, 1, 0, 0, 255, 255, (s16)(d->byte3 + 9), 0};
    KZS_SPRITE s = {{at.x + o.x, at.y + o.y, at.z + o.z}, d->scale.z, d->scale.z, 0, tw->texList, &f};
    // Rounds the strength down to a 255th: 0.5 becomes 127 / 255. The value is meant for 0 to 1,
    // as the byte cast wraps above that.
    const f32 a = (f32)(u8)(s32)(d->scale.x * 255.0f) / 255.0f;
    // The constant colour is shared by other drawing, so it is kept here and put back at the end.
    const KzColourF saved = ConstMaterialColour;
    ConstMaterialColour = {a, a, a, a};
    EffFogOff();
    EffBlendAdd();
    kzDrawSprite3D(0, &s, 0x32);
    EffBlendNormal();
    EffFogRestore();
    ConstMaterialColour = saved;
}

void UpgradeShellDraw(s32 player) {
    const TaskData1* d = EffPlayerData1(player);
    KZS_TEXTURE_LIST* list = EffTexListFor(EffPlayerWork(player));
    // The push is tested last, so no early return leaves a matrix on the stack.
    if (!d || !TexListHoldsTexture(list) || !kzPushMatrix()) return; // the shell is drawn from that list
    EffFogOff();
    kzSetTextureList(list);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(kzMatrixStack.current, d->ang[2]);
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    kzRotateY(kzMatrixStack.current, 0x8000 - d->ang[1]);
    auto* shell = static_cast<KZS_OBJECT*>(DataExportOnce(&g_shell, "object_upgrade_shell", "upgrade shell"));
    const auto* uv = static_cast<const UvAnim*>(DataExportOnce(&g_shellUv, "upgrade_shell_uvcinfo", "upgrade shell"));
    // The scroll is written into the model, so it has to come before the draw. Without scroll data
    // the shell is still drawn, just unmoving.
    if (shell && shell->model && uv) UvAnimApply(uv, static_cast<KZS_CHUNK_MODEL*>(shell->model), GameFrameCount);
    if (shell) kzDrawObjectCallback(shell, kzChunkNodeDraw);
    kzPopMatrix();
    EffFogRestore();
    EffBlendNormal();
}
