// The bat colony (see o_dc_bat.h).
#include "src/stg25_Yorrik/o_dc_bat.h"

#include <cmath>
#include <cstdlib>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
// The five wing frames and the hanging bat (frame 5) are the data module's, each with its own
// texture list.
DataExportCache g_frames[6], g_lists[6];
// Entries 0 to 4 are the wing positions and entry 5 the hanging bat; BatDraw uses one index for
// this table, the list table and both caches, so their orders must agree.
const char* const kFrameNames[6] = {"object_stg25_bat0", "object_stg25_bat1", "object_stg25_bat2",
                                    "object_stg25_bat3", "object_stg25_bat4", "object_stg25_bat_hang"};
const char* const kListNames[6] = {"texlist_stg25_bat0", "texlist_stg25_bat1", "texlist_stg25_bat2",
                                   "texlist_stg25_bat3", "texlist_stg25_bat4", "texlist_stg25_bat_hang"};

f32 Uniform() {
    return (f32)GameRandom() / 32768.0f;
}
// The cast to s32 comes first so that a negative phase, or one past a full turn, still converts to
// an angle with a defined result.
KZS_ANGLE Ang(f32 a) {
    return (KZS_ANGLE)(s32)a;
}
// A circling phase moved on by inc, kept within a turn of zero (the same angle): grown without
// end over hours of circling it would lose the small steps to the float's precision and at last
// run past what an integer angle holds.
void PhaseTurn(f32* phase, f32 inc) {
    *phase = std::fmod(*phase, 65536.0f) + inc;
}

// The colony's SET record read apart.
struct Colony {
    KZS_VECTOR centre, roost;
    f32 u;       // roost half-length
    s32 dir;     // roosting bats face this heading
    s32 n;       // bats
    f32 g;       // flight spread
    f32 h;       // flight radius
    f32 v;       // flight speed
};
// Unpacks the colony from the SET record on each call; nothing is kept between frames. An angle x
// of 0x4020 gives a roost half-length of 32 and a heading of 0x4000.
Colony ColonyOf(const Task* task) {
    const TaskData1* d = task->data1;
    Colony c;
    c.centre = d->pos;
    c.roost = d->scale;
    c.u = (f32)(d->ang[0] & 0xFF);
    c.dir = d->ang[0] & 0xFF00;
    c.n = d->ang[1] & 0xFF;
    // The spread stays in its high byte, so it already serves as an angle amplitude: 0x2000 lets
    // the bats tilt an eighth of a turn either way.
    c.g = (f32)(d->ang[1] & 0xFF00);
    c.h = (f32)((u16)d->ang[2] % 1000); // of the 16-bit angle: a stored -496 is 65040, never negative
    // Units per frame for the straight flights, growing with spread and radius: a spread of 8192
    // and a radius of 300 give about 10.
    c.v = c.g / 8192.0f * c.h * 0.0333f;
    return c;
}

bool TwoPlayers() {
    return CameraScreenCount > 1;
}

// The point (0, y, 0) turned about X by p and Y by q, around the centre.
KZS_VECTOR Orbit(const KZS_VECTOR& c, f32 y, s32 p, s32 q) {
    // The calls apply to the point in reverse order: first the tilt about X, then the turn about
    // Y, then the move to the centre. With both angles zero the result lies straight above the
    // centre.
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, c.x, c.y, c.z);
    kzRotateY(&m, (KZS_ANGLE)q);
    kzRotateX(&m, (KZS_ANGLE)p);
    const KZS_VECTOR src = {0.0f, y, 0.0f};
    KZS_VECTOR out;
    kzCalcPoint(&m, &out, &src, 0);
    return out;
}

// The difference is taken from the goal to the bat, because Forward moves along the local negative
// z axis. Swapping the operands would send the bat away from its goal.
void Face(BatNode* b, const KZS_VECTOR& to) {
    DirToAngles(&b->pitch, b->pos.x - to.x, b->pos.y - to.y, b->pos.z - to.z, &b->heading);
}

void Forward(BatNode* b, f32 v) {
    KZS_MATRIX m = kzUnitMatrix;
    kzRotateY(&m, (KZS_ANGLE)b->heading);
    kzRotateX(&m, (KZS_ANGLE)b->pitch);
    const KZS_VECTOR src = {0.0f, 0.0f, -v};
    KZS_VECTOR step;
    kzCalcPoint(&m, &step, &src, 1);
    b->pos.x += step.x;
    b->pos.y += step.y;
    b->pos.z += step.z;
}

f32 Dist(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

// Manhattan distance (x and z) of a player to a point; very far when the player is not there.
f32 PlayerManhattan(s32 n, const KZS_VECTOR& p) {
    if (n == 1 && !TwoPlayers()) return 1.0e30f;
    const TaskData1* d = PlayerData1Tbl[n];
    if (!d) return 1.0e30f;
    return std::fabs(d->pos.x - p.x) + std::fabs(d->pos.z - p.z);
}

// Links one bat in at the head of the list and gives it its own speeds, phases and take-off goal.
// The zeroed allocation supplies the remaining fields, such as prev, roll and count.
void BatSpawnOne(Task* task, const Colony& c) {
    auto* b = static_cast<BatNode*>(MEM_CALLOC(1, sizeof(BatNode)));
    if (!b) return; // the colony has one bat fewer
    BatNode* head = BatListOf(task);
    b->next = head;
    if (head) head->prev = b;
    SlotSet(task->work64, b);
    b->owner = task;
    b->state = BAT_ROOSTING;
    // Must be set by hand: the zero left by the allocation would read as a request for
    // BAT_ROOSTING.
    b->request = -1;
    b->wingPhase = (s32)(Uniform() * 65536.0f);
    b->scale = 1.75f + 0.25f * Uniform();
    b->speedA = 96.0f + 32.0f * Uniform();
    b->speedB = 192.0f + 64.0f * Uniform();
    // An odd whole part turns the speed negative, so some bats swing the other way: 201.7 becomes
    // -201.7, while 202.3 stays.
    if ((s32)b->speedB & 1) b->speedB = -b->speedB;
    b->speedC = 192.0f + 64.0f * Uniform();
    if ((s32)b->speedC & 1) b->speedC = -b->speedC;
    b->phaseA = Uniform() * b->speedA;
    b->phaseB = Uniform() * b->speedB;
    b->phaseC = Uniform() * b->speedC;
    b->phaseD = (s32)(Uniform() * 65536.0f);
    const f32 along = Uniform() * 2.0f - 1.0f;
    // The roost line runs a quarter turn from the heading the bats face, so they hang side by side
    // along it.
    const KZS_ANGLE line = (KZS_ANGLE)(c.dir + 0x4000);
    b->roost = {c.roost.x + along * c.u * kzSin(line), c.roost.y, c.roost.z + along * c.u * kzCos(line)};
    b->pos = b->roost;
    // The height over the centre lies between half the flight radius and all of it, the same range
    // BatCircleState uses. The resulting target is the goal of each take-off of this bat.
    const f32 y0 = c.h * (0.75f + 0.25f * kzSin(Ang(Uniform() * 65536.0f)));
    const s32 p = (s32)(kzSin(Ang(Uniform() * 65536.0f)) * c.g);
    const s32 q = (s32)(kzSin(Ang(Uniform() * 65536.0f)) * c.g);
    b->target = Orbit(c.centre, y0, p, q);
}

// Releases the colony when the nearest camera is out of range of both the flight area and the
// roost. The distances are compared squared, with clip added as it stands, so clip counts as a
// squared distance. Returns 1 when the task has been handed to TaskRelease, and the caller must
// then stop.
s32 BatCullCheck(Task* task, const Colony& c) {
    const f32 d = task->setStatus ? task->setStatus->clip : 0.0f;
    f32 a = 1.0e30f, r = 1.0e30f;
    for (s32 s = 0; s < (TwoPlayers() ? 2 : 1); s++) {
        const CameraView* v = CameraViewPtr[s];
        if (!v) continue;
        const f32 ca = Dist(v->pos, c.centre), cr = Dist(v->pos, c.roost);
        if (ca * ca < a) a = ca * ca;
        if (cr * cr < r) r = cr * cr;
    }
    if (a > c.h * c.h + d && r > d + c.u * c.u) {
        task->exec = TaskRelease;
        return 1;
    }
    return 0;
}

// Holds the bat on its roost. With a player within 50 it has a 1 in 30 chance each frame to leave,
// so a colony breaks up bat by bat and not all at once.
void BatRoostState(BatNode* b) {
    b->pos = b->roost;
    if ((PlayerManhattan(0, b->roost) < 50.0f || PlayerManhattan(1, b->roost) < 50.0f) && GameRandom() % 30 == 0) {
        b->request = BAT_TAKING_OFF;
        // The drop outlasts the position reset above, since the requested state takes over at the
        // next step.
        b->pos.y -= 2.0f;
        Face(b, b->target);
    }
}

void BatTakeOffState(BatNode* b, const Colony& c) {
    // Closer than one step counts as arrived; the snap keeps the bat from overshooting and turning
    // back and forth about the goal.
    if (Dist(b->pos, b->target) <= c.v) {
        b->pos = b->target;
        b->count = 0;
        b->request = BAT_CIRCLING;
    } else {
        Forward(b, c.v);
    }
}

void BatCircleState(BatNode* b, const Colony& c) {
    // One wobble lasts 256 frames. It shifts the speeds by less than their own size, so a bat
    // speeds up and slows down but does not reverse its phases.
    b->phaseD += 256;
    const f32 wobble = kzCos((KZS_ANGLE)b->phaseD);
    PhaseTurn(&b->phaseA, b->speedA + 32.0f * wobble);
    const f32 y0 = c.h * (0.75f + 0.25f * kzSin(Ang(b->phaseA)));
    PhaseTurn(&b->phaseB, b->speedB + 64.0f * wobble);
    PhaseTurn(&b->phaseC, (b->speedC + 64.0f * wobble) * 0.25f);
    const s32 p = (s32)(kzSin(Ang(b->phaseB)) * c.g);
    // The tilt stays within the spread, but this turn swings up to a whole circle either way,
    // which carries the bat all round the centre.
    const s32 q = (s32)(kzSin(Ang(b->phaseC)) * 65536.0f);
    const KZS_VECTOR next = Orbit(c.centre, y0, p, q);
    const s32 oldHeading = b->heading;
    // Here the difference runs along the flight, opposite to Face; BatDraw makes up for it with a
    // half turn while the bat circles.
    DirToAngles(&b->pitch, next.x - b->pos.x, next.y - b->pos.y, next.z - b->pos.z, &b->heading);
    b->pos = next;
    // The s16 cast takes the short way round: from 65000 to 200 the plain difference is -64800,
    // which becomes 736.
    const s32 t = (s16)(b->heading - oldHeading);
    // A damped spring pulls the roll toward 16 times the turn of this frame, so the bat banks into
    // curves. A turn of 100 aims at a roll of 1600, and from rest the first roll speed is 4.
    b->rollSpeed = (s32)((f32)b->rollSpeed + ((f32)(t * 16 - b->roll) * 0.003f - (f32)b->rollSpeed * 0.04f));
    b->roll += b->rollSpeed;
    b->count++;
    // The bat circles for more than 420 frames before it may go home, and both players must be at
    // least 100 from its roost, twice the distance that scares it off. An absent player counts as
    // very far.
    if (b->count > 420 && PlayerManhattan(0, b->roost) >= 100.0f && PlayerManhattan(1, b->roost) >= 100.0f &&
        GameRandom() % 120 == 0) {
        b->request = BAT_RETURNING;
        const KZS_VECTOR home = {b->roost.x, b->roost.y - 2.0f, b->roost.z};
        // The heading still follows the circling convention, so it must be set anew before
        // BatReturnState calls Forward.
        Face(b, home);
    }
}

// Flies straight to a point 2 below the roost; the roosting state then lifts the bat into place.
// On the way the spring of the circling state works with a goal of zero, so the bank levels out.
void BatReturnState(BatNode* b, const Colony& c) {
    const KZS_VECTOR home = {b->roost.x, b->roost.y - 2.0f, b->roost.z};
    if (Dist(b->pos, home) <= c.v) {
        b->pos = home;
        b->request = BAT_ROOSTING;
        return;
    }
    Forward(b, c.v);
    b->rollSpeed = (s32)((f32)b->rollSpeed - ((f32)b->roll * 0.003f + (f32)b->rollSpeed * 0.04f));
    b->roll += b->rollSpeed;
}

bool Near(s32 n, const KZS_VECTOR& p) {
    if (n == 1 && !TwoPlayers()) return false;
    const TaskData1* d = PlayerData1Tbl[n];
    return d && Dist(d->pos, p) <= 150.0f;
}

// A request made in one step takes effect at the start of the next, so a frame is drawn in the
// state that computed its position.
void BatStep(BatNode* b, const Colony& c) {
    if (b->request != -1) {
        b->state = b->request;
        b->request = -1;
    }
    switch (b->state) {
    case BAT_ROOSTING: BatRoostState(b); break;
    case BAT_TAKING_OFF: BatTakeOffState(b, c); break;
    case BAT_CIRCLING: BatCircleState(b, c); break;
    default: BatReturnState(b, c); break;
    }
    // Each flying bat squeaks about once in 1333 frames, and then just when a player is within 150
    // of it.
    if (b->state != BAT_ROOSTING && Uniform() < 0.00075f && (Near(0, b->pos) || Near(1, b->pos)))
        SeStartAt(8, &b->pos, nullptr, 0, 35);
}

void BatDraw(const BatNode* b, s32 dir) {
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, b->pos.x, b->pos.y, b->pos.z);
    s32 frame = 5;
    if (b->state == BAT_ROOSTING) {
        kzRotateY(m, (KZS_ANGLE)dir);
    } else {
        const s32 w = (b->wingPhase + GameFrameCount) & 7;
        // Plays the five wing frames there and back over eight game frames: 0, 1, 2, 3, 4, 3, 2,
        // 1.
        frame = w < 5 ? w : 8 - w;
        kzRotateY(m, (KZS_ANGLE)b->heading);
        kzRotateX(m, (KZS_ANGLE)b->pitch);
        kzRotateZ(m, (KZS_ANGLE)b->roll);
        if (b->state == BAT_CIRCLING) kzRotateY(m, 0x8000);
    }
    // The texture list is set before the model is drawn; without it null is passed on in place of
    // the model.
    const bool listed = DataTextureListSetOnce(&g_lists[frame], kListNames[frame], "BAT");
    KZS_CHUNK_MODEL* model = DataChunkModelOnce(&g_frames[frame], kFrameNames[frame], "BAT");
    DrawModelUniform(listed ? model : nullptr, b->scale);
    kzPopMatrix();
}
} // namespace

BatNode* BatListOf(const Task* task) {
    return task ? SlotAs<BatNode*>(task->work64) : nullptr;
}

// The range check comes before the start, so a colony out of range allocates no bats. A count of
// zero leaves an empty list.
void BatCreate(Task* task) {
    const Colony c = ColonyOf(task);
    if (BatCullCheck(task, c)) return;
    StageObjectStart(task, BatExec, BatDisplay, BatDestruct);
    for (s32 i = 0; i < c.n; i++) BatSpawnOne(task, c);
}

void BatExec(Task* task) {
    const Colony c = ColonyOf(task);
    if (BatCullCheck(task, c)) return;
    for (BatNode* b = BatListOf(task); b; b = b->next) BatStep(b, c);
}

void BatDisplay(Task* task) {
    const s32 dir = task->data1->ang[0] & 0xFF00;
    for (const BatNode* b = BatListOf(task); b; b = b->next) BatDraw(b, dir);
}

void BatDestruct(Task* task) {
    BatNode* b = BatListOf(task);
    // The link is read before its node is freed, and the slot is cleared afterwards so that
    // BatListOf finds an empty list.
    while (b) {
        BatNode* next = b->next;
        MEM_FREE(b);
        b = next;
    }
    SlotSet(task->work64, static_cast<BatNode*>(nullptr));
}
