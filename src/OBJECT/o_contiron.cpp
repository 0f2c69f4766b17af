// The iron container and the steps all breakable boxes share.
#include "src/OBJECT/o_contiron.h"
#include "src/OBJECT/common_textures.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/minimal/minimal.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"
#include "src/texture.h"

namespace {
// Shared with every iron container: the bit 0x4000 of its attribute follows player 1's upgrades.
ColliShape g_ironShape = {0,     COLLI_FORM_BOX, 0x77,  0x04, 0x4400,   {0.0f, 10.0f, 0.0f},
                          10.0f, 10.0f,          10.0f, 0,    {0, 0, 0}};

// The container's models from the data module: its mesh model and its three panel models (the
// pieces it breaks into).
DataExportCache g_ironModel, g_ironPanels[3];
KZS_TEXTURE_NAME g_ironTexNames[2] = {{"sikake_20_128", 0, nullptr}, {"sikake_21_128", 0, nullptr}};
KZS_TEXTURE_LIST g_ironTex = {g_ironTexNames, 2};
// The models stay null until IronPieces fills them in, so take the table through that function.
// One break throws 16 + 4 + 4 = 24 pieces.
ContPieceKind g_ironPieces[3] = {
    {&g_ironTex, nullptr, 16}, {&g_ironTex, nullptr, 4}, {&g_ironTex, nullptr, 4}};

// The pieces with their panel models (null where the data have none: such pieces fly unseen).
const ContPieceKind* IronPieces(const TaskData1*) {
    g_ironPieces[0].model = DataChunkModelOnce(&g_ironPanels[0], "object_contiron_panel0", "iron container");
    g_ironPieces[1].model = DataChunkModelOnce(&g_ironPanels[1], "object_contiron_panel1", "iron container");
    g_ironPieces[2].model = DataChunkModelOnce(&g_ironPanels[2], "object_contiron_panel2", "iron container");
    return g_ironPieces;
}

const SeId kSeBreak = 4113;
const f32 kLightReach = 14.142f;

// Iron gives way to the breaking upgrade of the first player: the shape's bit 0x4000 is set
// while player 1 owns one of these upgrades.
bool IronUpgradeOn() {
    const PlayerWork* w = PlayerWorkTbl[0];
    if (!w) return false;
    const u32 u = w->upgrades;
    // Either bit of 0x8001000 is enough alone, while 0x10 counts only together with 0x40000 or 8.
    // So 0x18 passes, but 0x10 or 0x8 alone does not.
    return (u & 0x8001000u) || ((u & 0x10u) && (u & 0x40008u));
}

// A hero type out of action 69 and a treasure hunter out of action 78 keep their speed.
bool IronKeepsSpeed(s32 base, s32 action) {
    return (base == 0 && action != 69) || ((base == 4 || base == 5) && action != 78);
}

// Writes to the shape the rules point at, so the change reaches every box sharing it, not just the
// one being stepped.
void ShapeBit(ColliShape* shape, bool on) {
    if (on)
        shape->attr |= 0x4000u;
    else
        shape->attr &= ~0x4000u;
}

// Only an upgraded hitter breaks iron; the sound stands 10 above the box.
const ContainerRules kIron = {.shape = &g_ironShape, .needUpgrade = true, .se = kSeBreak, .soundLift = 10.0f,
                              .keepsSpeed = IronKeepsSpeed, .pieces = IronPieces, .speedBase = 0.7f,
                              .speedRange = 1.2f, .upgradeOn = IronUpgradeOn, .breakingBitStopsEnlist = false};
} // namespace

f32 ContGround(const Task* task) {
    return SlotAs<f32>(task->work16);
}

void ContGroundSet(Task* task, f32 height) {
    SlotSet(task->work16, height);
}

// The scale fields hold no size here: y is the distance still to fall and z the signed step per
// call, negative while falling.
void ContStart(Task* task) {
    TaskData1* d = task->data1;
    d->index = CONT_INTACT;
    d->timer = 0;
    d->scale.y = 0.0f;
    d->scale.z = 0.0f;
    ContGroundSet(task, CONT_NO_GROUND);
}

bool ContainerCreate(Task* task, TaskRoutine exec, TaskRoutine disp, ColliShape* shape) {
    if (ComObjCull(task)) return false;
    TaskData1* d = task->data1;
    task->exec = exec;
    task->disp = disp;
    task->dest = ComObjUnregister;
    ContStart(task);
    // Only the low byte of the angle is kept: 0x1235 leaves 0x35, which ContAnimalRelease reads
    // once the box is broken.
    d->byte3 = (u8)d->ang[2];
    ColliAttachShared(4, task, shape, 1);
    ComObjRegister(task);
    return true;
}

void StackedDropStep(Task* task, const ColliShape* shape) {
    TaskData1* d = task->data1;
    if (d->scale.y > 0.0f) {
        f32 step = d->scale.z;
        // Cuts the last step to the distance left, so the box stops exactly at its landing height.
        // With 0.05 left and a step of -0.08 it moves only -0.05.
        if (d->scale.y < -step) step = -d->scale.y;
        d->pos.y += step;
        d->scale.y += step;
        // From rest the step runs 0, -0.08, -0.1592 and levels off towards -8, where the 1% loss
        // equals the 0.08 gained.
        d->scale.z = d->scale.z * 0.99f - 0.08f;
        if (!task->child) ComObjColliChildCreate(task, shape, 1, 0);
        // Height and remaining distance shrink by the same step, so their difference stays at the
        // landing height while the box comes down to it.
        if (task->child && task->child->data1)
            task->child->data1->pos = {d->pos.x, d->pos.y - d->scale.y, d->pos.z};
    } else {
        TaskReleaseChildren(task);
    }
    // A non-zero step with no distance left marks the call on which the drop ends. Clearing it
    // here keeps the dust from being raised again on later calls.
    if (d->scale.y <= 0.0f && d->scale.z != 0.0f) {
        d->scale.y = 0.0f;
        d->scale.z = 0.0f;
        if (std::fabs(d->pos.y - ContGround(task)) < 5.0f)
            DustRectBurstD(&d->pos, d->ang, 10.0f, 10.0f, 8.0f, 1.2f, 0.5f);
    }
}

void ContGroundProbe(Task* task) {
    TaskData1* d = task->data1;
    d->timer++;
    // The first probe comes when the timer reaches 32. Once a height is stored the test fails for
    // good and the land is not searched again.
    if (ContGround(task) == CONT_NO_GROUND && (d->timer & 31) == 0)
        ContGroundSet(task, LandGetGroundHeight(d->pos.x, d->pos.y + 5.0f, d->pos.z, nullptr));
}

void ContDustBurst(const KZS_VECTOR* at) {
    for (s32 i = 0; i < 14; i++) {
        const f32 scale = 7.0f + 3.0f * EffectRandom();
        const f32 distance = 0.5f + EffectRandom();
        const f32 speed = 2.5f + 4.0f * EffectRandom();
        DustSpawnDRandom(at, scale, distance, speed);
    }
}

void ContPiecesAdd(const TaskData1* d, const ContPieceKind* kinds, f32 floor, f32 speedBase, f32 speedRange,
                   s32 kindCount) {
    const KZS_VECTOR centre = {d->pos.x, d->pos.y + 10.0f, d->pos.z};
    const KZS_VECTOR size = {10.0f, 10.0f, 10.0f};
    // Pieces are added one at a time so that each draws its own speed; the default values give 0.7
    // to 1.9.
    for (s32 k = 0; k < kindCount; k++)
        for (s32 i = 0; i < kinds[k].count; i++)
            CrashPanelAdd(&centre, 1, &size, d->ang[1], speedBase + speedRange * EffectRandom(), floor, kinds[k].model,
                          kinds[k].texList, 0);
}

f32 ContPieceFloor(const Task* task, bool noLand) {
    if (noLand) return CONT_NO_GROUND;
    const f32 g = ContGround(task);
    return g == CONT_NO_GROUND ? task->data1->pos.y : g;
}

void ContAnimalRelease(Task* task, u8 contents) {
    SetStatus* s = task->setStatus;
    // For 0x35 the chance is 3 x 0.1 x 0.1 = 0.03 and the kind is 5 % 3 = 2. A high nibble of 0
    // means no contents and leaves the flag unset.
    const s32 n = contents >> 4;
    if (n == 0 || !s || (s->flags & CONT_CONTENTS_DECIDED)) return;
    const TaskData1* d = task->data1;
    //! The chance is computed in single precision as (n x 0.1) x 0.1.
    if (EffectRandom() < ((f32)n * 0.1f) * 0.1f || n >= 10)
        MinimalSpawn((contents & 0xF) % 3, d->pos.x, d->pos.y + 10.0f, d->pos.z);
    // Set whether or not an animal came out, so a box that lost the roll cannot roll again after a
    // respawn.
    s->flags |= CONT_CONTENTS_DECIDED;
}

Task* ContAttacker(Task* task, bool needUpgrade) {
    const ColliInfo* ci = task->data1->colli;
    if (!ci) return nullptr;
    s32 n = ColliHitCount(task);
    // The count is capped so that the loop stays inside the hits array.
    if (n > COLLI_HIT_MAX) n = COLLI_HIT_MAX;
    for (s32 i = n - 1; i >= 0; i--) {
        Task* other = ci->hits[i].other;
        if (!other || ci->hits[i].otherShape == 255) continue;
        if (PlayerHitIsAttack(task, other) != 1) continue;
        if (needUpgrade && PlayerHasPowerUpgrade(other) != 1) continue;
        return other;
    }
    return nullptr;
}

// Sound, dust, state and score come before the hitter is looked at, so a null or non-player hitter
// still breaks the box. The checks after them only decide whether a player is stopped.
void ContBreakStart(Task* task, Task* hitter, s32 se, const KZS_VECTOR* soundAt,
                    bool (*keepsSpeed)(s32 base, s32 action), bool rumble) {
    TaskData1* d = task->data1;
    SeKeepOwned((SeId)se, task, soundAt, 1, 127, 80);
    const KZS_VECTOR puff = {d->pos.x, d->pos.y + 10.0f, d->pos.z};
    ContDustBurst(&puff);
    // ContGroundProbe has been advancing this timer; ContBreakingStep needs it to start from 0.
    d->timer = 0;
    d->index = CONT_BREAKING;
    ScoreAdd(20);
    if (!hitter || !hitter->data1 || hitter->data1->kind != 1) return;
    const s32 p = TaskPlayerNumber(hitter);
    // The range test must stay ahead of the table reads, which use the number as an index.
    if (p < 0 || p >= PLAYER_MAX || !PlayerWorkTbl[p] || !PlayerData1Tbl[p]) return;
    if (keepsSpeed && keepsSpeed(PlayerWorkTbl[p]->baseChar, PlayerData1Tbl[p]->action)) return;
    PlayerSetVelocity(p, 0.0f, 0.0f, 0.0f);
    if (rumble) VibStart(p, 7, 0, 3);
}

void ContBreakingStep(Task* task, const ContPieceKind* kinds, f32 speedBase, f32 speedRange, s32 kindCount) {
    TaskData1* d = task->data1;
    if (d->timer == 1) ComObjStackDrop(&d->pos);
    // The timer is read before it is raised: calls see 0, 1, 2 and 3, and the one that sees 3
    // throws the pieces. The box is retired on the call after that.
    const s16 was = d->timer++;
    if (was > 2) {
        ContPiecesAdd(d, kinds, ContPieceFloor(task, (d->ang[0] & 1) != 0), speedBase, speedRange, kindCount);
        d->index = CONT_BROKEN;
    }
}

void ContRetire(Task* task) {
    if (task->setStatus)
        SetObjectRetireNoRespawn(task);
    else
        TaskRetire(task);
}

void ContIronCreate(Task* task) {
    ContainerCreate(task, ContIronExec, ContIronDisplay, &g_ironShape);
}

void ContainerFrame(Task* task, const ContainerRules& r) {
    TaskData1* d = task->data1;
    // A box that has begun to break ends for good within a few steps, whatever its distance.
    if (d->index == CONT_INTACT && ComObjCull(task)) return;
    // Runs in every state, so a box that is already breaking goes on with a pending drop.
    StackedDropStep(task, r.shape);
    switch (d->index) {
    case CONT_INTACT:
        if (Task* hitter = ContAttacker(task, r.needUpgrade)) {
            const KZS_VECTOR lifted = {d->pos.x, d->pos.y + r.soundLift, d->pos.z};
            ContBreakStart(task, hitter, r.se, r.soundLift != 0.0f ? &lifted : &d->pos, r.keepsSpeed, r.stopRumble);
            // Leaves before enlisting, so the box is absent from collision for this one step; the
            // breaking steps enlist it again.
            return;
        }
        ContGroundProbe(task);
        // Updated before ColliEnlist so that the box goes in with the current bit.
        if (r.upgradeOn) ShapeBit(r.shape, r.upgradeOn());
        ColliEnlist(task);
        break;
    case CONT_BREAKING:
        ContBreakingStep(task, r.pieces(d), r.speedBase, r.speedRange, r.pieceKinds);
        if (r.upgradeOn) ShapeBit(r.shape, r.upgradeOn());
        if (!r.breakingBitStopsEnlist || !(r.shape->attr & 0x4000u)) ColliEnlist(task);
        break;
    default:
        // The contents come out while the box still has its position and SET entry; retiring it
        // has to be last.
        ContAnimalRelease(task, d->byte3);
        ContRetire(task);
        break;
    }
}

const ContainerRules& ContIronRules() {
    return kIron;
}

void ContIronExec(Task* task) {
    ContainerFrame(task, kIron);
}

void ContIronDisplay(Task* task) {
    ContIronDraw(task, true);
}

void ContIronDraw(Task* task, bool pointLights) {
    TaskData1* d = task->data1;
    // The texture test comes first, so a failure there returns with nothing pushed. Past this line
    // each path must reach kzPopMatrix, or the stack stays one level too deep.
    if (!TexListSetIfLoaded(&g_ironTex) || !kzPushMatrix()) return;

    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    // Only the y angle turns the model: bit 0 of angle x governs the floor of the pieces and angle
    // z carries the contents byte.
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (pointLights) {
        PointLightPick(&d->pos, kLightReach);
        const KZS_ANGLE turn[3] = {0, d->ang[1], 0};
        PointLightSwitchOn(&d->pos, turn);
    }
    DrawCtrlSet(0x2400);
    // A missing model skips only the draw call; the draw control bits, lights and matrix are still
    // restored below.
    if (auto* model =
            static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_ironModel, "mesh_contiron", "iron container")))
        kzDrawMeshModel(model);
    DrawCtrlClear(0x2400);
    if (pointLights) PointLightSwitchOff();
    kzPopMatrix();
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonContIronTextureLists[] = {&g_ironTex, nullptr};
