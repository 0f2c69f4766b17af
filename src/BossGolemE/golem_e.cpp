// Golem E: its stage module (mode "GOLEME  "), body, frame step, stomps and colliders (see
// golem_e.h).
#include "src/BossGolemE/golem_e.h"

#include "src/BossCommon/boss_arena_rows.h"
#include "src/BossCommon/boss.h"
#include "src/BossCommon/boss_title.h"
#include "src/BossGolem/golem.h"
#include "src/BossGolem/golem_stage.h"
#include "src/BossGolem/o_golem_ashiba.h"
#include "src/BossGolem/o_golem_udreel.h"
#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Ghost/e_ghost.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Shouko/e_shouko.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/arena_enemy_rows.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/OBJECT/ef_glow.h"
#include "src/OBJECT/o_3spring.h"
#include "src/OBJECT/o_bigjump.h"
#include "src/OBJECT/o_bunchin.h"
#include "src/OBJECT/o_contiron.h"
#include "src/OBJECT/o_contwood.h"
#include "src/OBJECT/o_dashpanel.h"
#include "src/OBJECT/o_dmyobj.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/OBJECT/o_emerald.h"
#include "src/OBJECT/o_goalring.h"
#include "src/OBJECT/o_ironball2.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_levelupdai.h"
#include "src/OBJECT/o_marker.h"
#include "src/OBJECT/o_ori.h"
#include "src/OBJECT/o_pemupipe.h"
#include "src/OBJECT/o_ring.h"
#include "src/OBJECT/o_rocket.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/OBJECT/o_sampleblock.h"
#include "src/OBJECT/o_savepoint.h"
#include "src/OBJECT/o_skull.h"
#include "src/OBJECT/o_spring.h"
#include "src/OBJECT/o_switch.h"
#include "src/c_colli.h"
#include "src/memmgr.h"
#include "src/module_table.h"
#include "src/motionctrl.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/object_list_head.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_frame.h"
#include "src/task.h"
#include "src/texture.h"

// Sets up the second golem fight by feeding its own tables and hooks to the shared golem arena
// code, and adds the steps that differ. GolemEStageInit installs the hooks and passes kArena to
// the shared setup; GolemECreate then builds the body with weak plates and three collider
// children. Each frame GolemEExec runs between GolemFrameStart and GolemFrameEnd, while the
// colliders read the golem's current motion to decide whether they can hit. State shared between
// the routines sits in GolemWorkPtr and GolemWeakTable. GolemEStageFree undoes the hook and the
// smoke task that the setup put in place.
void* GolemESetBlock = nullptr;

namespace {
using namespace objrow;

// Row position counts. The head ranges leave out their end, so the sum is 28 + 1 + 4 + 8 + 4 + 1 =
// 46, with UDREEL at 28 and UGOKIDAI at 45. A row put in between shifts all the later ones.
constinit ObjListRows<46> g_objects = {
    ObjArenaHead(0, 28),
    {D1, 2, 0, 0.0f, UdreelCreate, "UDREEL"},
    ObjArenaHead(29, 33),
    ObjRows(arenarows::kArenaEnemyRows), // 33-40
    ObjRows(bossrows::kArenaRingRows, bossrows::kArenaRingsEnd), // SOAP SW, STOPLSD, EFFOBJ0, DMYOBJ
    {14, 2, SET_CLIP_DISTANCE, 1000.0f * 1000.0f, UgokidaiCreate, "UGOKIDAI"},
};

const GolemModelNames kNames = {"object_weakpoint_golem_golem",
                                "texlist_weakpoint_golem",
                                "object_weakpoint_golem_head",
                                "object_weakpoint_golem_rhand",
                                "object_weakpoint_golem_lhand",
                                "sGolemColiTbl_golem_E",
                                "sGolemColiCorrespondenceTbl_golem_E",
                                "model_stand0_particle_particle_boss_golemE",
                                "texlist_stand0_particle_boss_golemE",
                                "BossGolemMotionTable_golem_E"};

// Indexed by the golem's state. Only entries 7 and 8, the stomps, are this golem's own; the rest
// are the shared handlers, so the order has to match the shared state numbers.
void (*const kStates[11])(Task*) = {GolemIntro,      GolemIdle,        GolemFace,       GolemTurnRight,
                                    GolemTurnLeft,   GolemRightSeries, GolemLeftSeries, GolemEStompLeft,
                                    GolemEStompRight, GolemBothHands,  GolemDefeat};

Task* StageCreate(const KZS_VECTOR* at) {
    return GolemECreate(at);
}
const GolemStageKind kGolemE = {StageCreate, 255.0f, 8.0f, 0, 1};

KZS_TEXTURE_LIST g_effTex = {nullptr, 0}, g_comTex = {nullptr, 0}, g_bgTex = {nullptr, 0};
TexTableEntry g_textures[] = {{"efftex_common", &g_effTex},
                              {"objtex_common", &g_comTex},
                              {"boss_pwguage_tex", &BossGaugeTexList},
                              {"objtex_golem_e", nullptr}, // "texlist_objtex_golem_e" from the data module
                              {nullptr, nullptr}};
TexTableEntry g_bgTextures[] = {{"bgbossgolem", &g_bgTex}, {nullptr, nullptr}};
KZS_TEXTURE_LIST** g_groups[2] = {nullptr, nullptr};
// Each id plays the cue of its number from the arena's sheet (the golem's body, its platforms and
// its weak points use ids 0-13).
constexpr auto kSe = SeStageCues<14>();
// The count must agree with the number of cues generated for kSe above.
const SeParamTable g_seTable = {14, kSe.entries};
// The damaged-walker smoke is kept in player 1's smoke slot, which the task's destructor empties,
// also when the task ends itself for want of a player.
Task*& g_brokenSmoke = FootstepTasks[FOOTSTEP_BLACKSMOKE][0];

void Early() {
    // The slot is tested first, so a smoke task that is already running is not doubled.
    if (!g_brokenSmoke) BrokenDownSmokeCreate();
}

// The same record goes to GolemArenaInit and GolemArenaFree, so setup and teardown work on the
// same resources.
const GolemArenaData kArena = {&kGolemE,          "objLandTableBossGolemE", g_textures, "texlist_objtex_golem_e",
                               g_groups,          "gGolemTexlists_boss_golemE", g_bgTextures,
                               "set_b_Golem_e_s.bin", "set_b_Golem_e_u.bin", &GolemEObjects, &GolemESetBlock, "mh0057",
                               "se_ac_egl.mlt",   &g_seTable,         Early};

ModeRecord g_mode = PlayModeRecord("GOLEME  ", GolemEStageInit, GolemEStageFree, GolemStageStart);

// Makes a sphere collider as a child of the golem. Its destructor does nothing, and its routine
// decides each frame whether it takes part in the collision. Null when no task is left.
Task* Collider(Task* golem, TaskRoutine exec) {
    Task* t = TaskSpawnChild(TASK_DATA1, exec, golem);
    if (!t) return nullptr;
    t->dest = NullRoutine;
    GolemShapeAttach(t, COLLI_FORM_SPHERE, 0, 0x23, 45.0f, 20.0f, 4);
    return t;
}

// One stomp in three motions that follow each other in the table: rise, rumble (rise + 1) and
// recovery (rise + 2). The left stomp uses 44, 45 and 46, the right one 53, 54 and 55. The golem
// turns during the first and last motion but not during the rumble. The health check runs in every
// phase, so a stomp does not put it off.
void Stomp(Task* task, s32 rise) {
    GolemWork* w = GolemWorkPtr;
    const s32 e = GolemMotionEntry(task);
    switch (w->phase) {
    case 0:
        GolemSound(task, 6, 25);
        GolemSetTurn(0);
        w->phase = 1;
        break;
    case 1:
        GolemTurnStep();
        // The entry is compared as well, so the end of an earlier motion is not taken for the end
        // of this one. Having no motion at all also moves on, or the state would hang. The later
        // phases use the same test.
        if ((e == rise && GolemMotionEnded(task)) || !GolemMotion(task)) {
            GolemMotionBlend(task, rise + 1);
            w->phase = 2;
        }
        break;
    case 2: {
        const f32 f = GolemMotionFrame(task);
        // The beat comes from the global frame count, not the motion, so the first sound may fall
        // up to 29 frames after the window opens.
        if (e == rise + 1 && f > 25.0f && f < 125.0f && GameFrameCount % 30 == 0) GolemSound(task, 7, 75);
        if ((e == rise + 1 && GolemMotionEnded(task)) || !GolemMotion(task)) {
            GolemMotionBlend(task, rise + 2);
            w->phase = 3;
        }
        break;
    }
    case 3:
        GolemTurnStep();
        if ((e == rise + 2 && GolemMotionEnded(task)) || !GolemMotion(task)) {
            GolemBackToIdle(task);
        }
        break;
    default:
        break;
    }
    GolemHealthCheck(task);
}

} // namespace

SetObjList GolemEObjects = {g_objects.kCount, g_objects.rows};

void GolemEModuleProlog() {
    CurrentMode = &g_mode;
}

void GolemEStageInit() {
    // These variables belong to code that both golem fights use, so they are set here before the
    // arena is built.
    AshibaShakeEndSound = 10;
    GolemPlatformHit = AshibaHitE;
    GolemShockRing = ShockRingCreate;
    GolemArenaInit(kArena);
    // Taken only when free, and GolemEStageFree clears it only if it still holds this function, so
    // another owner's hook is left alone.
    if (!WalkerMarkerDrawHook) WalkerMarkerDrawHook = WalkerMarkerGlow;
}

void GolemEStageFree() {
    GolemArenaFree(kArena);
    if (WalkerMarkerDrawHook == WalkerMarkerGlow) WalkerMarkerDrawHook = nullptr;
    if (g_brokenSmoke) TaskRelease(g_brokenSmoke); // its destructor empties the slot
}

Task* GolemECreate(const KZS_VECTOR* position) {
    Task* task = GolemBodyBegin(GolemEExec, GolemEDestroy, kNames, true);
    if (!task) return nullptr;
    GolemWeakCreate();
    // GolemEHandExec recognises the right hand by the golem's child pointer. Adding, dropping or
    // reordering child tasks can therefore change which collider follows which hand. If one
    // collider cannot be made, the whole golem is given up.
    if (!Collider(task, GolemEHandExec) || !Collider(task, GolemEHandExec) || !Collider(task, GolemEHeadExec))
        return GolemGiveUp(task);
    GolemBodyEnd(task, position, GolemEPieceCreate, 6.0f, 1);
    return task;
}

void GolemEExec(Task* task) {
    // When the shared start refuses the frame, the rest is skipped too, GolemFrameEnd included.
    if (!GolemFrameStart(task, kStates)) return;
    GolemWork* w = GolemWorkPtr;
    // The golem's own flash counts first and the plates wait. After that only the first plate
    // still flashing counts down, because of the break, so two plates with 5 frames each last 10
    // together. The flash value is cleared on the first frame in which nothing counts: with 3
    // golem frames and no plate, on the fourth.
    if (w->flashFrames > 0) {
        w->flashFrames--;
    } else {
        bool counting = false;
        for (Task* plate : GolemWeakTable) {
            GolemWeakWork* p = GolemWeakWorkOf(plate);
            if (p && p->flashFrames > 0) {
                p->flashFrames--;
                counting = true;
                break;
            }
        }
        if (!counting) w->flash = 0;
    }
    // Debris and the pieces' hit tests wait until the camera state leaves 0, so shots cannot chip
    // health before that.
    if (w->camState != 0) {
        for (s32 piece : {4, 7, 3, 6})
            DebrisEmit(piece, task);
        for (Task* piece : GolemPieceTasks)
            if (piece) GolemEPieceExec(piece);
    }
    GolemFrameEnd(task);
}

void GolemEDestroy(Task* task) {
    // The plates are not released here: each gets TaskRelease as its routine and goes at its own
    // next turn.
    for (Task* plate : GolemWeakTable)
        if (plate) plate->exec = TaskRelease;
    GolemDestroy(task);
}

void GolemEStompLeft(Task* task) {
    Stomp(task, 44);
}
void GolemEStompRight(Task* task) {
    Stomp(task, 53);
}

// Keeps the sphere on its hand and enlists it only while a blow or stomp can hit; in other frames
// it returns before ColliEnlist. The position is updated either way.
void GolemEHandExec(Task* task) {
    TaskData1* d = task->data1;
    Task* golem = task->parent;
    if (!d || !golem || !d->colli) return;
    const bool right = golem->child == task;
    d->pos = right ? RightHandPoint : LeftHandPoint;
    const s32 e = GolemMotionEntry(golem);
    const f32 f = GolemMotionFrame(golem);
    ColliShape* s = d->colli->shapes;
    // A strike belongs to one hand and uses the normal size. The stomp tests do not look at the
    // hand, so either stomp enlarges both spheres. The rumble window is the one Stomp uses for its
    // sound: frame 30 hits, frame 25 does not yet.
    if (GolemHandStrikeMotion(right, e)) {
        s->a = 45.0f;
        s->b = 20.0f;
    } else if ((GolemStompRiseMotion(e) && f >= 36.0f) ||
               (GolemStompRumbleMotion(e) && f > 25.0f && f < 125.0f)) {
        s->a = 65.0f;
        s->b = 5.0f;
    } else {
        return;
    }
    // The radius has to be worked out again after the shape's size changes and before it is
    // enlisted.
    ColliCalcRadius(task);
    ColliEnlist(task);
}

void GolemEHeadExec(Task* task) {
    TaskData1* d = task->data1;
    Task* golem = task->parent;
    if (!d || !golem || !d->colli) return;
    d->pos = CrownPoint;
    // The shape is rebuilt from zero every frame, so the value 20 that Collider passed does not
    // last here; only the form, the 45 and the state are put back.
    ColliShape* s = d->colli->shapes;
    *s = {};
    s->form = COLLI_FORM_SPHERE;
    s->a = 45.0f;
    s->state = 0x23;
    // The head can hit only during these three motions; otherwise the sphere follows the crown
    // without being enlisted.
    if (GolemMotionIn(GolemMotionEntry(golem), {34, 38, 42})) {
        ColliCalcRadius(task);
        ColliEnlist(task);
    }
}
