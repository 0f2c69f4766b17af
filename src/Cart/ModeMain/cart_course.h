// Kart course: the chain of course parts laid end to end, the lap path built from their path
// points, and the per-part collision entries that are registered only while a kart is near.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct KZS_CHUNK_MODEL;
struct KZS_OBJECT;

struct KZS_OBJECT;

enum : s32 {
    KART_PART_IDS = 85,        // part ids 0-84 (0: none)
    KART_PATH_MAX = 2048,      // path points of a course
    KART_PART_ROW_WORDS = 27,  // words of a "CartCourseModels" row
};

struct KartPathPoint {
    f32 lane[4][2]; // x, z of lanes 0-3 across the road
};
static_assert(sizeof(KartPathPoint) == 32);

struct KartPartPath {
    const KartPathPoint* points; // in the part's axes
    s32 count;                   // 0-4
};

struct KartPart {
    s32 id;
    KZS_VECTOR pos;
    KZS_OBJECT* model;
    KZS_OBJECT* collision;
    s32 yaw;
    s32 extra;
    s32 posters[4];
};

extern KartPart KartParts[512];
extern KartPathPoint KartPath[KART_PATH_MAX];
extern s32 KartPathCount;
extern s16 KartPathPart[KART_PATH_MAX];
extern const KartPartPath KartPartPaths[KART_PART_IDS];
extern s32 KartCourseEntryKill;

// The static part list of a course kind 0-4 (its length in *count), null for another kind.
const u8* KartCourseStaticList(s32 kind, s32* count);
// Lays out the course; 0 (no course, logged) without "CartCourseModels" or with a bad part id.
s32 KartCourseBuild(const u8* list, s32 count);
void KartPathAppend(s32 yaw, const KartPathPoint* points, s32 count, const KZS_VECTOR& origin, KartPathPoint* out);
// Creates one "coursePartsEntryExec" per part that collides (not ids 25-27).
void KartCourseEntriesCreate();
// 1 when part p must be in the collision list for the karts of the race.
s32 KartPartNeeded(s32 p);
// The rotation (m00, m02, m20, m22) of a yaw about y.
void KartYawAxes(s32 yaw, f32* m00, f32* m02, f32* m20, f32* m22);

// Course display and scenery.
struct KartPosterPlace {
    f32 x, y, z;
    s32 yaw;
};
static_assert(sizeof(KartPosterPlace) == 16);
struct Task;
extern s32 KartDrawRange; // squared distance from a screen's camera within which parts are drawn
extern s32 KartSkyTex;    // 1 or 2: the horizon ring's texture
extern s32 KartCourseDisplayKill;
extern s32 KartBgKill;
void KartCourseDisplayCreate();
void KartBgCreate();
// 1 when part p has a display model within the draw range of the current screen's camera.
s32 KartPartVisible(s32 p);
void KartCourseDraw(Task* task);
void KartPosterDraw(const KartPosterPlace& place, s32 variant);
// A course object model with the course texture list at the position, turned about z, x, y (in
// that order) by the angles and scaled by scale (null: 1); nothing without the model.
void KartCourseObjectDraw(KZS_OBJECT* model, const KZS_VECTOR& pos, const s32 ang[3], const KZS_VECTOR* scale);

// The course material table ("PlistTblData"): per object its materials; the rows end with a null
// object. A material of kind 66 also holds the UV pairs of its strip (count pairs at uv, written
// by the scroll) and their base pairs.
struct KartPlistEntry {
    u16 id;
    u16 texture; // texture number in the low 14 bits
    u16 kind = 0;
    u16 uvCount = 0;
    s16* uv = nullptr;           // uvCount (u, v) pairs
    const s16* uvBase = nullptr; // the pairs at rest
};
struct KartPlistRow {
    const void* object;
    s32 count;
    KartPlistEntry* entries;
};
constexpr u16 KART_MATERIAL_UV_SCROLL = 66;
// Sets the texture number of every material id of object in the table; returns how many.
s32 KartMaterialTexSet(KartPlistRow* table, s32 texture, const void* object, s32 id);
// Every UV pair of object's kind-66 materials := its base pair + (du, dv); returns how many materials.
s32 KartMaterialUvShift(KartPlistRow* table, const void* object, s32 du, s32 dv);
// Depth first (a node, its child's subtree, then its sibling's): the node whose child (mode 0)
// or sibling (mode 1) is node; null when none.
KZS_OBJECT* KartNodeFindParent(s32 mode, KZS_OBJECT* tree, const KZS_OBJECT* node);
// A placed object's collision node: a copy of model's node with translation and rotation on, at
// pos turned (0, yaw, 0), added to the dynamic collision list for owner (the karts drive on it)
// and kept in owner's user word; null when owner has one already or nothing is given.
KZS_OBJECT* KartObjectNodeAdd(Task* owner, const KZS_OBJECT* model, const KZS_VECTOR& pos, s32 yaw);
// Destructor of an object with such a node (the time gate, the jump panel): the node leaves the
// list and is freed.
void KartTimeGateDestroy(Task* task);
// The loaded course material table, null without one.
KartPlistRow* KartPlistTable();
void KartSceneryDraw(Task* task);
// The horizon ring's texture word := KartSkyTex with bit 0x4000 (the top bit kept); bgExec's step.
void KartHorizonTextureSet();
// Words of the sea's vertex list up to and with its end word, read within its image and the
// sea's work copy; 0 when it does not end within both. The list of the sea's model is read only
// where the model may lead (kzChunkModelListHeld): 0 for one the model names elsewhere.
s32 KartSeaListWords(const u32* src, const KZS_CHUNK_MODEL* model = nullptr);
// The sea's vertex list `src` of `words` words (end word included) copied to `out` with the
// colours of this frame: the first chunk (of type 35 or 42) read as a side x side grid, each
// vertex of row r taking the colour of rows (k + r) and (k + r + 1) of its column blended by f,
// k = (frame mod 50 side) / 50, f = (frame mod 50) / 50.
void KartSeaColoursStep(const u32* src, u32* out, s32 words, s32 frame);
