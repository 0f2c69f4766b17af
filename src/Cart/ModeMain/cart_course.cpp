// Kart course building and course collision: the static part lists of the five courses, the path
// points of every part, the course laid out part by part from the data module's course part
// table, and the collision entry of each part that only registers while a kart is near.
#include "src/Cart/ModeMain/cart_course.h"

#include <array>
#include <cstring>

#include "src/Cart/ModeMain/cartCar.h"
#include "src/Cart/ModeMain/cart_mode.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzchunkwalk.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/Camera/camera.h"
#include "src/datalib.h"
#include "src/stage_session.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/stage_frame.h"
#include "src/task.h"
#include "src/uvanim.h"

KartPart KartParts[512];
KartPathPoint KartPath[KART_PATH_MAX];
s32 KartPathCount = 0;
s16 KartPathPart[KART_PATH_MAX];
s32 KartCourseEntryKill = 0;

namespace {
// Part ids of the course lists: 1 a long straight, 2 a quarter turn, 3 a short straight (half a
// long one), 4 and 5 the start straight: two long straights whose path (the start line and the
// line after it) lies past the start grid, which covers the first 300 units. Each course is a
// loop of four sides joined by four quarter turns; opposite sides are equally long, so the last
// part ends where the first begins.
enum : u8 { P_LONG = 1, P_TURN = 2, P_SHORT = 3, P_GRID = 4, P_GRID2 = 5 };

struct Side {
    s32 longs, shorts;
};

template <s32 N> constexpr std::array<u8, N> Loop(Side a, Side b, Side c, Side d) {
    std::array<u8, N> out{};
    s32 n = 0;
    out[n++] = P_GRID;
    out[n++] = P_GRID2;
    a.longs -= 2;
    for (const Side& s : {a, b, c, d}) {
        for (s32 i = 0; i < s.longs; ++i)
            out[n++] = P_LONG;
        for (s32 i = 0; i < s.shorts; ++i)
            out[n++] = P_SHORT;
        out[n++] = P_TURN;
    }
    return out;
}

constexpr auto kList0 = Loop<321>({80, 0}, {78, 0}, {79, 2}, {78, 0});
constexpr auto kList1 = Loop<369>({92, 0}, {90, 0}, {91, 2}, {90, 0});
constexpr auto kList2 = Loop<88>({21, 0}, {21, 0}, {21, 0}, {21, 0});
constexpr auto kList3 = Loop<112>({30, 0}, {24, 0}, {30, 0}, {24, 0});
constexpr auto kList4 = Loop<123>({30, 0}, {29, 0}, {29, 2}, {29, 0});

// Path points in a part's axes: lanes 0-3 at x -60, -20, 20, 60; travel runs towards -z.
constexpr KartPathPoint Row(f32 z) {
    return {{{-60.0f, z}, {-20.0f, z}, {20.0f, z}, {60.0f, z}}};
}
constexpr KartPathPoint kLongPath[4] = {Row(0.0f), Row(-50.0f), Row(-100.0f), Row(-150.0f)};
constexpr KartPathPoint kShortPath[2] = {Row(0.0f), Row(-50.0f)};
constexpr KartPathPoint kTurnPath[2] = {Row(0.0f), Row(-50.0f)};
constexpr KartPathPoint kGridPath[2] = {Row(-340.0f), Row(-380.0f)};

constexpr std::array<KartPartPath, KART_PART_IDS> MakePaths() {
    std::array<KartPartPath, KART_PART_IDS> p{};
    for (s32 id = 1; id < KART_PART_IDS; ++id)
        p[id] = {kLongPath, 4};
    p[P_TURN] = {kTurnPath, 2};
    p[P_SHORT] = {kShortPath, 2};
    p[P_GRID] = {kGridPath, 2};
    p[P_GRID2] = {nullptr, 0};
    return p;
}
constexpr auto kPaths = MakePaths();

struct EntryWork {
    KZS_OBJECT node; // the part's collision node placed at the part
    s32 registered;
};

const char kPartTable[] = "cart: course part table";

f32 Word(const u32* row, s32 w) {
    f32 f;
    std::memcpy(&f, &row[w], 4);
    return f;
}
} // namespace

const KartPartPath KartPartPaths[KART_PART_IDS] = {
    kPaths[0],  kPaths[1],  kPaths[2],  kPaths[3],  kPaths[4],  kPaths[5],  kPaths[6],  kPaths[7],  kPaths[8],
    kPaths[9],  kPaths[10], kPaths[11], kPaths[12], kPaths[13], kPaths[14], kPaths[15], kPaths[16], kPaths[17],
    kPaths[18], kPaths[19], kPaths[20], kPaths[21], kPaths[22], kPaths[23], kPaths[24], kPaths[25], kPaths[26],
    kPaths[27], kPaths[28], kPaths[29], kPaths[30], kPaths[31], kPaths[32], kPaths[33], kPaths[34], kPaths[35],
    kPaths[36], kPaths[37], kPaths[38], kPaths[39], kPaths[40], kPaths[41], kPaths[42], kPaths[43], kPaths[44],
    kPaths[45], kPaths[46], kPaths[47], kPaths[48], kPaths[49], kPaths[50], kPaths[51], kPaths[52], kPaths[53],
    kPaths[54], kPaths[55], kPaths[56], kPaths[57], kPaths[58], kPaths[59], kPaths[60], kPaths[61], kPaths[62],
    kPaths[63], kPaths[64], kPaths[65], kPaths[66], kPaths[67], kPaths[68], kPaths[69], kPaths[70], kPaths[71],
    kPaths[72], kPaths[73], kPaths[74], kPaths[75], kPaths[76], kPaths[77], kPaths[78], kPaths[79], kPaths[80],
    kPaths[81], kPaths[82], kPaths[83], kPaths[84]};

const u8* KartCourseStaticList(s32 kind, s32* count) {
    const u8* list = nullptr;
    s32 n = 0;
    switch (kind) {
    case 0:
        list = kList0.data(), n = (s32)kList0.size();
        break;
    case 1:
        list = kList1.data(), n = (s32)kList1.size();
        break;
    case 2:
        list = kList2.data(), n = (s32)kList2.size();
        break;
    case 3:
        list = kList3.data(), n = (s32)kList3.size();
        break;
    case 4:
        list = kList4.data(), n = (s32)kList4.size();
        break;
    default:
        break;
    }
    if (count) *count = n;
    return list;
}

void KartYawAxes(s32 yaw, f32* m00, f32* m02, f32* m20, f32* m22) {
    KZS_MATRIX m{};
    m.m[0] = m.m[5] = m.m[10] = 1.0f;
    kzRotateY(&m, (KZS_ANGLE)yaw);
    *m00 = m.m[0];
    *m02 = m.m[2];
    *m20 = m.m[8];
    *m22 = m.m[10];
}

void KartPathAppend(s32 yaw, const KartPathPoint* points, s32 count, const KZS_VECTOR& origin, KartPathPoint* out) {
    f32 m00, m02, m20, m22;
    KartYawAxes(yaw, &m00, &m02, &m20, &m22);
    for (s32 i = 0; i < count; ++i)
        for (s32 l = 0; l < 4; ++l) {
            const f32 lx = points[i].lane[l][0], lz = points[i].lane[l][1];
            out[i].lane[l][0] = origin.x + lx * m00 + lz * m02;
            out[i].lane[l][1] = origin.z + lx * m20 + lz * m22;
        }
}

s32 KartCourseBuild(const u8* list, s32 count) {
    KartCourseFloor = 100000.0f;
    KartPathCount = 0;
    KartCourseLength = 0;
    const u32* table = static_cast<const u32*>(StageExportNamed("CartCourseModels"));
    if (!table || !list || count <= 0) {
        GameLogWarn("cart: no course part table or part list; the course is not built");
        return 0;
    }
    if (count > 512) count = 512;
    for (s32 i = 0; i < count; ++i) {
        if (list[i] < 1 || list[i] > 84) {
            GameLogWarn("cart: course part %d has id %d, outside 1-84; the course is not built", i, list[i]);
            return 0;
        }
        if (!DataRecordWithin(table + list[i] * KART_PART_ROW_WORDS, KART_PART_ROW_WORDS * 4, kPartTable)) {
            GameLogWarn("cart: the row of course part id %d lies past the data module; the course is not built",
                        list[i]);
            return 0;
        }
    }
    // The rows' models, collision nodes and poster places are taken only where they lie within
    // the data module.
    auto node = [](u32 word) -> KZS_OBJECT* {
        auto* o = SlotAs<KZS_OBJECT*>(word);
        return DataRecordWithin(o, sizeof(KZS_OBJECT), kPartTable) ? o : nullptr;
    };
    for (s32 i = 0; i < count; ++i) {
        const s32 id = list[i];
        const u32* row = table + id * KART_PART_ROW_WORDS;
        KartPart& p = KartParts[i];
        s32 places = (s32)row[26] < 4 ? (s32)row[26] : 4;
        if (places > 0 &&
            !DataRecordWithin(SlotAs<const KartPosterPlace*>(row[25]), (u32)places * sizeof(KartPosterPlace), kPartTable))
            places = 0;
        for (s32 j = 0; j < 4; ++j) {
            p.posters[j] = 0;
            if (i < count - 20 && j < places && GameRandom() / 32768.0f > 0.5f)
                p.posters[j] = (s32)(GameRandom() / 32768.0f * 4.0f + 1.0f);
        }
        if (i == 0) {
            p.pos = {0.0f, 0.0f, 0.0f};
            p.yaw = 0;
        } else {
            const KartPart& q = KartParts[i - 1];
            const u32* qrow = table + q.id * KART_PART_ROW_WORDS;
            f32 m00, m02, m20, m22;
            KartYawAxes(q.yaw, &m00, &m02, &m20, &m22);
            const f32 ex = Word(qrow, 2), ey = Word(qrow, 3), ez = Word(qrow, 4);
            p.pos = {q.pos.x + ex * m00 + ez * m02, q.pos.y + ey, q.pos.z + ex * m20 + ez * m22};
            p.yaw = (s32)(u16)(q.yaw + (s32)qrow[5]);
            if (p.pos.y < KartCourseFloor) KartCourseFloor = p.pos.y;
        }
        const KartPartPath& path = KartPartPaths[id];
        if (KartPathCount + path.count <= KART_PATH_MAX) {
            KartPathAppend(p.yaw, path.points, path.count, p.pos, &KartPath[KartPathCount]);
            for (s32 k = 0; k < path.count; ++k)
                KartPathPart[KartPathCount++] = (s16)i;
        }
        p.model = node(row[0]);
        p.extra = (s32)row[24];
        // A collision node is taken only with its collision model within the data too: the karts'
        // land walk reads that model wherever the node leads it.
        p.collision = node(row[1]);
        if (p.collision && p.collision->model && !LandTemplateModel(p.collision)) p.collision = nullptr;
        p.id = id;
    }
    KartCourseLength = count;
    return 1;
}

s32 KartPartNeeded(s32 p) {
    for (Task* t : KartTasks) {
        const KartWork* w = KartWorkOf(t);
        if (!w) break;
        if ((KartCourseKind == 0 || KartCourseKind == 1) && p >= KartCourseLength - 30) return 1;
        if (p < 5 || p > KartCourseLength - 5) return 1;
        if (KartPathCount <= 0) continue;
        const s32 k = KartPathPart[((w->pathIndex % KartPathCount) + KartPathCount) % KartPathCount];
        if (p >= k - 10 && p <= k + 4) return 1;
    }
    return 0;
}

namespace {
void EntryDestroy(Task* task) {
    EntryWork* w = task->work16 ? SlotAs<EntryWork*>(task->work16->word[0]) : nullptr;
    if (!w) return;
    if (w->registered) DynColliRemove(task, &w->node);
    MEM_FREE(w);
    SlotSet(task->work16->word[0], (EntryWork*)nullptr);
}

void EntryExec(Task* task) {
    if (KartCourseEntryKill) {
        TaskRetire(task);
        return;
    }
    EntryWork* w = SlotAs<EntryWork*>(task->work16->word[0]);
    const s32 needed = KartPartNeeded((s32)task->userWord);
    if (needed && !w->registered) {
        DynColliAdd(0x20000001u, &w->node, task);
        w->registered = 1;
    } else if (!needed && w->registered) {
        DynColliRemove(task, &w->node);
        w->registered = 0;
    }
}
} // namespace

KZS_OBJECT* KartObjectNodeAdd(Task* owner, const KZS_OBJECT* model, const KZS_VECTOR& pos, s32 yaw) {
    if (!owner || !model || SlotAs<KZS_OBJECT*>(owner->userWord)) return nullptr;
    // A node of the data module is read only whole within its data, and its collision model only
    // where it may lead (a node without one is not added).
    const u32 room = (uintptr_t)model % 4 == 0 ? ConvertRoomHeld(nullptr, model, "kart object node") : 0;
    if (room != CONVERT_ROOM_MADE && room < sizeof(KZS_OBJECT)) {
        GameLogRefuse("kart object node", "kart: a collision node at %p lies outside the data; nothing added",
                      (const void*)model);
        return nullptr;
    }
    KZS_OBJECT copy;
    LandNodeCopy(&copy, model);
    if (!copy.model) return nullptr;
    auto* node = static_cast<KZS_OBJECT*>(MEM_CALLOC(1, sizeof(KZS_OBJECT)));
    if (!node) return nullptr;
    *node = copy;
    node->evalFlags &= ~(u32)(KZOBJ_NO_TRANSLATE | KZOBJ_NO_ROTATE);
    node->ang[0] = 0;
    node->ang[1] = yaw;
    node->ang[2] = 0;
    node->pos[0] = pos.x;
    node->pos[1] = pos.y;
    node->pos[2] = pos.z;
    SlotSet(owner->userWord, node);
    DynColliAdd(0x20000001u, node, owner);
    return node;
}

void KartTimeGateDestroy(Task* task) {
    auto* node = task ? SlotAs<KZS_OBJECT*>(task->userWord) : nullptr;
    if (!node) return;
    DynColliRemove(task, node);
    MEM_FREE(node);
    SlotSet(task->userWord, (KZS_OBJECT*)nullptr);
}

void KartCourseEntriesCreate() {
    KartCourseEntryKill = 0;
    for (s32 i = 0; i < KartCourseLength; ++i) {
        const KartPart& p = KartParts[i];
        if (p.id >= 25 && p.id <= 27) continue;
        if (!p.collision) continue;
        Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK16, 2, EntryExec, "coursePartsEntryExec");
        if (!t) continue;
        auto* w = static_cast<EntryWork*>(MEM_CALLOC(1, sizeof(EntryWork)));
        if (!t->data1 || !t->work16 || !w) {
            if (w) MEM_FREE(w);
            TaskRelease(t);
            continue;
        }
        w->node = *p.collision;
        w->node.evalFlags &= ~(u32)(KZOBJ_NO_TRANSLATE | KZOBJ_NO_ROTATE);
        w->node.ang[0] = 0;
        w->node.ang[1] = p.yaw;
        w->node.ang[2] = 0;
        w->node.pos[0] = p.pos.x;
        w->node.pos[1] = p.pos.y;
        w->node.pos[2] = p.pos.z;
        SlotSet(t->work16->word[0], w);
        t->userWord = (u32)i;
        t->dest = EntryDestroy;
    }
}

// ---- Course display and scenery ----

s32 KartDrawRange = 25000000;
s32 KartSkyTex = 2;
s32 KartCourseDisplayKill = 0;
s32 KartBgKill = 0;

namespace {
DataExportCache g_courseTex = {}, g_poster = {};

// The course's texture list made current; false (said once) where the data module lacks it, and
// then the caller draws nothing.
bool CourseTexSet() {
    return DataTextureListSetOnce(&g_courseTex, "texlist_course", "kart course");
}

void CourseDisplayExec(Task* task) {
    if (KartCourseDisplayKill) TaskRetire(task);
}

void BgExec(Task* task) {
    KartHorizonTextureSet();
    if (KartBgKill) TaskRetire(task);
}

void BgDestroy(Task*) {
    KartBgKill = 0;
}
} // namespace

void KartCourseDisplayCreate() {
    KartCourseDisplayKill = 0;
    KartDrawRange = SplitScreen ? 9000000 : 25000000;
    if (Task* t = TaskNewLinked(2, CourseDisplayExec, "courseDisplayExec")) {
        t->data1 = TaskData1New();
        if (!t->data1) {
            TaskRelease(t);
            return;
        }
        t->disp = KartCourseDraw;
        t->dest = NullRoutine;
    }
}

void KartBgCreate() {
    if (Task* t = TaskNewLinked(2, BgExec, "bgExec")) {
        t->disp = KartSceneryDraw;
        t->dest = BgDestroy;
    }
    KartBgKill = 0;
}

s32 KartPartVisible(s32 p) {
    if (p < 0 || p >= KartCourseLength || !KartParts[p].model) return 0;
    const s32 s = CameraCurScreen >= 0 && CameraCurScreen < CAMERA_SCREEN_MAX ? CameraCurScreen : 0;
    const KZS_VECTOR& c = CameraScreens[s].view.pos;
    const KZS_VECTOR& o = KartParts[p].pos;
    const f32 dx = o.x - c.x, dy = o.y - c.y, dz = o.z - c.z;
    return dx * dx + dy * dy + dz * dz <= (f32)KartDrawRange ? 1 : 0;
}

void KartCourseDraw(Task*) {
    const u32* table = static_cast<const u32*>(StageExportNamed("CartCourseModels"));
    if (!CourseTexSet()) return;
    for (s32 i = 0; i < KartCourseLength; ++i) {
        if (!KartPartVisible(i)) continue;
        const KartPart& p = KartParts[i];
        if (!kzPushMatrix()) break;
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, p.pos.x, p.pos.y, p.pos.z);
        kzRotateY(m, p.yaw);
        const KZS_ANGLE ang[3] = {0, p.yaw, 0};
        PointLightPick(&p.pos, 3000.0f);
        PointLightSwitchOn(&p.pos, ang);
        kzDrawMeshObject(p.model);
        PointLightSwitchOff();
        const u32* row = table ? table + p.id * KART_PART_ROW_WORDS : nullptr;
        const auto* places = row ? SlotAs<const KartPosterPlace*>(row[25]) : nullptr;
        for (s32 j = 0; j < 4 && places; ++j)
            if (p.posters[j] > 0 && p.posters[j] <= 4) KartPosterDraw(places[j], p.posters[j] - 1);
        kzPopMatrix();
    }
}

namespace {
// Runs change on every material of object in the table for which pick holds; returns how many.
// The rows, their materials and a material's UV pairs are read only within what holds them.
template <class Pick, class Change>
s32 ForObjectMaterials(KartPlistRow* table, const void* object, Pick pick, Change change) {
    if (!table || !object) return 0;
    const u32 room = ConvertRoomHeld(nullptr, table, "kart material table");
    const u32 rows = room == CONVERT_ROOM_MADE ? 0xFFFFFFFFu : room / (u32)sizeof(KartPlistRow);
    s32 n = 0;
    u32 r = 0;
    for (; r < rows && table[r].object; ++r) {
        KartPlistRow* row = &table[r];
        if (row->object != object || !row->entries || row->count <= 0) continue;
        const u32 count = ConvertCountWithin(row->entries, (u32)row->count, sizeof(KartPlistEntry),
                                             "kart material table", table);
        for (u32 i = 0; i < count; ++i) {
            KartPlistEntry& e = row->entries[i];
            if (!pick(e)) continue;
            change(e);
            ++n;
        }
    }
    // A table whose end row lies past its segment is walked to the segment's end.
    if (r == rows && rows != 0xFFFFFFFFu)
        GameLogRefuse("kart material table", "kart material table at %p has no end row within its image; %u rows read",
                      static_cast<const void*>(table), rows);
    return n;
}
} // namespace

s32 KartMaterialTexSet(KartPlistRow* table, s32 texture, const void* object, s32 id) {
    return ForObjectMaterials(
        table, object, [&](const KartPlistEntry& e) { return e.id == id; },
        [&](KartPlistEntry& e) { e.texture = (u16)((e.texture & 0xC000) | (texture & 0x3FFF)); });
}

s32 KartMaterialUvShift(KartPlistRow* table, const void* object, s32 du, s32 dv) {
    return ForObjectMaterials(
        table, object,
        [](const KartPlistEntry& e) { return e.kind == KART_MATERIAL_UV_SCROLL && e.uv && e.uvBase; },
        [&](KartPlistEntry& e) {
            const u32 pairs = ConvertCountWithin(e.uv, e.uvCount, 4, "kart material UV pairs", &e);
            const u32 base = ConvertCountWithin(e.uvBase, e.uvCount, 4, "kart material UV pairs", &e);
            for (u32 k = 0; k < pairs && k < base; ++k) {
                e.uv[k * 2] = (s16)(e.uvBase[k * 2] + du);
                e.uv[k * 2 + 1] = (s16)(e.uvBase[k * 2 + 1] + dv);
            }
        });
}

namespace {
KZS_OBJECT* FindParentIn(s32 mode, KZS_OBJECT* tree, const KZS_OBJECT* node) {
    for (KZS_OBJECT* o = tree; o; o = o->sibling) { // siblings by loop, children by recursion
        if ((mode == 0 ? o->child : o->sibling) == node && node) return o;
        if (KZS_OBJECT* found = FindParentIn(mode, o->child, node)) return found;
    }
    return nullptr;
}
} // namespace

KZS_OBJECT* KartNodeFindParent(s32 mode, KZS_OBJECT* tree, const KZS_OBJECT* node) {
    // Searched only in a tree whose every node may be read and which ends (DataTreeNodes).
    if (DataTreeNodes(tree, "kart node search") < 0) return nullptr;
    return FindParentIn(mode, tree, node);
}

namespace {
DataExportCache g_plist;
}

KartPlistRow* KartPlistTable() {
    return static_cast<KartPlistRow*>(DataExportOnce(&g_plist, "PlistTblData", "kart course"));
}

void KartPosterDraw(const KartPosterPlace& place, s32 variant) {
    auto* model = static_cast<KZS_OBJECT*>(DataExportOnce(&g_poster, "object_poster_body_body", "kart course"));
    if (!model || variant < 0 || variant > 3) return;
    static const s32 kFaces[4] = {12, 39, 67, 68};
    KartMaterialTexSet(KartPlistTable(), kFaces[variant], model, 39);
    if (!CourseTexSet() || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, place.x, place.y, place.z);
    kzRotateY(m, place.yaw);
    kzDrawObject(model);
    kzPopMatrix();
}

void KartCourseObjectDraw(KZS_OBJECT* model, const KZS_VECTOR& pos, const s32 ang[3], const KZS_VECTOR* scale) {
    if (!model || !CourseTexSet() || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, pos.x, pos.y, pos.z);
    kzRotateZ(m, (KZS_ANGLE)ang[2]);
    kzRotateX(m, (KZS_ANGLE)ang[0]);
    kzRotateY(m, (KZS_ANGLE)ang[1]);
    if (scale) kzScale(scale->x, scale->y, scale->z);
    kzDrawObject(model);
    kzPopMatrix();
}

namespace {
DataExportCache g_horizon = {}, g_sea = {};
constexpr s32 kSeaWorkWords = 8192;
u32 g_seaWork[kSeaWorkWords]; // the sea's vertex list with this step's colours
bool g_seaWarned = false;

KZS_OBJECT* HorizonModel() {
    return static_cast<KZS_OBJECT*>(DataExportOnce(&g_horizon, "object_cart_enkei_ring", "kart scenery"));
}

// The texture word of the first texture chunk of a chunk model's polygon list, or null.
u16* TextureWordOf(KZS_CHUNK_MODEL* model) {
    if (!model || !model->polygonChunks) return nullptr;
    u16* list = static_cast<u16*>(model->polygonChunks);
    KzPolyChunkWalk walk;
    kzPolyChunkWalkBegin(&walk, list, kzModelPolyListRoom(model), "kart scenery");
    for (KzPolyChunk c; kzPolyChunkNext(&walk, &c) > 0;)
        if (c.type >= 8 && c.type < 16) return &list[c.body];
    return nullptr;
}

// Words of a vertex list up to and with its end word; 0 when it does not end within `room`.
s32 VertexListWords(const u32* w, u32 room) {
    for (u32 i = 0; i < room;) {
        if ((w[i] & 0xFF) == 0xFF) return (s32)i + 1;
        i += 1 + (w[i] >> 16);
    }
    return 0;
}

void WarnSea(const char* what) {
    if (!g_seaWarned) GameLogWarn("kart scenery: the sea's vertex list %s; its colours stay as they are", what);
    g_seaWarned = true;
}
} // namespace

s32 KartSeaListWords(const u32* src, const KZS_CHUNK_MODEL* model) {
    if (!src) return 0;
    const u32 room = model ? kzModelVertexListRoom(model) : kzVertexListRoom(src);
    return VertexListWords(src, room < (u32)kSeaWorkWords ? room : (u32)kSeaWorkWords);
}

void KartSeaColoursStep(const u32* src, u32* out, s32 words, s32 frame) {
    if (words <= 0) return;
    std::memcpy(out, src, (size_t)words * 4);
    // The grid is the first chunk's vertices, read as the draw reads them: only the vertices the
    // chunk holds take a colour, never the words of the chunks after it.
    u32 at = 0;
    KzVertexChunk chunk{};
    if (kzVertexChunkNext(src, (u32)words, &at, &chunk, "kart sea") != KZ_VCHUNK_READY) {
        WarnSea("opens with no whole vertex chunk");
        return;
    }
    if (chunk.type != 35 && chunk.type != 42) {
        WarnSea("has no coloured vertices");
        return;
    }
    const s32 per = (s32)chunk.per;
    const s32 n = (s32)chunk.count;
    s32 side = 0;
    while ((side + 1) * (side + 1) <= n)
        ++side;
    if (side < 1) return;
    const s32 base = (s32)(chunk.vertices - src) + per - 1; // the first vertex's colour word
    const s32 t = ((frame % (50 * side)) + 50 * side) % (50 * side);
    const s32 k = t / 50;
    const f32 f = (f32)(t % 50) / 50.0f;
    for (s32 r = 0; r < side; ++r) {
        const s32 a = (k + r) % side, b = (k + r + 1) % side;
        for (s32 c = 0; c < side; ++c)
            out[base + per * (r * side + c)] =
                ArgbLerp(src[base + per * (a * side + c)], src[base + per * (b * side + c)], f);
    }
}

void KartHorizonTextureSet() {
    KZS_OBJECT* ring = HorizonModel();
    if (u16* word = ring ? TextureWordOf(DataChunkModelOnce(&g_horizon, "object_cart_enkei_ring", "kart scenery")) : nullptr)
        *word = (u16)((*word & 0x8000u) | 0x4000u | ((u32)KartSkyTex & 0x3FFFu));
}

void KartSceneryDraw(Task*) {
    const s32 s = CameraCurScreen >= 0 && CameraCurScreen < CAMERA_SCREEN_MAX ? CameraCurScreen : 0;
    const KZS_VECTOR& cam = CameraScreens[s].view.pos;
    // The horizon ring round the camera, without fog and without the sphere test; neither part
    // is drawn without the archive of its own list (another display's list would texture it).
    KZS_OBJECT* ring = HorizonModel();
    if (KZS_TEXTURE_LIST* list = KartHorizonTexList(); ring && list) {
        const u8 fog = KzFogEnable;
        StageFogSwitch(0);
        kzSetTextureList(list);
        if (kzPushMatrix()) {
            kzTranslate(kzMatrixStack.current, cam.x, KartCourseFloor + 350.0f, cam.z);
            const u32 ctrl = DrawCtrlFlags;
            DrawCtrlFlags = ctrl & ~(u32)DRAWCTRL_SPHERE_CULL;
            kzDrawObject(ring);
            DrawCtrlFlags = ctrl;
            kzPopMatrix();
        }
        StageFogSwitch(fog);
    }
    // The sea below the course: its colour pattern moves one grid row every 50 steps and its
    // texture runs through the 20 pictures of the sea.
    KZS_CHUNK_MODEL* model = DataChunkModelOnce(&g_sea, "object_cart_sea_water", "kart scenery");
    KZS_TEXTURE_LIST* seaList = KartSkySeaTexList();
    if (!model || !seaList) return;
    void* kept = model->vertexChunks;
    if (const auto* src = static_cast<const u32*>(kept)) {
        const s32 words = KartSeaListWords(src, model);
        if (words > 0) {
            KartSeaColoursStep(src, g_seaWork, words, GameFrameCount);
            model->vertexChunks = g_seaWork;
        } else {
            WarnSea("does not end within its image or the work copy");
        }
    }
    ModelTextureNumberSet(model, ((GameFrameCount < 0 ? 0 : GameFrameCount) / 2) % 20);
    kzSetTextureList(seaList);
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, cam.x, KartCourseFloor, cam.z);
        DrawModelUniform(model, 4.0f);
        kzPopMatrix();
    }
    model->vertexChunks = kept;
}
