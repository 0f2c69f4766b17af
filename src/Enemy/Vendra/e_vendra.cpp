// E VENDRA: the creature's program models and motions, creation from its SET record by type,
// the exec with its actions (idle, alert, arm attacks, floating wait, sweep, burst, curl), the
// turning, the range test, the damage and contact check and the display.
#include "src/Enemy/Vendra/e_vendra.h"

#include <cmath>

#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/Laser/e_laser.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/enemy_motion.h"
#include "src/Enemy/enemy_parts.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/deform.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/stage_models.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"
#include "src/vibration.h"

namespace {
// This tag goes with the work allocation that EVendraInit makes.
const char kFile[] = "e_vendra";

// ---- The forms' trees: one body per form, an eye-bearing head and, for the armed forms, two
// chains of nine arm nodes; the nodes are placed here, their models come from the data module ----
const char* const kModelNames[VFORM_COUNT + 3] = {"object_enemy_vendra_form0",   "object_enemy_vendra_form1",
                                                  "object_enemy_vendra_form2",   "object_enemy_vendra_form3",
                                                  "object_enemy_vendra_form4",   "object_enemy_vendra_form5",
                                                  "object_enemy_vendra_form6",   "object_enemy_vendra_head",
                                                  "object_enemy_vendra_segment", "object_enemy_vendra_glow"};
static_assert(VFORM_COUNT == 7);
// The table is read by index: the first seven entries are the bodies in VFORM_ order, then head,
// arm segment and glow. A new form must go in before the head's name, since kHead, kSegment and
// kGlow are counted from VFORM_COUNT.
DataExportTable<VFORM_COUNT + 3> g_models = {kModelNames, "E VENDRA"};
constexpr s32 kHead = VFORM_COUNT, kSegment = VFORM_COUNT + 1, kGlow = VFORM_COUNT + 2;

// One node tree per form, used by every creature of that form. The head hangs from the body, and
// in an armed form the two arm roots follow it as siblings. Each further arm node is the child of
// the one before.
struct Form {
    KZS_OBJECT body;
    KZS_OBJECT head;
    KZS_OBJECT arm[2][VENDRA_ARM_NODES];
};
Form g_forms[VFORM_COUNT];
// Set once the nodes are linked, so that FormsLink never writes them back to their rest placement
// over a pose.
bool g_formsLinked = false;

// Only these three forms get arm chains; for the others arm[][] stays unlinked and VendraArmNode
// answers null.
bool Armed(s32 form) {
    return form == VFORM_STANDING || form == VFORM_HANGING_ARM || form == VFORM_FLOATING;
}

// Builds all seven trees on the first call and returns at once on later ones. Models are left null
// here, because FormModels fills them each time a form is asked for.
void FormsLink() {
    if (g_formsLinked) return;
    g_formsLinked = true;
    for (s32 f = 0; f < VFORM_COUNT; f++) {
        Form& m = g_forms[f];
        // The hanging forms are built downwards: the head sits at y -30 instead of 30, and the arm
        // roots at -20 instead of 20.
        const f32 up = (f == VFORM_HANGING || f == VFORM_HANGING_ARM) ? -1.0f : 1.0f;
        m.body = {0, nullptr, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, &m.head, nullptr, 0.0f};
        m.head = {0, nullptr, {-5.0f, 30.0f * up, 0.0f}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0.0f};
        if (!Armed(f)) continue;
        m.head.sibling = &m.arm[0][0];
        for (s32 a = 0; a < 2; a++) {
            for (s32 k = 0; k < VENDRA_ARM_NODES; k++) {
                KZS_OBJECT& n = m.arm[a][k];
                // Only the first node of a chain is placed from the body, 6 units to either side.
                // Each later one lies 5 units along its parent's x axis, so bending one node
                // carries the rest of the arm with it.
                const KZS_VECTOR at = k == 0 ? KZS_VECTOR{-4.0f, 20.0f * up, a == 0 ? 6.0f : -6.0f}
                                             : KZS_VECTOR{5.0f, 0.0f, 0.0f};
                n = {0, nullptr, {at.x, at.y, at.z}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0.0f};
                if (k + 1 < VENDRA_ARM_NODES) n.child = &m.arm[a][k + 1];
            }
        }
        m.arm[0][0].sibling = &m.arm[1][0];
    }
}

// The form's nodes take their models from the data module (null where the module lacks one: a
// node without a model draws nothing).
void FormModels(s32 f) {
    Form& m = g_forms[f];
    // Unlike the links, the models are looked up again on every VendraModel call, so a tree linked
    // before its models were available still gets them later.
    m.body.model = g_models.RootModel(f);
    m.head.model = g_models.RootModel(kHead);
    if (!Armed(f)) return;
    KZS_CHUNK_MODEL* segment = g_models.RootModel(kSegment);
    for (auto& arm : m.arm)
        for (KZS_OBJECT& n : arm)
            n.model = segment;
}

// Motions: idle, three arm attacks, floating idle and attacks, sweep, burst, curl.
KZS_MOTION g_motionData[VMOT_COUNT] = {
    {nullptr, 40, 0, 0}, {nullptr, 6, 0, 0},  {nullptr, 6, 0, 0},  {nullptr, 6, 0, 0},  {nullptr, 6, 0, 0},
    {nullptr, 40, 0, 0}, {nullptr, 15, 0, 0}, {nullptr, 6, 0, 0},  {nullptr, 17, 0, 0}, {nullptr, 10, 0, 0},
    {nullptr, 10, 0, 0}, {nullptr, 10, 0, 0}, {nullptr, 20, 0, 0}, {nullptr, 8, 0, 0},  {nullptr, 10, 0, 0},
    {nullptr, 20, 0, 0}, {nullptr, 10, 0, 0}};
// The motions' keys from the data module by name (their lengths are the records').
const char* const kMotionKeysNames[17] = {
    "motion_enemy_vendra_0",  "motion_enemy_vendra_1",  "motion_enemy_vendra_2",  "motion_enemy_vendra_3",
    "motion_enemy_vendra_4",  "motion_enemy_vendra_5",  "motion_enemy_vendra_6",  "motion_enemy_vendra_7",
    "motion_enemy_vendra_8",  "motion_enemy_vendra_9",  "motion_enemy_vendra_10", "motion_enemy_vendra_11",
    "motion_enemy_vendra_12", "motion_enemy_vendra_13", "motion_enemy_vendra_14", "motion_enemy_vendra_15",
    "motion_enemy_vendra_16"};
DataExportTable<17> g_motionKeys = {kMotionKeysNames, "E VENDRA"};
// The row order is the VMOT_ numbering, as motion.req picks a row from here. Rows that play once
// and go on name their follower in the fourth field: 9 leads to 10, 11 to 12 and 14 to 15. Row 16
// plays row 14's motion backwards. Row 8 takes its frame from the owner, which Sweep advances
// itself.
const EnemyMotionEntry kMotions[VMOT_COUNT] = {
    {&g_motionData[0], EMOT_LOOP, 0, 0, 0, 1.0f, 0.1f},
    {&g_motionData[1], EMOT_ONCE_HOLD, 0, 1, 0, 1.0f, 0.08f},
    {&g_motionData[2], EMOT_ONCE_HOLD, 0, 2, 0, 1.0f, 0.08f},
    {&g_motionData[3], EMOT_ONCE_HOLD, 0, 3, 0, 1.0f, 0.08f},
    {&g_motionData[3], EMOT_ONCE_NEXT, 0, 0, 0, 1.0f, 0.08f},
    {&g_motionData[5], EMOT_LOOP, 0, 5, 0, 1.0f, 0.1f},
    {&g_motionData[6], EMOT_ONCE_HOLD, 0, 6, 0, 1.0f, 0.2f},
    {&g_motionData[7], EMOT_ONCE_HOLD, 0, 7, 0, 1.0f, 0.08f},
    {&g_motionData[8], EMOT_OWNER_FRAME, 0, 8, 0, 1.0f, 0.5f},
    {&g_motionData[9], EMOT_ONCE_NEXT, 0, 10, 0, 1.0f, 0.15f},
    {&g_motionData[10], EMOT_LOOP, 0, 10, 0, 1.0f, 0.15f},
    {&g_motionData[11], EMOT_ONCE_NEXT, 0, 12, 0, 1.0f, 0.1f},
    {&g_motionData[12], EMOT_LOOP, 0, 12, 0, 1.0f, 0.07f},
    {&g_motionData[13], EMOT_ONCE_HOLD, 0, 13, 0, 1.0f, 0.5f},
    {&g_motionData[14], EMOT_ONCE_NEXT, 0, 15, 0, 1.0f, 0.25f},
    {&g_motionData[15], EMOT_LOOP, 0, 15, 0, 1.0f, 0.12f},
    {&g_motionData[14], EMOT_BACK_HOLD, 0, 16, 0, 1.0f, 0.25f},
};

// ---- Collision shapes ----
constexpr ColliShape Shape(u8 form, u8 state, u32 attr, KZS_VECTOR c, f32 a, f32 b = 0.0f) {
    return {0, form, 0x77, state, attr, c, a, b, 0.0f, 0, {0, 0, 0}};
}
// Head and body of each list: standing, hanging, hanging with arms, floating.
const ColliShape kHeadBody[4][2] = {
    {Shape(COLLI_FORM_SPHERE, 0x21, 0x80400, {-5.0f, 30.0f, 0.0f}, 7.0f),
     Shape(COLLI_FORM_CYLINDER, 0x29, 0x580400, {-10.0f, 14.0f, 0.0f}, 6.0f, 14.0f)},
    {Shape(COLLI_FORM_SPHERE, 0x21, 0x80400, {5.0f, -30.0f, 0.0f}, 7.0f),
     Shape(COLLI_FORM_CYLINDER, 0x29, 0x580400, {10.0f, -14.0f, 0.0f}, 6.0f, 14.0f)},
    {Shape(COLLI_FORM_SPHERE, 0x21, 0x80400, {-5.0f, -30.0f, 0.0f}, 7.0f),
     Shape(COLLI_FORM_CYLINDER, 0x29, 0x580400, {-10.0f, -14.0f, 0.0f}, 6.0f, 14.0f)},
    {Shape(COLLI_FORM_SPHERE, 0x21, 0x80400, {-2.0f, 25.0f, 0.0f}, 5.0f),
     Shape(COLLI_FORM_SPHERE, 0x2D, 0x580400, {-5.0f, 13.0f, 0.0f}, 13.0f)},
};
// An arm segment: a capsule set each frame, off until an arm attack.
const ColliShape kArmShape = {0, COLLI_FORM_CAPSULE, 0x70, 0x2A, 0x580630, {0, 0, 0}, 3.0f, 0.0f, 0.0f,
                              0, {0, 0, 0}};

// These values index the rows of kHeadBody, so both must keep the same order.
enum { LIST_STANDING, LIST_HANGING, LIST_HANGING_ARM, LIST_FLOATING };

// What EVendraInit needs to know about a type before it reads the other parameters.
struct TypeRow {
    u8 form;   // VFORM_*
    u8 list;   // LIST_*
    u8 shapes; // 2 or 18
    u8 action; // start action
    s8 motion; // start motion entry
};
// The row number is the type from the SET record. A type with 18 shapes has the head, the body and
// 16 arm capsules, and must also be listed in ArmType, whose answer decides whether the arms are
// reset at creation.
const TypeRow kTypes[VENDRA_TYPE_COUNT] = {
    {VFORM_STANDING, LIST_STANDING, 18, VENDRA_IDLE, VMOT_IDLE},
    {VFORM_STANDING, LIST_STANDING, 2, VENDRA_IDLE, VMOT_IDLE},
    {VFORM_HANGING, LIST_HANGING, 2, VENDRA_IDLE, VMOT_IDLE},
    {VFORM_STANDING, LIST_STANDING, 2, VENDRA_IDLE, VMOT_IDLE},
    {VFORM_HANGING, LIST_HANGING, 2, VENDRA_IDLE, VMOT_IDLE},
    {VFORM_FLOATING, LIST_FLOATING, 18, VENDRA_WAIT, VMOT_FLOAT_IDLE},
    {VFORM_FLOATING, LIST_FLOATING, 2, VENDRA_WAIT, VMOT_FLOAT_IDLE},
    {VFORM_HANGING_ARM, LIST_HANGING_ARM, 18, VENDRA_IDLE, VMOT_IDLE},
    {VFORM_STANDING, LIST_STANDING, 18, VENDRA_CURLED, VMOT_CURLED},
    {VFORM_FLOATING, LIST_FLOATING, 2, VENDRA_WAIT, VMOT_FLOAT_IDLE},
};

// For these two types the period holds the number of blobs and scale.y holds a height, so shared
// code has to ask here before it uses either one.
bool Bursting(s32 t) {
    return t == 6 || t == 9;
}
bool ArmType(s32 t) {
    return t == 0 || t == 5 || t == 7 || t == 8;
}

// Scales the game's random number: a draw of 16384 gives 0.5.
f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}

// The timer stands still in a time stop, so no attack falls due while time is stopped.
void Tick(TaskData1* d) {
    if (!TimeStopMask) d->timer++;
}

// Keeps the range result in the status, where EVendraTurn reads it to choose between facing a
// player and idle turning.
void InRange(TaskData1* d, s32 found) {
    if (found)
        d->status |= VENDRA_IN_RANGE;
    else
        d->status &= (u16)~VENDRA_IN_RANGE;
}

// Range test by type; the player number + 1, or 0.
s32 Range(EnemyWork* w, TaskData1* d) {
    const s32 t = d->index;
    // The four armed types measure from their home point; the rest go through EVendraSight, which
    // also weighs height for the bursting types.
    const s32 found = (t == 0 || t == 5 || t == 7 || t == 8) ? EnemyPlayerNearHome(w) : EVendraSight(w, d);
    InRange(d, found);
    return found;
}

// The floating types' bob about their height above home.
void Bob(TaskData1* d, EnemyWork* w) {
    if (TimeStopMask) return;
    // 384 angle units a frame make a full turn of 65536 in about 171 frames. word0 shifts the
    // phase, so creatures with different values do not bob in step.
    const KZS_ANGLE a = (KZS_ANGLE)(GameFrameCount * 384 + w->word0);
    // The height is worked out afresh from home and never added to the last one, so the bob cannot
    // drift. The whole part of scale.y is the height: 40.25 gives 40, plus or minus 3.
    d->pos.y = w->home.y + std::trunc(d->scale.y) + 3.0f * kzSin(a);
}

// The nearest player within 100 units (its number), or -1.
s32 NearWithin100(const TaskData1* d) {
    const s32 p = NearestPlayer(&d->pos);
    // The distance is squared, so 10000 stands for 100 units; a player at exactly 100 is already
    // too far.
    return EnemyPlayerDistSq(p, d) < 10000.0f ? p : -1;
}

// No player (-1) and an empty player slot both count as not grounded.
bool Grounded(s32 p) {
    return p >= 0 && PlayerData1Tbl[p] && (PlayerData1Tbl[p]->status & 0x3);
}

// Begins an arm attack from either alert. The arms are reset first, then the motion is chosen:
// with nobody within 100 units the far strike, otherwise a laser motion, which for the standing
// and hanging types depends on whether the player is on the ground.
void StartArmAttack(TaskData1* d, EnemyWork* w, VendraWork* vw, u8 action) {
    d->action = action;
    d->timer = 0;
    EVendraArmsReset(d, vw);
    const s32 p = NearWithin100(d);
    if (action == VENDRA_ARM_ATTACK5)
        w->motion.req = p >= 0 ? VMOT_FLOAT_ARM_LASER : VMOT_FLOAT_ARM_FAR;
    else
        w->motion.req = p < 0 ? VMOT_ARM_FAR : Grounded(p) ? VMOT_ARM_GROUND : VMOT_ARM_AIR;
}

void CurlUp(TaskData1* d, EnemyWork* w) {
    d->action = VENDRA_CURLED;
    w->motion.req = VMOT_CURL_START;
}

// Waits for a player to come in range. Types 0, 7 and 8 go on alert and the others start to sweep.
// Type 8 comes here only after an arm attack has ended with nobody near, and curls up again at
// once.
void Idle(Task* task, TaskData1* d, EnemyWork* w) {
    const s32 t = d->index;
    const s32 found = Range(w, d);
    Tick(d);
    if (found) {
        if (t == 0 || t == 7 || t == 8) {
            d->action = VENDRA_ALERT;
        } else {
            d->action = VENDRA_SWEEP;
            w->motion.req = VMOT_SWEEP;
        }
        // The alert attacks when the timer is above the period, so starting at the period makes
        // its next tick enough: with a period of 120 the timer becomes 121 and the attack begins.
        d->timer = VendraPeriod(w); // the first attack follows at once
    } else if (t == 8) {
        CurlUp(d, w);
    }
    // The hit test runs after the change of action, so a hit in the same frame wins and
    // VENDRA_DESTROYED is not overwritten.
    EVendraDamage(task, d, w);
    if (d->action != VENDRA_DESTROYED) VendraGurgle(d);
}

// Turns toward the player and counts down to an arm attack. It does not go back to idle when the
// player leaves; that is decided when the attack ends.
void Alert(Task* task, TaskData1* d, EnemyWork* w, VendraWork* vw) {
    InRange(d, EnemyPlayerNearHome(w));
    EVendraTurn(w, d, vw);
    EVendraDamage(task, d, w);
    if (d->action == VENDRA_DESTROYED) return;
    Tick(d);
    // An attack that is due goes first: a creature that uncurled under a lock-on (its timer at
    // the period) strikes at once, and curls up again 21 frames into the alert after it.
    if (d->timer > VendraPeriod(w)) {
        StartArmAttack(d, w, vw, VENDRA_ARM_ATTACK);
        return;
    }
    if (d->index == 8 && w->lockOn && d->timer >= 21) CurlUp(d, w);
}

void ArmAttack(Task* task, TaskData1* d, EnemyWork* w, VendraWork* vw) {
    const bool ended = EVendraArmAttack(task, d, w, vw);
    // The action must still be the arm attack at this point: Destroy reads it to know that the arm
    // shapes have to be switched off.
    EVendraDamage(task, d, w);
    if (d->action == VENDRA_DESTROYED) return;
    VendraGurgle(d);
    if (!ended) return;
    const bool near = EnemyPlayerNearHome(w) != 0;
    InRange(d, near);
    // Starting from 0 makes the creature wait a whole period before the next strike, unlike the
    // first one, which comes at once.
    d->timer = 0;
    // The two attack actions share this code, and the one that has ended tells which pair of
    // actions and which idle motion to return to.
    if (d->action == VENDRA_ARM_ATTACK) {
        d->action = near ? VENDRA_ALERT : VENDRA_IDLE;
        w->motion.req = VMOT_IDLE;
    } else {
        d->action = near ? VENDRA_ALERT5 : VENDRA_WAIT;
        w->motion.req = VMOT_FLOAT_IDLE;
    }
}

// The floating types hover here until a player comes in range. Type 5 then goes on alert and
// strikes at once, while the bursting types swap to the burst model and start to burst.
void Wait(Task* task, TaskData1* d, EnemyWork* w) {
    const s32 found = Range(w, d);
    Bob(d, w);
    Tick(d);
    if (found) {
        if (d->index == 5) {
            d->action = VENDRA_ALERT5;
            d->timer = VendraPeriod(w);
        } else {
            d->action = VENDRA_BURST;
            w->motion.object = VendraModel(VFORM_BURST);
            w->motion.req = VMOT_BURST;
            if (task->setStatus) task->setStatus->userByte = 1; // a respawned creature starts burst
            // Burst counts the blobs it has made with this timer, so it has to begin at 0.
            d->timer = 0;
            ColliShapeDisable(task, 1);
            SeStartAt(0x4018, &d->pos, nullptr, 0, 127);
            if (!TwoPlayerMode) VibStartRamp(0, 3, 20, 128);
        }
    }
    EVendraDamage(task, d, w);
    if (d->action != VENDRA_DESTROYED) VendraGurgle(d);
}

// The alert of the floating type 5, which bobs while it turns. As in Alert, only the end of an
// attack leads back to waiting.
void Alert5(Task* task, TaskData1* d, EnemyWork* w, VendraWork* vw) {
    Range(w, d);
    EVendraTurn(w, d, vw);
    Bob(d, w);
    EVendraDamage(task, d, w);
    if (d->action == VENDRA_DESTROYED) return;
    VendraGurgle(d);
    Tick(d);
    if (d->timer > VendraPeriod(w)) StartArmAttack(d, w, vw, VENDRA_ARM_ATTACK5);
}

// Runs the sweep motion by hand, and after each period charges the eyes and fires. Damage is
// tested before the time stop check, so the creature can still be destroyed while time is stopped.
void Sweep(Task* task, TaskData1* d, EnemyWork* w) {
    const s32 found = Range(w, d);
    EVendraDamage(task, d, w);
    if (d->action == VENDRA_DESTROYED || TimeStopMask) return;
    VendraGurgle(d);
    f32& f = w->motion.frame;
    // The sweep motion loops over 16 frames and the rate is the share of a loop covered in one
    // game frame: 0.125 moves it 2 frames, so a loop takes 8 game frames.
    f += VendraSweepRate(w) * 16.0f;
    bool wrapped = false;
    while (f >= 16.0f) {
        f -= 16.0f;
        wrapped = true;
    }
    while (f < 0.0f) {
        f += 16.0f;
        wrapped = true;
    }
    if (d->timer <= VendraPeriod(w)) {
        d->timer++;
        // With the player gone the sweep still runs on to the end of its loop, so the change to
        // idle comes where the motion starts over. Once the period is over this test is not
        // reached, and a charge that has begun is fired even if the player has left.
        if (!found && wrapped) {
            d->action = VENDRA_IDLE;
            d->timer = 0;
            w->motion.req = VMOT_IDLE;
        }
        return;
    }
    f32& charge = VendraCharge(w);
    // Grows by 0.5 a frame: the 18th step gives 9.0, which is not yet above 9, and the 19th gives
    // 9.5 and fires. EyesGlow shows the glow as long as the charge is above 0.
    charge = charge <= 0.0f ? 0.5f : charge + 0.5f;
    if (charge > 9.0f) {
        EVendraEyeLasers(task, w);
        d->timer = 0;
        charge = 0.0f;
    }
}

// Lets out one blob a frame until the count is reached, bobbing all the while. A creature made
// again as a shell also runs this action.
void Burst(Task* task, TaskData1* d, EnemyWork* w) {
    Bob(d, w);
    EVendraDamage(task, d, w);
    if (d->action == VENDRA_DESTROYED || TimeStopMask) return;
    SeKeepOwned(0x4025, d, &d->pos, 1, 127, 4);
    const s8 cur = w->motion.cur;
    // Blobs come only in these two motions. The opening burst motion and the shell both leave
    // here, so a shell never makes blobs.
    if (cur != VMOT_BURSTING && cur != VMOT_BURST_END) return;
    const s16 count = VendraPeriod(w);
    if (d->timer < count) {
        EVendraBlobSpawn(task);
        d->timer++;
    }
    // Asks for the closing motion ten blobs before the last. With a count of 25 that is after the
    // 15th, and the other ten come out while the motion closes. A count of 10 or less asks for it
    // at the first blob.
    if (d->timer + 10 >= count && cur == VMOT_BURSTING) w->motion.req = VMOT_BURST_END;
}

// Type 8 stays curled while nobody is in range, and also under a lock-on until the timer reaches
// 181. After that it uncurls and goes on alert ready to strike. The timer is cleared only while
// nobody is in range, so frames counted in an earlier alert shorten the hold.
void Curled(Task* task, TaskData1* d, EnemyWork* w) {
    const s32 found = Range(w, d);
    Tick(d);
    EnemyMotion& m = w->motion;
    const bool ended = (m.events & EMOT_EVENT_END) != 0;
    if (!found || (w->lockOn && d->timer < 181)) {
        if (m.cur == VMOT_CURL_START) {
            // The start motion holds its last frame, so it has to be sent on from here. The
            // curling motion passes to the curled one by the motion table.
            if (ended) m.req = VMOT_CURLING;
        } else if (m.cur != VMOT_CURLING && m.cur != VMOT_CURLED) {
            m.req = VMOT_CURLING;
        }
        if (!found) d->timer = 0;
    } else if (m.cur == VMOT_UNCURL && ended) {
        d->action = VENDRA_ALERT;
        // As in Idle, the timer at the period makes the first attack follow on the alert's next
        // tick.
        d->timer = VendraPeriod(w);
        m.req = VMOT_IDLE;
    } else {
        m.req = VMOT_UNCURL;
    }
    ColliShape* head = d->colli && d->colli->shapes ? &d->colli->shapes[0] : nullptr;
    if (head) {
        if (m.req == VMOT_CURLING || m.req == VMOT_UNCURL) {
            // The head shape sinks with the curl: 30 at frame 0, 23.5 at frame 5, and at frame 12
            // the curled height of 14.4. Uncurling plays the same motion backwards, so the same
            // formula raises it again.
            head->centre.y = 30.0f - m.frame * 1.3f;
            head->state &= (u8)~0x0C;
            if (m.frame >= 1.0f) head->state |= 0x08;
            // Kind 8 marks the creature as curled for EVendraDamage, which is called below in the
            // same frame and so sees the new value.
            d->kind = 8;
        } else if (m.req == VMOT_CURLED) {
            head->centre.y = 14.4f;
            head->state = (u8)((head->state & ~0x0C) | 0x08);
            d->kind = 8;
        } else {
            head->centre.y = 30.0f;
            head->state &= (u8)~0x0C;
            d->kind = 0;
        }
    }
    EVendraDamage(task, d, w);
    if (d->action != VENDRA_DESTROYED) VendraGurgle(d);
}

// The eye glows: while a laser motion runs its first three frames, and while a turret charges.

bool EyesGlow(const TaskData1* d, const EnemyWork* w) {
    const EnemyMotion& m = w->motion;
    // Three frames at the triple speed used by the draw cover shape frames 0 to 9, the same span
    // that a turret's charge runs through.
    const bool early = m.frame >= 0.0f && m.frame < 3.0f;
    switch (d->action) {
    case VENDRA_ARM_ATTACK:
        return early && (m.cur == VMOT_ARM_AIR || m.cur == VMOT_ARM_GROUND);
    case VENDRA_ARM_ATTACK5:
        return early && m.cur == VMOT_FLOAT_ARM_LASER;
    case VENDRA_SWEEP:
        return w->float156 > 0.0f;
    default:
        return false;
    }
}

// Two glows in the frame of the eye-bearing node the draw's hook kept, morphed by their shape
// motion at the frame.
DataExportCache g_glowShape;
// Draws one glow for each eye. It starts from VendraEyeMatrix, so it must come after the creature
// has been posed with the hook on; otherwise the glows would sit at the eyes of an earlier pose.
void GlowsDraw(f32 frame) {
    static const KZS_VECTOR kAt[2] = {{-3.852f, 1.6037f, -1.8111f}, {-3.842f, 1.6178f, 1.7419f}};
    KZS_OBJECT* glow = g_models.Object(kGlow);
    if (!glow) return;
    auto* shape =
        static_cast<KZS_MOTION*>(DataExportOnce(&g_glowShape, "shape_enemy_vendra_glow", "E VENDRA"));
    for (const KZS_VECTOR& at : kAt) {
        if (!kzPushMatrix()) return;
        KZS_MATRIX* m = kzMatrixStack.current;
        *m = VendraEyeMatrix;
        kzTranslate(m, at.x, at.y, at.z);
        kzRotateZ(m, 10162);
        kzRotateY(m, 50);
        kzRotateX(m, 1);
        StageShapeTreeDraw(nullptr, shape, glow, frame);
        kzPopMatrix();
    }
}

// Room for the surface frames 4 to 10 beside the other textures of the archive.
KZS_TEXTURE_NAME g_texNames[16];
} // namespace

KZS_TEXTURE_LIST VendraTexList = {g_texNames, 16};

namespace {
// The model carried in the ball: curled for type 8, the unburst floating form for types 5, 6 and
// 9, and the standing form for the rest, hanging types included.
KZS_OBJECT* BallModel(s32 t) {
    return VendraModel(t == 8 ? VFORM_CURLED : (t == 5 || Bursting(t)) ? VFORM_FLOATING : VFORM_STANDING);
}

void Destroy(Task* task, TaskData1* d, EnemyWork* w, bool ball) {
    // This must be read before the action is overwritten on the next line.
    const bool armed = d->action == VENDRA_ARM_ATTACK || d->action == VENDRA_ARM_ATTACK5;
    d->action = VENDRA_DESTROYED;
    if (armed) EVendraArmShapesOff(d);
    VendraDefeat(task, d, w, ball ? BallModel(d->index) : nullptr);
}
} // namespace

Task* VendraTexHolder = nullptr;

// The way to a form's tree, used by the path flier too. It returns a shared body and not a copy,
// so whatever a caller changes in it shows on every creature of that form. A form out of range
// gives null.
KZS_OBJECT* VendraModel(s32 form) {
    FormsLink();
    if (form < 0 || form >= VFORM_COUNT) return nullptr;
    FormModels(form);
    return &g_forms[form].body;
}

// The root of one arm, or null for a form without arms or an arm number other than 0 and 1.
KZS_OBJECT* VendraArmNode(s32 form, s32 a) {
    FormsLink();
    if (form < 0 || form >= VFORM_COUNT || !Armed(form) || a < 0 || a > 1) return nullptr;
    return &g_forms[form].arm[a][0];
}

VendraWork* VendraWorkOf(const Task* task) {
    return task ? SlotAs<VendraWork*>(task->work16) : nullptr;
}

// Compares addresses, so only the heads inside g_forms match; a copied node would not be
// recognised.
bool VendraEyeNode(const KZS_OBJECT* node) {
    for (const Form& m : g_forms)
        if (node == &m.head) return true;
    return false;
}

// The owner passed is the exec routine itself, the same for every creature, whereas Burst passes
// its own record for its sound.
void VendraGurgle(const TaskData1* d) {
    SeKeepOwned(0x4024, (void*)EVendraExec, &d->pos, 1, 60, 4);
}

// Runs one action a frame, then the common frame end. A new creature is only set up in its first
// frame. Without either work record nothing is done.
void EVendraExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    // An enemy defeated last frame retires for good below, whatever its distance.
    if (d->action != VENDRA_INIT && d->action != VENDRA_DESTROYED && SetObjectCullFarSet(task)) return;
    if (d->action == VENDRA_INIT) {
        EVendraInit(d, task);
        return;
    }
    EnemyWork* w = EnemyWorkOf(task);
    VendraWork* vw = VendraWorkOf(task);
    if (!w || !vw) return;
    switch (d->action) {
    case VENDRA_IDLE:
        Idle(task, d, w);
        break;
    case VENDRA_ALERT:
        Alert(task, d, w, vw);
        break;
    case VENDRA_ARM_ATTACK:
    case VENDRA_ARM_ATTACK5:
        ArmAttack(task, d, w, vw);
        break;
    case VENDRA_WAIT:
        Wait(task, d, w);
        break;
    case VENDRA_ALERT5:
        Alert5(task, d, w, vw);
        break;
    case VENDRA_SWEEP:
        Sweep(task, d, w);
        break;
    case VENDRA_BURST:
        Burst(task, d, w);
        break;
    case VENDRA_CURLED:
        Curled(task, d, w);
        break;
    case VENDRA_DESTROYED:
        // A defeated creature keeps VENDRA_DESTROYED until its next exec, which passes it on to
        // retirement without respawn.
        d->action = VENDRA_GONE;
        [[fallthrough]];
    default:
        SetObjectRetireNoRespawn(task);
        return;
    }
    EnemyFrameEnd(task, d, w, true);
    // Counts 0 to 12 and starts again. The draw halves it and adds 4, which gives texture frames 4
    // to 10, two game frames each except the last, which gets one.
    if (!TimeStopMask) vw->surface = (u8)(vw->surface >= 12 ? 0 : vw->surface + 1);
}

// Reads the SET record into the work. Several record fields serve as parameters first and as
// position or angle later, so the order of the steps matters.
void EVendraInit(TaskData1* d, Task* task) {
    VendraWork* vw = static_cast<VendraWork*>(MemCallocG(1, sizeof(VendraWork), kFile, 1));
    if (!vw) {
        TaskRetire(task);
        return;
    }
    SlotSet(task->work16, vw);
    task->dest = EnemyTaskDestructor;
    EnemyWork* w = EnemyInit(task);
    if (!w) return;
    s32 type = SetParamInt(d->scale.x);
    // An unknown type becomes type 0, which keeps every later look-up in kTypes within the table.
    if (type < 0 || type >= VENDRA_TYPE_COUNT) type = 0;
    d->index = (u8)type;
    const TypeRow& row = kTypes[type];
    ColliShape shapes[VENDRA_SHAPES_ARMED];
    // Shape 0 is the head and shape 1 the body in every list; Curled, VendraThrowBack and the
    // ColliShapeDisable calls rely on these numbers.
    shapes[0] = kHeadBody[row.list][0];
    shapes[1] = kHeadBody[row.list][1];
    for (s32 i = 2; i < row.shapes; i++)
        shapes[i] = kArmShape;
    if (!ColliAttach(task, shapes, row.shapes, 3)) {
        SetObjectRetireNoRespawn(task);
        return;
    }
    if (row.shapes == VENDRA_SHAPES_ARMED) ColliSetRadius(task, nullptr, 400.0f);
    // Rotation x and z hold parameters and not angles. They are read here because both are set to
    // 0 further down.
    const u16 rx = (u16)d->ang[0], rz = (u16)d->ang[2];
    w->byte71 = (u8)(rx & 0xff);
    // The laser speed, or the height above home and the blob count, as a number: a damaged one
    // (not a number, infinite) put a bursting creature at no place; it reads as none.
    d->scale.y = SetParamFloat(d->scale.y);
    // With rotation x at 0x0A14 the high byte 10 moves the centre by 20 and the low byte 20 gives
    // a half-size of 40, so the area runs from 20 below the position to 60 above it in x. The high
    // byte is signed: 0xF6 moves the centre by -20.
    if (Bursting(type)) {
        // The blob area: the high bytes move the centre, the low bytes are the half-sizes.
        const f32 cx = d->pos.x + 2.0f * (f32)(s8)(rx >> 8), hx = 2.0f * (f32)(rx & 0xff);
        const f32 cz = d->pos.z + 2.0f * (f32)(s8)(rz >> 8), hz = 2.0f * (f32)(rz & 0xff);
        vw->xMax = cx + hx;
        vw->xMin = cx - hx;
        vw->zMax = cz + hz;
        vw->zMin = cz - hz;
        const f32 whole = std::trunc(d->scale.y);
        // The fraction times 100 is the number of blobs: 40.25 means 25 blobs from a creature 40
        // units above home.
        VendraPeriod(w) = (s16)SetParamInt((d->scale.y - whole) * 100.0f);
    } else {
        VendraLaserSpeed(w) = d->scale.y;
        VendraPeriod(w) = EnemyIntervalFit(rz);
        // The high byte as a share of the loop: 32 gives 0.125, or 2 sweep frames a game frame.
        if (type >= 1 && type <= 4) VendraSweepRate(w) = (f32)(rx >> 8) / 256.0f;
        // The high byte becomes the phase of the bob: 0x4000 puts the creature a quarter turn
        // ahead of one with 0.
        if (type == 5) w->word0 = rx & 0xFF00;
    }
    s32 form = row.form;
    d->action = row.action;
    w->motion.req = row.motion;
    // Wait sets this byte in the SET record when the creature bursts, so it outlives the task.
    if (Bursting(type) && SetObjectUserByte(task)) {
        // Made again after it burst: the shell it left, its body shape gone as the burst left it.
        form = VFORM_SHELL;
        d->action = VENDRA_BURST;
        w->motion.req = VMOT_SHELL;
        VendraPeriod(w) = 0;
        ColliShapeDisable(task, 1);
    }
    w->motion.table = kMotions;
    EnemyMotionKeysFromData(g_motionData, &g_motionKeys);
    w->motion.object = VendraModel(form);
    vw->model = w->motion.object;
    vw->arm[0].first = VendraArmNode(form, 0);
    vw->arm[1].first = VendraArmNode(form, 1);
    d->ang[0] = d->ang[2] = 0;
    if (type == 1 || type == 3 || Bursting(type))
        EnemyZoneOffset(d, w);
    else if (type == 2 || type == 4)
        EnemyZoneOffsetBack(d, w);
    EnemyRangeSet(w, 60.0f, EnemyReachParam(d) + 60.0f);
    w->turnStep = 512;
    w->viewHalfAngle = 29127;
    // Home is taken before the height is added. Bob adds the height to it again each frame, and
    // EVendraSight takes the difference as the height above ground.
    w->home = d->pos;
    // For the other types scale.y was the laser speed, which has been saved by now. It is cleared
    // because Bob would otherwise read it as a height for type 5.
    if (Bursting(type))
        d->pos.y += std::trunc(d->scale.y);
    else
        d->scale.y = 0.0f;
    w->flags |= ENEMY_DEFEAT_SPARK | ENEMY_DEFEAT_DRIVE;
    EnemyMotionStep(&w->motion);
    // A starting point 30 units above the creature for both eyes, so that they have a place before
    // the first hooked draw works them out.
    for (s32 e = 0; e < 2; e++) {
        vw->eye[e] = {0.0f, 30.0f, 0.0f};
        EnemyLocalToWorld(d, &vw->eye[e]);
    }
    LaserTexturesLoad();
    if (ArmType(type)) EVendraArmsReset(d, vw);
    if (Bursting(type)) ExplosionTexLoad();
    task->disp = EVendraDraw;
    EnemyTexLoad(&VendraTexHolder, "E_VENDRATEX", &VendraTexList);
}

// Picks what to face in a fixed order: home when the creature is marked as away, then the nearest
// player when one is in range, then a wander angle.
void EVendraTurn(EnemyWork* w, TaskData1* d, VendraWork* vw) {
    if (TimeStopMask) return;
    if (d->status & VENDRA_AWAY) {
        EnemyTurnToHome(d, w);
        return;
    }
    if (d->status & VENDRA_IN_RANGE) {
        const s32 p = NearestPlayer(&d->pos);
        if ((p == 0 || p == 1) && PlayerData1Tbl[p]) EnemyTurnToPlayer(d, p, w);
        return;
    }
    vw->idleTurn--;
    const bool touched = d->colli && (d->colli->flags & COLLI_HIT);
    // Keeps turning toward the chosen angle until the count runs out or something touches the
    // creature; then a new angle is picked.
    if (vw->idleTurn >= 0 && !touched) {
        d->ang[1] = AngleApproach(d->ang[1], w->wantAngle, w->turnStep);
        return;
    }
    EmiPickWanderTarget(w, d);
    // The time until the next pick: a random value of 0.5 gives 150 frames, and 0 gives the
    // shortest, 60.
    vw->idleTurn = (s16)(s32)(Rand() * 180.0f + 60.0f);
}

s32 EVendraSight(EnemyWork* w, TaskData1* d) {
    if (Bursting(d->index)) {
        // Players far above or below a floating creature do not count.
        const f32 h = d->pos.y - w->home.y;
        // With no player present this huge value stays, fails the height test below and so reads
        // as out of sight.
        f32 least = 1.0e30f;
        for (s32 p = 0; p < 2; p++)
            if (PlayerData1Tbl[p]) {
                const f32 dy = std::fabs(PlayerData1Tbl[p]->pos.y - d->pos.y);
                least = dy < least ? dy : least;
            }
        // The limit grows with the height above home: at 40 units up, the closest player in height
        // may be at most 80 above or below the creature.
        if (least > 2.0f * h) {
            d->status &= (u16)~VENDRA_IN_RANGE;
            return 0;
        }
    }
    return EnemyPlayerNearZone(w);
}

// Tests for a hit and destroys the creature unless the curl wards it off, then throws back a
// player who touches the body.
void EVendraDamage(Task* task, TaskData1* d, EnemyWork* w) {
    const s32 t = d->index;
    if (EnemyCheckHit(d, w)) {
        const bool ball = !TimeStopMask && (w->flags & ENEMY_BALL);
        if (!TimeStopMask && !ball && d->kind == 8 && w->lockOn && !ColliCheckFlag20(task)) {
            // Curled up under a lock-on, only a marked attack counts (in a time stop any hit).
            d->status &= (u16)~0x4;
            // Both marks of the hit are taken back, so that it does not count in a later frame.
            w->flags &= (u16)~ENEMY_WAS_HIT;
        } else {
            Destroy(task, d, w, ball);
        }
    }
    // Only type 5 and a curled creature throw players back; for the others contact ends here.
    if (t != 5 && d->action != VENDRA_CURLED) return;
    const s32 p = VendraThrowBack(task, d);
    if (p < 0) return;
    SeStartAt(0x4017, &d->pos, nullptr, 0, 127);
    VibStart(p, 7, 0, 3);
}

// The defeat shared with the path flier: debris, score, the common defeat and, if a model is
// given, the ball. Both callers pass null when the hit made no ball or time is stopped.
void VendraDefeat(Task* task, TaskData1* d, EnemyWork* w, KZS_OBJECT* ball) {
    ColliShapeDisable(task, 0);
    d->timer = 0;
    w->home = d->pos;
    static KZS_CHUNK_MODEL* const kNoParts[1] = {nullptr}; // debris bits only
    EnemyBreakApart(d, kNoParts, &VendraTexList);
    // A spin attack earns 400 points and any other hit 200.
    EnemyDestroyedScore(PlayerHitBySpin(task) ? 400 : 200);
    EnemyDefeat(d, w);
    if (ball) {
        const KZS_VECTOR scale = {0.09f, 0.09f, 0.09f}, offset = {0.0f, -18.0f, 0.0f};
        EnemyBallCreate(w->holder, ball, &VendraTexList, &scale, &offset);
    }
}

// Throws a player who touches shape 1 away from the creature. It returns the player's number, or
// -1 when nobody was touched, which EVendraDamage uses to decide on sound and vibration.
s32 VendraThrowBack(Task* task, const TaskData1* d) {
    ColliHitCursorReset();
    const ColliHit* hit = ColliHitOnShapeByPlayer(task, 1);
    const s32 p = hit ? TaskPlayerNumber(hit->other) : -1;
    if (p < 0 || !PlayerData1Tbl[p]) return -1;
    const KZS_VECTOR& pp = PlayerData1Tbl[p]->pos;
    // The yaw that points the player's x axis at the creature, so a negative x speed carries the
    // player away. A player 10 units along +x gets a half turn, and -2.5 on the turned axis
    // becomes 2.5 along +x.
    const KZS_ANGLE toward = kzAngleFromRadians(std::atan2(pp.z - d->pos.z, d->pos.x - pp.x));
    const KZS_ANGLE ang[3] = {0, toward, 0};
    const KZS_VECTOR speed = {-2.5f, 1.0f, 0.0f}; // backwards and up
    PlayerLaunchLocal(p, &speed, ang, 0);
    return p;
}

// Draws the creature and, in an arm attack or a sweep, also works out the joints and eyes that the
// exec uses later. Leaving out this call would therefore change the attacks and not just the
// picture.
void EVendraDraw(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    EnemyWork* w = EnemyWorkOf(task);
    VendraWork* vw = VendraWorkOf(task);
    if (!d || !w || !vw || d->action == VENDRA_INIT) return;
    const u8 a = d->action;
    const bool hooked = a == VENDRA_ARM_ATTACK || a == VENDRA_ARM_ATTACK5 || a == VENDRA_SWEEP;
    // Not drawn without its textures; in an arm attack or a sweep it is posed all the same: the
    // pose works out the arm joints and eyes that the attack aims and strikes with.
    const bool textured = EnemyTexReady(&VendraTexList);
    if (!hooked && !textured) return;
    StageLightSet(9);
    if (kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
        const KZS_ANGLE turn = (KZS_ANGLE)(d->ang[1] + 0x8000);
        if (turn) kzRotateY(m, turn);
        const s32 t = d->index;
        // The half turn about z reverses x and y. Type 7 adds one about y, which brings x back and
        // reverses z instead.
        if (t == 2 || t == 4 || t == 7) kzRotateZ(m, 0x8000);
        if (t == 7) kzRotateY(m, 0x8000);
        if (textured) kzSetTextureList(&VendraTexList);
        // The creatures of a form share its arm nodes: each draw poses them from its own record
        // (drawn in while it does not attack), not as the form's last draw left them.
        EVendraArmsApply(vw);
        if (hooked) EVendraHookBegin(vw);
        // The body's surface texture frame follows the surface counter.
        if (KZS_OBJECT* body = w->motion.object; body && body->model)
            ModelTextureNumberSet(static_cast<KZS_CHUNK_MODEL*>(body->model), vw->surface / 2 + 4);
        if (textured)
            EnemyMotionDraw(&w->motion);
        else
            EnemyMotionPose(&w->motion);
        if (hooked) EVendraHookEnd();
        kzPopMatrix();
    }
    // The glows' shape runs at three times the laser motion's frame, a turret's at its charge.
    // Unlike the body they serve no aim: without the creature's textures they are left out.
    if (EyesGlow(d, w) && textured)
        GlowsDraw(d->action == VENDRA_SWEEP ? w->float156 : w->motion.frame * 3.0f);
    // Nothing returns after the light was set to 9, so the stage's own light always comes back,
    // even when the matrix push fails.
    StageLightSet(StageLightObjIndex);
}
