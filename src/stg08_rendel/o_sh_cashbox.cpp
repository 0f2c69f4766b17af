// Cash boxes and wall panels of the vault hall (see o_sh_cashbox.h).
#include "src/stg08_rendel/o_sh_cashbox.h"

#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_object_start.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/stg08_rendel/o_sh_air.h"
#include "src/OBJECT/o_modmod.h"
#include "src/task.h"
#include "src/turn_vec.h"
#include "src/utility.h"

s32 CashBoxGroup = 0;
CashBoxFarRecord CashBoxFarTable[CASHBOX_FAR_MAX];
s32 CashBoxFarCount = 0;

namespace {
// ---- Models, texture lists and land templates from the data module --------------------------
// Per group: the closed box, its dial and lamp (nodes: their places on the box and their mesh
// models), the two door leaves, the wall panel and the land
// template (its model's bounding sphere drives the dynamic land); per texture set: the body's,
// the far picture's and the doors' lists; the flash's glow and its list.
enum : s32 {
    M_BOX = 0,
    M_DIAL = 3,
    M_LAMP = 6,
    M_DOOR = 9, // two per group
    M_PANEL = 15,
    M_LAND = 18,
    T_BODY = 21,
    T_FAR = 24,
    M_GLOW = 27,
    T_GLOW = 28,
    T_DOOR = 29,
    M_COUNT = 32
};
const char* const kNames[M_COUNT] = {
    "mesh_stg08_cashbox0",        "mesh_stg08_cashbox1",        "mesh_stg08_cashbox2",
    "meshobject_stg08_cashbox0_dial", "meshobject_stg08_cashbox1_dial", "meshobject_stg08_cashbox2_dial",
    "meshobject_stg08_cashbox0_lamp", "meshobject_stg08_cashbox1_lamp", "meshobject_stg08_cashbox2_lamp",
    "mesh_stg08_cashbox0_door0",  "mesh_stg08_cashbox0_door1",  "mesh_stg08_cashbox1_door0",
    "mesh_stg08_cashbox1_door1",  "mesh_stg08_cashbox2_door0",  "mesh_stg08_cashbox2_door1",
    "mesh_stg08_panel0",          "mesh_stg08_panel1",          "mesh_stg08_panel2",
    "object_stg08_cl_cashbox0",   "object_stg08_cl_cashbox1",   "object_stg08_cl_cashbox2",
    "texlist_stg08_cashbox0",     "texlist_stg08_cashbox1",     "texlist_stg08_cashbox2",
    "texlist_stg08_cashbox_far0", "texlist_stg08_cashbox_far1", "texlist_stg08_cashbox_far2",
    "mesh_stg08_cashbox_glow",    "texlist_stg08_cashbox_glow",
    "texlist_stg08_cashbox_door0", "texlist_stg08_cashbox_door1", "texlist_stg08_cashbox_door2"};
DataExportTable<M_COUNT> g_models = {kNames, "cash box"};
// Makes list n current; false where the data module lacks it (what would draw with it does not).
bool List(s32 n) {
    return g_models.SetList(n);
}
// Draws a mesh model through the late queue when the module has it.
void Late(KZS_MESH_MODEL* model) {
    if (model) LateDrawModel(model);
}
// A node of the closed box (dial or lamp) drawn late at its place, the dial turned about it.
void NodeLate(const KZS_OBJECT* node, KZS_ANGLE turnZ) {
    if (!node || !node->model || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, node->pos[0], node->pos[1], node->pos[2]);
    if (turnZ) kzRotateZ(kzMatrixStack.current, turnZ);
    LateDrawModel(static_cast<KZS_MESH_MODEL*>(node->model));
    kzPopMatrix();
}
const ColliShape kShape[1] = {{0, COLLI_FORM_BOX, 0x77, 0x00, 0x2000, {0.0f, 20.0f, 0.0f}, 20.0f, 20.0f, 10.0f, 0, {0, 0, 0}}};
// The far picture of every group: a 40 x 40 square standing on the box's foot.
const CashBoxVertex kPicture[4] = {{-20.0f, 40.0f, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu},
                                   {-20.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu},
                                   {20.0f, 40.0f, 0.0f, 1.0f, 0.0f, 0xFFFFFFFFu},
                                   {20.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu}};

s32 Mod3(s32 v) {
    return ((v % 3) + 3) % 3;
}

s32 GroupOf(const TaskData1* d) {
    return CashBoxGroupOf(d->ang[0]);
}

s32 TextureSetOf(const TaskData1* d) {
    return Mod3(CashBoxGroupOf(d->ang[0]) + CashBoxColourOf(d->ang[0]));
}

// The bounding radius of the box's land node model (0 without one).
f32 ModelRadius(const CashBoxWork* w) {
    return w->node.model ? static_cast<const LandColliModel*>(w->node.model)->radius : 0.0f;
}

// The 4 world vertices of a picture as one textured strip under the current matrix, opaque.
void PictureStrip(const CashBoxVertex* v) {
    KzWorldTexVertex strip[4];
    for (s32 i = 0; i < 4; i++)
        strip[i] = {v[i].x, v[i].y, v[i].z, v[i].argb, v[i].u, v[i].v};
    kzSetTexture(0);
    kzBeginTexturedPolygon3D(0);
    kzDrawTexturedStrip3D(strip, 4);
}

bool Culled(Task* task) {
    return StageObjectCulled(task) != 0;
}

// Active: two-player play, or the box's group is the chosen one.
bool ShouldBeActive(const TaskData1* d) {
    return TwoPlayerMode || GroupOf(d) == CashBoxGroup;
}

void Dust(const TaskData1* d) {
    struct Puff {
        KZS_VECTOR at, dir;
        f32 size;
    };
    static const Puff kPuffs[5] = {{{20, 0, 0}, {0.1f, 0, 0.8f}, 5},
                                   {{-20, 0, 0}, {-0.1f, 0, 0.8f}, 5},
                                   {{-20, 40, 0}, {-0.1f, 0, 0.8f}, 5},
                                   {{20, 40, 0}, {0.1f, 0, 0.8f}, 5},
                                   {{0, 20, 0}, {0, 0, 0.9f}, 7}};
    for (const Puff& p : kPuffs) {
        KZS_VECTOR at = MatrixTurnY(p.at, d->ang[1]);
        at.x += d->pos.x;
        at.y += d->pos.y;
        at.z += d->pos.z;
        const KZS_VECTOR dir = MatrixTurnY(p.dir, d->ang[1]);
        DustSpawnD(&at, &dir, p.size);
    }
}

// Counts the flash up while it runs; back to 0 after the last step.
void FlashStep(TaskData1* d) {
    if (d->byte3 == 0) return;
    d->byte3 = (u8)(d->byte3 >= CASHBOX_FLASH_LAST ? 0 : d->byte3 + 1);
}
} // namespace

s32 CashBoxGroupOf(s32 rotX) {
    return ((rotX >> 4) & 0xF) % 3;
}

s32 CashBoxColourOf(s32 rotX) {
    return (rotX & 0xF) % 3;
}

CashBoxWork* CashBoxWorkOf(const Task* task) {
    return task && task->exec == CashBoxExec ? reinterpret_cast<CashBoxWork*>(task->work64) : nullptr;
}

void CashBoxPicture(s32 group, s32 count, const TaskData1* d, CashBoxVertex* out) {
    (void)group; // the three groups share one template
    if (!d || !out) return;
    if (count > 4) count = 4;
    for (s32 i = 0; i < count; i++) {
        const KZS_VECTOR p = MatrixTurnY({kPicture[i].x, kPicture[i].y, kPicture[i].z}, d->ang[1]);
        out[i] = kPicture[i];
        out[i].x = p.x + d->pos.x;
        out[i].y = p.y + d->pos.y;
        out[i].z = p.z + d->pos.z;
    }
}

namespace {
// The number (1-based) of the live far record that stands for a SET record, 0 when none.
s32 FarRecordOf(const SetFileEntry* entry) {
    for (s32 i = 0; i < CASHBOX_FAR_MAX; i++)
        if (CashBoxFarTable[i].set != 0 && CashBoxFarTable[i].entry == entry) return i + 1;
    return 0;
}
} // namespace

void CashBoxFarPut(Task* task) {
    if (CashBoxFarCount == 0) std::memset(CashBoxFarTable, 0, sizeof(CashBoxFarTable));
    SetStatus* s = task ? task->setStatus : nullptr;
    if (!s || !s->entry || s->userByte != 0 || !task->data1) return;
    if (const s32 n = FarRecordOf(s->entry)) {
        s->userByte = (u8)n;
        return;
    }
    for (s32 i = 0; i < CASHBOX_FAR_MAX; i++) {
        CashBoxFarRecord& r = CashBoxFarTable[i];
        if (r.set != 0) continue;
        r.set = (u32)TextureSetOf(task->data1) + 1;
        r.entry = s->entry;
        CashBoxPicture(GroupOf(task->data1), 4, task->data1, r.v);
        CashBoxFarCount++;
        s->userByte = (u8)(i + 1);
        return;
    }
    // A full table: the box is left undrawn from afar.
}

void CashBoxFarDrop(Task* task) {
    SetStatus* s = task ? task->setStatus : nullptr;
    if (CashBoxFarCount <= 0 || !s) return;
    // A restart clears the status byte but not the table: the box's record is found by its SET
    // record then, or its picture would stay drawn beside the box for the rest of the play.
    const s32 n = s->userByte != 0 ? s->userByte : s->entry ? FarRecordOf(s->entry) : 0;
    if (n == 0 || n > CASHBOX_FAR_MAX) return;
    CashBoxFarTable[n - 1].set = 0;
    CashBoxFarTable[n - 1].entry = nullptr;
    s->userByte = 0;
    CashBoxFarCount--;
}

void CashBoxCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (Culled(task)) {
        CashBoxFarPut(task);
        return;
    }
    auto* w = static_cast<CashBoxWork*>(MEM_ALLOC(sizeof(CashBoxWork)));
    if (!w) return;
    std::memset(w, 0, sizeof(*w));
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    StageObjectStart(task, CashBoxExec, CashBoxDisplay, CashBoxDestruct);
    d->action = CASHBOX_CLOSED;
    d->index = ShouldBeActive(d) ? 1 : 0;
    // Without its land template the box stands without land (its centre at its place).
    KZS_VECTOR centre = {0.0f, 0.0f, 0.0f};
    if (const auto* land = g_models.Object(M_LAND + GroupOf(d));
        LandNodeFromTemplate(&w->node, land, d->pos.x, d->pos.y, d->pos.z, d->ang[1])) {
        const f32 v = ModelRadius(w) + 10.0f;
        const u32 detail = v > 200.0f ? 0u : v > 100.0f ? 0x20000000u : v > 30.0f ? 0x40000000u : 0x60000000u;
        DynColliAdd((d->index ? 0x21u : 0x01u) | detail, &w->node, task);
        if (w->node.model) centre = static_cast<const LandColliModel*>(w->node.model)->centre;
    }
    const KZS_VECTOR c = MatrixTurnY(centre, d->ang[1]);
    w->centre = {c.x + d->pos.x, c.y + d->pos.y, c.z + d->pos.z};
    ColliAttach(task, kShape, 1, 4);
    d->ang[2] = 0;
    w->open = 0.0f;
    CashBoxPicture(GroupOf(d), 4, d, w->far);
    CashBoxFarDrop(task);
}

void CashBoxExec(Task* task) {
    TaskData1* d = task->data1;
    CashBoxWork* w = CashBoxWorkOf(task);
    if (!d || !w) return;
    // Only a closed box is culled: one that has begun to open goes for good with its points once
    // the players are away, whatever their distance (culled, it came back closed to open again).
    if (d->action == CASHBOX_CLOSED && Culled(task)) {
        CashBoxFarPut(task);
        return;
    }
    if (!PlayerInSphere(&d->pos, 65.0f) && d->action == CASHBOX_CLOSED) {
        d->status &= (u16)~0x100u;
        return;
    }
    if (d->action == CASHBOX_CLOSED && PlayerInSphere(&w->centre, ModelRadius(w) + 10.0f))
        d->status |= 0x100;
    else
        d->status &= (u16)~0x100u;

    switch (d->action) {
    case CASHBOX_CLOSED: {
        const Task* p = d->index ? ColliHitByPlayerTask(task) : nullptr;
        if (p && p->data1 && (p->data1->action == CASHBOX_OPEN_ACTION_A || p->data1->action == CASHBOX_OPEN_ACTION_B)) {
            d->timer = 40;
            d->action = CASHBOX_DIAL;
            SeStart(2, nullptr, 0, 0);
            Dust(d);
            break;
        }
        // A box whose activity no longer matches the chosen group goes; the SET manager makes it
        // again with the right one.
        const bool active = d->index != 0;
        if (active != ShouldBeActive(d)) {
            task->exec = TaskRelease;
            return;
        }
        ColliEnlist(task);
        break;
    }
    case CASHBOX_DIAL:
        d->ang[2] += 0xCCC;
        if (d->timer-- == 0) {
            d->action = CASHBOX_OPENING;
            d->timer = 25;
            d->byte3 = 1;
            SeStart(3, nullptr, 0, 0);
        }
        break;
    case CASHBOX_OPENING: {
        FlashStep(d);
        const KZS_VECTOR step = MatrixTurnY({0.0f, 0.0f, 0.2f}, d->ang[1]);
        d->pos.x += step.x;
        d->pos.y += step.y;
        d->pos.z += step.z;
        if (d->timer-- == 0) {
            d->action = CASHBOX_OPEN;
            d->timer = 50;
        }
        break;
    }
    case CASHBOX_OPEN:
        FlashStep(d);
        w->open += 1.0f;
        if (d->timer-- == 0) {
            d->action = CASHBOX_WAITING;
            d->timer = 0;
            d->byte3 = 0;
        }
        break;
    case CASHBOX_WAITING:
        if (!PlayerInSphere(&w->centre, ModelRadius(w) + 20.0f)) {
            SetObjectRetireOrRelease(task);
            ScoreAdd(CASHBOX_POINTS);
        }
        break;
    default:
        break;
    }
}

void CashBoxDisplay(Task* task) {
    const TaskData1* d = task->data1;
    CashBoxWork* w = CashBoxWorkOf(task);
    if (!d || !w) return;
    const s32 group = GroupOf(d);
    const s32 set = TextureSetOf(d);
    const s32 screen = CameraCurScreen >= 0 && CameraCurScreen < 4 ? CameraCurScreen : 0;
    const CameraView* v = CameraViewPtr[screen];
    f32 dist2 = 1e30f;
    if (v) {
        const f32 dx = v->pos.x - d->pos.x, dy = v->pos.y - d->pos.y, dz = v->pos.z - d->pos.z;
        dist2 = dx * dx + dy * dy + dz * dz;
    }
    if (CashBoxColourOf(d->ang[0]) == 0 && dist2 < 280.0f * 280.0f) {
        if (!kzPushMatrix()) return;
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
        kzRotateY(m, d->ang[1]);
        if (d->byte3 != 0) {
            const f32 e = d->byte3;
            f32 a, s;
            if (e < 15.0f) {
                a = 1.0f;
                s = e / 15.0f * 0.5f;
            } else {
                a = 1.0f - (e - 15.0f) / 13.0f;
                s = 0.5f + 0.5f * (1.0f - a);
            }
            a = a < 0.0f ? 0.0f : a > 1.0f ? 1.0f : a;
            s = s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s;
            if (kzPushMatrix()) {
                // The glow is never fogged: the late list keeps the fog state of its entry.
                const u8 fog = KzFogEnable;
                KzFogEnable = 0;
                kzUpdateFog();
                kzScale(1.0f, 1.0f, 1.5f * s);
                const bool listed = List(T_GLOW);
                if (KZS_MESH_MODEL* glow = g_models.Mesh(M_GLOW); glow && listed)
                    LateDrawModelParam(glow, 0x00FFFFFFu | ((u32)(a * 254.0f) << 24));
                KzFogEnable = fog;
                kzUpdateFog();
                kzPopMatrix();
            }
        }
        DrawCtrlSet(0x2400);
        if (w->open != 0.0f || d->action >= CASHBOX_OPENING) {
            const bool listed = List(T_DOOR + set);
            if (kzPushMatrix()) {
                kzTranslate(kzMatrixStack.current, w->open, 0.0f, 0.0f);
                KZS_MESH_MODEL* door = g_models.Mesh(M_DOOR + 2 * group);
                Late(listed ? door : nullptr);
                kzPopMatrix();
            }
            if (kzPushMatrix()) {
                kzTranslate(kzMatrixStack.current, -w->open, 0.0f, 0.0f);
                KZS_MESH_MODEL* door = g_models.Mesh(M_DOOR + 2 * group + 1);
                Late(listed ? door : nullptr);
                kzPopMatrix();
            }
            DrawCtrlClear(0x2400);
        } else {
            const bool listed = List(T_BODY + set);
            KZS_MESH_MODEL* box = g_models.Mesh(M_BOX + group);
            Late(listed ? box : nullptr);
            DrawCtrlClear(0x2400);
            const KZS_OBJECT* lamp = g_models.Object(M_LAMP + group);
            const KZS_OBJECT* dial = g_models.Object(M_DIAL + group);
            if (ClockStep(GameFrameCount, 1, 48) > 20 && d->action == CASHBOX_CLOSED && d->index)
                NodeLate(listed ? lamp : nullptr, 0);
            NodeLate(listed ? dial : nullptr, d->ang[2]);
        }
        kzPopMatrix();
        return;
    }
    // From afar: the picture, its world strip with the far list of the box's texture set.
    if (List(T_FAR + set)) PictureStrip(w->far);
}

void CashBoxDestruct(Task* task) {
    CashBoxWork* w = reinterpret_cast<CashBoxWork*>(task->work64);
    if (!w) return;
    if (w->node.model) DynColliRemove(task, &w->node);
    MEM_FREE(w);
    task->work64 = nullptr;
}

void CashBoxFarDraw() {
    for (const CashBoxFarRecord& r : CashBoxFarTable) {
        if (r.set == 0 || r.set > (u32)CASHBOX_GROUPS) continue;
        if (List(T_FAR + (s32)r.set - 1)) PictureStrip(r.v);
    }
}

void PanelAreaCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || Culled(task)) return;
    StageObjectStart(task, ObjectDeleteOutOfRange, PanelAreaDisplay);
    d->action = 0;
}

void PanelAreaDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    const bool listed = List(T_BODY + TextureSetOf(d));
    DrawCtrlSet(0x2400);
    KZS_MESH_MODEL* panel = g_models.Mesh(M_PANEL + GroupOf(d));
    Late(listed ? panel : nullptr);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}
