// The super forms of the hero (character 9, player 0) and the rival (character 10, player 1) in
// the space fight (see last2.h): one flying character module. The form hovers, flies where the
// stick points, rises and sinks on the jump and action buttons and, within 200 of the boss's weak
// point, homes in on it. Only the active player of the tag team is drawn and fights. Its record
// is a hero-type record with the form's fields behind it, so the hero-type effects that look at
// the player read inside it.
#include <cmath>

#include "src/BossLast2/last2.h"
#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzchunkwalk.h"
#include "src/Kzutil/kzgeom.h"
#include "src/datalib.h"
#include "src/Kzutil/kzmodel.h"
#include "src/a_window.h"
#include "src/play_counters.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/deform.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/drumlow/drumlow.h"
#include "src/figure/drumlow/foot_draw.h"
#include "src/figure/figure_common.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/OBJECT/ef_ringsparkle.h"
#include "src/pad.h"
#include "src/player_action.h"
#include "src/player_colli.h"
#include "src/player_file.h"
#include "src/player_local.h"
#include "src/player_move.h"
#include "src/player_request.h"
#include "src/player_steer.h"
#include "src/playersub.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/Kzutil/kzlight.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"
#include "src/uvanim.h"
#include "src/vibration.h"

namespace {
// Create builds a form from its kForms row. Each frame the form's task lets damage, requests and
// the action rules choose the action, motion and speeds; then the movement step moves the body,
// the motion step runs and the collision shapes follow. The two display steps draw the body and at
// most one kind of overlay, picked from the motion, the dash bit and the game frame. That dash
// bit, 0x400 in the status, ties the parts together: the rules set and clear it, the collision
// levels and the overlay read it. Both forms share one set of effect textures, which a separate
// holder task frees.
const char* const kSource = "..\\..\\src\\BossLast2\\supertarvo";

// Entries 0-116: the hovering and flying loops, the switch pose running on into the hover, the
// poses that hold their last frame.
constexpr MotionRows kRows[] = {
    {0, 20, 3, -1, 0.25f, 0.5f},     {21, 21, 6, -1, 0.25f, 0.5f},   {22, 58, 3, -1, 0.25f, 0.5f},
    {59, 59, 3, -1, 0.25f, 0.5f},    {60, 86, 3, -1, 0.25f, 0.5f},   {87, 99, 3, -1, 0.125f, 0.5f},
    {100, 100, 4, 87, 0.25f, 0.5f},  {101, 103, 3, -1, 0.25f, 0.5f}, {104, 104, 6, -1, 0.25f, 0.5f},
    {105, 106, 3, -1, 0.25f, 0.5f},  {107, 107, 6, -1, 0.25f, 0.5f}, {108, 108, 3, -1, 0.25f, 0.5f},
    {109, 109, 6, -1, 0.25f, 0.5f},  {110, 115, 3, -1, 0.25f, 0.5f}, {116, 116, 6, -1, 0.25f, 0.5f},
};
// Both forms play the same entries; each draws its own body (the hero's body model 0, the
// rival's 65), whose nodes the hero-type node hook knows by these numbers.
constexpr std::array<PlayerMotionEntry, SUPER_MOTION_COUNT> BuildTable(s16 body) {
    // The value-initialised table starts out all zero, so an entry that no row of kRows covered
    // would stay zero instead of being undefined.
    std::array<PlayerMotionEntry, SUPER_MOTION_COUNT> t{};
    MotionRowsFill(t, kRows, body);
    return t;
}
constexpr std::array<PlayerMotionEntry, SUPER_MOTION_COUNT> kTable = BuildTable(0);
constexpr std::array<PlayerMotionEntry, SUPER_MOTION_COUNT> kRivalTable = BuildTable(65);

// What differs between the two forms; the rest of the module is common and reaches this through
// FormOf. The model numbers index PlayerModelTbl, so they mean something only once the form's
// model file is loaded.
struct Form {
    s8 baseChar, charId;
    s32 line;
    const char* tex;
    const char* model;
    const char* motion;
    s16 look[3]; // head and eye models handed to the look-at task
    s16 aura;    // the aura model
    s16 flash, dash, dashPart; // the switch flash, the dash model and its extra part
    s16 jet[2];                // the jet parts of odd and even frames (-1: none)
    SeId hurt;
    s32 missVoice;
    // AuraDeform multiplies the distance moved in a frame by deformRate and compares the result
    // with deformFast. Both rows reach the fast case at the same speed: 0.8 / 0.25 and 0.64 / 0.2
    // are both 3.2 units a frame.
    f32 deformRate, deformFast;
    s16 leaveMotion;
    const PlayerMotionEntry* table;
};
const Form kForms[2] = {
    {PLBASE_HERO, SUPER_TARVO_ID, 101, "STARVOTEX", "STARVOMDL.PRS", "STARVOMTN.PRS", {3, 4, 5}, 21, 22, 23, 24, {-1, -1}, 0x300B, 1567,
     0.25f, 0.8f, 109, kTable.data()},
    {PLBASE_RIVAL, SUPER_DRAVIK_ID, 102, "SDRAVIKTEX", "SDRAVIKMDL.PRS", "SDRAVIKMTN.PRS", {68, 69, 70}, 86, 87, 88, 89, {92, 93}, 0x301D,
     1564, 0.2f, 0.64f, 116, kRivalTable.data()},
};

// The body and the dash sphere (on only while rising, sinking and homing).
constexpr ColliShape kShapes[2] = {
    {0, COLLI_FORM_BODY, 7, 0xE0, 0x420, {0.0f, 1.0f, 0.0f}, 4.0f, 4.0f, 0.65f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 114, 0xEE, 0x430, {0.0f, 0.0f, 0.0f}, 7.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
};

// The shared effect textures and their holder, made with the first form.
KZS_TEXTURE_LIST* g_effTex = nullptr;
// The holder task owns the effect textures, so they outlive either form being destroyed and go
// when the holder itself ends.
Task* g_manTex = nullptr;
void ManTexFree(Task* t) {
    if (g_manTex == t) g_manTex = nullptr;
    FigureTexListFree(g_effTex, kSource, 40);
}

// Gives null for a number outside the table, which lets a form leave a model out with -1, as the
// hero does for its jets; callers have to test the result.
KZS_OBJECT* ModelOf(s32 n) {
    return n >= 0 && n < PLAYER_MODEL_MAX ? PlayerModelTbl[n].model : nullptr;
}

// The cast holds only while the player record is the very first thing in SuperTarvoWork, so no
// field may be put in front of hero.
SuperTarvoWork* WorkOf(const Task* task) {
    return reinterpret_cast<SuperTarvoWork*>(PlayerWorkOfTask(task));
}

// Steps depend on each other: the shapes and table are registered first, the files are loaded
// before the first motion step, and the look-at and aura models are looked up only after the model
// file is in. A player number other than 0 or 1 creates nothing.
void Create(const Form& f, s32 player) {
    if (player < 0 || player > 1) {
        GameLogWarn("SuperTarvo: player %d out of range", player);
        return;
    }
    Task* task = FigureTaskCreate(player, SuperTarvoExec, "SuperTarvo", sizeof(SuperTarvoWork), kSource, f.line,
                                  f.baseChar, f.charId);
    if (!task) return;
    SuperTarvoWork* sw = WorkOf(task);
    PlayerWork* pw = &sw->hero.head;
    TaskData1* d = task->data1;
    FigureRegister(task, player, f.table, kShapes, 2);
    // The form starts in the hover, action 59 with motion 87, the same pair that ToHover restores
    // later.
    d->action = 59;
    d->index = 0;
    pw->motion.request = 87;
    sw->hero.modelFile = PlayerModelFileLoad(f.model);
    sw->hero.motionFile = PlayerMotionFileLoad(f.motion);
    sw->hero.texList = TexArchiveLoadNew(f.tex);
    PlayerMotionStep(&pw->motion);
    PlayerLookCreate(player, ModelOf(f.look[0]), ModelOf(f.look[1]), ModelOf(f.look[2]));
    if (KZS_OBJECT* aura = ModelOf(f.aura)) {
        sw->aura = ModelDeformCreate(aura);
        if (sw->aura) {
            sw->aura->mode = 18;
            sw->aura->amplitude = 0.4f;
            sw->aura->frequency = 0;
            sw->aura->speed = 1024;
            sw->aura->spare = 0;
            // The opaque materials must be noted now, while the copy still has its loaded colours.
            // SuperAuraMaterialsSet later overwrites the alpha byte too, and the test for 0xFF
            // would then no longer find them.
            sw->auraLit = SuperAuraMaterialsLit(sw->aura->copy);
        }
    }
    PlayerOverlayAttach(player);
    pw->upgrades = 0x8000;
    // Gives AuraDeform a previous point for its first frame; a zero point would read as one huge
    // move and blow up the aura's amplitude.
    sw->bodyPrev = d->pos;
    task->dest = SuperTarvoDestroy;
    task->disp = SuperTarvoDisplay;
    task->disp2 = SuperTarvoEffectDisplay;
    if (!g_effTex) g_effTex = TexArchiveLoadNew("STAREFFTEX");
    if (!g_manTex) {
        g_manTex = TaskSpawn(0, 0, NullRoutine, "ManTex");
        if (g_manTex) g_manTex->dest = ManTexFree;
    }
    // Both forms call this, and the second call finds the manager already there and makes nothing.
    LastBoss2PlayersCreate();
}

const Form& FormOf(const PlayerWork* pw) {
    return kForms[pw->charId == SUPER_DRAVIK_ID ? 1 : 0];
}

// The range test keeps the shift inside the mask; a player number outside 0 to 7 counts as not
// frozen.
bool Frozen(const PlayerWork* pw) {
    return pw->pl >= 0 && pw->pl < 8 && (TimeStopMask & (1u << pw->pl));
}

// Maps every player number but 1 to 0, so the two-entry pad arrays below can't be indexed out of
// range.
s32 Pl(const PlayerWork* pw) {
    return pw->pl == 1 ? 1 : 0;
}
bool JumpHeld(const PlayerWork* pw) {
    return PadJumpHeld[Pl(pw)] != 0;
}
bool JumpPressed(const PlayerWork* pw) {
    return PadJumpPressed[Pl(pw)] != 0;
}
bool ActionHeld(const PlayerWork* pw) {
    return PadActionHeld[Pl(pw)] != 0;
}
bool ActionPressed(const PlayerWork* pw) {
    return PadActionPressed[Pl(pw)] != 0;
}
bool StickMoved(const TaskData1* d, const PlayerWork* pw) {
    f32 m = 0.0f;
    return PlayerGetStick(d, pw, nullptr, &m) && m > 0.0f;
}

void Sound(SeId id, TaskData1* d, s8 volume) {
    SeStartAt(id, &d->pos, d, 0, 0);
    SeSetVolume(d, id, volume);
}

// A motion outside the table becomes motion 0, so a request that arrives with a wild argument
// can't index past the table's end.
void Motion(PlayerWork* pw, s32 n) {
    pw->motion.request = (s16)(n >= 0 && n < SUPER_MOTION_COUNT ? n : 0);
}

// Rising or sinking from the hover or the flight: the dash bit, the sound and a short rumble.
void Vertical(TaskData1* d, PlayerWork* pw, u8 action, bool up) {
    d->action = action;
    // Only a speed short of 2.7 in the wanted direction is raised: a form sinking at -1 jumps
    // straight to 2.7, one already rising at 3.5 keeps 3.5. Movement then steers the speed on
    // toward its target.
    if (up && pw->spd.y < 2.7f) pw->spd.y = 2.7f;
    if (!up && pw->spd.y > -2.7f) pw->spd.y = -2.7f;
    d->status |= 0x400;
    // Rising and sinking from the hover (61, 62) take motions 90 and 92, from the flight (63, 64)
    // 94 and 96. The overlay's extra dash part relies on all of these lying within 90 to 97.
    Motion(pw, action == 61 ? 90 : action == 62 ? 92 : action == 63 ? 94 : 96);
    Sound(4, d, 76);
    VibStart(pw->pl, 15, 0, 4);
}

// The requested pose is over: its end was reached, or it has no motion to play (a missing
// motion file), so that the logic runs on without it.
bool PoseOver(const PlayerWork* pw) {
    return (pw->motion.flags & PLMOT_FLAG_DONE) || PlayerMotionFrameCount(&pw->motion, pw->motion.request) == 0;
}

// Dropping the dash bit here also takes away the attack level and the dash overlay. The motion is
// the caller's choice because 99, used after a hit, makes the hover glide without the stick, while
// 87 gives control back at once.
void ToHover(TaskData1* d, PlayerWork* pw, s32 motion) {
    d->action = 59;
    d->status &= (u16)~0x400;
    Motion(pw, motion);
}

// The timer doubles as the time of grace after a hit: while it runs, it is counted down, the hit
// bit is cleared and no damage check is made. Invincibility zeroes the timer and skips the check
// altogether.
void Damage(TaskData1* d, SuperTarvoWork* sw) {
    PlayerWork* pw = &sw->hero.head;
    if (pw->status & PLWS_INVINCIBLE) {
        d->status |= 0x8000;
        d->timer = 0;
        return;
    }
    if (d->timer > 0) {
        d->timer--;
        d->status &= (u16)~PLST_HIT;
        return;
    }
    PlayerDamageCheck(d, pw);
    // A timer still at zero after the check means that no hit was taken, so the 0x8000 bit goes
    // out. It therefore stays lit through the whole countdown and drops on the first unharmed
    // frame after it.
    if (d->timer <= 0) {
        d->status &= (u16)~0x8000;
        return;
    }
    Sound(FormOf(pw).hurt, d, 127);
    d->status &= (u16)~(0x1000 | 0x400);
    d->status |= 0x8000;
    pw->status &= (u16)~(PLWS_NBARRIER | PLWS_TBARRIER);
    d->action = 15;
    Motion(pw, 21);
    d->status &= (u16)~PLST_HIT;
    // The form is thrown backward. The speed also matters to the rules that run later in the same
    // frame, which end action 15 as soon as the form stands still without the stick.
    pw->spd.x = -pw->phys.jogSpeed;
}

// 1 when a request was taken (the action step then ends).
s32 Requests(TaskData1* d, PlayerWork* pw) {
    if (!(d->status & PLST_REQUEST)) return 0;
    switch (d->index) {
    case PLREQ_POSE:
        // Neither the rules nor the movement step handle action 18, so the form stays put in its
        // pose until another request or a hit changes the action. The speed is cleared so that
        // nothing of the old flight is left on release.
        d->action = 18;
        Motion(pw, pw->requestArg);
        pw->spd = {0.0f, 0.0f, 0.0f};
        break;
    case PLREQ_RELEASE:
        d->action = 59;
        // An argument of 0 stands for the hover motion 87, so a release can't ask for motion 0.
        Motion(pw, pw->requestArg ? pw->requestArg : 87);
        break;
    case 33:
        d->action = 53;
        Motion(pw, pw->requestArg);
        break;
    case PLREQ_STOP:
        d->action = 59;
        Motion(pw, 87);
        d->status &= (u16)~0x3C;
        pw->status &= (u16)~0xC003;
        break;
    case PLREQ_MISSED:
        d->action = 57;
        Motion(pw, 59);
        // OutOfRings counts its delay in actCount, so it has to start from zero here.
        pw->actCount = 0;
        VoiceStart(2, FormOf(pw).missVoice);
        break;
    default:
        return 0;
    }
    d->status &= (u16)~(0x2000 | 0x400 | 0x100);
    return 1;
}

// Turns by at most 0x100 a frame (0x200 above the dash speed) keeping the speed.
void TurnAtSpeed(TaskData1* d, const PlayerWork* pw, KZS_ANGLE target) {
    const s32 limit = pw->spd.x > pw->phys.dashSpeed ? 0x200 : 0x100;
    // The cast to 16 bits picks the shorter way round. From 0xFF00 to 0x0100 the difference is
    // 0x200, which the lower limit cuts to 0x100, and the heading wraps to 0 instead of turning
    // back through almost the full circle.
    s32 diff = (s16)(target - d->ang[1]);
    if (diff > limit) diff = limit;
    if (diff < -limit) diff = -limit;
    d->ang[1] = (d->ang[1] + diff) & 0xFFFF;
}

// Works out the frame's acceleration in the form's own frame, x being forward, and may turn the
// form, but moves nothing; Move does that afterwards. With stick false the pad is not read at all,
// which is how the glide works.
void Fly(TaskData1* d, TaskWork64* w, PlayerWork* pw, bool stick) {
    const PlayerPhysics& p = pw->phys;
    // The outside push is turned into the form's frame before drag and thrust are added, because
    // those are worked out there. The manager uses this push to carry off a form that has run out
    // of rings.
    KZS_VECTOR acc = PlayerMove(w)->push;
    VecWorldToLocal(&acc, d);
    KZS_ANGLE dir = 0;
    f32 m = 0.0f;
    const bool held = stick && PlayerGetStick(d, pw, &dir, &m) && m > 0.0f;
    const f32 s = pw->spd.x, cruise = p.speedCap;
    if (!held) {
        // Drag is added rather than subtracted, so the coefficients themselves have to be negative
        // to slow the form. Without the stick, speeds above jogSpeed are dragged in full, and
        // lower ones only by their excess over the cruising speed.
        if (s > p.jogSpeed)
            acc.x += p.dragX * s;
        else if (s > cruise)
            acc.x += p.dragX * (s - cruise);
        else if (s < 0.0f)
            acc.x += p.dragX * s;
    } else if (s > cruise) {
        acc.x += 1.7f * p.dragX * (s - cruise);
    } else if (s < 0.0f) {
        acc.x += p.dragX * s;
    }
    acc.y += p.dragY * pw->spd.y;
    acc.z += p.dragZ * pw->spd.z;
    f32 thrust = 0.0f;
    if (!held) {
        // The sign follows the direction of travel so that one constant works against motion both
        // ways; at a standstill there is no thrust, or the form would creep.
        thrust = s > 0.0f ? p.slowDown : s < 0.0f ? -p.slowDown : 0.0f;
        pw->stickAccel = 0.0f;
    } else {
        // The share of runAccel depends on the speed band, tested from the fastest down. Below
        // walkSpeed a light tilt gets thrust only up to 0.4 of it: with m at 0.4 a resting form
        // gets half of runAccel, while one at half of walkSpeed gets none, so a gentle push stays
        // slow.
        if (s >= cruise)
            thrust = p.runAccel * m * (pw->slope < 0.0f ? 1.0f : 0.4f);
        else if (s >= p.runSpeed)
            thrust = p.runAccel * m;
        else if (s >= p.jogSpeed)
            thrust = p.runAccel * m * (m <= 0.9f ? 0.3f : 1.0f);
        else if (s >= p.walkSpeed)
            thrust = p.runAccel * m;
        else if (m > 0.6f)
            thrust = p.runAccel * m;
        else if (s < 0.4f * p.walkSpeed)
            thrust = p.runAccel * (m > 0.5f ? m : 0.5f);
        // The first branch that fits wins. 0x1000 is 22.5 degrees: a resting form further off than
        // that turns on the spot without thrust, and a fast one brakes while it turns. The last
        // branch is left with speeds below the midpoint of walkSpeed and jogSpeed, since the brake
        // takes the faster ones.
        const s32 diff = (s16)(dir - d->ang[1]);
        const s32 ad = diff < 0 ? -diff : diff;
        if (s == 0.0f && ad > 0x1000) {
            PlayerMove(w)->target[1] = dir;
            thrust = 0.0f;
            PlayerTurnLimited(d, pw, dir);
        } else if (s >= (p.walkSpeed + p.jogSpeed) * 0.5f && ad > 0x1000) {
            thrust = p.slowDown;
            PlayerTurnToAngle(d, pw, dir);
        } else if (s > p.walkSpeed && ad < 0x1000) {
            TurnAtSpeed(d, pw, dir);
        } else if (s > p.walkSpeed && s <= p.runSpeed && ad > 0x2000) {
            thrust *= 0.8f;
            PlayerTurnToAngle(d, pw, dir);
        }
        pw->stickAccel = thrust;
    }
    pw->accel = {acc.x + thrust, acc.y, acc.z};
}

// The acceleration and any change to the vertical speed must be in place before this is called,
// since it is what carries them into the position. The speed is turned back to the form's frame
// last, after the collision step.
void Move(TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    PlayerMoveIntegrate(d, pw, w);
    PlayerColliStep(d, w, pw);
    PlayerSpeedToLocal(d, w, pw);
}

// The rules of the current action.
void Rules(TaskData1* d, SuperTarvoWork* sw) {
    PlayerWork* pw = &sw->hero.head;
    const bool stick = StickMoved(d, pw);
    switch (d->action) {
    case 0:
    case 59:
        if (stick && PlayerStickInUse(d, pw)) {
            d->action = 60;
            Motion(pw, 88);
        } else if (JumpHeld(pw)) {
            Vertical(d, pw, 61, true);
        } else if (ActionHeld(pw)) {
            Vertical(d, pw, 62, false);
        }
        break;
    case 60:
        if (!stick && pw->spd.x == 0.0f) {
            // Landing in the hover takes both a released stick and a forward speed of exactly
            // zero, so a form that is still coasting remains in flight.
            ToHover(d, pw, 87);
        } else if ((JumpPressed(pw) || ActionPressed(pw)) && SuperTarvoHomingLock(d, pw)) {
            d->action = 67;
            d->status |= 0x400;
            sw->homingFrames = 0;
            Motion(pw, 89);
            Sound(4, d, 76);
            VibStart(pw->pl, 7, 0, 3);
        } else if (JumpHeld(pw)) {
            Vertical(d, pw, 63, true);
        } else if (ActionHeld(pw)) {
            Vertical(d, pw, 64, false);
        }
        break;
    case 61:
    case 62: {
        const bool up = d->action == 61;
        if (stick) {
            // The move to the steered rise or sink goes around Vertical, so the sound, the rumble
            // and the speed push don't come a second time. The dash bit is already set.
            d->action = up ? 63 : 64;
            Motion(pw, up ? 94 : 96);
        } else if (up ? !JumpHeld(pw) : !ActionHeld(pw)) {
            ToHover(d, pw, 87);
        }
        break;
    }
    case 63:
    case 64:
        if (d->action == 63 ? !JumpHeld(pw) : !ActionHeld(pw)) {
            d->action = 60;
            d->status &= (u16)~0x400;
            Motion(pw, 88);
        }
        break;
    case 67:
        if (!stick && pw->spd.x == 0.0f) {
            ToHover(d, pw, 87);
        } else if (!(JumpHeld(pw) || ActionHeld(pw)) || ++sw->homingFrames > 121 || !SuperTarvoHomingLock(d, pw)) {
            d->action = 60;
            d->status &= (u16)~0x400;
            Motion(pw, 88);
        }
        break;
    case 15:
        // The timer is tested along with the pose because the done flag may still be that of the
        // motion before the hit.
        if ((PoseOver(pw) && d->timer <= 0) || (!stick && pw->spd.x == 0.0f)) ToHover(d, pw, 99);
        break;
    case 53:
        if (PoseOver(pw)) ToHover(d, pw, 87);
        break;
    case 54:
        if ((d->status & PLST_REQUEST) && d->index == PLREQ_RELEASE) ToHover(d, pw, 87);
        break;
    // The manager sets action 66 for its hand-over poses; the form drops back to the hover by
    // itself when the pose is over.
    case 66:
        if (PoseOver(pw)) ToHover(d, pw, 87);
        break;
    default:
        break;
    }
}

// The attack level sits in bits 0-1 of the body's state and the defence level in bits 2-3: dashing
// gives 2 and 1, so 6, invincible 3 and 3, so 15, and plain flight 0. The upper four bits are
// kept.
void Levels(TaskData1* d, const PlayerWork* pw) {
    ColliInfo* ci = d->colli;
    if (!ci || !ci->shapes || ci->shapeCount < 2) return;
    ColliShape& body = ci->shapes[0];
    u8 defence = 0, attack = 0;
    if (pw->status & PLWS_INVINCIBLE) {
        defence = attack = 3;
    } else if (d->status & 0x400) {
        defence = 1;
        attack = 2;
    }
    body.state = (u8)((body.state & ~0xF) | attack | (defence << 2));
    if (!(pw->status & PLWS_INVINCIBLE) && (d->status & 0x400))
        body.attr |= 0x4000u;
    else if (!(pw->status & PLWS_INVINCIBLE))
        body.attr &= ~0x4000u;
    const u8 a = d->action;
    // Bit 0x10 switches a shape off, so it is cleared during the vertical moves and homing and set
    // in all other actions.
    if ((a >= 61 && a <= 64) || a == 67)
        ci->shapes[1].attr &= ~0x10u;
    else
        ci->shapes[1].attr |= 0x10u;
}

// The body shape's centre stands for the form in effects and overlays; without shapes the position
// takes its place.
KZS_VECTOR BodyPoint(const PlayerWork* pw, const TaskData1* d) {
    const KZS_VECTOR c = d->colli && d->colli->shapes ? d->colli->shapes[0].centre : d->pos;
    (void)pw;
    return c;
}

void ColliTail(Task* task, TaskData1* d, PlayerWork* pw) {
    const s16 cur = pw->motion.cur;
    // The form leaves the collision lists in motions 54 and 85, in action 54, and in a few poses
    // while it is frozen. This reads the current motion, not the requested one, so it has to
    // follow the motion step.
    const bool pose = cur == 54 || cur == 85;
    if (pose || d->action == 54 || (Frozen(pw) && (cur == 100 || cur == 101 || cur == 102 || cur == 112 || cur == 113))) {
        ColliReset(task);
        return;
    }
    ColliEnlist(task);
    const f32 v = std::sqrt(pw->spd.x * pw->spd.x + pw->spd.y * pw->spd.y + pw->spd.z * pw->spd.z);
    // The radius grows by the length of the speed, so that a form at speed 10 is still tested
    // against what it may reach within the frame.
    ColliSetRadius(task, nullptr, v + pw->phys.radius);
}

// Out of rings: after 41 frames the fading pose, with a burst of ring sparkles.
void OutOfRings(TaskData1* d, PlayerWork* pw) {
    // The count is tested before it goes up: the calls with 0 to 40 pass, and the 42nd call
    // bursts. Once motion 104 is current, the burst isn't repeated.
    const bool past = pw->actCount > 40;
    pw->actCount++;
    if (!past || pw->motion.cur == 104) return;
    Motion(pw, 104);
    const KZS_VECTOR c = BodyPoint(pw, d);
    for (s32 i = 0; i < 15; i++) {
        // Each sparkle gets a point on a shell around the body. With all three random values at
        // 0.5, the radius is 7.5, the pitch 0 and the yaw 0x8000, which puts it 7.5 units from the
        // centre toward negative x.
        const f32 radius = 5.5f + 4.0f * BossRandom();
        const s32 pitch = 0x4000 - (s32)(0x8000 * BossRandom());
        const s32 yaw = (s32)(0x10000 * BossRandom());
        const KZS_VECTOR at = {c.x + radius * kzCos(pitch) * kzCos(yaw), c.y + radius * kzSin(pitch),
                               c.z + radius * kzCos(pitch) * kzSin(yaw)};
        const KZS_VECTOR v = {-0.1f - 0.3f * BossRandom(), 0.1f - 0.15f * BossRandom(), 0.2f * BossRandom() - 0.1f};
        RingSparkleSpawn(&at, &v, 2.0f + BossRandom());
    }
}

void Movement(TaskData1* d, TaskWork64* w, SuperTarvoWork* sw) {
    PlayerWork* pw = &sw->hero.head;
    const u8 a = d->action;
    // Hovering, hurt, posing and missed forms leave no speed lines, however fast they are carried
    // along.
    const bool lines = a != 0 && a != 15 && a != 53 && a != 57 && a != 59;
    if (lines && pw->spd.x > pw->phys.runSpeed) {
        const KZS_VECTOR at = BodyPoint(pw, d);
        LineEffectSpawn(pw->pl, (s32)(BossRandom() * 3.0f), &at, &PlayerMove(w)->velocity);
    }
    switch (a) {
    case 0:
    case 59:
        if (pw->motion.cur == 99) {
            SuperTarvoGlideStep(d, w, pw);
        } else {
            // Motion 99 is the one played after a hit; while it is current the branch above
            // ignores the stick, and here steering is back.
            PlayerGroundSteer(d, w, pw);
            SuperTarvoFlyStep(d, w, pw);
        }
        Move(d, w, pw);
        break;
    case 60:
    case 61:
    case 62:
    case 63:
    case 64:
        SuperTarvoFlyStep(d, w, pw);
        // These targets replace the vertical speed after the flight step and before the move, so
        // they count in this very frame. A straight rise or sink builds slowly toward 4, a steered
        // one settles faster at 2.
        if (a == 61) pw->spd.y = FloatApproach(pw->spd.y, 4.0f, 0.1f);
        if (a == 62) pw->spd.y = FloatApproach(pw->spd.y, -4.0f, 0.1f);
        if (a == 63) pw->spd.y = FloatApproach(pw->spd.y, 2.0f, 0.4f);
        if (a == 64) pw->spd.y = FloatApproach(pw->spd.y, -2.0f, 0.4f);
        Move(d, w, pw);
        break;
    case 67:
        // No drag or thrust may act here, or it would bend the velocity that the homing lock has
        // just set in the action step.
        pw->accel = {0.0f, 0.0f, 0.0f};
        Move(d, w, pw);
        if (GameFrameCount & 1) DashAfterimageSpawn(pw->pl);
        break;
    case 15:
    case 57:
        SuperTarvoGlideStep(d, w, pw);
        Move(d, w, pw);
        if (a == 57) OutOfRings(d, pw);
        break;
    case 58:
        PlayerFreeMove(pw, d);
        break;
    default:
        break;
    }
}

// The aura sways with the speed of the body.
void AuraDeform(SuperTarvoWork* sw, const TaskData1* d) {
    PlayerWork* pw = &sw->hero.head;
    const KZS_VECTOR b = BodyPoint(pw, d);
    const KZS_VECTOR m = {b.x - sw->bodyPrev.x, b.y - sw->bodyPrev.y, b.z - sw->bodyPrev.z};
    // The point is stored before the test for an aura, so it stays current whether or not the
    // model could be made.
    sw->bodyPrev = b;
    ModelDeform* a = sw->aura;
    if (!a) return;
    const Form& f = FormOf(pw);
    const f32 v = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z) * f.deformRate;
    // The amplitude is only raised here, to match the speed: at 10 units a frame the hero's aura
    // gets 2.5 and the rival's 2.0. A slower frame leaves it to the deformer.
    if (v > std::fabs(a->amplitude)) a->amplitude = v;
    if (v >= f.deformFast) {
        // In the fast case the phase jumps by a random step, so the aura flickers instead of
        // swaying evenly; at middling speed it is pinned to 0x4000, a quarter turn.
        const f32 r = BossRandom();
        a->phase += f.charId == SUPER_TARVO_ID ? (s32)(8192.0f + 8192.0f * r) : (s32)(6144.0f + 4096.0f * r);
    } else if (v > 0.4f) {
        a->phase = 0x4000;
    }
    ModelDeformApply(a);
}

// Once the stage is cleared both forms are shown, whichever was active.
bool Shown(const PlayerWork* pw) {
    return StageCleared || pw->pl == LastBoss2Active();
}
} // namespace

const PlayerMotionEntry* const SuperTarvoMotionTable = kTable.data();

void SuperTarvoCreate(s32 player) {
    Create(kForms[0], player);
}

void SuperRivalCreate(s32 player) {
    Create(kForms[1], player);
}

// The deformer's contents are released before its own memory, and the form is unregistered before
// its textures and files go. The shared effect textures are left alone, since the holder task owns
// them.
void SuperTarvoDestroy(Task* task) {
    SuperTarvoWork* sw = WorkOf(task);
    if (!sw) return;
    if (sw->aura) {
        ModelDeformFree(sw->aura);
        MemFreeG(sw->aura, kSource, 520);
        sw->aura = nullptr;
    }
    FigureUnregister(task, &sw->hero.head);
    FigureTexListFree(sw->hero.texList, kSource, 524);
    FigureFilesFree(sw->hero.modelFile, sw->hero.motionFile);
}

// Does more than test: on success it turns the form and sets its velocity, so call it only when
// homing is really meant. It returns 0 without changing anything when there is no weak point, when
// that is already hit, or out of range.
s32 SuperTarvoHomingLock(TaskData1* d, PlayerWork* pw) {
    const LastBoss2Extra* x = LastBoss2ExtraOf(LastBoss2Task);
    const Task* weak = x ? x->weakPoint : nullptr;
    const WeakPointRec* r = WeakPointRecOf(weak);
    if (!r || !weak->data1 || (weak->data1->status & 0x4)) return 0;
    KZS_VECTOR v = {r->world.x - d->pos.x, r->world.y - d->pos.y, r->world.z - d->pos.z};
    const f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A length of zero is refused as well, since the division below needs a real direction. For an
    // offset of (60, 0, 80) the length is 100 and the velocity becomes (6, 0, 8).
    if (len > 200.0f || len <= 0.0f) return 0;
    v = {v.x / len, v.y / len, v.z / len};
    PlayerFaceVector(pw->pl, v.x, v.y, v.z);
    PlayerSetVelocity(pw->pl, v.x * 10.0f, v.y * 10.0f, v.z * 10.0f);
    return 1;
}

void SuperTarvoGlideStep(TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    Fly(d, w, pw, false);
}

void SuperTarvoFlyStep(TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    Fly(d, w, pw, true);
}

void SuperTarvoAction(TaskData1* d, TaskWork64* w, SuperTarvoWork* sw) {
    (void)w;
    PlayerWork* pw = &sw->hero.head;
    // Damage goes first so that a request in the same frame has the last word over the hurt
    // action.
    Damage(d, sw);
    if (Requests(d, pw)) return;
    Rules(d, sw);
}

void SuperTarvoExec(Task* task) {
    TaskData1* d = task->data1;
    TaskWork64* w = task->work64;
    SuperTarvoWork* sw = WorkOf(task);
    if (!d || !w || !sw) return;
    PlayerWork* pw = &sw->hero.head;
    PlayerPreExec(task, d, w, pw);
    // Read once, so that the whole frame is treated as either frozen or running. A frozen form
    // skips its action, movement, motion and aura, yet still refreshes its collision levels and
    // shapes.
    const bool frozen = Frozen(pw);
    if (!frozen) SuperTarvoAction(d, w, sw);
    Levels(d, pw);
    if (frozen) {
        TarvoShapesPlace(d, &sw->hero);
        ColliTail(task, d, pw);
        PlayerFrameStart(d, w, pw);
        return;
    }
    Movement(d, w, sw);
    // Comes after the action and the movement, because both may request a motion, and before the
    // collision step, which looks at the current one.
    FigureMotionStep(pw, SUPER_MOTION_COUNT);
    AuraDeform(sw, d);
    TarvoShapesPlace(d, &sw->hero);
    ColliTail(task, d, pw);
    PlayerFrameStart(d, w, pw);
}

void SuperTarvoDisplay(Task* task) {
    TaskData1* d = task->data1;
    SuperTarvoWork* sw = WorkOf(task);
    if (!d || !sw || !Shown(&sw->hero.head)) return;
    PlayerWork* pw = &sw->hero.head;
    // What the last draw kept is stale now: without a body drawn the effects fall back.
    TarvoNodeMatricesForget(pw->pl);
    const PlayerMotionCtrl& m = pw->motion;
    if (!m.entries) return;
    // An index outside the table falls back to entry 0, so that a bad motion number still draws a
    // valid pose.
    const s32 entry = m.cur >= 0 && m.cur < SUPER_MOTION_COUNT ? m.cur : 0;
    const s32 number = m.entries[entry].motion;
    KZS_OBJECT* model = ModelOf(m.entries[entry].model);
    KZS_MOTION* motion = number >= 0 && number < PLAYER_MOTION_MAX ? PlayerMotionTbl[number].motion : nullptr;
    // This is the last early return: the draw state changed by FootStateBegin below must reach
    // FootStateEnd, so new exits belong above it.
    if (!model || !motion) return;
    // The draw flags 0x2400 (unless the light byte is 1 or 5) and the texture attribute's bit
    // 0x200 cleared, both put back after the draw, as for every player body.
    FootStateBegin(pw);
    StageLightSetForPlayer(pw->pl);
    FootViewStore(d, pw, SUPER_MOTION_COUNT);
    // The body draws with its character's node hook: the hand, foot, head and body points for
    // the effects, the look-at task and the afterimage, and the rival's shoe matrices.
    // Without its archive's textures the body is posed and not drawn, and the hook still keeps
    // those points.
    kzSetNodeHook(TarvoNodeHookOf(pw));
    const bool drawn = TexListSetIfLoaded(sw->hero.texList);
    if (kzPushMatrix()) {
        FootPoseBase(d);
        kzScale(d->scale.x, d->scale.y, d->scale.z);
        if (drawn)
            kzDrawMotion(motion, model, m.frame);
        else
            kzPoseMotion(motion, model, m.frame);
        kzPopMatrix();
    }
    FootStateEnd();
}

// Gives 0 until the aura is to show, then a grey whose four bytes are equal. The integer division
// first yields 1 at frame 14471, for level 129 or 0x81818181; frame 18000 gives 51, level 179 and
// 0xB3B3B3B3. Levels above 255 are held at full white.
u32 SuperAuraColour(s32 frame) {
    const s32 g = (frame - 14400) * 255 / 18000;
    if (g <= 0) return 0;
    const u32 level = (u32)(g + 128);
    return level > 255 ? 0xFFFFFFFFu : level * 0x01010101u;
}

// The order of the tests is the priority, so the dash hides the aura and the flash of motion 100
// hides both. A lost stage blocks only the aura.
u8 SuperEffectPick(s8 charId, s32 motion, bool dashing, bool lost, s32 frame) {
    if (charId == SUPER_DRAVIK_ID && motion >= 8 && motion <= 10) return SUPER_EFF_JETS;
    if (motion == 100) return SUPER_EFF_FLASH;
    if (dashing) return SUPER_EFF_DASH;
    return !lost && SuperAuraColour(frame) ? SUPER_EFF_AURA : SUPER_EFF_NONE;
}

namespace {
// Where no body was drawn this frame (its model or motion missing) no shoe matrix is kept: the
// jets then sit at four fixed points of the form's back, in its own frame.
constexpr KZS_VECTOR kJetPoints[4] = {{-1.5f, 2.0f, -2.0f}, {1.5f, 2.0f, -2.0f}, {-1.0f, -1.0f, -1.5f},
                                      {1.0f, -1.0f, -1.5f}};

// One effect model at the body point, turned with the form and moved by a point in its frame,
// its texture set when tex >= 0.
void EffectModelDraw(s32 n, const TaskData1* d, const KZS_VECTOR& at, const KZS_VECTOR& local, s32 tex, bool scaled) {
    KZS_OBJECT* obj = ModelOf(n);
    if (!obj || !obj->model) return;
    if (tex >= 0) ModelTextureNumberSet(static_cast<KZS_CHUNK_MODEL*>(obj->model), tex);
    if (!kzPushMatrix()) return;
    // The order matters: the offset comes after the turns and the scale, so it is measured along
    // the form's own axes. The heading is negated and masked back to 16 bits, 0x4000 becoming
    // 0xC000.
    kzTranslateOpt(nullptr, at.x, at.y, at.z);
    kzRotateYOpt(-d->ang[1] & 0xFFFF, nullptr);
    if (d->ang[0]) kzRotateXOpt(d->ang[0], nullptr);
    if (d->ang[2]) kzRotateZOpt(d->ang[2], nullptr);
    if (scaled && d->scale.x > 0.0f && d->scale.y > 0.0f && d->scale.z > 0.0f)
        kzScaleOpt(nullptr, d->scale.x, d->scale.y, d->scale.z);
    if (local.x != 0.0f || local.y != 0.0f || local.z != 0.0f) kzTranslateOpt(nullptr, local.x, local.y, local.z);
    kzSetDrawMatrices();
    kzDrawObjectCallback(obj, kzNodeDrawModel);
    kzPopMatrix();
}

void AuraDraw(SuperTarvoWork* sw, const TaskData1* d, u32 colour) {
    if (!sw->aura || !sw->aura->copy) return;
    // The aura brightens through its own materials' colours (those opaque as loaded).
    SuperAuraMaterialsSet(sw->aura->copy, sw->auraLit, colour);
    const KZS_VECTOR b = BodyPoint(&sw->hero.head, d);
    if (!kzPushMatrix()) return;
    kzTranslateOpt(nullptr, b.x, b.y, b.z);
    // The aura takes a fixed roll of 0xD800, which is -56.25 degrees, and ignores the form's own
    // angles.
    kzRotateZOpt(0xD800, nullptr);
    kzSetDrawMatrices();
    kzDrawObjectCallback(sw->aura->copy, kzNodeDrawModel);
    kzPopMatrix();
}

// Calls visit (colour halfwords) for each coloured material chunk of a tree's polygon lists in
// tree and list order, the first 64.
template <class Visit> void AuraMaterials(const KZS_OBJECT* node, u32 depth, u32* n, const Visit& visit) {
    if (!node || depth > DATA_TREE_DEPTH_MAX) return;
    // The model and its list only where the node and the model may lead.
    const KZS_CHUNK_MODEL* model = kzNodeChunkModel(node, "SuperTarvo aura");
    if (const u32 room = kzModelPolyListRoom(model); model && model->polygonChunks && room > 0) {
        auto* list = static_cast<u16*>(model->polygonChunks);
        KzPolyChunkWalk walk;
        kzPolyChunkWalkBegin(&walk, list, room, "SuperTarvo aura");
        KzPolyChunk c;
        // Among types 16 to 63 only the odd ones are taken, as the low bit says that a diffuse
        // colour comes first: 17 passes, 18 doesn't. A body under two halfwords couldn't hold that
        // colour.
        while (*n < 64 && kzPolyChunkNext(&walk, &c) > 0)
            if (c.type >= 16 && c.type < 64 && (c.type & 1) && c.size >= 2) visit((*n)++, &list[c.body]);
    }
    u32 i = 0;
    for (const KZS_OBJECT* k = DataChildFirst(node, "SuperTarvo aura"); k; k = DataSiblingNext(k, ++i, "SuperTarvo aura"))
        AuraMaterials(k, depth + 1, n, visit);
}
} // namespace

u64 SuperAuraMaterialsLit(const KZS_OBJECT* tree) {
    u64 lit = 0;
    u32 n = 0;
    if (DataTreeNodes(tree, "SuperTarvo aura") < 0) return 0;
    AuraMaterials(tree, 0, &n, [&](u32 i, const u16* colour) {
        // The alpha is the upper byte of the second halfword. The 64-bit one is needed because the
        // material number may go up to 63.
        if ((colour[1] >> 8) == 0xFF) lit |= 1ull << i;
    });
    return lit;
}

void SuperAuraMaterialsSet(KZS_OBJECT* tree, u64 lit, u32 colour) {
    u32 n = 0;
    // An empty mask means there is nothing to recolour, so the tree isn't walked.
    if (!lit || DataTreeNodes(tree, "SuperTarvo aura") < 0) return;
    AuraMaterials(tree, 0, &n, [&](u32 i, const u16* at) {
        if (!(lit >> i & 1)) return;
        u16* c = const_cast<u16*>(at);
        // The low half is stored first, in the order in which the lit test above reads it; alpha
        // is overwritten with the rest.
        c[0] = (u16)(colour & 0xFFFF);
        c[1] = (u16)(colour >> 16);
    });
}


void SuperTarvoEffectDisplay(Task* task) {
    const TaskData1* d = task->data1;
    SuperTarvoWork* sw = WorkOf(task);
    if (!d || !sw || !Shown(&sw->hero.head)) return;
    const PlayerWork* pw = &sw->hero.head;
    const Form& f = FormOf(pw);
    // Steps through 0 to 5 and stands still while any time stop is on. Added to the base below it
    // gives textures 3 to 8 for the hero and 9 to 14 for the rival.
    if (!TimeStopMask) sw->flashCount = (u8)(sw->flashCount >= 5 ? 0 : sw->flashCount + 1);
    const s32 motion = pw->motion.cur;
    sw->effect = SuperEffectPick(pw->charId, motion, (d->status & 0x400) != 0, StageLost != 0, (s32)GameFrameCount);
    sw->effectTex =
        sw->effect == SUPER_EFF_FLASH ? (u8)((pw->charId == SUPER_DRAVIK_ID ? 9 : 3) + sw->flashCount) : 0;
    // The overlays draw only with the effects archive's textures.
    if (!TexListSetIfLoaded(g_effTex)) {
        // The choice of effect is already stored at this point, but nothing was drawn at the
        // shoes, so a flag left from an earlier frame has to go.
        sw->jetsAtNodes = 0;
        return;
    }
    const KZS_VECTOR b = BodyPoint(pw, d);
    switch (sw->effect) {
    case SUPER_EFF_JETS: {
        const s32 jets[4][2] = {{f.jet[0], f.jet[1]}, {f.jet[0], f.jet[1]}, {f.jet[0], f.jet[1]}, {f.jet[0], f.jet[1]}};
        sw->jetsAtNodes = TarvoShoePartsDraw(jets, pw->pl) ? 1 : 0;
        // The fixed points are used only if the shoe draw reports failure; otherwise the jets
        // would appear twice.
        if (sw->jetsAtNodes) break;
        const s32 model = f.jet[(GameFrameCount & 1) ? 0 : 1];
        for (const KZS_VECTOR& p : kJetPoints) EffectModelDraw(model, d, b, p, -1, false);
        break;
    }
    case SUPER_EFF_FLASH:
        EffectModelDraw(f.flash, d, b, {}, sw->effectTex, false);
        break;
    case SUPER_EFF_DASH:
        EffectModelDraw(f.dash, d, b, {}, -1, true);
        // The extra part belongs to the vertical dashes; homing runs on motion 89 and so shows the
        // dash model alone.
        if (motion >= 90 && motion <= 97) EffectModelDraw(f.dashPart, d, b, {}, -1, true);
        break;
    case SUPER_EFF_AURA:
        AuraDraw(sw, d, SuperAuraColour((s32)GameFrameCount));
        break;
    default:
        break;
    }
}
