// The stage-33 CPU treasure hunter (see control_vireen.h).
#include "src/stg33_grothavsvireen/control_vireen.h"

#include <cmath>

#include "src/BossCommon/boss.h"
#include "src/BossCommon/boss_title.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/o_messenger.h"
#include "src/adx.h"
#include "src/figure/grotha/grotha.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg19_tarvovsdravik/control_dravik.h"
#include "src/stg20_ewvstw/rival_battle.h"
#include "src/stg33_grothavsvireen/o_updraft.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

// Plays player 2 as the rival hunter by writing that player's stick and button globals, as if
// someone held the second pad. Once a frame BattleCpuControl33 runs Step, a state machine kept in
// VireenWork, then holds both players inside the pit, advances the updraft and, outside the
// waiting and intro states, updates the camera point. Step picks its next state from distances,
// facing, remaining life and both players' actions. The small helpers read the player tables
// unchecked, so the null tests in BattleCpuControl33 must come before them.
KZS_TEXTURE_LIST TitleListGrotha = {nullptr, 0};
KZS_TEXTURE_LIST TitleListVireen = {nullptr, 0};

namespace {
constexpr const char* kFile = "stg33_grothavsvireen/control_vireen";
constexpr KZS_VECTOR kCentre = {0.0f, 0.0f, 0.0f};
// VireenCornerGlide chooses among these four points; only x and z matter for the choice, since the
// distance is taken with DistXZ.
constexpr KZS_VECTOR kCorners[4] = {
    {145.0f, 0.0f, -145.0f}, {-145.0f, 0.0f, -145.0f}, {145.0f, 0.0f, 145.0f}, {-145.0f, 0.0f, 145.0f}};

BossTitleLetter kGrothaLetters[6] = {{3, 32, 32, 6, 32, 32, 0}, {1, 32, 32, 6, 32, 32, 0}, {1, 32, 32, 6, 32, 32, 0},
                                     {1, 32, 32, 6, 32, 32, 0}, {1, 32, 32, 6, 32, 32, 0}, {1, 32, 32, 6, 32, 32, 0}};
BossTitleLetter kVireenLetters[6] = {{3, 32, 32, 6, 32, 32, 0}, {1, 32, 32, 6, 32, 32, 0}, {1, 32, 32, 6, 32, 32, 0},
                                     {1, 32, 32, 6, 32, 32, 0}, {1, 32, 32, 6, 32, 32, 0}, {1, 32, 32, 6, 32, 32, 0}};

// The unused task argument gives the release functions the callback form that the title rows in
// ControlVireenCreate take.
void ReleaseGrotha(Task*) {
    kzReleaseTextureList(&TitleListGrotha);
}
void ReleaseVireen(Task*) {
    kzReleaseTextureList(&TitleListVireen);
}

f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}

TaskData1* P1() {
    return PlayerData1Tbl[0];
}
TaskData1* P2() {
    return PlayerData1Tbl[1];
}
// A missing player 2 reads as life 0, and in Base2 as -1, which matches no character and so takes
// the branch for anyone but the hunter.
f32 Life2() {
    return PlayerWorkTbl[1] ? PlayerWorkTbl[1]->life : 0.0f;
}
s32 Base2() {
    return PlayerWorkTbl[1] ? PlayerWorkTbl[1]->baseChar : -1;
}

f32 Dist(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
f32 DistXZ(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 dx = b.x - a.x, dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}
// Dereferences both players' data without a test, so it may be called only once both are known to
// exist; the Vireen distance tests inherit this rule.
f32 D() {
    return Dist(P1()->pos, P2()->pos);
}

bool OnGround(const TaskData1* d) {
    return (d->status & 3) != 0;
}
// Reads the previous status, unlike OnGround, which looks at the current one.
bool LastOnGround(s32 player) {
    return PlayerWorkTbl[player] && (PlayerWorkTbl[player]->prevStatus & 3) != 0;
}

// Angles are 16-bit with 0x10000 as a full turn, so the mask turns -0x4000 into 0xC000. A later
// call in the same frame replaces an earlier one.
void Stick(KZS_ANGLE angle, f32 magnitude) {
    PlayerStick[1].angle = (u32)(angle & 0xFFFF);
    PlayerStick[1].magnitude = magnitude;
}
void SteerAt(const KZS_VECTOR& at, f32 m) {
    Stick(DirectionTo(P2()->pos, at), m);
}
// Turns from player 2's present heading with a step of 0x180, about 2.1 degrees, and a light stick
// of 0.2, instead of swinging straight to the target as SteerAt does.
void TurnToward(const KZS_VECTOR& at) {
    Stick(AngleApproach(P2()->ang[1], DirectionTo(P2()->pos, at), 0x180), 0.2f);
}
void Jump() {
    PadJumpPressed[1] = 1;
    PadJumpHeld[1] = 1;
}
void Attack() {
    PadActionPressed[1] = 1;
    PadActionHeld[1] = 1;
}

// Clears the counter but leaves the old limit standing. BattleCpuControl33 adds one after Step, so
// a new state's first frame sees a counter of 1. Code that writes w->state directly lets the old
// count run on instead.
void To(VireenWork* w, u8 state) {
    w->state = state;
    w->counter = 0;
}
void To(VireenWork* w, u8 state, f32 limit) {
    To(w, state);
    w->limit = (s16)limit;
}

void VoicesStop() {
    VoiceStop(0);
    VoiceStop(1);
}

bool Missed(s32 player) {
    return PlayerWorkTbl[player] && (PlayerWorkTbl[player]->status & PLWS_MISSED);
}

// The chase direction of states 2, 3 and 21: along a pit axis during the updraft, else at player 1.
void ChaseDirection(const VireenWork* w) {
    const TaskData1* p2 = P2();
    if (w->updraft == 1) {
        const s16 heading = (s16)(u16)(p2->ang[1] & 0xFFFF);
        // Heading is signed so that the size of the angle is measured the short way round. With
        // |x| the larger, heading 0x1000 gives 0x4000 and 0x9000, read as -0x7000, gives -0x4000.
        // Otherwise 0x1000 leaves 0x3000 and gives 0, while 0xF000 leaves 0x5000 and gives 0x8000.
        if (std::fabs(p2->pos.z) < std::fabs(p2->pos.x)) {
            Stick(std::abs((s32)heading) < 0x4000 ? 0x4000 : -0x4000, 1.0f);
        } else {
            const s16 off = (s16)(u16)((0x4000 - heading) & 0xFFFF);
            Stick(std::abs((s32)off) < 0x4000 ? 0 : 0x8000, 1.0f);
        }
    } else if (VireenFacing(P1(), p2)) {
        SteerAt(P1()->pos, 1.0f);
    } else {
        TurnToward(P1()->pos);
    }
}

bool ThreatNow() {
    return VireenAttackChance() && VireenThreat();
}

// Tests run in order of urgency, and those before the steering return, so a threat is answered
// without the stick being set. A threat beyond 20 units is met with an attack, a closer one with a
// jump.
void Chase21(VireenWork* w) {
    const PlayerWork* pw2 = PlayerWorkTbl[1];
    if (pw2->motion.cur == 23) {
        To(w, VR_SPECIAL);
        return;
    }
    if (ThreatNow()) {
        if (D() > 20.0f) {
            To(w, VR_CLOSE);
            Attack();
        } else {
            To(w, VR_RISE);
            Jump();
        }
        return;
    }
    ChaseDirection(w);
    if (P2()->action == GRACT_CLIMB) {
        To(w, VR_CLIMB, 60.0f);
    } else if (VireenNear()) {
        To(w, VR_CLOSE);
        Attack();
    } else if (w->counter > 300) {
        // With Random01 below 1, k starts as 0, 1 or 2. At life 4 or more it stays there and the
        // hunter circles; between 2 and 4 it becomes 2 to 4, so one case in three circles; at 2 or
        // less it is at least 3 and the hunter jumps.
        s32 k = (s32)(Random01() * 2.999f);
        if (w->updraft) {
            To(w, VR_RISE);
            Jump();
            return;
        }
        const f32 life = Life2();
        if (life > 2.0f && life < 4.0f)
            k += 2;
        else if (life <= 2.0f)
            k += 3;
        if (k <= 2) {
            To(w, VR_CIRCLE, Random01() * 360.0f + 120.0f);
        } else {
            To(w, VR_RISE);
            Jump();
        }
    }
}

void HurtChase(VireenWork* w) {
    // Goes back to the normal chase without clearing the counter, and the tests below still run
    // this frame and may replace that state.
    if (Life2() >= 3.0f) w->state = VR_CHASE;
    ChaseDirection(w);
    const TaskData1* p1 = P1();
    const TaskData1* p2 = P2();
    // There is no return here, so a threat can still turn the climb into a jump. The cleared
    // counter does keep the 120-frame branch below from running.
    if (p2->action == GRACT_CLIMB) {
        To(w, VR_CLIMB, 60.0f);
    }
    if (!VireenFar() && ThreatNow()) {
        To(w, VR_RISE);
        Jump();
    }
    if (w->counter > 120) {
        // VireenWallCheck fails only when both players are by the same wall at a similar height;
        // then a climbing or much higher player 1 draws the other taunt, and otherwise the hunter
        // jumps if within 60 units.
        if (!Missed(0) && !Missed(1) && VireenWallCheck()) {
            To(w, VR_TAUNT_B);
            RivalEventFlags[0] = 0;
            RivalEventFlags[1] = 1;
            RivalEventFlags[2] = 0;
            VoicesStop();
            VoiceStart(3, Base2() == PLBASE_HUNTER ? 2113 : 2200);
            RivalEventTimer = 120;
        } else if (p1->action == GRACT_CLIMB || (OnGround(p2) && p2->pos.y <= p1->pos.y - 10.0f)) {
            VireenTaunt(w);
        } else if (!VireenFar()) {
            To(w, VR_RISE);
            Jump();
        }
    }
}

// The circling time is 120 frames plus a random part up to the spread: 120 to 480 for 360, 120 to
// 300 for 180. During the updraft circling would end at once, so the hunter holds for 120 frames
// instead.
void AfterTaunt(VireenWork* w, f32 spread) {
    w->counter = 0;
    if (w->updraft)
        To(w, VR_HOLD, 120.0f);
    else
        To(w, VR_CIRCLE, Random01() * spread + 120.0f);
    Attack();
}

// The threat test comes before the time test, so the taunt does not end while a threat lasts, and
// a near one is struck at. The counter ends it after 120 frames even if the event timer is still
// running.
void TauntA(VireenWork* w) {
    if (P2()->timer != 0) {
        To(w, VR_CHASE);
    } else if (ThreatNow()) {
        if (D() < 20.0f) Attack();
    } else if (RivalEventTimer <= 0 || w->counter > 120) {
        AfterTaunt(w, 360.0f);
    }
}

void Step(VireenWork* w) {
    TaskData1* p1 = P1();
    TaskData1* p2 = P2();
    PlayerWork* pw1 = PlayerWorkTbl[0];
    PlayerWork* pw2 = PlayerWorkTbl[1];
    switch (w->state) {
    case VR_WAIT:
        if (StageLoopState == 16) {
            PlayerPadOn[0] = PlayerPadOn[1] = 0;
            PlayEnded = 1;
            // Written directly, so the counter is not cleared: the intro's marks at 120 and past
            // 480 include the frames spent waiting.
            w->state = VR_INTRO;
            w->limit = 480;
            const bool hunter = Base2() == PLBASE_HUNTER;
            const BossTitleDesc d = hunter ? RivalTitleCard(kGrothaLetters, 6, &TitleListGrotha)
                                           : RivalTitleCard(kVireenLetters, 6, &TitleListVireen);
            if (d.texList->count > 0)
                BossTitleCreate(nullptr, &d);
            else
                GameLogWarn("ControlVireen: the opponent's title list is not loaded; no title card");
            w->point = p2->pos;
            w->point.y = -332.5f;
            // The heading is turned by half a circle and wrapped to 16 bits, so 0x2000 becomes
            // 0xA000. The request carries the address of w->point, which CameraPoint leaves alone
            // until the intro is over.
            const CameraBossInitRequest r = {1.0f, (s32)(u16)(p2->ang[1] - 0x8000), &w->point, 160.0f, 10.0f, 0x6000};
            CameraPushBossInit(0, &r);
        }
        break;
    case VR_INTRO:
        if (w->counter == 120) {
            VoicesStop();
            VoiceStart(3, Base2() == PLBASE_HUNTER ? 2107 : 2194);
        }
        if (w->counter > w->limit) {
            const f32 at[3] = {0.0f, 300.0f, 0.0f};
            RivalIntroEnd(&w->msgShown, pw1->baseChar == PLBASE_HEROINE, at);
            To(w, VR_HOLD, 60.0f);
            // The intro camera has to come off before the battle camera is pushed, or the pop
            // would take the wrong one.
            CameraPopTop(0);
            RivalBattlePointPush(&w->point, 70.0f, 0.0f);
        }
        break;
    case VR_CHASE:
        //! A hurt opponent is marked for the hurt chase, but this frame still decides as the chase.
        if (Life2() < 3.0f) w->state = VR_HURT_CHASE;
        Chase21(w);
        break;
    case VR_CHASE2:
        Chase21(w);
        break;
    case VR_HURT_CHASE:
        HurtChase(w);
        break;
    case VR_RISE:
        // The first frame sees a counter of 1 and is skipped, because the hunter may still be
        // standing where the jump began. The same guard is used in VR_AIR.
        if (w->counter > 1 && OnGround(p2)) {
            To(w, VR_CHASE);
        } else {
            PadJumpHeld[1] = 1;
            // Zero vertical speed alone is not enough: the hunter must also be more than 30 above
            // player 1's floor height, not its own.
            if (pw2->spd.y == 0.0f && p2->pos.y > pw1->probe.floorHeight + 30.0f) To(w, VR_AIR);
        }
        break;
    case VR_AIR:
        if (w->counter > 1 && OnGround(p2)) {
            // Keeps the counter, so the time in the air counts toward the 300 frames after which
            // Chase21 changes its plan.
            w->state = VR_CHASE2;
        } else if (pw2->spd.y == 0.0f && p2->pos.y > pw1->probe.floorHeight + 30.0f) {
            To(w, VR_GLIDE);
            Jump();
            // Must follow To, which does not touch the limit; gives a glide of 180 to 420 frames.
            w->limit = (s16)(Random01() * 240.0f + 180.0f);
        }
        break;
    case VR_GLIDE:
        if (p2->action == GRACT_CLIMB) {
            To(w, VR_CLIMB, Random01() * 60.0f + 180.0f);
        } else if (p1->action == GRACT_CLIMB) {
            To(w, VR_TO_CENTRE);
        } else if (OnGround(p2) || w->counter > w->limit) {
            To(w, VR_CHASE);
        } else {
            VireenCornerGlide();
            PadJumpPressed[1] = 0;
            PadJumpHeld[1] = 1;
        }
        break;
    case VR_CLIMB:
        if (p1->action == GRACT_CLIMB) {
            To(w, VR_TO_CENTRE);
            Jump();
        } else if (p2->action == GRACT_CLIMB) {
            const bool overhead = !OnGround(p1) && VireenOverhead();
            // Holds the climb between heights 140 and 160, with no stick set inside that band,
            // until the limit is reached. The overhead case skips both the steering and the wait.
            if (!overhead) {
                if (p2->pos.y > 160.0f)
                    Stick(0, 1.0f);
                else if (p2->pos.y < 140.0f)
                    Stick(0x8000, 1.0f);
                if (w->counter < w->limit) break;
            }
            // Sets no limit, so the dive inherits the climb's: 60 frames when the climb began in a
            // chase, 180 to 240 when it began in a glide or dive.
            To(w, VR_DIVE);
            Jump();
        } else {
            To(w, VR_CHASE);
        }
        break;
    case VR_DIVE:
        if (p2->action == GRACT_CLIMB) {
            To(w, VR_CLIMB, Random01() * 60.0f + 180.0f);
        } else if (p1->action == GRACT_CLIMB) {
            To(w, VR_TO_CENTRE);
        } else if (OnGround(p2) || w->counter > w->limit) {
            w->state = VR_CHASE;
        } else {
            SteerAt(p1->pos, 1.0f);
            if (VireenBelow()) {
                Attack();
                To(w, VR_DRILL);
            } else if (w->counter < 5) {
                PadJumpPressed[1] = PadJumpHeld[1] = 0;
            } else if (w->counter == 5) {
                Jump();
            } else {
                PadJumpHeld[1] = 1;
            }
        }
        break;
    case VR_DRILL:
        if (LastOnGround(1)) {
            To(w, VR_LAND);
        } else {
            SteerAt(p1->pos, 1.0f);
            // The press was made on entering the state; from here the button is only held, so that
            // it does not count as a new press each frame.
            PadActionPressed[1] = 0;
            PadActionHeld[1] = 1;
        }
        break;
    case VR_LAND:
        // Waits while the action lies in the range from GRACT_DIG to GRACT_DIG_FAIL, then chases,
        // or goes to the air state if the hunter was off the ground.
        if (p2->action < GRACT_DIG || p2->action > GRACT_DIG_FAIL) To(w, LastOnGround(1) ? VR_CHASE : VR_AIR);
        break;
    case VR_CIRCLE:
        if (!w->updraft) {
            if (p1->action == GRACT_CLIMB) {
                To(w, VR_TO_CENTRE);
                break;
            }
            if (VireenNear()) {
                To(w, VR_CLOSE);
                break;
            }
            if (ThreatNow()) {
                if (D() > 20.0f) {
                    To(w, VR_JAB);
                    Attack();
                } else {
                    To(w, VR_RISE);
                    Jump();
                }
                break;
            }
            if (w->counter <= w->limit) {
                // 256 angle units a frame make a full turn in 256 frames, so the hunter runs after
                // a point circling player 1 at a radius of 80.
                const KZS_ANGLE a = (KZS_ANGLE)(u16)(GameFrameCount * 256);
                const KZS_VECTOR at = {p1->pos.x + 80.0f * kzSin(a), p1->pos.y, p1->pos.z + 80.0f * kzCos(a)};
                SteerAt(at, 1.0f);
                break;
            }
        }
        To(w, VR_CHASE);
        break;
    case VR_CLOSE: {
        if (LastOnGround(0))
            SteerAt(p1->pos, 0.2f);
        else if (p1->action == 10) {
            To(w, VR_CHASE);
            break;
        }
        // The pattern repeats every 128 frames: attacks fall at counts 15, 40 and 78, then 143,
        // 168 and 206. Giving up after 360 frames, or because player 1 left the ground, is tested
        // only on frames without an attack.
        const s32 low = w->counter & 127;
        if (low == 15 || low == 40 || low == 78) {
            Attack();
            if (!OnGround(p1) && VireenOverhead()) {
                reinterpret_cast<GrothaWork*>(pw2)->spinTimer = 30;
            } else if (VireenFacing(p1, p2) && low == 78) {
                To(w, VR_CHASE);
            }
        } else if (!(w->counter <= 360 && LastOnGround(0))) {
            To(w, VR_CIRCLE, Random01() * 360.0f + 120.0f);
        }
        break;
    }
    case VR_JAB:
        if (LastOnGround(0))
            SteerAt(p1->pos, 0.2f);
        else if (p1->action == 10) {
            To(w, VR_CHASE);
            break;
        }
        // Attacks at counts 8, 16 and so on up to 120; count 121 then sends the hunter off to
        // circle for 60 to 180 frames.
        if ((w->counter & 7) == 0) {
            Attack();
            if (VireenFacing(p1, p2) && (w->counter & 127) == 0) To(w, VR_CHASE);
        } else if (w->counter >= 121) {
            To(w, VR_CIRCLE, Random01() * 120.0f + 60.0f);
        }
        break;
    case VR_HOLD:
        if (w->counter > w->limit || p2->timer != 0)
            To(w, VR_CHASE);
        else if (ThreatNow())
            To(w, VR_JAB);
        break;
    case VR_TO_CENTRE:
        if (w->updraft) {
            if (OnGround(p2))
                VireenTaunt(w);
            else
                To(w, VR_CHASE);
            break;
        }
        SteerAt(kCentre, 1.0f);
        if (p2->timer != 0) {
            To(w, VR_CHASE);
        } else if (VireenNear() && ThreatNow()) {
            To(w, VR_JAB);
            Attack();
        } else if (DistXZ(p2->pos, kCentre) <= 10.0f) {
            VireenTaunt(w);
        } else if (w->counter >= 600) {
            To(w, VR_CIRCLE, Random01() * 360.0f + 120.0f);
        }
        // A taunt begun just above gets its first step in the same frame, so a threat can be
        // answered at once. The updraft branch breaks out earlier and waits for the next frame.
        if (w->state == VR_TAUNT_A) TauntA(w);
        break;
    case VR_TAUNT_A:
        TauntA(w);
        break;
    case VR_TAUNT_B:
        if (p2->timer == 0 || RivalEventFlags[1]) {
            if (RivalEventTimer > 0) {
                if (ThreatNow() && D() < 20.0f) Attack();
            } else {
                AfterTaunt(w, 180.0f);
            }
        } else {
            To(w, VR_CHASE);
        }
        break;
    case VR_SPECIAL:
        if (pw2->motion.cur != 23) {
            To(w, VR_CHASE);
        } else if (p2->pos.y < -192.0f) {
            SteerAt(kCentre, 1.0f);
        } else if (std::fabs(p2->pos.z) < std::fabs(p2->pos.x)) {
            // The two comparisons differ only when both x values are equal, which counts as behind
            // on the side where x is zero or less.
            const bool behind = p2->pos.x > 0.0f ? p2->pos.x < p1->pos.x : p2->pos.x <= p1->pos.x;
            Stick(behind ? 0x8000 : 0, 1.0f);
        } else if (p2->pos.z > 0.0f) {
            Stick(p2->pos.z > p1->pos.z ? -0x4000 : 0x4000, 1.0f);
        } else {
            Stick(p2->pos.z > p1->pos.z ? 0x4000 : -0x4000, 1.0f);
        }
        break;
    default:
        break;
    }
}

// A zero-length direction gives a zero vector instead of a division by zero, so the camera point
// then gets no sideways offset.
KZS_VECTOR UnitXZ(f32 x, f32 z) {
    const f32 l = std::sqrt(x * x + z * z);
    return l > 0.0f ? KZS_VECTOR{x / l, 0.0f, z / l} : KZS_VECTOR{0.0f, 0.0f, 0.0f};
}

void CameraPoint(VireenWork* w) {
    const TaskData1* p1 = P1();
    const TaskData1* p2 = P2();
    if (w->updraft) {
        const f32 vx = p1->pos.x - kCentre.x, vz = p1->pos.z - kCentre.z;
        // Close to the axis the outward direction would swing wildly with small steps, so the old
        // point is kept.
        if (std::sqrt(vx * vx + vz * vz) <= 20.0f) return;
        const KZS_VECTOR u = UnitXZ(vx, vz);
        const KZS_VECTOR t = {p1->pos.x + 30.0f * u.x, p1->pos.y - 15.0f, p1->pos.z + 30.0f * u.z};
        const f32 len = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
        // The share taken each frame grows with the target's distance from the origin: 0.05 at 50,
        // 0.1 at 100, and 0.1 beyond, so the two rules meet without a jump.
        const f32 k = len > 100.0f ? 0.1f : len * 0.001f;
        w->point.x = (1.0f - k) * w->point.x + k * t.x;
        w->point.y = (1.0f - k) * w->point.y + k * t.y;
        w->point.z = (1.0f - k) * w->point.z + k * t.z;
        return;
    }
    const f32 vx = p2->pos.x - p1->pos.x, vz = p2->pos.z - p1->pos.z, dy = p2->pos.y - p1->pos.y;
    const KZS_VECTOR u = UnitXZ(vx, vz);
    if (std::sqrt(vx * vx + vz * vz) > 150.0f)
        w->point = {p1->pos.x + 20.0f * u.x, p1->pos.y - 5.0f, p1->pos.z + 20.0f * u.z};
    else if (std::fabs(dy) > 80.0f)
        w->point = {p1->pos.x + 40.0f * u.x, p1->pos.y + (dy > 0.0f ? 98.0f : -62.0f), p1->pos.z + 40.0f * u.z};
    else
        w->point = {p2->pos.x, p2->pos.y + 18.0f, p2->pos.z};
}
} // namespace

VireenWork* VireenWorkOf(const Task* task) {
    return task ? reinterpret_cast<VireenWork*>(task->work16) : nullptr;
}

// True within 0x3400, about 73 degrees, to either side. The signed 16-bit difference handles the
// wrap: heading 0x0100 against direction 0xFF00 differs by 0x0200. A null argument gives 0.
s32 VireenFacing(const TaskData1* target, const TaskData1* looker) {
    if (!target || !looker) return 0;
    const s16 diff = (s16)(u16)((looker->ang[1] - DirectionTo(looker->pos, target->pos)) & 0xFFFF);
    return std::abs((s32)diff) < 0x3400 ? 1 : 0;
}

s32 VireenAttackChance() {
    return ((Life2() < 3.0f && D() < 50.0f) || VireenFacing(P1(), P2())) ? 1 : 0;
}

// The reach doubles from 25 to 50 once the hunter's life is below 3, which makes a hurt opponent
// close in from further away.
s32 VireenNear() {
    const f32 d = D();
    return (d <= 25.0f || (d < 50.0f && Life2() < 3.0f)) ? 1 : 0;
}

s32 VireenFar() {
    return D() > 60.0f ? 1 : 0;
}

// Actions 71 to 78 count at any distance, 6 and 59 only within 20 units.
s32 VireenThreat() {
    const u8 a = P1()->action;
    if (a >= 71 && a <= 78) return 1;
    return ((a == 6 || a == 59) && D() <= 20.0f) ? 1 : 0;
}

// Returns 0 only when both are past 125 on the same side and within 50 in height. With player 1 at
// x 130, a hunter at x 140 and 30 higher gives 0, one 60 higher gives 1. In a corner x is tested
// first and z is ignored.
s32 VireenWallCheck() {
    const KZS_VECTOR& a = P1()->pos;
    const KZS_VECTOR& b = P2()->pos;
    bool same;
    if (a.x > 125.0f)
        same = b.x > 125.0f;
    else if (a.x < -125.0f)
        same = b.x < -125.0f;
    else if (a.z > 125.0f)
        same = b.z > 125.0f;
    else if (a.z < -125.0f)
        same = b.z < -125.0f;
    else
        return 1;
    return (same && std::fabs(a.y - b.y) <= 50.0f) ? 0 : 1;
}

s32 VireenBelow() {
    return DistXZ(P1()->pos, P2()->pos) < 10.0f ? 1 : 0;
}

s32 VireenOverhead() {
    return (OnGround(P2()) && DistXZ(P1()->pos, P2()->pos) < 15.0f) ? 1 : 0;
}

// Looks at the corners less than 90 degrees off player 1's heading, takes the one nearest player 1
// and steers the hunter there. If none qualifies the stick is not written.
void VireenCornerGlide() {
    const TaskData1* p1 = P1();
    s32 best = -1;
    f32 bestD = 0.0f;
    for (s32 i = 0; i < 4; i++) {
        const s16 diff = (s16)(u16)((p1->ang[1] - DirectionTo(p1->pos, kCorners[i])) & 0xFFFF);
        if (std::abs((s32)diff) >= 0x4000) continue;
        const f32 d = DistXZ(p1->pos, kCorners[i]);
        if (best < 0 || d < bestD) {
            best = i;
            bestD = d;
        }
    }
    if (best >= 0) SteerAt(kCorners[best], 1.0f);
}

s32 ArenaClamp33(s32 player) {
    const TaskData1* d = player >= 0 && player < 2 ? PlayerData1Tbl[player] : nullptr;
    if (!d) return 0;
    auto clamp = [](f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; };
    const f32 x = clamp(d->pos.x, -kPitHalf, kPitHalf);
    const f32 y = clamp(d->pos.y, kPitFloor, kPitTop);
    const f32 z = clamp(d->pos.z, -kPitHalf, kPitHalf);
    // Exact comparison works here because clamp returns an unchanged value as it is; a player
    // already inside is not repositioned.
    if (x == d->pos.x && y == d->pos.y && z == d->pos.z) return 0;
    PlayerSetPosition(player, x, y, z);
    return 1;
}

// Sets exactly one of the three event flags, the first, where the taunt in HurtChase sets the
// second. VR_TAUNT_B reads that second flag to keep going.
void VireenTaunt(VireenWork* w) {
    w->state = VR_TAUNT_A;
    w->counter = 0;
    RivalEventFlags[0] = 1;
    RivalEventFlags[1] = 0;
    RivalEventFlags[2] = 0;
    VoicesStop();
    VoiceStart(3, Base2() == PLBASE_HUNTER ? 2112 : 2199);
    RivalEventTimer = 120;
}

// The work size must remain that of VireenWork, since VireenWorkOf casts the task's block to it.
Task* ControlVireenCreate() {
    static const RivalControlRules kRules = {
        .name = "ControlVireen",
        .exec = BattleCpuControl33,
        .disp = VentDraw33,
        .workSize = sizeof(VireenWork),
        .file = kFile,
        .line = 1931,
        .life = 3.0f,
        .titles = {{PLBASE_HUNTER, "TITLETEX_GROTHA", &TitleListGrotha, ReleaseGrotha},
                   {PLBASE_HEROINE, "TITLETEX_VIREEN", &TitleListVireen, ReleaseVireen}}};
    return RivalControlCreate(kRules);
}

void BattleCpuControl33(Task* task) {
    VireenWork* w = VireenWorkOf(task);
    if (!w) return;
    // These pauses also skip the counters at the end, so a state's timing resumes where it
    // stopped.
    if (MiniEventActive == 1 || (TimeStopMask & 2) || StageCleared) return;
    TaskData1* p1 = P1();
    TaskData1* p2 = P2();
    PlayerWork* pw2 = PlayerWorkTbl[1];
    if (!p1 || !p2 || !PlayerWorkTbl[0] || !pw2) return;
    // Step has no case for VR_MISSED, so the hunter makes no decisions until the reset below puts
    // it back to waiting.
    if (Missed(0) || Missed(1)) w->state = VR_MISSED;

    Step(w);

    ArenaClamp33(0);
    ArenaClamp33(1);
    UpdraftPhaseStep(w, p1, p2);
    w->ventFrame = FloatApproach(w->ventFrame, w->updraft == 1 ? 19.0f : 0.0f, 0.2f);

    // Waiting and intro are excluded, or the reset would repeat on every frame that the loop state
    // stays 7. The reset frame skips the increments, so both counters start from 0.
    if (GameFrameCount == 0 || (StageLoopState == 7 && w->state != VR_WAIT && w->state != VR_INTRO)) {
        pw2->life = 4.0f;
        if (task->child) TaskRelease(task->child);
        w->state = VR_WAIT;
        w->counter = 0;
        w->limit = 60;
        w->msgShown = 0;
        w->phaseCounter = 0;
    } else {
        w->counter++;
        w->phaseCounter++;
    }
    // The gauge is handed the address of the life value and is made only when the task has no
    // child, so there is one at a time.
    if (pw2->life > 0.0f && !task->child)
        BossGaugeCreate(task, &pw2->life);
    else if (pw2->life <= 0.0f && PlayerWorkTbl[0])
        PlayerLookAt(PlayerWorkTbl[0], PlayerTaskTbl[1], nullptr, 3);
    if (w->state != VR_WAIT && w->state != VR_INTRO) CameraPoint(w);
}
