// Hunt pieces: the hunt state of a piece (0 new, 1 asking, 2 chosen, 3 not chosen) in the common
// record's index byte, its origin (0 placed, 3 made by the manager, 4 carried, 5 reporting only) in
// the action byte, its spin angle in the task's last word.
#include "src/OBJECT/o_emerald.h"

#include <cmath>

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_glow.h"
#include "src/datalib.h"
#include "src/particlecore.h"
#include "src/path.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/Kzutil/kztexture.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/random.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/texture.h"

const EmeraldLookRec EmeraldLookDefault = {
    {nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr}, {}, 0.0f, 0, 768, {nullptr, nullptr, nullptr}};
EmeraldLookRec EmeraldLook = EmeraldLookDefault;

void EmeraldLookSetAll(KZS_CHUNK_MODEL* model, KZS_CHUNK_MODEL* glow, KZS_TEXTURE_LIST* texList, s32 spin,
                       f32 bobAmplitude, s32 bobRate) {
    for (s32 i = 0; i < 3; i++) {
        EmeraldLook.model[i] = model;
        EmeraldLook.glow[i] = glow;
        EmeraldLook.texList[i] = texList;
    }
    EmeraldLook.spin = spin;
    EmeraldLook.bobAmplitude = bobAmplitude;
    EmeraldLook.bobRate = bobRate;
}

namespace {
const char* const kEmeraldFile = "..\\..\\src\\OBJECT\\o_emerald.c";

enum : u8 { ORIGIN_SET = 0, ORIGIN_MADE = 3, ORIGIN_CARRIED = 4, ORIGIN_REPORT = 5 };
enum : u8 { HUNT_NEW = 0, HUNT_ASKING = 1, HUNT_CHOSEN = 2, HUNT_IDLE = 3 };

// Unrotated, blind to collision lists 2-7 and 9.
const ColliShape kTouch = {0, COLLI_FORM_SPHERE, 0, 0, 0x8000u | 0x780000u, {0, 0, 0}, 1.0f, 0, 0,
                           0, {0, 0, 0}};

s32 KindOf(const TaskData1* d) {
    return ((u16)d->ang[0] >> 8) % EMERALD_KIND_COUNT;
}
s32 IdOf(const TaskData1* d) {
    return d->ang[0] & 0xFF;
}
s32& Spin(Task* task) {
    return *reinterpret_cast<s32*>(&task->userWord);
}

void TouchAttach(Task* task, s32 list, f32 radius, u32 extraAttr) {
    ColliShape s = kTouch;
    s.attr |= extraAttr;
    s.a = radius;
    ColliAttach(task, &s, 1, list);
}

// The first hit against a player body (collision kinds 0 and 1): its index, or -1.
s32 PlayerBodyHit(const Task* task) {
    const ColliInfo* ci = task->data1 ? task->data1->colli : nullptr;
    if (!ci) return -1;
    for (s32 i = 0; i < ci->hitCount && i < COLLI_HIT_MAX; i++) {
        const Task* o = ci->hits[i].other;
        if (ci->hits[i].otherShape != 255 && o && (ColliGetKind(o) == 0 || ColliGetKind(o) == 1)) return i;
    }
    return -1;
}

bool Shown(const TaskData1* d) {
    return d->index == HUNT_CHOSEN && d->action != ORIGIN_REPORT;
}

// The built-in piece and its three highlight overlays, from the data module.
enum : s32 { PIECE_BASE, PIECE_SHINE0, PIECE_COUNT = PIECE_SHINE0 + 3 };
const char* const kPieceNames[PIECE_COUNT] = {"object_emerald_piece", "object_emerald_shine0",
                                              "object_emerald_shine1", "object_emerald_shine2"};
DataExportTable<PIECE_COUNT> g_piece = {kPieceNames, "hunt piece"};

void LookDraw(const KZS_VECTOR* position, const KZS_ANGLE* angles, s32 look, f32 scale, bool glow);

void Draw(const KZS_VECTOR* at, s32 ax, s32 ay, s32 az, s32 look) {
    const KZS_ANGLE angles[3] = {(KZS_ANGLE)ax, (KZS_ANGLE)ay, (KZS_ANGLE)az};
    LookDraw(at, angles, look, 1.0f, true);
}

// The hunt state steps shared by the families.
void HuntStateStep(TaskData1* d, s32 kind, s32 id) {
    if (d->index == HUNT_NEW) d->index = HUNT_ASKING;
    if (d->index == HUNT_ASKING) {
        const s32 r = HuntEmeraldSetPos(kind, id, nullptr);
        if (r >= 1 && r <= 3) d->index = HUNT_CHOSEN;
        //! a manager that has not chosen yet holds no piece either: the piece asks again then,
        //! instead of taking the early answer as "not chosen" for good
        if (r == 0 && !(HuntManager && HuntManager->state < 4)) d->index = HUNT_IDLE;
    }
}

// The found test: true when the piece was found and has retired.
bool FoundTest(Task* task, s32 kind, s32 id, const KZS_VECTOR* where) {
    TaskData1* d = task->data1;
    if (!Shown(d)) return false;
    const s32 h = PlayerBodyHit(task);
    if (h < 0) return false;
    const ColliHit& hit = d->colli->hits[h];
    if (StageNumber == 26 && TwoPlayerMode == 0 && kind == 9 && hit.otherShape != 0) return false;
    if (!EmeraldContactAllowed(task, kind, id)) return false;
    const s32 finder = TaskPlayerNumber(hit.other);
    if (!EmeraldUndergroundAllowed(kind, finder)) return false;
    HuntEmeraldCollect(kind, id, finder, where);
    if (task->setStatus)
        SetObjectRetireNoRespawn(task);
    else
        TaskRetire(task);
    return true;
}

void OrdinaryStart(Task* task) {
    TaskData1* d = task->data1;
    HuntCandidateAdd(KindOf(d), IdOf(d), &d->pos);
    if (d->action == ORIGIN_SET && SetObjectCullFarSet(task)) return;
    TouchAttach(task, 6, d->scale.y + 1.0f, 0);
}

void OrdinaryExecSteps(Task* task, bool report) {
    TaskData1* d = task->data1;
    if (d->action == ORIGIN_SET && SetObjectCullFarSet(task)) return;
    const s32 kind = KindOf(d), id = IdOf(d);
    HuntStateStep(d, kind, id);
    if (FoundTest(task, kind, id, &d->pos)) return;
    if (report && (d->action == ORIGIN_CARRIED || d->action == ORIGIN_REPORT)) {
        if (d->index < HUNT_CHOSEN) return;
        HuntEmeraldSetPos(kind, id, &d->pos);
    }
    if (Shown(d)) {
        ColliEnlist(task);
        Spin(task) += EmeraldLook.spin;
    }
}

void OrdinaryExec(Task* task) {
    OrdinaryExecSteps(task, true);
}

void OrdinaryDraw(Task* task) {
    TaskData1* d = task->data1;
    if (!Shown(d)) return;
    s32 ax = 0, az = 0;
    if (d->action == ORIGIN_CARRIED && task->parent && task->parent->data1 && d->byte3 == 255) {
        ax = task->parent->data1->ang[0];
        az = task->parent->data1->ang[2];
    }
    s32 look = EmeraldKindTable[KindOf(d)].look;
    if (KindOf(d) == 9) look = IdOf(d) == 0 ? 2 : IdOf(d) == 1 ? 0 : 1;
    Draw(&d->pos, ax, Spin(task), az, look);
}

// In the main display slot with a late list, the piece is drawn from the list (radius 20).
bool LateQueued(Task* task, TaskRoutine display, const KZS_VECTOR* at, TaskRoutine draw) {
    if (task->disp != display || LateDrawList.capacity == 0) return false;
    LateDrawTaskAt(task, at, draw, 20.0f);
    return true;
}

void OrdinaryDisplay(Task* task) {
    if (!LateQueued(task, OrdinaryDisplay, &task->data1->pos, OrdinaryDraw)) OrdinaryDraw(task);
}

// Kind 6: a random spot of its area, kept in the SET status so that it comes back there.
void AreaStart(Task* task) {
    TaskData1* d = task->data1;
    u8 r = SetObjectUserByte(task);
    if (r == 0) {
        r = (u8)(GameRandom() & 0xFF);
        // A kept 0 reads as no spot yet: a draw of 0 is kept as 1, the same spot (with a distance
        // fraction of 0 the angle moves nothing), so that the piece comes back where it was.
        if (r == 0) r = 1;
        if (task->setStatus) task->setStatus->userByte = r;
    }
    const s32 angle = (s32)((f32)((r & 15) * 4096) * 182.04445f);
    const f32 e = (f32)((r >> 4) & 15) / 15.0f;
    const KZS_VECTOR off = {kzCos((KZS_ANGLE)angle) * e * d->scale.x, 0.0f,
                            kzSin((KZS_ANGLE)angle) * e * d->scale.z};
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(&m, (KZS_ANGLE)d->ang[1]);
    kzRotateZ(&m, (KZS_ANGLE)d->ang[2]);
    kzCalcPoint(&m, &d->pos, &off, 0);
    HuntCandidateAdd(KindOf(d), IdOf(d), &d->pos);
    if (d->action == ORIGIN_SET && SetObjectCullFarSet(task)) return;
    TouchAttach(task, 4, d->scale.y + 1.0f, 0);
}

void AreaExec(Task* task) {
    OrdinaryExecSteps(task, false);
}

void AreaDisplay(Task* task) {
    TaskData1* d = task->data1;
    if (Shown(d)) Draw(&d->pos, 0, Spin(task), 0, EmeraldKindTable[KindOf(d)].look);
}

// Kind 7: along a path of the stage. Fraction in the 64-byte slot, segment in the 56-byte slot,
// the path work record in the 16-byte slot.
EmeraldPathWork* PathWork(Task* task) {
    return task->work16 ? SlotAs<EmeraldPathWork*>(task->work16) : nullptr;
}
// The piece's route of the stage's hunt routes (rotation x's parameter modulo their count) as a
// piece path: usable when its flag word is 0 (points of form 0, three floats each, and no
// closed-loop bit) and it has points.
bool PathOf(const TaskData1* d, EmeraldPath* out) {
    const s32 count = HuntPieceRouteCount;
    if (count <= 0 || !HuntPieceRoutes) return false;
    //! a negative parameter picks from the end of the table's range, not before the table
    const s32 n = ((SetParamInt(d->scale.x) % count) + count) % count;
    const PathData* r = HuntPieceRoutes[n];
    if (!r || r->form != 0 || r->count <= 0 || !r->points) return false;
    *out = {0, r->count, static_cast<const KZS_VECTOR*>(r->points)};
    return true;
}

void PathPlace(Task* task, const EmeraldPath* path, f32 distance) {
    TaskData1* d = task->data1;
    EmeraldPathWork* w = PathWork(task);
    s32 segment = SlotAs<s32>(task->work56);
    f32 fraction = SlotAs<f32>(task->work64);
    KZS_VECTOR p;
    EmeraldPathAdvance(path, &segment, &fraction, distance, &p);
    SlotSet(task->work56, segment);
    SlotSet(task->work64, fraction);
    const KZS_VECTOR local = {p.x - w->centre.x, p.y - w->centre.y, p.z - w->centre.z};
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(&m, (KZS_ANGLE)d->ang[1]);
    kzRotateZ(&m, (KZS_ANGLE)d->ang[2]);
    kzCalcPoint(&m, &w->world, &local, 0);
}

void PathStart(Task* task) {
    TaskData1* d = task->data1;
    EmeraldPath route;
    if (!PathOf(d, &route)) return; //! without a usable route the piece stays inert
    const EmeraldPath* path = &route;
    EmeraldPathWork* w =
        static_cast<EmeraldPathWork*>(MemCallocG(1, sizeof(EmeraldPathWork), kEmeraldFile, 1717));
    if (!w) return;
    SlotSet(task->work16, w);
    SlotSet(task->work56, (s32)(task->setStatus ? task->setStatus->userByte : 0) % path->count);
    SlotSet(task->work64, 0.0f);
    EmeraldPathCentre(path, &w->centre);
    PathPlace(task, path, d->scale.z + 3.0f);
    HuntCandidateAdd(7, IdOf(d), &w->world);
    if (d->action == ORIGIN_SET && SetObjectCullFarSet(task)) return;
    TouchAttach(task, 6, d->scale.y + 1.0f, COLLI_ATTR_WORLD);
    if (d->colli && d->colli->shapes) d->colli->shapes[0].centre = w->world;
    ColliCalcRadius(task);
    if (StageNumber == 18 && d->pos.x >= 200.0f && d->pos.x <= 250.0f && d->pos.y >= 0.0f &&
        d->pos.y <= 60.0f && d->pos.z >= 950.0f && d->pos.z <= 1200.0f)
        d->pos.y = 50.0f;
}

void PathExec(Task* task) {
    TaskData1* d = task->data1;
    EmeraldPathWork* w = PathWork(task);
    EmeraldPath route;
    if (!w || !PathOf(d, &route)) return;
    const EmeraldPath* path = &route;
    if (d->action == ORIGIN_SET && SetObjectCullFarSet(task)) return;
    if (d->index != HUNT_IDLE) PathPlace(task, path, d->scale.z + 3.0f);
    const s32 id = IdOf(d);
    HuntStateStep(d, 7, id);
    if (FoundTest(task, 7, id, &w->world)) return;
    if (Shown(d)) {
        if (d->colli && d->colli->shapes) {
            d->colli->shapes[0].a = d->scale.y + 1.0f;
            d->colli->shapes[0].centre = w->world;
        }
        ColliCalcRadius(task);
        HuntEmeraldSetPos(7, id, &w->world);
        ColliEnlist(task);
        Spin(task) += EmeraldLook.spin;
    }
}

void PathPieceDraw(Task* task) {
    const EmeraldPathWork* w = PathWork(task);
    if (w && Shown(task->data1)) Draw(&w->world, 0, Spin(task), 0, 1);
}

void PathDisplay(Task* task) {
    const EmeraldPathWork* w = PathWork(task);
    if (!w || !LateQueued(task, PathDisplay, &w->world, PathPieceDraw)) PathPieceDraw(task);
}

void PathDestroy(Task* task) {
    EmeraldPathWork* w = PathWork(task);
    // Segment 0 is written back too, so a piece culled there does not resume on an older one.
    if (task->setStatus && w) task->setStatus->userByte = (u8)SlotAs<s32>(task->work56);
    if (w) MemFreeG(w, kEmeraldFile, 1786);
    TaskWorkSlotsClear(task);
}

// Kind 10: inside another object; its look by the manager slot that holds it (none: it goes).
void InEnemyStart(Task* task) {
    TaskData1* d = task->data1;
    TouchAttach(task, 6, 7.0f, 0);
    s32 slot = -1;
    if (HuntManager)
        for (s32 i = 0; i < 3; i++)
            if (HuntManager->piece[i].kind == 10 && HuntManager->piece[i].id == (s8)IdOf(d)) slot = i;
    if (slot == 0) {
        d->index = 2;
    } else if (slot == 1) {
        d->index = 0;
    } else if (slot == 2) {
        // A two-player hunt chooses its third piece among the enemies' too: the piece an enemy
        // left stays to be found, or the hunt could never end.
        d->index = 1;
    } else {
        TaskRetire(task);
    }
}

void InEnemyExec(Task* task) {
    TaskData1* d = task->data1;
    const s32 h = PlayerBodyHit(task);
    if (h < 0) {
        ColliEnlist(task);
        Spin(task) += EmeraldLook.spin;
        return;
    }
    const Task* other = d->colli->hits[h].other;
    s32 finder = -1;
    if (!other->parent && other->data1 && other->data1->kind == 5) {
        finder = other->data1->index;
    } else {
        finder = TaskPlayerNumber(other);
    }
    HuntEmeraldCollect(10, IdOf(d), finder, &d->pos);
    TaskRetire(task);
}

void InEnemyDisplay(Task* task) {
    Draw(&task->data1->pos, 0, Spin(task), 0, task->data1->index);
}

void Ignored(Task*) {}

// The sign: the look's model (no glow pass), turned by its yaw and scaled by its size.
void EmeraldGetSignDraw(Task* task) {
    const TaskData1* d = task->data1;
    const KZS_ANGLE angles[3] = {0, (KZS_ANGLE)d->ang[1], 0};
    LookDraw(&d->pos, angles, (s32)task->userWord, d->scale.x, false);
}

void EmeraldGlitter(const KZS_VECTOR* at) {
    KZS_VECTOR v = {((f32)GameRandom() / 32768.0f - 0.5f) * 2.5f,
                    ((f32)GameRandom() / 32768.0f - 0.5f) * 2.5f,
                    ((f32)GameRandom() / 32768.0f - 0.5f) * 2.5f};
    v.y = -std::fabs(v.y) * 0.3f;
    GlitterSpawn(at, &v, 1.2f);
}

void EmeraldGetSignExec(Task* task) {
    TaskData1* d = task->data1;
    const s32 p = d->byte3;
    const TaskData1* pd = p < 2 ? PlayerData1Tbl[p] : nullptr;
    if (!pd) {
        TaskRetire(task);
        return;
    }
    if (d->action == 0) {
        d->action = 1;
        d->scale.x = 0.0f;
        d->timer = 0;
        task->disp3 = EmeraldGetSignDraw;
    }
    KZS_VECTOR c = pd->pos;
    f32 r = 0.0f;
    if (pd->colli && pd->colli->shapes && pd->colli->shapeCount) {
        ColliShapeWorldCenter(pd, &pd->colli->shapes[0], &c);
        r = pd->colli->shapes[0].a;
    }
    d->pos = {c.x, c.y + r + 2.0f + d->scale.x * 3.8f, c.z};
    d->scale.x += 0.1f;
    d->timer = (s16)(d->timer + 1);
    if (d->timer <= 120) {
        d->ang[1] += 91;
        if (d->scale.x > 1.2f) d->scale.x = 1.2f;
        return;
    }
    d->ang[1] += 5097;
    EmeraldGlitter(&d->pos);
    if (d->scale.x > 4.0f) {
        for (s32 i = 0; i < 8; i++)
            EmeraldGlitter(&d->pos);
        TaskRetire(task);
    }
}

} // namespace

void HuntPieceCreate(const KZS_VECTOR* position, s32 kind, s32 id) {
    ObjectEmeraldCreate(position, kind, id);
}
void HuntPieceSignCreate(s32 player, s32 look) {
    EmeraldGetSignCreate(player, look);
}

void EmeraldHighlight(f32 viewX, s32* band, f32* strength) {
    const f32 c = (viewX + 1.0f) * 0.5f * 3.0f;
    s32 b = (s32)c;
    b = b < 0 ? 0 : b > 2 ? 2 : b;
    const f32 f = c - (f32)b;
    *band = b;
    *strength = f < 0.0f || f > 1.0f ? 0.0f : f <= 0.3f ? f / 0.3f : (1.0f - f) / 0.7f;
}

f32 EmeraldGlowIntensity(u32 frame) {
    const u32 n = frame % 30;
    return n < 5 ? (f32)n * 0.25f : (f32)(30 - n) / 24.0f;
}

void EmeraldModelDraw() {
    const KZS_VECTOR ahead = {0.0f, 0.0f, 1.0f};
    KZS_VECTOR view;
    kzCalcPoint(kzMatrixStack.current, &view, &ahead, 1);
    const f32 len = std::sqrt(view.x * view.x + view.z * view.z);
    s32 band;
    f32 h;
    EmeraldHighlight(len > 0.0f ? view.x / len : 0.0f, &band, &h);
    kzDrawModel(g_piece.RootModel(PIECE_BASE));
    ModelDrawTinted(ArgbLerp(0x00FFFFFFu, 0xE0FFFFFFu, h), g_piece.RootModel(PIECE_SHINE0 + band));
}

void EmeraldDraw(const KZS_VECTOR* position, const KZS_ANGLE* angles, s32 look, f32 scale) {
    LookDraw(position, angles, look, scale, true);
}

namespace {
void LookDraw(const KZS_VECTOR* position, const KZS_ANGLE* angles, s32 look, f32 scale, bool withGlow) {
    if (!position) return;
    if (look < 0 || look > 2) look = 0;
    const u8 fog = KzFogEnable;
    KzFogEnable = 0;
    kzUpdateFog();
    StageLightSet(4);
    if (kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        f32 y = position->y;
        if (EmeraldLook.bobRate)
            y += kzSin((KZS_ANGLE)(EmeraldLook.bobRate * (s32)GameFrameCount)) * EmeraldLook.bobAmplitude;
        kzTranslate(m, position->x, y, position->z);
        if (angles && angles[2]) kzRotateZ(m, angles[2]);
        if (angles && angles[0]) kzRotateX(m, angles[0]);
        if (angles && angles[1]) kzRotateY(m, angles[1]);
        if (scale != 1.0f) kzScale(scale, scale, scale);
        // The look's material: its colour in place of the model's while it has any alpha.
        const u32 flags = DrawCtrlFlags;
        const KzColourF colour = ConstMaterialColour;
        if (EmeraldLook.material[look].a > 0.0f) {
            ConstMaterialColour = EmeraldLook.material[look];
            DrawCtrlFlags |= DRAWCTRL_CONST_MATERIAL;
        }
        // A look's own model and its glow draw only with the look's own list.
        KZS_CHUNK_MODEL* own = EmeraldLook.model[look];
        const bool listed = !own || TexListHoldsTexture(EmeraldLook.texList[look]);

        if (own && listed) {
            kzSetTextureList(EmeraldLook.texList[look]);
            kzDrawModel(own);
        } else if (!own) {
            EmeraldModelDraw();
        }
        DrawCtrlFlags = flags;
        ConstMaterialColour = colour;
        if (KZS_CHUNK_MODEL* glow = withGlow && listed ? EmeraldLook.glow[look] : nullptr) {
            const f32 i = EmeraldGlowIntensity(GameFrameCount);
            AdditiveBlendBegin();
            ModelDrawTinted(ArgbLerp(0x00000000u, 0xFFFFFFFFu, i > 1.0f ? 1.0f : i), glow);
            AdditiveBlendEnd();
        }
        kzPopMatrix();
    }
    StageLightSet(StageLightObjIndex);
    KzFogEnable = fog;
    kzUpdateFog();
}
} // namespace

const EmeraldKindRow EmeraldKindTable[EMERALD_KIND_COUNT] = {
    {0, "B NORMAL", OrdinaryStart, OrdinaryExec, OrdinaryDisplay, TaskWorkSlotsClear, 0},
    {1, "C NORMAL", OrdinaryStart, OrdinaryExec, OrdinaryDisplay, TaskWorkSlotsClear, 2},
    {2, "B HIDDEN", OrdinaryStart, OrdinaryExec, OrdinaryDisplay, TaskWorkSlotsClear, 0},
    {3, "C HIDDEN", OrdinaryStart, OrdinaryExec, OrdinaryDisplay, TaskWorkSlotsClear, 2},
    {4, "A UNDERGND", OrdinaryStart, OrdinaryExec, OrdinaryDisplay, TaskWorkSlotsClear, 1},
    {5, "B UNDERGND", OrdinaryStart, OrdinaryExec, OrdinaryDisplay, TaskWorkSlotsClear, 0},
    {6, "A 2P UNDGND", AreaStart, AreaExec, AreaDisplay, TaskWorkSlotsClear, 1},
    {7, "A PATHMOVE", PathStart, PathExec, PathDisplay, PathDestroy, 1},
    {8, "A 1P TeCH", OrdinaryStart, OrdinaryExec, OrdinaryDisplay, TaskWorkSlotsClear, 1},
    {9, "? FINAL", OrdinaryStart, OrdinaryExec, OrdinaryDisplay, TaskWorkSlotsClear, 1},
    {10, "? INENEMY", InEnemyStart, InEnemyExec, InEnemyDisplay, Ignored, 1},
};

void EmeraldCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    // A placed piece's parameters as numbers (a path piece's route number is read as an integer
    // where the route is chosen): a damaged touch size gave a shape of no number or of infinite
    // size, and a damaged spread put an area piece at no place.
    if (d->action == ORIGIN_SET) SetParamScaleRead(d, KindOf(d) == 7 ? SET_Y | SET_Z : SET_XYZ);
    const EmeraldKindRow& row = EmeraldKindTable[KindOf(d)];
    task->exec = row.exec;
    // A moving piece is drawn from the late list when there is one (its main display slot).
    if (row.kind == 7 && LateDrawList.capacity)
        task->disp = row.display;
    else
        task->disp3 = row.display;
    task->dest = row.destroy;
    Spin(task) = 0;
    row.start(task);
}

Task* ObjectEmeraldCreate(const KZS_VECTOR* position, s32 kind, s32 id) {
    Task* t = TaskSpawn(TASK_DATA1, 1, EmeraldCreate, "ObjectEmerald");
    if (!t) return nullptr;
    if (!t->data1) {
        TaskRelease(t);
        return nullptr;
    }
    if (position) t->data1->pos = *position;
    t->data1->ang[0] = (s32)(u16)((kind << 8) | (id & 0xFF));
    t->data1->action = ORIGIN_MADE;
    return t;
}

Task* EmeraldSpawnChild(Task* parent, const KZS_VECTOR* position, s32 id) {
    Task* t = parent ? TaskSpawnChild(TASK_DATA1, OrdinaryExec, parent) : nullptr;
    if (!t) return nullptr;
    if (position) t->data1->pos = *position;
    t->data1->ang[0] = (s32)(u16)(0x700 | (id & 0xFF));
    t->data1->action = ORIGIN_CARRIED;
    if (LateDrawList.capacity)
        t->disp = OrdinaryDisplay;
    else
        t->disp2 = OrdinaryDisplay;
    t->dest = TaskWorkSlotsClear;
    OrdinaryStart(t);
    return t;
}

Task* EmeraldGetSignCreate(s32 player, s32 look) {
    Task* t = TaskSpawn(TASK_DATA1, 3, EmeraldGetSignExec, "EmeraldGetSign");
    if (!t) return nullptr;
    t->data1->byte3 = (u8)player;
    t->userWord = (u32)look;
    return t;
}

s32 EmeraldContactAllowed(Task* task, s32 kind, s32 id) {
    const ColliInfo* ci = task->data1 ? task->data1->colli : nullptr;
    if (ci)
        for (s32 i = 0; i < ci->hitCount && i < COLLI_HIT_MAX; i++) {
            const Task* o = ci->hits[i].other;
            if (o && (ColliGetKind(o) == 0 || ColliGetKind(o) == 1) && ci->hits[i].otherShape == 0) return 1;
        }
    if (StageNumber == 8 && (kind == 4 || kind == 5 || (kind == 9 && id == 2))) return 0;
    return 1;
}

s32 EmeraldUndergroundAllowed(s32 kind, s32 player) {
    if (kind < 4 || kind > 6) return 1;
    const TaskData1* d = player >= 0 && player < PLAYER_MAX ? PlayerData1Tbl[player] : nullptr;
    if (!d || d->action == 62 || d->action == 66) return 1;
    return StageNumber == 8 || StageNumber == 16 || StageNumber == 18 || StageNumber == 41 ||
           StageNumber == 46;
}

s32 EmeraldPathAdvance(const EmeraldPath* path, s32* segment, f32* fraction, f32 distance, KZS_VECTOR* out) {
    const s32 n = path->count;
    if (n <= 1) {
        *out = path->points[0];
        *segment = 0;
        return 0;
    }
    s32 s = ((*segment % n) + n) % n;
    f32 f = *fraction;
    s32 wrapped = 0;
    auto length = [&](s32 i) {
        const KZS_VECTOR &a = path->points[i], &b = path->points[(i + 1) % n];
        return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
    };
    // Whole segments are consumed while the distance exceeds what is left of the current one.
    for (s32 guard = 0; guard < 4 * n + 4; guard++) {
        const f32 len = length(s);
        if (distance >= 0.0f) {
            const f32 left = (1.0f - f) * len;
            if (distance <= left) {
                f += len > 0.0f ? distance / len : 0.0f;
                break;
            }
            distance -= left;
            f = 0.0f;
            if (++s >= n) s = 0, wrapped = 1;
        } else {
            const f32 left = f * len;
            if (-distance <= left) {
                f += len > 0.0f ? distance / len : 0.0f;
                break;
            }
            distance += left;
            f = 1.0f;
            if (--s < 0) s = n - 1, wrapped = 1;
        }
    }
    const KZS_VECTOR &a = path->points[s], &b = path->points[(s + 1) % n];
    *out = {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
    *segment = s;
    *fraction = f;
    return wrapped;
}

void EmeraldPathCentre(const EmeraldPath* path, KZS_VECTOR* out) {
    KZS_VECTOR lo = path->points[0], hi = path->points[0];
    for (s32 i = 1; i < path->count; i++) {
        const KZS_VECTOR& p = path->points[i];
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
    *out = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
}

