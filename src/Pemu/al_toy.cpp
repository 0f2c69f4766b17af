// The garden's television and radio cassette player, placed by the garden set-ups from the
// record's toy flags, and the creature's behaviours with them: going to a set that plays,
// sitting before it and watching or listening until it falls silent, and the toy candidate.
//
// The ball rolls where it is pushed or kicked, turning its roll matrix as it goes, is carried by
// the player and held and chewed by creatures; it publishes its task, a moving flag and an
// in-water flag.
#include <cmath>

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"

#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_task.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/move.h"
#include "src/task.h"
#include "src/utility.h"

Task* AlTvTask = nullptr;
Task* AlRadioTask = nullptr;
Task* AlBallTask = nullptr;
s32 AlBallMoving = 0;
s32 AlBallInWater = 0;

namespace {
constexpr u8 kTouchOn = 175;
constexpr u8 kTouchChange = 177;

const ColliShape kSetShape = {0, COLLI_FORM_SPHERE, 0xF0, 0, 0, {0.0f, 1.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, {0, 0, 0}};
const ColliShape kRadioShape = {0, COLLI_FORM_SPHERE, 0xF0, 0, 0, {0.0f, 0.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, {0, 0, 0}};

bool Touched(Task* t, u8 tag) {
    ColliHitCursorReset();
    return ColliHitByTag(t, tag) != nullptr;
}

void ShowField(Task* t, s32 tag) {
    AlFieldCreate(tag, &t->data1->pos, 25.5f, 3600);
}

// ---- Television ----
// action: state; index: steps taken in a sequence; timer: frames since switched on; byte3:
// frames since the last screen step; ang[0]: the screen's texture id.
struct TvProgramme {
    u8 odd;
    const s32* frames;
    s32 count;
    s32 every;
};
const s32 kNoise[2] = {16, 17};
const s32 kSports[5] = {1, 2, 3, 4, 5};
const s32 kCartoon[3] = {6, 7, 8};
const s32 kDrama[3] = {9, 10, 11};
const s32 kOn[4] = {15, 14, 13, 12};
const s32 kOff[4] = {12, 13, 14, 15};

void TvStart(TaskData1* d, u8 state, const s32* frames) {
    d->action = state;
    d->index = 0;
    d->byte3 = 0;
    d->ang[0] = frames[0];
}

// The sets stand where they were placed (kept in the scale vector): a push never moves them.
void StayPut(TaskData1* d) {
    d->pos = d->scale;
}

void TvExec(Task* t) {
    TaskData1* d = t->data1;
    StayPut(d);
    if (d->action != 0) {
        ++d->timer;
        if (d->timer > 3600 && d->action != 3 && d->action != 4) d->action = 3;
    }
    switch (d->action) {
    case 0:
        d->timer = 0;
        if (Touched(t, kTouchOn)) {
            d->action = 1;
            ShowField(t, AL_FIELD_TELEVISION);
        }
        break;
    case 1:
        TvStart(d, 2, kOn);
        break;
    case 2:
        if (++d->byte3 >= 6) {
            d->byte3 = 0;
            if (++d->index >= 4) {
                const f32 r = PemuRand();
                if (r < 0.3f) {
                    d->action = 7;
                    JingleStart("pemu_g_tv_sports.adx");
                } else if (r < 0.6f) {
                    d->action = 9;
                    JingleStart("pemu_g_tv_cartoon.adx");
                } else if (r < 0.9f) {
                    d->action = 11;
                    JingleStart("pemu_g_tv_drama.adx");
                } else {
                    d->action = 5;
                }
            } else {
                d->ang[0] = kOn[d->index];
            }
        }
        break;
    case 3:
        d->ang[0] = 12;
        MusicRestart();
        TvStart(d, 4, kOff);
        break;
    case 4:
        if (++d->byte3 >= 6) {
            d->byte3 = 0;
            if (++d->index >= 4) {
                d->action = 0;
                d->timer = 0;
            } else {
                d->ang[0] = kOff[d->index];
            }
        }
        break;
    case 5:
        TvStart(d, 6, kNoise);
        break;
    case 7:
        TvStart(d, 8, kSports);
        break;
    case 9:
        TvStart(d, 10, kCartoon);
        break;
    case 11:
        TvStart(d, 12, kDrama);
        break;
    default: {
        // The even states show their programme; a change touch moves to the next one.
        const u8 s = d->action;
        if (Touched(t, kTouchChange)) {
            d->action = s == 10 ? 11 : s == 12 ? 7 : 9;
            break;
        }
        ++d->byte3;
        if (s == 6 && d->byte3 >= 3) {
            d->byte3 = 0;
            d->index ^= 1;
            d->ang[0] = kNoise[d->index];
        } else if (s == 8 && d->byte3 >= 10) {
            d->byte3 = 0;
            d->index = static_cast<u8>((d->index + 1) % 5);
            d->ang[0] = kSports[d->index];
        } else if (s == 10 && d->byte3 >= 14) {
            d->byte3 = 0;
            d->index = static_cast<u8>((d->index + 1) % 3);
            d->ang[0] = kCartoon[d->index];
        } else if (s == 12 && d->byte3 >= 151) {
            d->byte3 = 0;
            d->ang[0] = kDrama[static_cast<s32>(PemuRand() * 3.0f) % 3];
        }
        break;
    }
    }
    ColliEnlist(t);
}

void SetDestroy(Task* t) {
    ALW_Remove(t);
    if (AlTvTask == t) AlTvTask = nullptr;
    if (AlRadioTask == t) AlRadioTask = nullptr;
}

// Both sets stand on their base 1.5 below the position, turned by their yaw.
bool SetPush(Task* t) {
    const TaskData1* d = t->data1;
    if (!AlObjVisible(t, 3.0f, 3.0f, 1.0f) || !kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y - 1.5f, d->pos.z);
    kzRotateYOpt(d->ang[1], nullptr);
    return true;
}

// Whether the set's tree holds the screen (the node itself or a node with its model). The toy
// trees come whole-checked from the data module, so their links are walked by hand.
bool TreeHolds(const KZS_OBJECT* tree, const KZS_OBJECT* screen) {
    for (const KZS_OBJECT* n = tree; n; n = n->sibling) {
        if (n == screen || (screen->model && n->model == screen->model)) return true;
        if (n->child && TreeHolds(n->child, screen)) return true;
    }
    return false;
}

// The set with its screen showing the frame of the programme: the screen is drawn with the set
// where the data module gives it as a model of its own rather than as a node of the set.
void TvDisplay(Task* t) {
    KZS_OBJECT* set = AlToyModel(AL_TOY_MODEL_TV);
    if (!set || !SetPush(t)) return;
    KZS_OBJECT* screen = AlToyModel(AL_TOY_MODEL_TV_SCREEN);
    if (screen) ChunkModelTexSet(kzNodeChunkModel(screen, "garden toys"), t->data1->ang[0], nullptr);
    AlChunkObjectDrawTop(set);
    if (screen && !TreeHolds(set, screen)) AlChunkObjectDrawTop(screen);
    kzPopMatrix();
}

void RadioDisplay(Task* t) {
    KZS_OBJECT* set = AlToyModel(AL_TOY_MODEL_RADIO);
    if (!set || !SetPush(t)) return;
    const f32 sx = 1.0f + 0.05f * kzSin(t->data1->ang[2]);
    kzScale(sx, 2.0f - sx, 1.0f);
    AlChunkObjectDrawTop(set);
    kzPopMatrix();
}

// ---- Radio cassette player ----
// action: state; timer: frames since switched on; ang[2]: the bounce angle.
void RadioTrack(TaskData1* d, s32 track) {
    static const char* const kTracks[4] = {"pemu_g_radicase1.adx", "pemu_g_radicase2.adx", "pemu_g_radicase3.adx",
                                           "pemu_g_radicase4.adx"};
    d->action = static_cast<u8>(3 + track);
    JingleStart(kTracks[track]);
}

void RadioExec(Task* t) {
    TaskData1* d = t->data1;
    StayPut(d);
    switch (d->action) {
    case 0: {
        d->timer = 0;
        const s16 a = static_cast<s16>(d->ang[2]);
        d->ang[2] = a > 3072 ? a - 3072 : a < -3072 ? a + 3072 : 0;
        if (Touched(t, kTouchOn)) {
            d->action = 1;
            ShowField(t, AL_FIELD_RADIO);
        }
        break;
    }
    case 1: {
        const f32 r = PemuRand();
        RadioTrack(d, r < 0.25f ? 0 : r < 0.5f ? 1 : r < 0.75f ? 2 : 3);
        break;
    }
    case 2:
        MusicRestart();
        d->action = 0;
        break;
    default:
        if (Touched(t, kTouchChange)) RadioTrack(d, (d->action - 3 + 1) % 4);
        break;
    }
    if (d->action != 0 && d->action != 2) {
        d->ang[2] += 3072;
        if (++d->timer > 3600) d->action = 2;
    }
    AlFieldFollowKeep(t, AL_FIELD_MUSIC, 15.0f, d->action >= 3); // its music close by, wherever it stands
    ColliEnlist(t);
}

Task* SetCreate(const KZS_VECTOR* position, TaskRoutine exec, const char* name, const ColliShape* shape, s32 kind,
                TaskRoutine display) {
    Task* t = TaskSpawn(TASK_DATA1, 4, exec, name);
    if (!t) return nullptr;
    t->data1->pos = *position;
    t->data1->scale = *position;
    t->data1->ang[1] = 0x8000;
    t->disp = display;
    t->dest = SetDestroy;
    if (!ColliAttach(t, shape, 1, 4)) GameLogWarn("%s: no collision", name);
    ALW_Register(ALW_CAT_TOY, t, kind, nullptr);
    return t;
}
} // namespace

Task* TvCreate(const KZS_VECTOR* position) {
    Task* t = SetCreate(position, TvExec, "ALO_TVExecutor", &kSetShape, 2, TvDisplay);
    if (t) {
        t->data1->ang[0] = 15;
        AlTvTask = t;
    }
    return t;
}

Task* RadioCreate(const KZS_VECTOR* position) {
    Task* t = SetCreate(position, RadioExec, "ALO_RadicaseExecutor", &kRadioShape, 3, RadioDisplay);
    if (t) AlRadioTask = t;
    return t;
}

// ---- The ball ----
// action: 0 start, 1 rolling, 2 carried by the player, 3 held by a creature; timer: frames of
// the current chew; byte3: the wear (starts at 0 and wraps: the 256th chew ends it).
namespace {
constexpr u8 kTagKick = 129;
constexpr f32 kBallRadius = 0.6667f;

// The ball's record: the common record and its private part (72 bytes).
struct BallWork {
    TaskData1 common;
    f32 radius;
    s32 rollAngle;          // this frame's roll, 16-bit units
    KZS_VECTOR rollAxis;    // the axis across its way
    KZS_MATRIX rollMatrix;  // every roll so far
    u32 spare;
};
static_assert(sizeof(BallWork) - sizeof(TaskData1) == 72);
static_assert(offsetof(BallWork, rollMatrix) == 48 + 20);

void BallExec(Task* t);
BallWork* BallWorkOf(Task* t) {
    return t && t->data1 && t->exec == BallExec ? reinterpret_cast<BallWork*>(t->data1) : nullptr;
}

// On the ground the ball turns about the axis across its way by the distance it rolled.
void BallSpin(BallWork* b, const MoveWork* m) {
    const KZS_VECTOR& v = m->velocity;
    if (!(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) > 0.0001f)) {
        b->rollAngle = 0;
        return;
    }
    const KZS_VECTOR across = {-v.z, 0.0f, v.x}; // velocity x (0, 1, 0)
    const f32 l = std::sqrt(across.x * across.x + across.z * across.z);
    b->rollAxis = l > 0.0f ? KZS_VECTOR{across.x / l, 0.0f, across.z / l} : KZS_VECTOR{0.0f, 1.0f, 0.0f};
    b->rollAngle = static_cast<s32>(std::sqrt(v.x * v.x + v.z * v.z) * b->radius * 10430.38f);
    if (b->rollAngle == 0) return;
    // The axis lies in the world: this roll comes after every roll before it.
    KZS_MATRIX r;
    kzMakeAxisRotation(&b->rollAxis, &r, kzAngleToRadians(b->rollAngle));
    kzMultiplyMatrix(&r, &b->rollMatrix, &b->rollMatrix);
}

void BallRoll(Task* t) {
    TaskData1* d = t->data1;
    MoveWork* m = MoveWorkOf(t);
    AlItemWork* iw = AlItemWorkOf(t);
    if (d->index == 0) {
        AlItemShapesSet(t, 0x3);
        d->index = 1;
    }
    if (d->colli && (d->colli->flags & COLLI_PUSHED) && iw) {
        KZS_VECTOR u = {d->pos.x - iw->prevPos.x, d->pos.y - iw->prevPos.y, d->pos.z - iw->prevPos.z};
        const f32 moved = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
        if (moved >= 0.01f) {
            u = {u.x / moved, u.y / moved, u.z / moved};
            const f32 along = m->velocity.x * u.x + m->velocity.y * u.y + m->velocity.z * u.z;
            if (moved > along) {
                f32 k = (moved - along) * 1.1f;
                // A kick is a kick tag on the body (shape 1), not one within the notice range.
                ColliHitCursorReset();
                if (ColliHitOnShapeByTag(t, 1, kTagKick)) {
                    m->velocity.y += 0.28f;
                    k *= 2.9f;
                }
                if (k > 1.0f) k = 1.0f;
                m->velocity = {m->velocity.x + u.x * k, m->velocity.y + u.y * k, m->velocity.z + u.z * k};
            }
        }
    }
    const f32 w = m->waterHeight;
    if ((m->flags & MOVE_OVER_WATER) && w != MOVE_NO_WATER && d->pos.y < w + 1.5f) {
        if (d->pos.y > w - 1.5f)
            m->push.y += -(1.5f + w - d->pos.y) * m->gravity * 0.6667f;
        else
            m->push.y -= 2.0f * m->gravity;
        m->velocity = {m->velocity.x * 0.975f, m->velocity.y * 0.93f, m->velocity.z * 0.975f};
        if (BallWork* b = BallWorkOf(t)) b->rollAngle = static_cast<s32>(static_cast<f32>(b->rollAngle) * 0.96f);
        AlBallInWater = 1;
    }
    AlItemPhysics(t);
    if (m->flags & MOVE_ON_GROUND) {
        m->velocity.x *= 0.99f;
        m->velocity.z *= 0.99f;
        if (BallWork* b = BallWorkOf(t)) BallSpin(b, m);
    }
    if (AlItemCarried(t)) {
        if (BallWork* b = BallWorkOf(t)) b->rollAngle = 0;
        d->action = 2;
        d->index = 0;
    }
}

void BallExec(Task* t) {
    TaskData1* d = t->data1;
    MoveWork* m = MoveWorkOf(t);
    if (!d || !m) return;
    m->flags |= MOVE_REFLECT_NEXT;
    AlBallInWater = 0;
    switch (d->action) {
    case 0:
        if (AlItemCarried(t)) d->action = 2;
        else if (d->colli && (d->colli->flags & 0x1)) d->action = 1;
        break;
    case 1:
        BallRoll(t);
        break;
    case 2:
        AlItemCarryYaw(t, d->index == 0);
        d->index = 1;
        if (!AlItemCarried(t)) {
            m->velocity = {m->velocity.x * 0.4f, m->velocity.y * 0.7f, m->velocity.z * 0.4f};
            m->push = {0.0f, 0.0f, 0.0f};
            d->action = ALW_HeldPosValid(t) ? 3 : 1;
            d->index = 0;
        }
        break;
    case 3:
        if (t == AlBallTask) AlBallMoving = 0; // in a creature's mouth it does not roll
        if (BallChewStep(t)) return;
        break;
    default:
        GameLogWarn("ALO_Ball: state %d unknown, the ball rolls", d->action);
        d->action = 1;
        d->index = 0;
        break;
    }
    if (d->action == 1) {
        const f32 v = std::sqrt(m->velocity.x * m->velocity.x + m->velocity.y * m->velocity.y +
                                m->velocity.z * m->velocity.z);
        AlBallMoving = v > 0.4f ? 1 : 0;
    } else if (t == AlBallTask) {
        // The flag says the ball rolls: a ball taken up (or not yet touched) does not, or a
        // creature near the player who carries it would start a chase every frame.
        AlBallMoving = 0;
    }
    AlItemFrameEnd(t);
    ColliEnlist(t);
}

// The garden's own ball model, rolled by its matrix (0.4 higher in the player's hands).
void BallDisplay(Task* t) {
    const BallWork* b = BallWorkOf(t);
    const s32 area = GardenArea;
    KZS_OBJECT* model = area >= 1 && area <= 3 ? AlToyModel(AL_TOY_MODEL_BALL_NEUTRAL + area - 1) : nullptr;
    if (!b || !model || !AlObjVisible(t, 2.0f, 2.0f, 0.0f) || !kzPushMatrix()) return;
    const TaskData1* d = t->data1;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + (AlItemCarried(t) ? 0.4f : 0.0f), d->pos.z);
    const bool shaded = ColliFirstHitOnShapeByTag(t, 1, AL_TAG_CANOPY) != nullptr;
    if (shaded) DrawCtrlSet(0x2400);
    kzMultiplyMatrix(kzMatrixStack.current, kzMatrixStack.current, &b->rollMatrix);
    AlChunkObjectDrawTop(model);
    if (shaded) DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void BallDestroy(Task* t) {
    ALW_Remove(t);
    if (AlBallTask == t) {
        AlBallTask = nullptr;
        AlBallMoving = 0;
        AlBallInWater = 0;
    }
}
} // namespace

s32 BallRollAngle(Task* ball, KZS_VECTOR* axis) {
    const BallWork* b = BallWorkOf(ball);
    if (!b) return 0;
    if (axis) *axis = b->rollAxis;
    return b->rollAngle;
}

const KZS_MATRIX* BallRollMatrix(Task* ball) {
    const BallWork* b = BallWorkOf(ball);
    return b ? &b->rollMatrix : nullptr;
}

s32 BallChewStep(Task* ball) {
    TaskData1* d = ball->data1;
    ALW_Entry* e = ALW_EntryOf(ball);
    const s16 command = e ? e->command : 0;
    if (command == 2 && ++d->timer > 180) {
        d->timer = 0;
        const u8 was = d->byte3;
        d->byte3 = static_cast<u8>(was - 1);
        if (was == 1) {
            if (e->partner) e->partner->command = 4;
            ALW_Unpair(ball);
            TaskRetire(ball);
            return 1;
        }
    }
    if (command == 3 || !AlHeldFollow(ball)) {
        d->action = 1;
        d->index = 0;
    }
    return 0;
}

Task* BallCreate(const KZS_VECTOR* position, const KZS_VECTOR* velocity) {
    BallWork* b;
    Task* t = AlTaskWithRecord(2, BallExec, "ALO_Ball", &b, __FILE__, __LINE__);
    if (!t) return nullptr;
    b->radius = kBallRadius;
    b->rollAxis = {0.0f, 1.0f, 0.0f};
    b->rollMatrix = kzUnitMatrix;
    MoveWork* m = MoveWorkCreate(t);
    if (!m) {
        TaskRelease(t);
        return nullptr;
    }
    t->data1->pos = *position;
    if (velocity) m->velocity = *velocity;
    m->gravity = -0.05f;
    m->waterHeight = MOVE_NO_WATER;
    m->probeHeight = kBallRadius;
    m->groundBounce = 0.5f;
    m->groundFriction = 0.9f;
    AlItemFrameEnd(t);
    if (AlItemShapesAttach(t, 5.0f, -2.0f, 6.0f, 160)) {
        // The ball's body sits at its centre and its carried shape is wider than the family's.
        ColliShape* shapes = t->data1->colli ? t->data1->colli->shapes : nullptr;
        if (shapes && t->data1->colli->shapeCount >= 3) {
            shapes[1].centre = {0.0f, 0.0f, 0.0f};
            shapes[2].a = 5.2f;
            ColliCalcRadius(t);
        }
    } else {
        GameLogWarn("ALO_Ball: no collision");
    }
    t->disp = BallDisplay;
    t->dest = BallDestroy;
    t->data1->action = 1;
    ALW_Register(ALW_CAT_TOY, t, 4, nullptr);
    AlBallTask = t;
    return t;
}

void GardenToysPlace(s32 garden) {
    struct Placed {
        u32 bit;
        s32 garden;
        s32 kind;
        KZS_VECTOR at;
    };
    static const Placed kToys[7] = {
        {0x08, 0, 4, {-8.0f, 5.0f, -46.0f}}, {0x01, 0, 2, {30.0f, 1.5f, -83.0f}}, {0x04, 0, 8, {9.0f, 0.0f, -116.0f}},
        {0x10, 1, 4, {60.0f, 0.0f, 40.0f}},  {0x40, 1, 7, {-82.0f, 0.0f, 35.0f}},
        {0x20, 2, 4, {40.0f, 5.0f, -63.0f}}, {0x02, 2, 3, {-30.0f, 1.5f, 9.0f}},
    };
    const u32 f = GardenRecordCurrent()->toyFlags;
    for (const Placed& p : kToys)
        if (p.garden == garden && (f & p.bit)) GardenToyCreate(p.kind, &p.at);
}

// ---- The creature with the toys ----
namespace {

// A point 10..13 in front of the set (its yaw turned half round, within 40 degrees), at its height.
s32 SpotBy(Task* set, KZS_VECTOR* out) {
    if (!set || !set->data1) return 0;
    const TaskData1* d = set->data1;
    const f32 dist = 10.0f + PemuRand() * 3.0f;
    const s32 a = d->ang[1] + 0x8000 + static_cast<s32>((PemuRand() * 80.0f - 40.0f) * 182.04445f);
    const f32 r = static_cast<f32>(a) * (2.0f * 3.14159265f / 65536.0f);
    *out = {d->pos.x + std::sin(r) * dist, d->pos.y, d->pos.z + std::cos(r) * dist};
    return 1;
}

void ShowCandidate(Task* task, f32* best, s32 tag, Task* set, s32 (*spotOf)(KZS_VECTOR*), PemuBhvRoutine watch) {
    if (*best >= 1.0f) return;
    ColliHitCursorReset();
    if (!ColliHitOnShapeByTag(task, 1, static_cast<u8>(tag))) return;
    const f32 score = PemuNeedFourScore(PemuSlotOf(task), 2000.0f, true);
    if (!(*best < score)) return;
    KZS_VECTOR spot;
    MoveWork* m = MoveWorkOf(task);
    if (set && m && spotOf(&spot)) {
        m->goal = spot;
        PemuNoticeThen(task, set, {PemuBhvWalkToGoal, PemuBhvFaceTarget, watch});
    }
    *best = 0.99f;
}

s32 GoToSet(Task* task, s32 (*spotOf)(KZS_VECTOR*), PemuBhvRoutine watch) {
    Task* toy = PemuSeenToy(task);
    KZS_VECTOR spot;
    MoveWork* m = MoveWorkOf(task);
    if (!toy || !m || !spotOf(&spot)) return 1;
    m->goal = spot;
    PemuNoticeThen(task, toy, {PemuBhvWalkToTarget, PemuBhvShowOff, PemuBhvWalkToGoal, PemuBhvFaceTarget, watch});
    return 0;
}

s32 Done(Task*) {
    return 1;
}

s32 Watch(Task* task, s32 tag) {
    PemuWork* w = PemuWorkOf(task);
    switch (w->bhvState) {
    case 0: {
        const f32 r = PemuRand();
        s32 motion = r < 0.3f ? 62 : r < 0.7f ? 63 : 459;
        if ((w->slot->marks & 0x200) && PemuRand() < 0.3f && w->motion.entry != 58 && w->motion.entry != 60)
            motion = PemuRand() < 0.5f ? 58 : 60;
        PemuMotionTo(task, motion, 0);
        PemuEyeSet(-1, PemuRand() < 0.5f ? 4 : PemuFaceOf(task)->eyeDefault, task);
        if (PemuRand() < 0.5f) {
            PemuMouthSet(-1, task, 3);
        } else {
            PemuMouthDefault(task);
        }
        w->bhvCountA = 300 + static_cast<s32>(PemuRand() * 301.0f);
        w->bhvState = 1;
        return 0;
    }
    case 1:
        if (--w->bhvCountA <= 0) w->bhvState = 0;
        ColliHitCursorReset();
        if (ColliHitOnShapeByTag(task, 1, static_cast<u8>(tag))) return 0;
        PemuMotionTo(task, 573, 0);
        w->bhvCountA = 120 + static_cast<s32>(PemuRand() * 91.0f);
        w->bhvState = 2;
        return 0;
    default:
        if (--w->bhvCountA > 0) return 0;
        w->cooldowns[8] = 1800 + static_cast<s32>(PemuRand() * 1801.0f);
        return 1;
    }
}
} // namespace

s32 PemuTvSpot(KZS_VECTOR* out) {
    return SpotBy(AlTvTask, out);
}

s32 PemuRadioSpot(KZS_VECTOR* out) {
    return SpotBy(AlRadioTask, out);
}

void PemuCandTv(Task* task, f32* best) {
    ShowCandidate(task, best, AL_FIELD_TELEVISION, AlTvTask, PemuTvSpot, PemuBhvWatchTv);
}

void PemuCandRadio(Task* task, f32* best) {
    ShowCandidate(task, best, AL_FIELD_RADIO, AlRadioTask, PemuRadioSpot, PemuBhvListenRadio);
}

void PemuCandToy(Task* task, f32* best) {
    PemuWork* w = PemuWorkOf(task);
    if (*best >= 1.0f || w->cooldowns[8] != 0) return;
    Task* toy = PemuSeenToy(task);
    const ALW_Entry* e = toy ? ALW_EntryOf(toy) : nullptr;
    if (!e) return;
    const f32 score = PemuNeedFourScore(w->slot, 2000.0f, false);
    if (!(*best < score)) return;
    switch (e->kind) {
    case 2:
        PemuBehaviorSet(task, PemuBhvGoToTv, -1);
        break;
    case 3:
        PemuBehaviorSet(task, PemuBhvGoToRadio, -1);
        break;
    case 4:
    case 5:
    case 6:
        PemuBehaviorSet(task, Done, -1);
        break;
    case 7:
        if (PemuAreaMapRegionAt(&toy->data1->pos) == 3) return;
        PemuBehaviorSet(task, PemuBhvGoRide, -1);
        break;
    case 8:
        PemuBehaviorSet(task, PemuBhvGoShowOff, -1);
        break;
    default:
        break;
    }
    w->slot->needs[4] = static_cast<u16>(w->slot->needs[4] > 5000 ? w->slot->needs[4] - 5000 : 0);
    *best = score;
    PemuFollowUpClear(w);
}

s32 PemuBhvGoToTv(Task* task) {
    return GoToSet(task, PemuTvSpot, PemuBhvWatchTv);
}

s32 PemuBhvGoToRadio(Task* task) {
    return GoToSet(task, PemuRadioSpot, PemuBhvListenRadio);
}

s32 PemuBhvWatchTv(Task* task) {
    return Watch(task, AL_FIELD_TELEVISION);
}

s32 PemuBhvListenRadio(Task* task) {
    return Watch(task, AL_FIELD_RADIO);
}

s32 PemuBhvGoShowOff(Task* task) {
    Task* toy = PemuSeenToy(task);
    if (!toy) return 1;
    PemuNoticeThen(task, toy, {PemuBhvWalkToTarget, PemuBhvShowOff, PemuBhvIdle});
    return 0;
}

s32 PemuBhvGoRide(Task* task) {
    Task* toy = PemuSeenToy(task);
    MoveWork* m = MoveWorkOf(task);
    if (!toy || !m) return 1;
    const ALW_Entry* e = ALW_EntryOf(toy);
    if (!e || (e->partner && e->partner->task != task)) return 1;
    m->goal = toy->data1->pos;
    PemuBehaviorSetList(task, {PemuBhvStandUp, PemuBhvNotice, PemuBhvWalkToGoal, PemuBhvTurnToGoal, PemuBhvRide});
    ALW_Pair(task, toy);
    return 0;
}

s32 PemuBhvRide(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = MoveWorkOf(task);
    ALW_Entry* self = ALW_EntryOf(task);
    ALW_Entry* toyEntry = self ? self->partner : nullptr;
    if (!m || !toyEntry || toyEntry->partner != self || !toyEntry->task || !toyEntry->task->data1) {
        w->flags |= PEMU_FLAG_MOVE;
        PemuBehaviorSet(task, PemuBhvIdle, -1);
        return 1;
    }
    const TaskData1* toy = toyEntry->task->data1;
    const f32 yawR = static_cast<f32>(w->common.ang[1]) * (2.0f * 3.14159265f / 65536.0f);
    switch (w->bhvState) {
    case 0:
        PemuMotionTo(task, 132, 0);
        PemuEyeSet(-1, PemuRand() < 0.5f ? 4 : PemuFaceOf(task)->eyeDefault, task);
        if (PemuRand() < 0.5f) {
            PemuMouthSet(-1, task, 3);
        } else {
            PemuMouthDefault(task);
        }
        PemuColliShape1Mark(task);
        m->velocity = {std::sin(yawR) * 0.08f, 0.65f, std::cos(yawR) * 0.08f};
        w->bhvState = 1;
        break;
    case 1:
        if (m->velocity.y < 0.0f) {
            PemuMotionTo(task, 344, 30);
            w->flags &= ~PEMU_FLAG_MOVE;
            w->bhvCountA = 29;
            w->bhvState = 2;
        }
        break;
    case 2:
        if (--w->bhvCountA <= 0) {
            PemuMotionTo(task, 345, 0);
            AlFieldAttach(10, &w->common.pos, task, AL_FIELD_SHOW_OFF, 3.5f);
            w->bhvCountA = 1800;
            w->bhvState = 3;
        }
        break;
    default:
        if (--w->bhvCountA <= 0) {
            w->cooldowns[8] = 1800 + static_cast<s32>(PemuRand() * 1801.0f);
            w->flags |= PEMU_FLAG_MOVE;
            // Off the toy, the rider lets go of it, so that another creature may ride it. The
            // jump-off replaces the ride: going on (0) runs it, where done (1) would step the
            // queue past it.
            ALW_Unpair(task);
            PemuBehaviorSet(task, PemuBhvJumpOff, -1);
            return 0;
        }
        break;
    }
    if (w->bhvState >= 2) {
        w->common.pos.x += (toy->pos.x - w->common.pos.x) * 0.1f;
        w->common.pos.y += (toy->pos.y - w->common.pos.y) * 0.1f;
        w->common.pos.z += (toy->pos.z - w->common.pos.z) * 0.1f;
    }
    w->common.ang[1] = AngleApproach(w->common.ang[1], toy->ang[1], 1024);
    return 0;
}

s32 PemuBhvJumpOff(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    MoveWork* m = MoveWorkOf(task);
    if (!m) return 1;
    if (w->bhvState == 0) {
        PemuMotionTo(task, 132, 0);
        const f32 r = static_cast<f32>(w->common.ang[1] + 16384) * (2.0f * 3.14159265f / 65536.0f);
        m->velocity = {std::sin(r) * 0.3f, 0.8f, std::cos(r) * 0.3f};
        PemuColliShape1Mark(task);
        w->bhvState = 1;
        return 0;
    }
    return (m->flags & MOVE_ON_GROUND) ? 1 : 0;
}
