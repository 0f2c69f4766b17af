// E NAMIE, the jet-propelled flying robot: initialisation from its SET record, patrol, attack
// (orb release or laser volley), the hit check with its points, the display and destructor.
#include "src/Enemy/Namie/e_namie.h"

#include <cmath>

#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/Jet/e_jet.h"
#include "src/Enemy/Laser/e_laser.h"
#include "src/Enemy/Light/e_light.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_parts.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/memmgr.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stagelight.h"
#include "src/Kzutil/kzlight.h"
#include "src/task.h"

namespace {
// Runs a flying robot as a small state machine whose models, points, textures and orb routines
// come from a NamieRobotKind record. NamieFamilyExec initialises it on the first frame, then
// switches between patrol and attack until the hit check marks it destroyed, and the frame after
// that retires it. Orbs are child tasks that watch the robot's action and status: entering the
// attack releases them, and they answer by raising bits in its status. Jets, lights and lasers
// start from points given in the robot's own frame.
const char kFile[] = "e_namie";

KZS_TEXTURE_NAME g_texNames[4];

// The robot's models from the data module: a body tree per type, the five break-up parts (the
// fifth only for type 3) and the orb.
const char* const kModelNames[NAMIE_NAME_COUNT] = {"object_enemy_namie_type0", "object_enemy_namie_type1",
                                                   "object_enemy_namie_type2", "object_enemy_namie_type3",
                                                   "object_enemy_namie_part0", "object_enemy_namie_part1",
                                                   "object_enemy_namie_part2", "object_enemy_namie_part3",
                                                   "object_enemy_namie_part4", "object_enemy_namie_orb"};
DataExportTable<NAMIE_NAME_COUNT> g_models = {kModelNames, "E NAMIE"};

// Both spheres lie behind the origin on local x, since forward is +x. NamieHitCheck disables index
// 0, so the large sphere has to stay first.
const ColliShape kShapes[2] = {
    {0, COLLI_FORM_SPHERE, 0, 0, 0x100400, {-10.0f, 0.0f, 0.0f}, 12.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0, 0, 0x580400, {-21.0f, 0.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
};

NamieWork* NamieOf(Task* task) {
    return task ? reinterpret_cast<NamieWork*>(task->work16) : nullptr;
}

// The flag lives in the SET record, not in the task, so it outlasts the robot. A robot without a
// record counts as not released.
bool Released(const Task* task) {
    return task->setStatus && (task->setStatus->flags & NAMIE_SET_RELEASED);
}

// Signed high and low bytes of a rotation word.
s32 High(KZS_ANGLE a) {
    return (s8)((a >> 8) & 0xff);
}
s32 Low(KZS_ANGLE a) {
    return (u8)(a & 0xff);
}

f32 Fraction(f32 v) {
    return std::fabs(v - std::trunc(v));
}

void Jets(Task* task, TaskData1* d, f32 mainX, f32 speed) {
    (void)task;
    KZS_VECTOR dir = {-speed, 0.0f, 0.0f};
    EnemyLocalVectorToWorld(&dir, d);
    KZS_VECTOR at = {mainX, 0.0f, 0.0f};
    EnemyLocalToWorld(d, &at);
    EnemyJetCreate(nullptr, &at, 0, &dir);
    if (d->index != 0 && d->index != 3) return;
    const KZS_VECTOR small[3] = {{-15.0f, 14.0f, 0.0f}, {-15.0f, -7.0f, -13.0f}, {-15.0f, -7.0f, 13.0f}};
    for (const KZS_VECTOR& s : small) {
        KZS_VECTOR p = s;
        EnemyLocalToWorld(d, &p);
        EnemyJetCreate(nullptr, &p, 1, &dir);
    }
}
} // namespace

KZS_TEXTURE_LIST NamieTexList = {g_texNames, 4};
Task* NamieTexHolder = nullptr;
KZS_OBJECT* NamieKindModel(const NamieRobotKind* kind, s32 type) {
    if (!kind || !kind->models || type < 0 || type >= kind->types) return nullptr;
    return kind->models->Object(NAMIE_NAME_BODY + type);
}

KZS_CHUNK_MODEL* NamieKindOrbModel(const NamieRobotKind* kind) {
    return kind && kind->models ? kind->models->RootModel(NAMIE_NAME_ORB) : nullptr;
}

const NamieRobotKind NamieKind = {4,
                                  {100, 200, 300, 100},
                                  &g_models,
                                  {4, 4, 4, 5},
                                  &NamieTexList,
                                  &NamieTexHolder,
                                  "E_NAMITEX",
                                  NamieTexRelease,
                                  NamieOrbDestroy,
                                  NamieOrbExec,
                                  NamieOrbDisp,
                                  0,
                                  0,
                                  {0, 0}};

const NamieRobotKind* NamieKindOf(Task* task) {
    const NamieWork* n = NamieOf(task);
    return n && n->kind ? n->kind : &NamieKind;
}

void NamieExec(Task* task) {
    NamieFamilyExec(task, &NamieKind);
}

void NamieFamilyExec(Task* task, const NamieRobotKind* kind) {
    TaskData1* d = task->data1;
    if (!d || !kind) return;
    // An enemy defeated last frame retires for good below, whatever its distance.
    if (d->action != NAMIE_INIT && d->action != NAMIE_DESTROYED && SetObjectCullFarSet(task)) return;
    EnemyWork* w = EnemyWorkOf(task);
    switch (d->action) {
    case NAMIE_INIT:
        NamieFamilyInit(d, task, kind);
        // Init leaves the action at NAMIE_INIT when it fails, so orbs are made just for a robot
        // that is ready. With freshOrbs 0, one that released its orbs before comes back without
        // them.
        if (d->action != NAMIE_INIT && (kind->freshOrbs || !Released(task))) NamieOrbsCreate(task);
        return;
    case NAMIE_PATROL:
        NamiePatrol(task, d, w);
        break;
    case NAMIE_ATTACK:
        NamieAttack(task, d, w);
        break;
    case NAMIE_DESTROYED:
        // The frame of the hit ran to its end, so the wreck retires one frame later, and without a
        // respawn.
        d->action = NAMIE_LEAVING;
        [[fallthrough]];
    default:
        SetObjectRetireNoRespawn(task);
        return;
    }
    if (NamieWork* n = NamieOf(task)) n->frame++;
    if (!TimeStopMask && w) {
        EnemyPositionSave(w, d);
        if (d->status & NAMIE_IN_RANGE) {
            // The eye light in front of the body.
            KZS_VECTOR eye = {2.7f, -1.5f, 0.0f};
            EnemyLocalToWorld(d, &eye);
            EnemyLightCreate(nullptr, &eye, 2);
        }
        if (d->action != NAMIE_DESTROYED) SeStartOnceAt(0x4011, d, &d->pos, 50, 80);
    }
    if (d->action != NAMIE_DESTROYED) ColliEnlist(task);
}

void NamieInit(TaskData1* d, Task* task) {
    NamieFamilyInit(d, task, &NamieKind);
}

void NamieFamilyInit(TaskData1* d, Task* task, const NamieRobotKind* kind) {
    // A robot that comes back with fresh orbs forgets that it released them.
    if (kind->freshOrbs && task->setStatus) task->setStatus->flags &= (u16)~NAMIE_SET_RELEASED;
    auto* n = static_cast<NamieWork*>(MemCallocG(1, sizeof(NamieWork), kFile, 0));
    if (!n) return;
    n->kind = kind;
    // A failed EnemyInit below leaves the action at NAMIE_INIT, so this runs again next frame; the
    // record of that earlier try is freed here before the new one takes its slot.
    if (task->work16) MemFreeG(task->work16, kFile, 0);
    task->work16 = reinterpret_cast<TaskWork16*>(n);
    EnemyWork* w = EnemyInit(task);
    if (!w) return;
    s32 type = SetParamInt(d->scale.x);
    if (type < 0 || type >= kind->types) type = 0;
    d->index = (u8)type;
    EnemyReachParam(d);
    // The laser speed, guard radius and upper zone as a number: a damaged one flew the lasers to
    // no place and made a guard and a zone of no number or infinite size.
    SetParamScaleRead(d, SET_Y);
    if (!ColliAttach(task, kShapes, 2, 3)) {
        SetObjectRetireNoRespawn(task);
        return;
    }
    // Type 3 reads the same SET values in its own way: the low byte of ang[0] is the laser size,
    // ang[2] the firing interval and scale.y the laser speed, so its leash is fixed.
    if (type == 3) {
        w->byte71 = (u8)(d->ang[0] & 0xff);
        w->short72 = EnemyIntervalFit((u16)d->ang[2]);
        w->float148 = d->scale.y;
        w->leash = 60.0f;
        LaserTexturesLoad();
    } else {
        w->leash = d->scale.y + 60.0f;
        if (d->ang[0] != 0 && d->ang[2] != 0) {
            n->zoneOn = 1;
            // Each angle word packs a signed centre offset and an unsigned half-width, both in
            // steps of 2 units. 0x0A14 is 10 and 20: centre 20 past the robot, half-width 40, so
            // the zone runs from -20 to +60.
            const f32 cx = d->pos.x + 2.0f * (f32)High(d->ang[0]), hx = 2.0f * (f32)Low(d->ang[0]);
            const f32 cz = d->pos.z + 2.0f * (f32)High(d->ang[2]), hz = 2.0f * (f32)Low(d->ang[2]);
            n->zoneXMax = cx + hx;
            n->zoneXMin = cx - hx;
            n->zoneZMax = cz + hz;
            n->zoneZMin = cz - hz;
            // The fraction of scale.y also serves as the zone height: 40.25 gives a leash of
            // 100.25 and a ceiling 50 units above the start.
            n->zoneYMax = d->pos.y + 200.0f * Fraction(d->scale.y);
            n->zoneYMin = d->pos.y - 200.0f * Fraction(d->scale.z);
        }
    }
    const f32 range = d->scale.z + 60.0f;
    d->scale.y = 2.0f;
    d->ang[0] = d->ang[2] = 0;
    w->viewHalfAngle = 29127;
    EnemyRangeSet(w, range, range);
    w->turnStep = 768;
    w->vel.x = 0.4f;
    LightTexturesLoad();
    JetTexturesLoad();
    w->home = d->pos;
    d->action = NAMIE_PATROL;
    w->flags |= ENEMY_DEFEAT_SPARK | ENEMY_DEFEAT_DRIVE;
    task->disp = NamieDisp;
    task->dest = NamieDestroy;
    ExplosionTexLoad();
    // Noted before the load, because the robots of a kind share the holder; just the load that
    // creates it puts the release routine on it.
    const bool first = !*kind->texHolder;
    EnemyTexLoad(kind->texHolder, kind->texArchive, kind->texList);
    if (first && *kind->texHolder && kind->texRelease) (*kind->texHolder)->dest = kind->texRelease;
}

// Home and range are checked first, since the turn and the movement act on the two status bits set
// there. The hit check comes after the movement, and a robot it destroys does nothing more here.
void NamiePatrol(Task* task, TaskData1* d, EnemyWork* w) {
    if (!w) return;
    const bool stop = TimeStopMask != 0;
    EnemyReturnHomeCheck(d, w);
    if (EnemyPlayerNearHome(w))
        d->status |= NAMIE_IN_RANGE;
    else
        d->status &= (u16)~NAMIE_IN_RANGE;
    EnemyRobotTurn(d, w);
    // A robot that still holds its orbs stops advancing when a player is in range, and just turns
    // and bobs until it faces the player.
    if (!(d->status & NAMIE_IN_RANGE) || Released(task)) EnemyHoverMove(w, d);
    if (!stop) {
        // Must follow EnemyHoverMove, which puts pos.y back to the home height and would wipe out
        // the bob. At 65536 units to a turn, one full bob takes 128 frames.
        d->pos.y = w->home.y + 2.0f * std::sin(kzAngleToRadians(w->word452));
        w->word452 += 512;
    }
    if (std::fabs(w->leash) >= 10.0f && !stop)
        Jets(task, d, -30.0f, (d->status & (NAMIE_RETURNING | NAMIE_IN_RANGE)) ? 0.3f : 0.7f);
    NamieHitCheck(d, w, task);
    if (d->action == NAMIE_DESTROYED) return;
    if (!stop) d->timer++;
    if (d->index == 3) {
        if (!(d->status & NAMIE_IN_RANGE)) {
            d->timer = 0;
            return;
        }
        if (d->status & NAMIE_SKIP_FIRE) {
            d->status &= (u16)~NAMIE_SKIP_FIRE;
            return;
        }
        // With an interval of 120 the volley comes when the timer reaches 121. NamieAttack then
        // waits as long again, so without skips or time stops a player who stays in range meets a
        // volley every 242 frames.
        if (d->timer > w->short72) {
            d->action = NAMIE_ATTACK;
            d->timer = 0;
            EnemyLaserVolley(w, task, d);
        }
        return;
    }
    if (Released(task) || !(d->status & NAMIE_IN_RANGE)) return;
    const s32 p = NearestPlayer(&d->pos);
    KZS_VECTOR dir = {0.0f, 0.0f, 0.0f};
    if (PlayerData1Tbl[p]) {
        dir = {PlayerData1Tbl[p]->pos.x - d->pos.x, 0.0f, PlayerData1Tbl[p]->pos.z - d->pos.z};
        const f32 len = std::sqrt(dir.x * dir.x + dir.z * dir.z);
        if (len > 0.0f)
            dir = {dir.x / len, 0.0f, dir.z / len};
        else
            dir = {0.0f, 0.0f, 0.0f};
    }
    KZS_VECTOR forward = {1.0f, 0.0f, 0.0f};
    EnemyLocalVectorToWorld(&forward, d);
    // The dot product of two unit vectors is the cosine of the angle between them; 0.906 is about
    // 25 degrees to either side.
    if (forward.x * dir.x + forward.z * dir.z > 0.906f) {
        d->timer = 0;
        // The attached orbs see this action on their own run and let go. The SET flag records the
        // release, so the robot keeps moving on later patrols even with a player in range.
        d->action = NAMIE_ATTACK;
        if (task->setStatus) task->setStatus->flags |= NAMIE_SET_RELEASED;
    }
}

// A waiting state: the patrol has already fired the volley or ordered the release. Type 3 waits
// out its interval; the others stay until an orb that starts homing raises NAMIE_ORB_BACK.
void NamieAttack(Task* task, TaskData1* d, EnemyWork* w) {
    if (!w) return;
    NamieHitCheck(d, w, task);
    if (d->action == NAMIE_DESTROYED || TimeStopMask) return;
    d->timer++;
    if (std::fabs(w->leash) >= 10.0f) Jets(task, d, -27.0f, 0.3f);
    if (d->index == 3) {
        if (d->status & NAMIE_SKIP_FIRE) {
            d->status &= (u16)~NAMIE_SKIP_FIRE;
        } else if (d->timer > w->short72) {
            d->timer = 0;
            d->action = NAMIE_PATROL;
        }
        return;
    }
    if (d->status & NAMIE_ORB_BACK) {
        d->status &= (u16)~NAMIE_ORB_BACK;
        d->timer = 0;
        d->action = NAMIE_PATROL;
    }
}

void NamieHitCheck(TaskData1* d, EnemyWork* w, Task* task) {
    // NAMIE_DEAD is raised by an attached orb that blew up, so the robot is destroyed even without
    // a hit of its own.
    if (!EnemyCheckHit(d, w) && !(d->status & NAMIE_DEAD)) return;
    ColliHitCursorReset();
    const ColliHit* attack = ColliHitByAttack(task);
    if (attack && attack->other && attack->other->data1 && attack->other->data1->kind == 6 &&
        w->holder == 255) {
        // An attack of kind 6 does no harm while the holder is 255; both marks of the hit are
        // cleared and the robot flies on.
        d->status &= (u16)~0x4;
        w->flags &= (u16)~ENEMY_WAS_HIT;
        return;
    }
    d->action = NAMIE_DESTROYED;
    ColliShapeDisable(task, 0);
    d->timer = 0;
    w->home = d->pos;
    const NamieRobotKind* kind = NamieKindOf(task);
    KZS_CHUNK_MODEL* listed[5] = {};
    const s32 count = kind->models ? kind->partCount[d->index & 3] : 0;
    for (s32 k = 0; k < count && k < 5; k++)
        listed[k] = kind->models->RootModel(NAMIE_NAME_PART + k);
    KZS_CHUNK_MODEL* parts[6];
    EnemyPartsGather(parts, listed, 5);
    EnemyBreakApart(d, parts, kind->texList);
    s32 points = kind->points[d->index & 3];
    if (PlayerHitBySpin(task)) points *= 2;
    EnemyDestroyedScore(points);
    EnemyDefeat(d, w);
    // Read by the attached orbs, which retire when they see it; orbs already released fly on
    // unless their rules tie them to the robot.
    d->status |= NAMIE_DEAD;
    if (w->flags & ENEMY_BALL) {
        const KZS_VECTOR scale = {0.1f, 0.1f, 0.1f};
        EnemyBallCreate(w->holder, NamieKindModel(kind, d->index & 3), kind->texList, &scale, nullptr);
    }
}

void NamieDisp(Task* task) {
    TaskData1* d = task->data1;
    const NamieRobotKind* kind = NamieKindOf(task);
    if (!d || !kind || !EnemyTexReady(kind->texList) || !kzPushMatrix()) return;
    StageLightSet(8);
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    // The model needs a quarter turn more than the heading to face along local x. At -0x4000 the
    // sum is zero, so the call is skipped.
    if (d->ang[1] != -0x4000) kzRotateY(m, d->ang[1] + 0x4000);
    kzSetTextureList(kind->texList);
    kzSetDrawMatrices();
    if (KZS_OBJECT* model = NamieKindModel(kind, d->index & 3)) kzDrawObjectCallback(model, kzChunkNodeDraw);
    kzPopMatrix();
    StageLightSet(StageLightObjIndex);
}

void NamieDestroy(Task* task) {
    EnemyTaskDestructor(task);
    SeStopOwner(task);
}

void NamieTexRelease(Task* task) {
    EnemyTexHolderFree(task);
}
