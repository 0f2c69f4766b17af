// The rocking horse, the soap bubbles and the picture book, the creature's play behaviours by its
// play skills (a prop in hand, reading, blowing bubbles ...) and the garden's toy maker by
// registry kind.
// The toys' models come from the data module by name.
#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_task.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/motionctrl.h"
#include "src/move.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// The toys' models of the data module, in the order of AL_TOY_MODEL_*.
const char* const kToyModelNames[AL_TOY_MODEL_COUNT] = {
    "object_al_toy_tv",        "object_al_toy_tv_screen", "object_al_toy_radio",      "object_al_toy_horse",
    "object_al_toy_ball_neut", "object_al_toy_ball_hero", "object_al_toy_ball_dark",  "object_al_toy_book",
    "object_al_toy_prop330",   "object_al_toy_prop335",   "object_al_toy_prop328",    "object_al_toy_prop334",
    "object_al_toy_prop331",   "object_al_toy_prop332",   "object_al_toy_bubble_wand", "object_al_toy_bubble_pot",
};
DataExportCache g_toyModels[AL_TOY_MODEL_COUNT] = {};
// The rocking horse's motions of the data module: rocking and idle.
const char* const kHorseMotionNames[2] = {"motion_al_toy_horse_rock", "motion_al_toy_horse_idle"};
DataExportCache g_horseMotions[2] = {};
// The picture book's page motion.
DataExportCache g_bookPage = {};
} // namespace

KZS_OBJECT* AlToyModel(s32 which) {
    if (which < 0 || which >= AL_TOY_MODEL_COUNT) {
        GameLogWarn("AlToyModel: toy model %d unknown", which);
        return nullptr;
    }
    return static_cast<KZS_OBJECT*>(DataExportOnce(&g_toyModels[which], kToyModelNames[which], "garden toys"));
}

// ---- The rocking horse ----
namespace {
constexpr u8 kTouchRock = AL_FIELD_SHOW_OFF;
constexpr s32 kHorseRocking = 3;
constexpr s32 kHorseIdle = 4;

// action: 0 still, 1 rocking; timer: frames of rocking left.
struct HorseWork {
    TaskData1 common;
    MotionCtrl motion;
    MotionEntry table[5];
};
static_assert(sizeof(HorseWork) == 48 + 76 + 5 * 28);

// Nothing pushes the horse and it pushes nothing: the rider sits in it.
const ColliShape kHorseShape = {0, COLLI_FORM_SPHERE, 0xF0, 0, 0, {0.0f, 1.5f, 0.0f}, 3.0f, 0.0f, 0.0f, 0, {0, 0, 0}};

HorseWork* HorseOf(Task* t) {
    return reinterpret_cast<HorseWork*>(t->data1);
}

// Its rider and it point at each other.
bool Ridden(Task* t) {
    const ALW_Entry* e = ALW_EntryOf(t);
    return e && e->partner && e->partner->partner == e && e->partner->task;
}

void HorseStop(HorseWork* h) {
    MotionCtrlBlendTo(&h->motion, kHorseIdle);
    h->common.action = 0;
}

void HorseExec(Task* t) {
    HorseWork* h = HorseOf(t);
    TaskData1* d = &h->common;
    d->pos = d->scale; // it stands where it was placed
    switch (d->action) {
    case 0:
        if (ColliFirstHitOnShapeByTag(t, 0, kTouchRock)) {
            MotionCtrlBlendTo(&h->motion, kHorseRocking);
            d->action = 1;
            d->timer = 1800;
        }
        break;
    case 1:
        if (!Ridden(t)) {
            HorseStop(h);
            ALW_Unpair(t);
        } else if (--d->timer <= 0) {
            HorseStop(h);
        }
        break;
    default:
        GameLogWarn("ALO_Horse: state %d unknown, the horse stands still", d->action);
        HorseStop(h);
        break;
    }
    MotionCtrlStep(&h->motion);
    ColliEnlist(t);
}

// The first frame: motions (idle), movement record and collision; the horse's frame follows.
void HorseStart(Task* t) {
    HorseWork* h = HorseOf(t);
    // Entries 3 (rocking) and 4 (idle) hold the data module's motions; the others play none.
    for (MotionEntry& e : h->table) e = {nullptr, MOTION_PLAY_LOOP, 0, -1, 15, 0.0f, 0.0f, 1.0f};
    for (s32 i = 0; i < 2; ++i) {
        auto* m = static_cast<KZS_MOTION*>(DataExportOnce(&g_horseMotions[i], kHorseMotionNames[i], "garden toys"));
        if (m && m->frameCount > 0) h->table[kHorseRocking + i] = {m, MOTION_PLAY_LOOP, 0, -1, 15, 0.0f,
                                                                  static_cast<f32>(m->frameCount - 1), 1.0f};
    }
    MotionCtrlInit(&h->motion, h->table);
    MotionCtrlSet(&h->motion, kHorseIdle);
    if (MoveWork* m = MoveWorkCreate(t)) {
        m->gravity = -0.05f;
    } else {
        GameLogWarn("ALO_Horse: no movement record");
    }
    if (!ColliAttach(t, &kHorseShape, 1, 5)) GameLogWarn("ALO_Horse: no collision");
    t->exec = HorseExec;
}

void HorseDisplay(Task* t) {
    KZS_OBJECT* model = AlToyModel(AL_TOY_MODEL_HORSE);
    if (!model || !AlObjVisible(t, 3.4f, 3.2f, 0.0f) || !kzPushMatrix()) return;
    HorseWork* h = HorseOf(t);
    kzTranslate(kzMatrixStack.current, h->common.pos.x, h->common.pos.y, h->common.pos.z);
    kzRotateYOpt(h->common.ang[1], nullptr);
    kzTranslate(kzMatrixStack.current, 3.0f, 0.0f, 0.0f);
    DrawCtrlSet(0x2400);
    MotionCtrlDraw(&h->motion, model);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}
} // namespace

Task* HorseCreate(const KZS_VECTOR* position) {
    HorseWork* h;
    Task* t = AlTaskWithRecord(3, HorseStart, "ALO_Horse", &h, __FILE__, __LINE__);
    if (!t) return nullptr;
    h->common.pos = h->common.scale = *position;
    t->disp = HorseDisplay;
    t->dest = AlItemDestruct;
    ALW_Register(ALW_CAT_TOY, t, 7, nullptr);
    return t;
}

// ---- Soap bubbles ----
namespace {
// timer: age in frames; scale.x the size, scale.y the animation value; ang[2] the wobble.
void ShabonExec(Task* t) {
    TaskData1* d = t->data1;
    MoveWork* m = MoveWorkOf(t);
    if (m) {
        KZS_VECTOR& v = m->velocity;
        if (std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) > 0.05f) v = {v.x * 0.9f, v.y * 0.9f, v.z * 0.9f};
        d->ang[2] += 256;
        m->push.y += kzSin(d->ang[2]) * 0.02f + 0.01f;
        MoveWorkApply(t);
    }
    d->scale.y += 0.15f;
    if (d->scale.y > 1.0f) d->scale.y = 0.0f;
    if (++d->timer >= 1800) TaskRetire(t);
}

// A blended 3D sprite 0.2 wide and high at the bubble's position, of the bubble's size; without
// its texture list in the data module (logged once) nothing is drawn.
DataExportCache g_shabonTexlist = {};
const KZS_SPRITE_FRAME kShabonFrame = {2, 2, 1, 1, 0, 0, 256, 256, 0, 0};

void ShabonDisplay(Task* t) {
    const TaskData1* d = t->data1;
    auto* list =
        static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_shabonTexlist, "texlist_al_toy_shabon", "garden toys"));
    if (!list) return;
    const f32 size = 0.1f * d->scale.x;
    const KZS_SPRITE sprite = {d->pos, size, size, 0, list, &kShabonFrame};
    kzDrawSprite3D(0, &sprite, SPRITE_BLEND);
}
} // namespace

Task* ShabonCreate(const KZS_VECTOR* position, const KZS_VECTOR* velocity) {
    Task* t = TaskSpawn(TASK_DATA1, 4, ShabonExec, "ALO_ShabonExecutor");
    if (!t) return nullptr;
    MoveWork* m = t->data1 ? MoveWorkCreate(t) : nullptr;
    if (!m) {
        TaskRelease(t);
        return nullptr;
    }
    TaskData1* d = t->data1;
    d->pos = *position;
    if (velocity) m->velocity = *velocity;
    m->gravity = 0.0f;
    m->probeHeight = 3.0f;
    m->groundFriction = 0.7f;
    d->ang[1] = static_cast<KZS_ANGLE>(PemuRand() * 65536.0f);
    d->scale.x = 0.7f + 0.6f * PemuRand();
    t->disp = ShabonDisplay;
    return t;
}

// ---- The picture book ----
namespace {
// action: the state; scale.x the opening (0..1), scale.y the page frame (0..23). It sits in its
// reader's hands, turned as the reader is.
void BookExec(Task* t) {
    TaskData1* d = t->data1;
    if (Task* reader = t->parent; reader && reader->data1) {
        const PemuWork* w = PemuWorkOf(reader);
        d->pos = {(w->handPoint[0].x + w->handPoint[1].x) * 0.5f, (w->handPoint[0].y + w->handPoint[1].y) * 0.5f,
                  (w->handPoint[0].z + w->handPoint[1].z) * 0.5f};
        d->ang[1] = w->common.ang[1];
    }
    switch (d->action) {
    case 0:
        d->scale.x += 0.1f;
        if (d->scale.x >= 1.0f) {
            d->scale.x = 1.0f;
            d->action = 1;
        }
        break;
    case 1:
        d->scale.y = 15.0f;
        break;
    case 2:
        d->scale.y += 0.15f;
        if (d->scale.y >= 23.0f) {
            d->scale.y = 23.0f;
            d->action = 1;
        }
        break;
    case 4:
        d->scale.x -= 0.1f;
        if (d->scale.x < 0.0f) TaskRetire(t);
        break;
    default:
        GameLogWarn("BookExecutor: state %d unknown, the book closes", d->action);
        d->action = 4;
        break;
    }
}

void BookDisplay(Task* t) {
    const TaskData1* d = t->data1;
    KZS_OBJECT* model = AlToyModel(AL_TOY_MODEL_BOOK);
    if (!model || !(d->scale.x > 0.01f) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateYOpt(d->ang[1], nullptr);
    kzScale(d->scale.x, d->scale.x, d->scale.x);
    // Posed by its page motion at the page frame (still without the motion).
    const auto* page =
        static_cast<const KZS_MOTION*>(DataExportOnce(&g_bookPage, "motion_al_toy_book_page", "garden toys"));
    if (page) {
        AlTranslucent = (model->evalFlags >> 14) & 1;
        AlChunkDrawStateReset();
        AlObjectMotionDraw(model, page, d->scale.y);
    } else {
        AlChunkObjectDrawTop(model);
    }
    kzPopMatrix();
}

void BookDestruct(Task* t) {
    Task* reader = t->parent;
    if (reader && reader->data1 && PemuWorkOf(reader)->attachedTaskA == t) PemuWorkOf(reader)->attachedTaskA = nullptr;
}

Task* BookOf(Task* pemu) {
    Task* b = PemuWorkOf(pemu)->attachedTaskA;
    return b && b->exec == BookExec ? b : nullptr;
}
} // namespace

Task* BookCreate(Task* pemu) {
    if (!pemu || !pemu->data1) return nullptr;
    PemuWork* w = PemuWorkOf(pemu);
    if (w->attachedTaskA) TaskRetire(w->attachedTaskA);
    w->attachedTaskA = nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, BookExec, pemu);
    if (!t) {
        GameLogWarn("BookCreate: no task for a book");
        return nullptr;
    }
    t->name = "BookExecutor";
    t->dest = BookDestruct;
    t->disp = BookDisplay;
    t->data1->scale = {0.0f, 0.0f, 0.0f};
    w->attachedTaskA = t;
    return t;
}

// ---- Play behaviours ----
namespace {
// The start of a play: its motion, happy eyes and the prop on a body node (none: -1).
void PlayStart(Task* task, s32 motion, s32 prop, s32 node) {
    PemuMotionTo(task, motion, 0);
    PemuEyeSet(-1, 4, task);
    if (node >= 0) PemuPartMotionSet(task, AlToyModel(prop), node);
}

s32 PlayEnd(Task* task) {
    PemuNodeAttachReleaseAll(task);
    return 1;
}

// A play of one motion with its prop on a node for min + 0..spread frames.
s32 TimedPlay(Task* task, s32 motion, s32 prop, s32 node, s32 min, s32 spread) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PlayStart(task, motion, prop, node);
        w->bhvCountA = PemuRandRange(min, min + spread);
        w->bhvState = 1;
        return 0;
    }
    return --w->bhvCountA > 0 ? 0 : PlayEnd(task);
}

s32 Pick328() {
    return PemuRand() < 0.6f ? 328 : 329;
}

// The bubble leaves the hand along the creature's facing.
void BubbleBlow(Task* task) {
    const PemuWork* w = PemuWorkOf(task);
    const KZS_VECTOR dir = {kzSin(w->common.ang[1]), 0.0f, kzCos(w->common.ang[1])};
    const f32 s = 0.2f + 0.1f * PemuRand();
    const KZS_VECTOR& h = w->handPoint[0];
    const KZS_VECTOR at = {h.x + dir.x * 0.5f, h.y + dir.y * 0.5f + 0.05f, h.z + dir.z * 0.5f};
    const f32 r1 = PemuRand(), r2 = PemuRand();
    const KZS_VECTOR v = {0.1f * r1 + s * dir.x, s * dir.y + 0.1f, 0.1f * r2 + s * dir.z};
    ShabonCreate(&at, &v);
}

struct PlaySkill {
    s32 bit;
    PemuBhvRoutine routine;
};
const PlaySkill kPlaySkills[8] = {{1, PemuBhvPlay330}, {2, PemuBhvPropPlay}, {3, PemuBhvReading},
                                  {5, PemuBhvPlay328}, {6, PemuBhvPlay334},  {7, PemuBhvPlay331},
                                  {8, PemuBhvPlay332}, {10, PemuBhvBubbles}};
} // namespace

s32 PemuBhvPlay330(Task* task) {
    return TimedPlay(task, 330, AL_TOY_MODEL_PROP_330, 11, 600, 200);
}

s32 PemuBhvPlay334(Task* task) {
    return TimedPlay(task, 334, AL_TOY_MODEL_PROP_334, 11, 600, 200);
}

s32 PemuBhvPlay331(Task* task) {
    return TimedPlay(task, 331, AL_TOY_MODEL_PROP_331, 11, 600, 200);
}

s32 PemuBhvPlay332(Task* task) {
    return TimedPlay(task, 332, AL_TOY_MODEL_PROP_332, 11, 600, 300);
}

// The prop in hand: 335, then 336 for 300..400 frames; a repeat ends it with probability 0.2.
s32 PemuBhvPropPlay(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    switch (w->bhvState) {
    case 0:
        PlayStart(task, 335, AL_TOY_MODEL_PROP_335, 4);
        w->bhvState = 1;
        break;
    case 1:
        if (PemuMotionEnded(task)) {
            PemuMotionTo(task, 336, 0);
            w->bhvCountA = PemuRandRange(300, 400);
            w->bhvState = 2;
        }
        break;
    default:
        if (--w->bhvCountA > 0) break;
        if (PemuRand() < 0.2f) return PlayEnd(task);
        PemuMotionTo(task, 335, 0);
        w->bhvState = 1;
        break;
    }
    return 0;
}

// Reading: the book opens; every 300..400 frames a page turns (0.7) or the book shuts (0.3), and
// the reading ends once it is gone.
s32 PemuBhvReading(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    Task* book = BookOf(task);
    switch (w->bhvState) {
    case 0:
        PlayStart(task, 337, 0, -1);
        if (!BookCreate(task)) return PlayEnd(task);
        w->bhvCountA = PemuRandRange(300, 400);
        w->bhvState = 1;
        break;
    case 1:
        if (!book) return PlayEnd(task);
        if (--w->bhvCountA > 0) break;
        if (PemuRand() < 0.7f) {
            book->data1->action = 2;
            PemuMotionTo(task, 339, 0);
            w->bhvState = 2;
        } else {
            book->data1->action = 4;
            w->bhvState = 3;
        }
        break;
    case 2:
        if (PemuMotionEnded(task)) {
            PemuMotionTo(task, 338, 0);
            w->bhvCountA = PemuRandRange(300, 400);
            w->bhvState = 1;
        }
        break;
    default:
        if (!book) return PlayEnd(task);
        break;
    }
    return 0;
}

// Loops of 328 or 329; at each loop's end it finishes with probability 0.2.
s32 PemuBhvPlay328(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PlayStart(task, Pick328(), AL_TOY_MODEL_PROP_328, 4);
        w->bhvState = 1;
        return 0;
    }
    if (!PemuMotionEnded(task)) return 0;
    if (PemuRand() < 0.2f) return PlayEnd(task);
    PemuMotionTo(task, Pick328(), 0);
    return 0;
}

// Blowing bubbles: from the 60th frame of the motion, every 10th frame a bubble with
// probability 0.4; at the motion's end it stops with probability 0.25 or blows again.
s32 PemuBhvBubbles(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    if (w->bhvState == 0) {
        PlayStart(task, 326, AL_TOY_MODEL_BUBBLE_WAND, 4);
        PemuPartMotionSet(task, AlToyModel(AL_TOY_MODEL_BUBBLE_POT), 11);
        w->bhvCountA = 0;
        w->bhvState = 1;
        return 0;
    }
    ++w->bhvCountA;
    if (w->bhvCountA >= 60 && w->bhvCountA % 10 == 0 && PemuRand() < 0.4f) BubbleBlow(task);
    if (!PemuMotionEnded(task)) return 0;
    if (PemuRand() < 0.25f) return PlayEnd(task);
    if (w->motion.table) MotionCtrlSet(&w->motion, 326);
    w->bhvCountA = 0;
    return 0;
}

s32 PemuPlaySkillPick(Task* task) {
    const PemuSlot* s = PemuSlotOf(task);
    PemuBhvRoutine known[8];
    s32 n = 0;
    for (const PlaySkill& p : kPlaySkills)
        if (s->knownBits & (1u << p.bit)) known[n++] = p.routine;
    if (n == 0) return 0;
    const s32 pick = static_cast<s32>(PemuRand() * static_cast<f32>(n));
    PemuBehaviorSet(task, known[pick < n ? pick : n - 1], -1);
    return 1;
}

s32 PemuKnownActStart(Task* task) {
    return PemuPlaySkillPick(task);
}

// ---- The garden's toys by kind ----
Task* GardenToyCreate(s32 kind, const KZS_VECTOR* position) {
    if (!position) return nullptr;
    switch (kind) {
    case 2:
        return TvCreate(position);
    case 3:
        return RadioCreate(position);
    case 4:
        return BallCreate(position, nullptr);
    case 7:
        return HorseCreate(position);
    case 8:
        return BoxCreate(position);
    default:
        if (kind < 0 || kind > 8) {
            GameLogWarn("GardenToyCreate: toy kind %d unknown, none is made", kind);
        } else {
            GameLogWarn("GardenToyCreate: toy kind %d has no object, none is made", kind);
        }
        return nullptr;
    }
}
