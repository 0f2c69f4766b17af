// The vines of the jungle (stages 3, 4 and 19) and stage 3's bungee vine BANGIETUTA.
//
// Every vine hangs a chain of model nodes from a point, catches a player who touches its lower
// end (VineGrabTest), holds him at its end with a pose request, and lets him go with request 15
// or throws him. Each vine works on its own copy of a node-chain template, rewriting the joint
// angles and segment lengths every frame. The task's last word holds three private bytes: byte 0
// the time-stop mask copied at the catch (the vine moves while it is non-zero or no time stop
// runs), byte 1 a held-frame count (revolving vines), byte 2 the "thrown" flag.
//
// BANGIETUTA: a vine 2600 long hanging above its placement. A player at its end is caught, hangs
// 65 frames, drops with the stretching vine, springs back up and, when the end has risen to
// 2600 - P3 below the anchor, is thrown into the thrown jump ("ObjectTarvoJump") to the stage's
// landing point. Holding jump during the drop stretches the vine to the full 2600; otherwise it
// springs at 1600 with 30 % of its speed. SET: rotation y = heading, P1 = height of the resting
// end above the placement, P3 = level of the sprung vine. TaskData1: action 0 create / 1 run,
// index = rider, byte 3 and timer = 1 once sprung.
#pragma once
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztypes.h"

#include <cstddef>

struct Task;
struct KZS_OBJECT;
struct KZS_TEXTURE_LIST;

enum : s32 {
    BUNGEE_NODES = 23,
    BUNGEE_WAIT = 120,  // frames without a player at the end before the next catch
    VINE_HELD = -1,     // hold state while a player hangs on a vine
};

// Task last-word bytes of the vines.
enum : u32 {
    VINE_WORD_TIMESTOP = 0x000000FF,
    VINE_WORD_HELD = 0x0000FF00,
    VINE_WORD_THROWN = 0x00FF0000,
};

// The bungee vines' record (stages 3 and 4), in the task's TaskWork16 slot.
struct BungeeWork {
    KZS_VECTOR top; // anchor: placement raised by 2600
    KZS_OBJECT* nodes;
    s32 nodeCount;
    KZS_ANGLE tipPitch;
    KZS_ANGLE tipRoll;
    KZS_VECTOR tip;
    s32 hold;         // VINE_HELD, else frames since the release (to BUNGEE_WAIT)
    f32 lift;         // height of the drawn top above the anchor
    f32 slack;        // how far the sprung end is above its slack level
    f32 depth;        // how far the end hangs below the anchor (stage 4: the length)
    f32 depthSpeed;   // change of depth per frame, downwards positive
    f32 swayX, swayZ; // pendulum angles of the upper rope
    f32 rateX, rateZ; // their rates
    s32 heldFrames;   // frames since the catch (stage 3)
};
static_assert(sizeof(BungeeWork) == 80);

// ---- Shared by the vines ----------------------------------------------------------------------
// The head every vine's record starts with: its anchor point and its node copy.
struct VineHead {
    KZS_VECTOR at;
    KZS_OBJECT* nodes;
    s32 nodeCount;
};
static_assert(sizeof(VineHead) == 20);
static_assert(offsetof(BungeeWork, nodes) == offsetof(VineHead, nodes));
static_assert(offsetof(BungeeWork, nodeCount) == offsetof(VineHead, nodeCount));
// A zeroed record of size bytes (a VineHead first) holding a copy of the template's count nodes,
// in the task's TaskWork16 slot; an existing record is kept, zeroed again on a fresh copy of the
// nodes. False when a block cannot be had.
bool VineWorkCreate(Task* task, u32 size, const KZS_OBJECT* tmpl, s32 count);
// The vines' destructor: the node copy and the record freed, the slot cleared.
void VineWorkDestroy(Task* task);
// A vine set up again on the record it kept (its action put out of its two values and back to 0)
// starts empty: a rider its hold state still holds (hold below 0) is let go first.
void VineSetUpAgainLetGo(s32 hold, s32 rider);
// A template of count nodes with the given lengths (translation x), each the child of the one
// before, with the no-rotate flag; node i takes the model of the i-th node down the chain's child
// links (none where the chain is shorter, or without a chain), except the nodes whose bit is set
// in bare, and that node's sibling subtree (drawn with the vine, as the bungee's third node's).
void VineTemplateBuild(KZS_OBJECT* nodes, const f32* lengths, s32 count, u32 bare, const KZS_OBJECT* chain);
// The same with the chain the data module's export `name` (looked up through cache); returns nodes.
struct DataExportCache;
const KZS_OBJECT* VineTemplateFrom(KZS_OBJECT* nodes, const f32* lengths, s32 count, u32 bare, DataExportCache* cache,
                                   const char* name, const char* user);
// The first of players 0 and 1 whose first collision shape's centre is closer to point than the
// square root of r2; -1 when neither.
s32 VineGrabTest(const KZS_VECTOR* point, f32 r2);
// Whether a vine may move: it caught its rider during a time stop, or no time stop runs.
bool VineMotionAllowed(const Task* task);
// The vine's copy of count template nodes, each child linked to the next copy; null when the
// block cannot be had.
KZS_OBJECT* VineNodesCopy(const KZS_OBJECT* tmpl, s32 count);
void VineNodesFree(KZS_OBJECT** nodes);
// Walks count nodes from m (translate, scale when asked, rotate about Z, Y, X; zero angles
// skipped) and gives the model centre of the last node walked and the end's pitch and roll.
void VineChainWalk(KZS_MATRIX m, const KZS_OBJECT* nodes, s32 count, bool scale, KZS_VECTOR* tip,
                   KZS_ANGLE* pitch, KZS_ANGLE* roll);
// The point hand in the frame translate(tip), rotate Z by -roll, X by pitch + 0x8000, Y by turn.
KZS_VECTOR VineHandPoint(const KZS_VECTOR& tip, KZS_ANGLE pitch, KZS_ANGLE roll, KZS_ANGLE turn,
                         const KZS_VECTOR& hand);
// The frame gate of a created vine: an unknown action goes back to creation; false without a
// record, when culled (retire run; null: never culled) or with no player within 4000. With mark
// the placement is marked alive (before the range test).
bool VineFrameGate(Task* task, void (*retire)(Task*), bool mark);
// The rider posed along the vine's end: pitch + 0x8000, the heading, -roll.
void VineRiderPose(s32 rider, KZS_ANGLE pitch, KZS_ANGLE roll, KZS_ANGLE heading);
// The rider held at the hand point (-2, -7, 0) of the end turned by turn, posed with heading -turn.
void VineRiderHold(s32 rider, const KZS_VECTOR& tip, KZS_ANGLE pitch, KZS_ANGLE roll, KZS_ANGLE turn);
// Whether a held rider has to be let go: he missed, the stage is cleared or he is gone.
bool VineRiderLost(s32 rider);
// Player p caught: he takes the hanging motion, the pad shakes (15 frames, strength vib), the
// time-stop mask is copied and the vine holds him.
void VineCatch(Task* task, s32* hold, s32 p, s32 motion, s32 vib);
// The rider thrown along dir at speed: let go, the pad shakes (15 frames, strength 0) and the vine
// is marked as having thrown.
void VineThrow(Task* task, s32 rider, const KZS_VECTOR& dir, f32 speed);
// The wait after a release, counted up to wait while no time stop runs; a vine that has thrown
// its rider is let go at the wait's end.
void VineWaitStep(Task* task, s32* hold, s32 wait);
// Angle units of a value in degrees, truncated.
inline s32 VineDeg(f32 degrees) {
    return kzFloatToInt(degrees * 182.04f);
}
// The vines' display start: nothing (null) without data or record, with no player within 4000
// or a full matrix stack; else the list set and the pushed matrix at `at` turned by the heading.
KZS_MATRIX* VineDisplayPush(Task* task, const KZS_VECTOR& at);
// The vines' texture list ("zud64_green006").
KZS_TEXTURE_LIST* VineTextures();

// ---- Bungee vines ----------------------------------------------------------------------------
// The 23-node template: translations 0, 2440, 0, 10, 6, 6, 6, 10 x 7, 8, 8, 6, 10, 10, 6, 6, 6, 8.
const KZS_OBJECT* BungeeTemplate();
// The bungee vine's end under translate(top + lift), rotate Y by the heading, rotate Z by
// -0x4000 and the first count nodes.
void BungeeChainTip(Task* task, KZS_OBJECT* nodes, s32 count, KZS_VECTOR* tip, KZS_ANGLE* pitch, KZS_ANGLE* roll);
// The rope's joints from the sway (a = rate z, b = rate x, c = sway x, d = sway z, in angle
// units), the bend and the length factor e.
void BungeeJointsSet(KZS_OBJECT* nodes, s32 count, s32 a, s32 b, s32 c, s32 d, f32 bend, f32 e);
// The sway rates of a catch: player p's velocity in the vine's frame (heading), level; a player
// standing still gives two small random rates.
void BungeeCatchSway(BungeeWork* w, s32 p, KZS_ANGLE heading);
// Sway step of both bungee vines (rates limited to +-0.2, angles to +-5).
void BungeeSway(BungeeWork* w);
// Joints from the sway, the slack and the depth limit (stage 3: the sprung level), then the tip.
void BungeeShape(Task* task, BungeeWork* w);
BungeeWork* BungeeWorkOf(const Task* task);
// The first frame of both bungee vines: the work record and the node copy, the top 2600 above the
// object, the depth 2600 - P1 at rest, the sway rates (0.001, -0.001), the state 1 (also in the
// SET status); null when a block cannot be had (the vine tries again next frame).
BungeeWork* BungeeStart(Task* task);
void BungeeDisplay(Task* task);

// Stage 3's BANGIETUTA ("BANGIETUTA "): object-list routine and exec.
void BangieTutaExec(Task* task);
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* VineTextureLists[];
