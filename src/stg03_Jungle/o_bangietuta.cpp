// The vines' shared pieces and stage 3's bungee vine (see o_bangietuta.h).
#include "src/stg03_Jungle/o_bangietuta.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_play.h"
#include "src/stg03_Jungle/o_gf_tarvojump.h"
#include "src/datalib.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/vibration.h"

namespace {
// Holds the parts that the vines share (grab test, frame gate, rider pose, node copies, chain
// walk) and builds the bungee vine of stage 3 on them. BungeeStart makes a work record with its
// own copy of the node chain; each step BangieTutaExec moves the depth, turns it into lift and
// slack, lets BungeeShape bend the joints and find the tip, and then puts the rider on that tip.
// The hold field drives the states: negative while a player hangs on, otherwise a count up to
// BUNGEE_WAIT, at which the vine can be caught. Display repeats the start transform of the tip
// calculation, so the two must change together.
constexpr f32 kToAngle = 65536.0f / 6.2831853f;

KZS_TEXTURE_NAME g_vineNames[1] = {{"zud64_green006", 0, nullptr}};
KZS_TEXTURE_LIST g_vineTex = {g_vineNames, 1};

// The bungee vine's chain of models, from the data module.
DataExportCache g_bungeeTree;

// Offsets of each node from the one before. They add up to 2606, close to the 2600 that
// BungeeStart puts between the placement and the anchor.
const f32 kBungeeLengths[BUNGEE_NODES] = {0, 2440, 0, 10, 6, 6, 6, 10, 10, 10, 10, 10,
                                          10, 10, 8,  8,  6, 10, 10, 6, 6, 6, 8};

bool Held(const BungeeWork* w) {
    return w->hold < 0;
}

// The index is written at the catch, so it names a rider only once the vine has been caught.
s32 Rider(const Task* task) {
    return task->data1->index;
}

bool JumpHeld(s32 p) {
    return p >= 0 && p < 8 && (PlayerPad[p].on & 4);
}

// Only the routine is changed here, so the rest of the current step can still use the task and its
// record.
void Retire(Task* task) {
    task->exec = TaskRelease;
}

bool Sprung(const TaskData1* d) {
    return d->byte3 != 0;
}

void Spring(Task* task, BungeeWork* w) {
    TaskData1* d = task->data1;
    d->byte3 = 1;
    d->timer = 1;
    SeStart(3, nullptr, 0, 0);
    if (Held(w)) VibStart(Rider(task), 18, 0, 4);
}
} // namespace

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* VineTextureLists[] = {&g_vineTex, nullptr};

// ---- Shared --------------------------------------------------------------------------------------

s32 VineGrabTest(const KZS_VECTOR* point, f32 r2) {
    // The distance is compared squared, so callers pass the square of the reach: 400 means 20
    // units. When both players are within reach, player 0 wins.
    if (!point) return -1;
    for (s32 p = 0; p < 2; p++) {
        const TaskData1* d = PlayerData1Tbl[p];
        if (!d || !d->colli || !d->colli->shapes || d->colli->shapeCount == 0) continue;
        KZS_VECTOR c;
        ColliShapeWorldCenter(d, &d->colli->shapes[0], &c);
        const f32 dx = c.x - point->x, dy = c.y - point->y, dz = c.z - point->z;
        if (r2 > dx * dx + dy * dy + dz * dz) return p;
    }
    return -1;
}

bool VineMotionAllowed(const Task* task) {
    // VineCatch copies the time stop's bits into the task's word, so a vine caught during a time
    // stop goes on moving while the others stand still.
    return (task->userWord & VINE_WORD_TIMESTOP) != 0 || TimeStopMask == 0;
}

bool VineFrameGate(Task* task, void (*retire)(Task*), bool mark) {
    TaskData1* d = task->data1;
    if (d->action != 1) {
        // An action other than 1 sends the vine back to its setup, which the caller's routine does
        // on its next step.
        d->action = 0;
        return false;
    }
    if (!task->work16) return false;
    // The setup writes 1 into this byte, so a 0 found here was put there afterwards and ends the
    // vine. The mark below must come after this test, or it would cover that 0.
    if (retire && task->setStatus && task->setStatus->userByte == 0) {
        retire(task);
        return false;
    }
    if (mark && task->setStatus) task->setStatus->userByte = 1;
    return PlayerInSphere(&d->pos, 4000.0f);
}

void VineRiderPose(s32 rider, KZS_ANGLE pitch, KZS_ANGLE roll, KZS_ANGLE heading) {
    if (TaskData1* p = PlayerData1Tbl[rider]) {
        // The half turn goes with the one in VineHandPoint; pose and hand position have to use the
        // same pitch and roll or the rider comes loose from the vine.
        p->ang[0] = pitch + 0x8000;
        p->ang[1] = heading;
        p->ang[2] = -roll;
    }
}

void VineRiderHold(s32 rider, const KZS_VECTOR& tip, KZS_ANGLE pitch, KZS_ANGLE roll, KZS_ANGLE turn) {
    const KZS_VECTOR at = VineHandPoint(tip, pitch, roll, turn, {-2.0f, -7.0f, 0.0f});
    PlayerSetPosition(rider, at.x, at.y, at.z);
    VineRiderPose(rider, pitch, roll, -turn);
}

bool VineRiderLost(s32 rider) {
    return PlayerRiderLost(rider) || StageCleared == 1;
}

void VineCatch(Task* task, s32* hold, s32 p, s32 motion, s32 vib) {
    PlayerRequest(p, 9, motion);
    VibStart(p, 15, vib, 2);
    // The old bits are cleared first, so a catch outside a time stop leaves none behind from an
    // earlier one.
    task->userWord = (task->userWord & ~VINE_WORD_TIMESTOP) | TimeStopMask;
    *hold = VINE_HELD;
}

void VineThrow(Task* task, s32 rider, const KZS_VECTOR& dir, f32 speed) {
    PlayerRequest(rider, 15, 0);
    VibStart(rider, 15, 0, 4);
    task->userWord |= VINE_WORD_THROWN;
    PlayerLaunchToward(rider, &dir, speed);
}

void VineWaitStep(Task* task, s32* hold, s32 wait) {
    // A held vine does not count, and a time stop freezes the count.
    if (*hold < 0 || TimeStopMask != 0) return;
    *hold = std::min(*hold + 1, wait);
    // The count stops at wait. A vine that merely lost its rider stays there, ready; one that has
    // thrown its rider is released.
    if (*hold == wait && (task->userWord & VINE_WORD_THROWN)) task->exec = TaskRelease;
}

namespace {
// The template's nodes into a block of count nodes, each the child of the one before.
void VineNodesFill(KZS_OBJECT* nodes, const KZS_OBJECT* tmpl, s32 count) {
    // The copied child pointers still lead into the template, so they are joined anew within the
    // block. Without this, walking or bending a vine would run on into the shared template. Models
    // and siblings stay shared.
    std::memcpy(nodes, tmpl, sizeof(KZS_OBJECT) * (u32)count);
    for (s32 i = 0; i < count; i++)
        nodes[i].child = i + 1 < count ? &nodes[i + 1] : nullptr;
}
} // namespace

KZS_OBJECT* VineNodesCopy(const KZS_OBJECT* tmpl, s32 count) {
    if (!tmpl || count <= 0) return nullptr;
    // The block belongs to the caller, who gives it back through VineNodesFree.
    auto* nodes = static_cast<KZS_OBJECT*>(MEM_ALLOC(sizeof(KZS_OBJECT) * (u32)count));
    if (!nodes) return nullptr;
    VineNodesFill(nodes, tmpl, count);
    return nodes;
}

void VineNodesFree(KZS_OBJECT** nodes) {
    if (!nodes || !*nodes) return;
    MEM_FREE(*nodes);
    *nodes = nullptr;
}

void VineChainWalk(KZS_MATRIX m, const KZS_OBJECT* nodes, s32 count, bool scale, KZS_VECTOR* tip,
                   KZS_ANGLE* pitch, KZS_ANGLE* roll) {
    // The matrix comes by value, so the caller's copy is unchanged. Each node moves, scales and
    // then turns the frame for the ones after it; the centre is overwritten at each node, so the
    // tip is the model centre of the last node walked, or its origin without a model.
    KZS_VECTOR centre = {0.0f, 0.0f, 0.0f};
    for (s32 i = 0; nodes && i < count; i++) {
        const KZS_OBJECT& n = nodes[i];
        kzTranslate(&m, n.pos[0], n.pos[1], n.pos[2]);
        if (scale) {
            for (s32 r = 0; r < 3; r++)
                for (s32 c = 0; c < 3; c++)
                    m.m[4 * r + c] *= n.scale[c];
        }
        if (n.ang[2]) kzRotateZ(&m, n.ang[2]);
        if (n.ang[1]) kzRotateY(&m, n.ang[1]);
        if (n.ang[0]) kzRotateX(&m, n.ang[0]);
        const auto* model = static_cast<const KZS_CHUNK_MODEL*>(n.model);
        centre = model ? KZS_VECTOR{model->center[0], model->center[1], model->center[2]} : KZS_VECTOR{0, 0, 0};
    }
    if (tip) kzCalcPoint(&m, tip, &centre, 0);
    // Elements 0, 4 and 8 are the chain's local x axis in world terms, the direction in which the
    // nodes follow each other. Hanging straight down it is (0, -1, 0), which gives a roll of half
    // a turn and a pitch of 0.
    const f32 z = m.m[8];
    if (roll) *roll = kzFloatToInt(std::atan2(m.m[0], m.m[4]) * kToAngle);
    // The limit at 0 keeps the root valid when rounding brings z slightly past 1.
    if (pitch) *pitch = kzFloatToInt(std::atan2(z, std::sqrt(std::max(0.0f, 1.0f - z * z))) * kToAngle);
}

KZS_VECTOR VineHandPoint(const KZS_VECTOR& tip, KZS_ANGLE pitch, KZS_ANGLE roll, KZS_ANGLE turn,
                         const KZS_VECTOR& hand) {
    // Carries an offset from the tip's own frame into the world. Roll, pitch and turn are applied
    // in this order; another order would put the hands elsewhere as soon as the vine leans.
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, tip.x, tip.y, tip.z);
    kzRotateZ(&m, -roll);
    kzRotateX(&m, pitch + 0x8000);
    kzRotateY(&m, turn);
    KZS_VECTOR out;
    kzCalcPoint(&m, &out, &hand, 0);
    return out;
}

KZS_TEXTURE_LIST* VineTextures() {
    return &g_vineTex;
}

KZS_MATRIX* VineDisplayPush(Task* task, const KZS_VECTOR& at) {
    const TaskData1* d = task ? task->data1 : nullptr;
    // The vines draw with their picture, and not without it.
    if (!d || !task->work16 || !PlayerInSphere(&d->pos, 4000.0f) || !TexListSetIfLoaded(&g_vineTex))
        return nullptr;
    // The push comes after the other tests, so a null result leaves the matrix stack as it was.
    // After any other result the caller must pop.
    if (!kzPushMatrix()) return nullptr;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, at.x, at.y, at.z);
    kzRotateY(m, d->ang[1]);
    return m;
}

// The work record must begin with a VineHead and size must cover the whole record, since the
// shared code reaches the nodes through that head.
bool VineWorkCreate(Task* task, u32 size, const KZS_OBJECT* tmpl, s32 count) {
    if (auto* kept = reinterpret_cast<VineHead*>(task->work16)) {
        // Set up again: the kept record starts as a new one would, its node copy taken afresh.
        KZS_OBJECT* nodes = kept->nodes;
        const s32 had = kept->nodeCount;
        // Clears the head as well, which is why the node block and its count are saved before and
        // put back after; otherwise the block would be lost.
        std::memset(kept, 0, size);
        kept->nodes = nodes;
        kept->nodeCount = had;
        if (nodes && tmpl && had == count) VineNodesFill(nodes, tmpl, count);
        return true;
    }
    auto* w = static_cast<VineHead*>(MEM_ALLOC(size));
    if (!w) return false;
    std::memset(w, 0, size);
    w->nodes = VineNodesCopy(tmpl, count);
    if (!w->nodes) {
        // Without nodes the record is given back at once and work16 stays empty, so a later setup
        // starts afresh.
        MEM_FREE(w);
        return false;
    }
    w->nodeCount = count;
    task->work16 = reinterpret_cast<TaskWork16*>(w);
    return true;
}

void VineSetUpAgainLetGo(s32 hold, s32 rider) {
    // Has to run before VineWorkCreate clears the record, because the hold that tells of a rider
    // is lost there.
    if (hold < 0) PlayerRequest(rider, 15, 0);
}

void VineWorkDestroy(Task* task) {
    auto* w = task ? reinterpret_cast<VineHead*>(task->work16) : nullptr;
    if (!w) return;
    VineNodesFree(&w->nodes);
    MEM_FREE(w);
    task->work16 = nullptr;
}

void VineTemplateBuild(KZS_OBJECT* nodes, const f32* lengths, s32 count, u32 bare, const KZS_OBJECT* chain) {
    // The module's chain is followed in step with the nodes, also past the bare ones, so the
    // models keep their places. If the chain is shorter or absent, the remaining nodes simply have
    // no model.
    for (s32 i = 0; i < count; i++) {
        nodes[i] = KZS_OBJECT{KZOBJ_NO_ROTATE,
                              chain && !((bare >> i) & 1) ? chain->model : nullptr,
                              {lengths[i], 0, 0},
                              {0, 0, 0},
                              {1, 1, 1},
                              i + 1 < count ? &nodes[i + 1] : nullptr,
                              chain ? chain->sibling : nullptr, // a subtree hanging on the node (the bungee's third)
                              0.0f};
        if (chain) chain = chain->child;
    }
}

// ---- Bungee vines --------------------------------------------------------------------------------

const KZS_OBJECT* VineTemplateFrom(KZS_OBJECT* nodes, const f32* lengths, s32 count, u32 bare, DataExportCache* cache,
                                   const char* name, const char* user) {
    VineTemplateBuild(nodes, lengths, count, bare, static_cast<const KZS_OBJECT*>(DataExportOnce(cache, name, user)));
    return nodes;
}

const KZS_OBJECT* BungeeTemplate() {
    // One block shared by all callers and filled again at each call, so a vine must bend its own
    // copy and not this one.
    static KZS_OBJECT nodes[BUNGEE_NODES];
    // The upper rope and the end carry no model; made again for each vine, with the models of the
    // module loaded then.
    return VineTemplateFrom(nodes, kBungeeLengths, BUNGEE_NODES, (1u << 1) | (1u << (BUNGEE_NODES - 1)), &g_bungeeTree,
                            "object_stg03_vine_bungee", "BANGIETUTA");
}

BungeeWork* BungeeWorkOf(const Task* task) {
    return task ? reinterpret_cast<BungeeWork*>(task->work16) : nullptr;
}

void BungeeChainTip(Task* task, KZS_OBJECT* nodes, s32 count, KZS_VECTOR* tip, KZS_ANGLE* pitch, KZS_ANGLE* roll) {
    const BungeeWork* w = BungeeWorkOf(task);
    if (!w || !task->data1) return;
    KZS_MATRIX m = kzUnitMatrix;
    // The quarter turn points the chain's x axis downwards. BungeeDisplay starts from the same
    // anchor, lift and turns, which keeps the tip on the drawn rope.
    kzTranslate(&m, w->top.x, w->top.y + w->lift, w->top.z);
    kzRotateY(&m, task->data1->ang[1]);
    kzRotateZ(&m, -0x4000);
    VineChainWalk(m, nodes, count, true, tip, pitch, roll);
}

void BungeeJointsSet(KZS_OBJECT* nodes, s32 count, s32 a, s32 b, s32 c, s32 d, f32 bend, f32 e) {
    if (!nodes) return;
    const KZS_OBJECT* tmpl = BungeeTemplate();
    s32 i = 0;
    for (; i < 3 && i < count; i++) {
        nodes[i].evalFlags &= ~(u32)KZOBJ_NO_ROTATE;
        // Taken from the template and not from the node, so a stretch does not build up from step
        // to step.
        nodes[i].pos[0] = tmpl[i].pos[0] * e;
        // The first three joints share the sway, a third each.
        nodes[i].ang[2] = c / 3;
        nodes[i].ang[1] = d / 3;
    }
    s32 prev = 0, sum = 0;
    // Nineteen passes, as 16384 - 19 x 862 is 6; with the three joints above and the last one
    // below that makes the 23 nodes. The sine of n lets the wave fade towards the end, and l moves
    // on an eighth of a turn per joint, so the wave repeats every eight joints.
    for (s32 n = 0x4000, l = 0; n > 6 && i < count; n -= 862, l += 0x2000, i++) {
        const s32 u = a - kzFloatToInt(kzSin(n) * kzSin(l) * bend * -182.04f);
        nodes[i].evalFlags &= ~(u32)KZOBJ_NO_ROTATE;
        nodes[i].ang[0] = 0;
        nodes[i].ang[2] = b;
        // Each joint turns relative to the one before, so only the change of the wave goes in; sum
        // keeps what has been added.
        nodes[i].ang[1] = a + (u - prev);
        sum += u - prev;
        prev = u;
    }
    if (i < count) {
        nodes[i].ang[0] = 0;
        // Takes back the sway of the first three joints and the wave's sum. The rounded thirds are
        // used again so that it cancels exactly: for 100 they add up to 99, not 100.
        nodes[i].ang[1] = -(3 * (d / 3) + sum);
        nodes[i].ang[2] = -3 * (c / 3);
    }
}

void BungeeCatchSway(BungeeWork* w, s32 p, KZS_ANGLE heading) {
    KZS_VECTOR v = PlayerWork64Tbl[p] ? PlayerMove(PlayerWork64Tbl[p])->velocity : KZS_VECTOR{0, 0, 0};
    KZS_MATRIX turn = kzUnitMatrix;
    // The player's velocity is turned back by the vine's heading, because the sway is kept in the
    // vine's own frame.
    kzRotateY(&turn, -heading);
    kzCalcPoint(&turn, &v, &v, 1);
    v.y = 0.0f;
    // A player with almost no sideways speed would leave the vine hanging stiff, so it gets a tiny
    // random push instead.
    if (std::sqrt(v.x * v.x + v.z * v.z) < 0.0005f) {
        w->rateX = ((f32)GameRandom() / 32768.0f - 0.5f) * 0.001f;
        w->rateZ = ((f32)GameRandom() / 32768.0f - 0.5f) * 0.001f;
    } else {
        w->rateX = v.x;
        w->rateZ = v.z;
    }
}

void BungeeSway(BungeeWork* w) {
    w->rateX = std::clamp(w->rateX, -0.2f, 0.2f);
    w->rateZ = std::clamp(w->rateZ, -0.2f, 0.2f);
    w->swayX += w->rateX;
    w->swayZ += w->rateZ;
    // A pull of 0.002 of the sway brings the vine back to the middle. Damping acts only beyond a
    // sway of about 0.45, so wide swings die down while a small one goes on. With sway 1 and rate
    // 0.1 on one axis the new rate is 0.099 - 0.002 = 0.097.
    if (w->swayX * w->swayX + w->swayZ * w->swayZ > 0.2f) {
        w->rateX = w->rateX * 0.99f - w->swayX * 0.002f;
        w->rateZ = w->rateZ * 0.99f - w->swayZ * 0.002f;
    } else {
        w->rateX -= w->swayX * 0.002f;
        w->rateZ -= w->swayZ * 0.002f;
    }
    w->swayX = std::clamp(w->swayX, -5.0f, 5.0f);
    w->swayZ = std::clamp(w->swayZ, -5.0f, 5.0f);
}

void BungeeShape(Task* task, BungeeWork* w) {
    const f32 bend = kzSin(VineDeg(w->slack * 0.6f)) * 90.0f;
    BungeeJointsSet(w->nodes, w->nodeCount, VineDeg(w->rateZ * 14.0f), VineDeg(w->rateX * 14.0f),
                    VineDeg(w->swayX * 0.3f), VineDeg(w->swayZ * 0.3f), bend, 1.0f);
    // The joints must be set first. The walk leaves out the last node, which has no model and only
    // turns back the others.
    BungeeChainTip(task, w->nodes, w->nodeCount - 1, &w->tip, &w->tipPitch, &w->tipRoll);
}

BungeeWork* BungeeStart(Task* task) {
    if (const BungeeWork* kept = BungeeWorkOf(task)) VineSetUpAgainLetGo(kept->hold, task->data1->index);
    // On failure action is still 0, so the vine's routine tries the setup again on its next step.
    if (!VineWorkCreate(task, sizeof(BungeeWork), BungeeTemplate(), BUNGEE_NODES)) return nullptr;
    task->disp = BungeeDisplay;
    task->dest = VineWorkDestroy;
    TaskData1* d = task->data1;
    BungeeWork* w = BungeeWorkOf(task);
    // P1 and P3 as numbers for both stages' vines: a damaged P3 took away the sprung vine's stop
    // (stage 4's swung its rider up to its anchor), a damaged P1 its resting depth.
    d->scale.x = SetParamFloat(d->scale.x);
    d->scale.z = SetParamFloat(d->scale.z);
    d->action = 1;
    w->top = {d->pos.x, d->pos.y + 2600.0f, d->pos.z};
    // Depth grows downwards, and the lift is 2600 minus the depth: P1 = 400 gives depth 2200 and
    // hangs the vine 400 above its full reach.
    w->depth = 2600.0f - d->scale.x;
    w->depthSpeed = 0.0f;
    d->timer = 0;
    // With sway and rate both at 0 the pull would be 0 too, and the vine would not begin to move.
    w->rateX = 0.001f;
    w->rateZ = -0.001f;
    if (task->setStatus) task->setStatus->userByte = 1;
    return w;
}

void BungeeDisplay(Task* task) {
    const BungeeWork* w = BungeeWorkOf(task);
    KZS_MATRIX* m = w ? VineDisplayPush(task, {w->top.x, w->top.y + w->lift, w->top.z}) : nullptr;
    if (!m) return;
    kzRotateZ(m, -0x4000);
    kzDrawObject(w->nodes);
    kzPopMatrix();
}

// ---- Stage 3's bungee vine ---------------------------------------------------------------------

void BangieTutaExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (d->action == 0) {
        if (BungeeWork* w = BungeeStart(task)) {
            // The wait counts as already over, so a new vine can be caught at once.
            w->hold = BUNGEE_WAIT;
            w->lift = d->scale.x;
            w->slack = 0.0f;
            w->swayX = w->swayZ = 0.0f;
            d->byte3 = 0;
        }
        return;
    }
    if (!VineFrameGate(task, Retire, false)) return;
    BungeeWork* w = BungeeWorkOf(task);
    // P1 and P3 as numbers: a damaged P3 would never let the sprung vine throw its rider.
    const f32 p1 = SetParamFloat(d->scale.x), p3 = SetParamFloat(d->scale.z);
    const s32 rider = Rider(task);
    const bool allowed = VineMotionAllowed(task);
    if (allowed) BungeeSway(w);
    if (allowed) {
        if (Held(w)) {
            if (w->depthSpeed < -2.0f) SeKeep(4, d, 1, 0, 5);
            if (w->depthSpeed > 2.0f) SeKeep(2, d, 1, 0, 5);
        }
        // After a catch the vine holds its height until heldFrames reaches 65. A vine not yet
        // caught has a count of 0 and so stays at its resting depth.
        if (w->heldFrames >= 65)
            w->depth += w->depthSpeed;
        else if (Held(w))
            w->depthSpeed = 0.0f;
        // A held vine on its way up goes at 4 or faster, so it does not creep near the turning
        // point.
        if (Held(w) && w->depthSpeed > -4.0f && w->depthSpeed < 0.0f) w->depthSpeed = -4.0f;
        if (!Sprung(d)) {
            // A rider with the button down takes the vine to the full depth of 2600. Without it
            // the vine turns at 1600 with three tenths of its speed, 5 becoming -1.5. Either way
            // it is sprung from here on.
            if (!Held(w) || JumpHeld(rider)) {
                if (w->depth > 2600.0f && w->depthSpeed > 0.0f) {
                    w->depth = 2600.0f;
                    w->depthSpeed = 0.0f;
                    Spring(task, w);
                }
            } else if (w->depth > 1600.0f && w->depthSpeed > 0.0f) {
                w->depthSpeed = -0.3f * std::fabs(w->depthSpeed);
                Spring(task, w);
            }
        } else if (w->depth > 2600.0f && w->depthSpeed > 0.0f) {
            w->depth = 2600.0f;
            w->depthSpeed = 0.0f;
        }
        // Tested again because Spring may just have run; the sprung limits then hold in this same
        // step. A sprung vine may go 150 above the point where its anchor stops.
        if (Sprung(d)) {
            if (w->depth < 2450.0f - p3) {
                w->depth = 2450.0f - p3;
                w->depthSpeed = w->hold > 0 ? -0.7f * w->depthSpeed : -w->depthSpeed;
            }
        } else if (w->depth < 2600.0f - p1) {
            w->depth = 2600.0f - p1;
            w->depthSpeed = -w->depthSpeed;
        }
        // The anchor rises no further than P3 and the rest turns into slack, which bends the rope.
        // With P3 = 1000 and depth 1500 the lift is 1000 and the slack 100.
        if (Sprung(d) && w->depth < 2600.0f - p3) {
            w->lift = p3;
            w->slack = 2600.0f - p3 - w->depth;
        } else {
            w->lift = 2600.0f - w->depth;
            w->slack = 0.0f;
        }
        BungeeShape(task, w);
    }
    // After BungeeShape, so the rider follows this step's tip. The position is kept up during a
    // time stop too, when only the motion rests.
    if (Held(w)) {
        const KZS_VECTOR at = VineHandPoint(w->tip, w->tipPitch, w->tipRoll, d->ang[1], {0.0f, -16.5f, -2.0f});
        PlayerSetPosition(rider, at.x, at.y, at.z);
        if (allowed) {
            const s32 before = w->heldFrames++;
            if (before > 65) PlayerRequest(rider, 9, JumpHeld(rider) ? 188 : 187);
            // The pause ends with a downward speed of 2, and the depth begins to change on the
            // next step.
            if (w->heldFrames == 65) w->depthSpeed = 2.0f;
        }
        VineRiderPose(rider, w->tipPitch, w->tipRoll, 0x8000 - d->ang[1]);
        if (allowed) {
            // The throw comes where the anchor stops and slack would begin, which only a sprung
            // vine can reach as its way up.
            if (Sprung(d) && w->depth <= 2600.0f - p3) {
                PlayerRequest(rider, 15, 0);
                const TaskData1* p = PlayerData1Tbl[rider];
                if (p) ObjectTarvoJumpCreate(&p->pos, rider);
                VibStart(rider, 15, 0, 4);
                task->userWord |= VINE_WORD_THROWN;
                w->hold = 0;
                w->depthSpeed *= -0.8f;
            } else if (VineRiderLost(rider)) {
                PlayerRequest(rider, 15, 0);
                w->hold = 0;
                w->depthSpeed *= -0.8f;
            }
            // The rider's weight. It beats the weak pull of an unsprung vine (about 0.036 at depth
            // 2600) and loses to that of a sprung one (0.364 there), so the rider sinks first and
            // is then drawn up. For a sprung vine the two balance near depth 1429.
            w->depthSpeed += 0.2f;
        }
    }
    if (allowed) w->depthSpeed -= w->depth * (Sprung(d) ? 0.00014f : 0.000014f);
    if (w->hold >= 0) {
        const s32 p = VineGrabTest(&w->tip, 400.0f);
        if (p >= 0) {
            if (w->hold < BUNGEE_WAIT) {
                // A player still near the tip starts the wait over, so the one who let go must get
                // 20 units away before the vine catches again.
                w->hold = 0;
            } else {
                // Reads the player's velocity before VineCatch sends the player its request, which
                // may change it.
                BungeeCatchSway(w, p, d->ang[1]);
                d->index = (u8)p;
                w->heldFrames = 0;
                VineCatch(task, &w->hold, p, 189, 2);
            }
        }
    }
    // Once time runs again the exemption ends, and the next time stop halts this vine like the
    // others, unless it is caught anew.
    if (TimeStopMask == 0) task->userWord &= ~VINE_WORD_TIMESTOP;
    if (w->hold >= 0 && TimeStopMask == 0) {
        w->hold = std::min(w->hold + 1, (s32)BUNGEE_WAIT);
        // A vine that has thrown its rider goes without waiting for the full count, unlike in
        // VineWaitStep.
        if (Sprung(d) && (task->userWord & VINE_WORD_THROWN)) Retire(task);
    }
}
