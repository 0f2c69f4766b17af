// The gravity-driven boxes of stage 22 (see o_cg_contwood.h).
#include "src/stg22_Fennick/o_cg_contwood.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/o_contiron.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/minimal/minimal.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stg22_Fennick/o_cg_gsw.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"

namespace {
// Runs boxes that slide along gravity between the two ends of a range on each axis, plus the dust,
// debris and draw helpers they use. The three kinds share one create, one step and one draw body,
// and thin wrappers pass the kind in. Creation parks the box at the end gravity points to, and
// each step then handles breaking before it moves the box. The start point and velocity live in an
// allocated work record and the bounce factor in the task's user word, so creation has to succeed
// before a step does anything. Breaking runs through the state in index, counted by timer.
const f32 kGain[3] = {0.055f, 0.054f, 0.056f};
// Indexed by kind. The box reaches 10 each way from a centre raised by 10, so the task position is
// the middle of its underside; the drawing, dust and debris code add the same 10.
const ColliShape g_shapes[3] = {
    {0, COLLI_FORM_GRAVITY_BOX, 0x77, 0, 0x400, {0.0f, 10.0f, 0.0f}, 10.0f, 10.0f, 10.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_GRAVITY_BOX, 0x77, 0, 0x4400, {0.0f, 10.0f, 0.0f}, 10.0f, 10.0f, 10.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_GRAVITY_BOX, 0x77, 0, 0x4400, {0.0f, 10.0f, 0.0f}, 10.0f, 10.0f, 10.0f, 0, {0, 0, 0}}};

// The boxes' models and texture lists (solid, wood, iron) and the three break pieces come from
// the data module (a missing one is not drawn).
enum : s32 { B_MODEL = 0, B_TEX = 3, B_PIECE = 6, B_COUNT = 9 };
// The order must follow the enum: models, texture lists and pieces are found as base plus kind or
// piece row, so B_TEX + 2 is the iron list.
const char* const kNames[B_COUNT] = {
    "mesh_stg22_gbox_solid",    "mesh_stg22_gbox_wood",     "mesh_stg22_gbox_iron",
    "texlist_stg22_gbox_solid", "texlist_stg22_gbox_wood",  "texlist_stg22_gbox_iron",
    "object_stg22_gbox_piece0", "object_stg22_gbox_piece1", "object_stg22_gbox_piece2"};
DataExportTable<B_COUNT> g_exports = {kNames, "stage 22 gravity box"};
const s32 kPieceCounts[3] = {16, 4, 4};

f32 Rand() {
    return EffectRandom();
}

// Whether player 1's upgrades make the box pass through (shape bit 0x4000) for the kind.
bool UpgradePasses(s32 kind) {
    // The wood mask includes 0x10, so that bit alone is enough for wood, while iron also needs 0x8
    // or 0x40000 with it. Upgrades of 0x10 pass wood only; 0x18 passes both.
    const PlayerWork* pw = PlayerWorkTbl[0];
    if (!pw) return false;
    const u32 u = pw->upgrades;
    if (kind == GBOX_WOOD) return (u & 0x2000410u) != 0;
    if (kind == GBOX_IRON) return (u & 0x8001000u) != 0 || ((u & 0x10u) && (u & 0x40008u));
    return false;
}

void ShapeBit(Task* task, bool on) {
    ColliInfo* ci = task->data1->colli;
    if (!ci || !ci->shapes) return;
    if (on)
        ci->shapes[0].attr |= 0x4000u;
    else
        ci->shapes[0].attr &= ~0x4000u;
}

// Gives the owner of the collider recorded in lastOther; no distance is compared here. Null when
// there is no collision record or no recorded partner.
Task* NearestPartner(Task* task) {
    const ColliInfo* ci = task->data1->colli;
    return ci && ci->lastOther ? ci->lastOther->owner : nullptr;
}

void Create(Task* task, s32 kind, TaskRoutine exec, TaskRoutine disp) {
    if (ComObjCull(task)) return;
    auto* w = static_cast<GravityBoxWork*>(MEM_CALLOC(1, sizeof(GravityBoxWork)));
    if (!w) return;
    SlotSet(task->work16, w);
    task->exec = exec;
    task->disp = disp;
    task->dest = stg22::GravityBoxFree;
    TaskData1* d = task->data1;
    SetParamScaleRead(d, SET_XYZ);
    d->index = GBOX_WHOLE;
    ColliAttach(task, &g_shapes[kind], 1, 4);
    // The low byte of the z angle holds the contents, not a rotation: the high four bits set the
    // chance of an animal and the low four its kind. The draw code turns the box by the y angle
    // alone.
    if (kind != GBOX_SOLID) d->byte3 = (u8)(d->ang[2] & 0xFF);
    w->start = d->pos;
    // Overshoots by 1000 along gravity so that the clamp below leaves the box at the gravity end
    // of its range, already landed. With start y 0, extent -50 and gravity y -1, y goes to -1000
    // and is clamped to -50.
    d->pos.x += GravityDir.x * 1000.0f;
    d->pos.y += GravityDir.y * 1000.0f;
    d->pos.z += GravityDir.z * 1000.0f;
    SlotSet(task->userWord, 0.1f + Rand() * 0.02f);
    const f32 e[3] = {d->scale.x, d->scale.y, d->scale.z};
    f32* p[3] = {&d->pos.x, &d->pos.y, &d->pos.z};
    const f32 s[3] = {w->start.x, w->start.y, w->start.z};
    for (s32 a : {1, 0, 2}) {
        // A negative extent puts the range below the start, so the ends are swapped to keep lo <=
        // hi. An extent of 0 makes both ends the start and pins the box on that axis.
        const f32 lo = e[a] > 0.0f ? s[a] : s[a] + e[a];
        const f32 hi = e[a] > 0.0f ? s[a] + e[a] : s[a];
        if (*p[a] < lo) *p[a] = lo;
        if (*p[a] > hi) *p[a] = hi;
    }
}

void Break(Task* task) {
    TaskData1* d = task->data1;
    const KZS_VECTOR at = {d->pos.x, d->pos.y + 10.0f, d->pos.z};
    Stg22DustBurst(&at);
    d->timer = 0;
    d->index = GBOX_BREAKING;
    SeKeepOwned(0x1010, d, &d->pos, 1, 127, 80);
    Task* partner = NearestPartner(task);
    // Kind 1 is handled as a player: the breaker is stopped dead, except for base character 0 in
    // action 69, which keeps its velocity. The index and both player tables are checked before
    // use.
    if (!partner || !partner->data1 || partner->data1->kind != 1) return;
    const s32 p = TaskPlayerNumber(partner);
    if (p < 0 || p >= PLAYER_MAX || !PlayerWorkTbl[p] || !PlayerData1Tbl[p]) return;
    if (PlayerWorkTbl[p]->baseChar == 0 && PlayerData1Tbl[p]->action == 69) return;
    PlayerSetVelocity(p, 0.0f, 0.0f, 0.0f);
}

void Pieces(Task* task, s32 kind) {
    const TaskData1* d = task->data1;
    Stg22BoxPanels(d, kind != GBOX_SOLID ? Stg22PanelFaceFloor(d) : CONT_NO_GROUND,
                   g_exports.ListLoaded(B_TEX + kind));
}

void Exec(Task* task, s32 kind) {
    TaskData1* d = task->data1;
    // Only a whole box is culled: one that has begun to break ends for good within its few steps,
    // whatever its distance (culled, it would come back whole).
    if (d->index == GBOX_WHOLE && ComObjCull(task)) return;
    GravityBoxWork* w = GravityBoxWorkOf(task);
    if (!w) return;
    switch (d->index) {
    case GBOX_WHOLE: {
        // Stays false for the solid kind, which therefore never leaves GBOX_WHOLE here.
        bool broke = false;
        if (kind == GBOX_WOOD) {
            broke = ContAttacker(task, false) != nullptr;
        } else if (kind == GBOX_IRON) {
            const ColliInfo* ci = d->colli;
            Task* partner = NearestPartner(task);
            broke = ci && (ci->flags & COLLI_HIT) && partner && PlayerHitIsAttack(task, partner) == 1 &&
                    PlayerHasPowerUpgrade(partner) == 1;
        }
        if (broke) {
            Break(task);
        } else {
            d->timer++;
            // Refreshed each step before the box is enlisted, so a change in player 1's upgrades
            // takes effect at once.
            ShapeBit(task, UpgradePasses(kind));
            ColliEnlist(task);
        }
        break;
    }
    case GBOX_BREAKING:
        // Break leaves timer at 0, so the next three steps count 1, 2, 3 and the panels appear on
        // the third. The step after that takes the default branch, which may free the animal and
        // retires the box.
        if (++d->timer > 2) {
            Pieces(task, kind);
            d->index = GBOX_BROKEN;
        }
        // A box the upgrades pass through is not enlisted while breaking; otherwise it keeps
        // colliding until it is gone.
        if (kind != GBOX_SOLID && UpgradePasses(kind)) {
            ShapeBit(task, true);
        } else {
            if (kind != GBOX_SOLID) ShapeBit(task, false);
            ColliEnlist(task);
        }
        break;
    default: {
        // The chance is drawn only for contents that give one.
        s32 animal = 0;
        if ((d->byte3 >> 4) != 0 && GravityBoxAnimal(d->byte3, Rand(), &animal))
            MinimalSpawn(animal, d->pos.x, d->pos.y + 10.0f, d->pos.z);
        ContRetire(task);
        return;
    }
    }
    // Motion along gravity inside the range (y, then x, then z).
    const f32 bounce = GravityBoxBounce(task);
    // The position moves by the previous step's velocity, is then clamped, and gravity is added
    // last. A resting box is thus pushed into its end and clamped again each step, far too slowly
    // to thump.
    d->pos.x += w->velocity.x;
    d->pos.y += w->velocity.y;
    d->pos.z += w->velocity.z;
    if (GravityBoxAxisStep(&d->pos.y, &w->velocity.y, w->start.y, d->scale.y, bounce)) stg22::ContainerImpact(task);
    if (GravityBoxAxisStep(&d->pos.x, &w->velocity.x, w->start.x, d->scale.x, bounce)) stg22::ContainerImpact(task);
    if (GravityBoxAxisStep(&d->pos.z, &w->velocity.z, w->start.z, d->scale.z, bounce)) stg22::ContainerImpact(task);
    const f32 gain = GravityBoxGain(kind);
    // The 0.99 drag limits the speed to 100 times the gain: a gravity component of 1 and a gain of
    // 0.055 approach 5.5 per step. After gravity turns, the old sideways speed dies away
    // gradually.
    w->velocity.x = w->velocity.x * 0.99f + GravityDir.x * gain;
    w->velocity.y = w->velocity.y * 0.99f + GravityDir.y * gain;
    w->velocity.z = w->velocity.z * 0.99f + GravityDir.z * gain;
}
} // namespace

void Stg22DustBurst(const KZS_VECTOR* at) {
    for (s32 i = 0; i < 14; i++) {
        // Separate locals fix the order of the random draws, which C++ would leave unspecified if
        // they were written as call arguments.
        const f32 size = 2.5f + 4.0f * Rand();
        const f32 speed = 0.5f + Rand();
        const f32 distance = 7.0f + 3.0f * Rand();
        DustSpawnDRandom(at, distance, speed, size);
    }
}

f32 Stg22PanelFaceFloor(const TaskData1* d) {
    // The box centre moved 10 along gravity. At y 50, gravity y -1 gives a floor of 50 and gravity
    // y +1 gives 70, the top face.
    const KZS_VECTOR f = {d->pos.x + 10.0f * GravityDir.x, d->pos.y + 10.0f + 10.0f * GravityDir.y,
                          d->pos.z + 10.0f * GravityDir.z};
    if (std::fabs(GravityDir.x) > 0.9f) return f.x;
    if (std::fabs(GravityDir.y) > 0.9f) return f.y;
    if (std::fabs(GravityDir.z) > 0.9f) return f.z;
    return CONT_NO_GROUND;
}

void Stg22BoxPanels(const TaskData1* d, f32 floor, KZS_TEXTURE_LIST* tex) {
    const KZS_VECTOR centre = {d->pos.x, d->pos.y + 10.0f, d->pos.z};
    const KZS_VECTOR size = {10.0f, 10.0f, 10.0f};
    for (s32 k = 0; k < 3; k++)
        for (s32 i = 0; i < kPieceCounts[k]; i++)
            CrashPanelAdd(&centre, 1, &size, d->ang[1], Rand() * 1.2f + 0.7f, floor,
                          g_exports.RootModel(B_PIECE + k), tex, 0x4000);
}

GravityBoxWork* GravityBoxWorkOf(const Task* task) {
    return task ? SlotAs<GravityBoxWork*>(task->work16) : nullptr;
}

f32 GravityBoxBounce(const Task* task) {
    return SlotAs<f32>(task->userWord);
}

f32 GravityBoxGain(s32 kind) {
    // A kind outside 0 to 2 falls back to the solid box's gain instead of reading past the table.
    return kind >= 0 && kind < 3 ? kGain[kind] : kGain[0];
}

bool GravityBoxAxisStep(f32* pos, f32* vel, f32 start, f32 e, f32 bounce) {
    const f32 lo = e > 0.0f ? start : start + e;
    const f32 hi = e > 0.0f ? start + e : start;
    bool thump = false;
    if (*pos < lo) {
        *pos = lo;
        // The thump test must read the speed before the next line overwrites it. Arriving at the
        // low end at -3 with bounce 0.1 reports a thump and leaves +0.3; fabs makes the result
        // point into the range whatever the sign was.
        thump = *vel < -2.0f;
        *vel = std::fabs(*vel) * bounce;
    } else if (*pos > hi) {
        *pos = hi;
        thump = *vel > 2.0f;
        *vel = -std::fabs(*vel) * bounce;
    }
    return thump;
}

bool GravityBoxAnimal(u8 contents, f32 r, s32* kind) {
    // Contents 0x35 give n = 3 and kind 5 % 3 = 2, released when r is below 0.03. From n = 10 up
    // it is certain, and n = 0 gives nothing. The kind is written even when the result is false.
    const s32 n = contents >> 4;
    if (kind) *kind = (contents & 15) % 3;
    return n > 0 && ((f32)n * 0.01f > r || n >= 10);
}

namespace stg22 {
void SolidBoxCreate(Task* task) {
    Create(task, GBOX_SOLID, SolidBoxExec, GravityBoxDraw);
}
void ContWoodCreate(Task* task) {
    Create(task, GBOX_WOOD, ContWoodExec, WoodBoxDraw);
}
void ContIronCreate(Task* task) {
    Create(task, GBOX_IRON, ContIronExec, IronBoxDraw);
}
void SolidBoxExec(Task* task) {
    Exec(task, GBOX_SOLID);
}
void ContWoodExec(Task* task) {
    Exec(task, GBOX_WOOD);
}
void ContIronExec(Task* task) {
    Exec(task, GBOX_IRON);
}

void ContainerImpact(Task* task) {
    const TaskData1* d = task->data1;
    const KZS_VECTOR p = {d->pos.x + 10.0f * GravityDir.x, d->pos.y + 10.0f + 10.0f * GravityDir.y,
                          d->pos.z + 10.0f * GravityDir.z};
    SeKeepOwned(16, task, &p, 1, 50, 80);
    // The x and z angles follow gravity, so the dust rectangle lies on the face that landed,
    // whichever way gravity points.
    const KZS_ANGLE ang[3] = {GravityAngX, d->ang[1], GravityAngZ};
    DustRectBurstD(&p, ang, 10.0f, 10.0f, 8.0f, 1.2f, 0.5f);
    // PlayerInSphere's result is used as player number plus one, with 0 for nobody, hence the i -
    // 1.
    if (const s32 i = PlayerInSphere(&d->pos, 150.0f)) VibStart(i - 1, 25, 0, 3);
}

namespace {
// The kind comes from the display routine, which stays while a culled or retiring box's exec is
// already the release.
void BoxDraw(Task* task, s32 kind) {
    const TaskData1* d = task->data1;
    if (!GravityRoomVisible(&d->pos)) return;
    // The push comes last in the test, so an early return leaves no matrix to pop.
    if (!g_exports.SetList(B_TEX + kind) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    DrawCtrlSet(0x2400);
    // The radius is 10 times the square root of 2, the distance from the middle of a 20-wide face
    // to its corner.
    PointLightPick(&d->pos, 14.142136f);
    const KZS_ANGLE turn[3] = {0, d->ang[1], 0};
    PointLightSwitchOn(&d->pos, turn);
    // A missing model skips just the draw call; the light, draw flags and matrix are still
    // restored below.
    if (KZS_MESH_MODEL* model = g_exports.As<KZS_MESH_MODEL>(B_MODEL + kind)) kzDrawMeshModel(model);
    PointLightSwitchOff();
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}
} // namespace

void GravityBoxDraw(Task* task) {
    BoxDraw(task, GBOX_SOLID);
}

void WoodBoxDraw(Task* task) {
    BoxDraw(task, GBOX_WOOD);
}

void IronBoxDraw(Task* task) {
    BoxDraw(task, GBOX_IRON);
}

void GravityBoxFree(Task* task) {
    if (GravityBoxWork* w = GravityBoxWorkOf(task)) MemFreeG(w, __FILE__, __LINE__);
    // With the slot cleared, GravityBoxWorkOf returns null, so a later step or a second free does
    // not touch the released record.
    task->work16 = nullptr;
}
} // namespace stg22
