// Land: a stage's level geometry. A LandTable from the external data module holds positioned
// model objects; the "LandManager" task animates and draws them, a visibility map narrows the
// groups drawn from where the camera stands, and the stage-wide gravity direction lives here.
// Collision over the land reads a working set of entries near the players, rebuilt each logic
// step, and a cache of their polygons in world space ordered along z; moving objects join it
// through the dynamic collision list. The floor probe and the up-down ray tests answer what
// lies below and above a point.
#pragma once
#include <cstddef>

#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kztypes.h"

struct Task;
struct TaskData1;
struct KZS_OBJECT;
struct KZS_MOTION;
struct KZS_TEXTURE_LIST;

// ---------------------------------------------------------------------------------------------
// Land tables

// LandEntry flag bits read by the land code (the others are carried).
enum : u32 {
    LAND_DRAWN = 0x80000000u,      // only these enter the visible list
    LAND_OFF_CENTRE = 0x10000000u, // dynamic: rotated object whose model centre lies off its origin
    LAND_ALWAYS_RECACHE = 0x08000000u,
    LAND_FAR_REACH = 0x00800000u, // draw reach is the far clip distance
    LAND_NO_FOG = 0x00400000u,
    LAND_NO_POINTLIGHTS = 0x00008000u,
    LAND_COLLI_MASK = 0x00002003u,   // any of these: a collision candidate
    LAND_WATER_MASK = 0x00002002u,   // any of these: water-type surface, measured in x and z only
    LAND_SEGMENT_SKIP = 0x00000002u, // ignored by the segment move
};

struct LandEntry {
    KZS_VECTOR centre; // bounding-sphere centre in world space
    f32 radius;
    KZS_OBJECT* object; // the positioned model object
    u32 unused;         // not read by the land code
    u32 groupMask;      // visibility groups; 0 = drawn from everywhere
    u32 flags;          // LAND_* bits
};
static_assert(sizeof(LandEntry) == 32);
static_assert(offsetof(LandEntry, object) == 16);
static_assert(offsetof(LandEntry, groupMask) == 24);
static_assert(offsetof(LandEntry, flags) == 28);

struct LandAnim {
    f32 frame;
    f32 speed;
    f32 frameCount;
    KZS_OBJECT* object; // root of a model tree
    KZS_MOTION* motion;
};
static_assert(sizeof(LandAnim) == 20);
static_assert(offsetof(LandAnim, object) == 12);

struct LandTable {
    s16 count;
    s16 drawCount; // the first drawCount entries are drawn, the rest collide; negative: all both
    s16 unused4;
    s16 animCount;
    u8 flags; // not read by the land code
    u8 unused9;
    u16 texRefs;      // use count of texList, kept by the land manager
    f32 drawDistance; // reach of the land draw
    LandEntry* entries;
    LandAnim* anims;     // animCount records, or null
    const char* texName; // texture archive name, or null
    KZS_TEXTURE_LIST* texList;
};
static_assert(sizeof(LandTable) == 32);
static_assert(offsetof(LandTable, texRefs) == 10);
static_assert(offsetof(LandTable, drawDistance) == 12);
static_assert(offsetof(LandTable, entries) == 16);
static_assert(offsetof(LandTable, texList) == 28);

// The texture list of a table where the table may lead it (ConvertCountWithin with the table as
// holder: a table of the data names a list within the data, or one the program put in its
// place), else null with a line.
KZS_TEXTURE_LIST* LandTexList(const LandTable* t);
// The same for a draw of the table's models, and only while the list holds a texture (its
// archive loaded): a table without its list is named once; either way the draw draws nothing.
KZS_TEXTURE_LIST* LandDrawTexList(const LandTable* t);
// Entries and animations of a table that may be read: its counts, cut to those that lie within
// its file image or data module segment (with a line).
inline s32 LandEntryCount(const LandTable* t) {
    if (!t || !t->entries || t->count <= 0) return 0;
    return (s32)ConvertCountWithin(t->entries, (u32)t->count, sizeof(LandEntry), "land table entries", t);
}
inline s32 LandAnimCount(const LandTable* t) {
    if (!t || !t->anims || t->animCount <= 0) return 0;
    return (s32)ConvertCountWithin(t->anims, (u32)t->animCount, sizeof(LandAnim), "land table animations", t);
}

// Limits of what the land accepts from a table.
enum : s32 {
    LAND_VISIBLE_MAX = 1024,
    LAND_TABLE_ANIM_MAX = 1024,
};

// ---------------------------------------------------------------------------------------------
// Collision models: the model of a land object's KZS_OBJECT when it is used for collision.

struct LandMeshSet {
    u16 typeAndMaterial; // bits 14-15 polygon kind (0 triangles, 1 quads, 2-3 strips), 0-13 material
    u16 polygonCount;    // polygons, or strips for kinds 2 and 3
    s16* indices;        // strips start with a u16: bits 0-14 index count, bit 15 flips the winding
    void* attrs;
    void* normals;
    void* colours;
    void* uvs;
};
static_assert(sizeof(LandMeshSet) == 24);

struct LandMaterial {
    u32 diffuse;
    u32 specular;
    f32 exponent;
    u32 texAttr;
    u32 attribute; // surface attribute of the polygons (0x800000 double-sided)
};
static_assert(sizeof(LandMaterial) == 20);
static_assert(offsetof(LandMaterial, attribute) == 16);

struct LandColliModel {
    KZS_VECTOR* points;
    KZS_VECTOR* normals;
    s32 pointCount;
    LandMeshSet* meshSets;
    LandMaterial* materials;
    u16 meshSetCount;
    u16 materialCount;
    KZS_VECTOR centre; // bounding sphere centre in model space
    f32 radius;
};
static_assert(sizeof(LandColliModel) == 40);
static_assert(offsetof(LandColliModel, meshSetCount) == 20);
static_assert(offsetof(LandColliModel, centre) == 24);

// Whether the object of an entry of a table (and its model of modelSize bytes) may be read: an
// entry within a file image or the data module names them only within the data (DataRecordWithin,
// a line when not); an entry the program made is taken as it stands.
bool LandEntryObjectReadable(const LandEntry& e, u32 modelSize = sizeof(LandColliModel));

// A collision model with bounds only and no polygons: the land node of an object whose collision
// model is not loaded yet still registers, culls and sizes by these bounds.
constexpr LandColliModel LandBoundsModel(f32 cx, f32 cy, f32 cz, f32 radius) {
    return {nullptr, nullptr, 0, nullptr, nullptr, 0, 0, {cx, cy, cz}, radius};
}

enum : u32 { LAND_POLY_DOUBLE_SIDED = 0x800000u };

// ---------------------------------------------------------------------------------------------
// Land state

extern LandTable* LandCurrent;
extern Task* LandManagerTask;
extern TaskData1* LandManagerData1; // its action byte: 0 or 1 animate, 2 and up freeze
extern s32 LandDrawOn;              // 1 = land is drawn
extern s32 LandColliOn;             // 1 = land is a collision candidate
extern s32 LandMeshMode;            // mesh-model draw with point lights and a translucent pass
extern f32 LandWorkRadius;          // reach of the working set around the first reference point

extern LandEntry** LandVisibleList; // LAND_VISIBLE_MAX pointers
extern s16 LandVisibleCount;

// Per screen: the group mask (-1 after a reset; other code narrows it; also called the land
// area mask) and the current visibility mask (group mask AND the map's value at the camera).
extern s32 LandAreaMask[2];
extern s32 LandScreenMask[2];
// The land's debug view: while set, stages draw their invisible volumes (the kill boxes) as
// plain models. Cleared at every stage load; nothing in play sets it.
extern u8 LandDebugView;

// The visibility map.
struct LandAttrMapRec {
    u8* pixels;
    u32 pixelBytes;
    u32* values; // pairs {colour, value} per palette colour
    s32 width;   // pixels
    s32 height;
    s32 bitsPerPixel; // 1, 4 or 8
    s32 paletteCount;
    f32 originX, originZ;
    f32 cellX, cellZ;
};
extern u8 LandAttrMapOn;
extern LandAttrMapRec LandAttrMap;

// Gravity: the direction (and a copy), its x and z tilts, a third angle word and a further
// word; the mode counter is GravityAxis (the collision's up axis, 3 after a reset).
extern KZS_VECTOR GravityDir;
extern KZS_VECTOR GravityDirCopy;
extern KZS_ANGLE GravityAngX;
extern KZS_ANGLE GravityAngZ;
extern KZS_ANGLE GravityAngY;
extern s32 GravityWord;
// The second gravity set (direction and its x and z tilts), the second player's on the stages that
// give the two players different gravities (PlayerGravityDirSet fills it on stages 40 and 44);
// it reads as normal gravity until a stage sets it.
extern KZS_VECTOR GravityDir2;
extern KZS_ANGLE GravityAngX2;
extern KZS_ANGLE GravityAngZ2;

// The common objects' switch and counter state that StageObjFlagsClear clears; the common
// objects own its meaning.
struct StageObjectStateRec {
    u8 switches[32]; // bit 0 = switch n on
    u32 words[7];
    s32 counters[2];
    u32 flag; // the key platforms' activated keys (bit n = key n; bits 8 and 9 the search boxes')
};
extern StageObjectStateRec StageObjectState;

// The change of this step of a moving land object, kept at the start of its task's TaskWork56.
struct MovingLandDelta {
    u32 word; // the owner's
    s32 rot[3];
    f32 pos[3];
};
static_assert(sizeof(MovingLandDelta) == 28);

void LandBuffersAlloc();
void LandBuffersFree();
void LandStateReset();
s32 LandManagerCreate(LandTable* table);
s32 LandManagerCreateSorted(LandTable* table);
s32 LandManagerFree();
void LandManagerExec(Task* task);
void LandManagerDisplay(Task* task);
void LandManagerDisplay2(Task* task);
void LandManagerDestroy(Task* task);
// Builds the visible list of the current screen from the camera view; returns its count.
s32 LandVisibleListBuild();

// colourCount: the {colour, value} pairs the caller's table holds; never read past.
s32 LandAttrMapLoad(const char* name, const u32* colourTable, u32 colourCount, const KZS_VECTOR* origin,
                    const KZS_VECTOR* cellSize);
void LandAttrMapFree();
s32 LandAttrMapLookup(s32 defaultMask, f32 x, f32 z);

void LandGravityReset();
void LandGravityDirSet(KZS_ANGLE ax, KZS_ANGLE az);
// The two tilts of a gravity direction in KZS_ANGLE units (truncated): x := asin(-g.z) (g.z held
// within -1..1), z := -atan2(-g.x, -g.y), or 0 when g.x and g.y are both 0 (gravity along z).
void GravityTiltsOf(const KZS_VECTOR& g, KZS_ANGLE* ax, KZS_ANGLE* az);
// A player's gravity on the stages that bend each player's gravity (player 0: GravityDir, its
// copy and tilts; else the second set): the direction as given, with its tilts
// (GravityTiltsOf).
void PlayerGravityDirSet(s32 player, const KZS_VECTOR& g);
KZS_VECTOR PlayerGravityDirOf(s32 player);

s32 ColliSetAttrKind(TaskData1* data1, s32 kind);
void StageObjFlagsClear();
// Clears the object flag the final chain of stages (34 to 38) carries from one stage to the
// next: a session that does not continue the chain starts with no platform key activated.
void StageChainObjectsClear();

// The range of entries of the drawn part and of the collision part of a table (bounded by the
// entry count).
s32 LandDrawEnd(const LandTable* table);
s32 LandColliStart(const LandTable* table);

// ---------------------------------------------------------------------------------------------
// Dynamic collision and the working set

struct DynColliEntry {
    u32 flags;          // LandEntry flag bits, plus LAND_OFF_CENTRE
    KZS_OBJECT* object; // its model is the collision model
    Task* owner;
};
static_assert(sizeof(DynColliEntry) == 12);

struct NearEntry {
    u32 flags;
    KZS_OBJECT* object;
    Task* owner; // null for a static land entry
};
static_assert(sizeof(NearEntry) == 12);

enum : s32 {
    DYN_COLLI_MAX = 256,
    LAND_WORK_MAX = 128,
    LAND_NEAR_MAX = 1024,
    LAND_SLOT_COUNT = 256,
    LAND_CACHE_SLOTS = 192,
    LAND_CACHE_POLYS = 8192,
    LAND_CANDIDATE_MAX = 192,
};

extern NearEntry* LandDynWorkList; // LAND_WORK_MAX
extern s16 LandDynWorkCount;
extern LandEntry* LandStaticWorkList; // LAND_WORK_MAX copies
extern s16 LandStaticWorkCount;
extern NearEntry* LandNearList; // LAND_NEAR_MAX
extern s16 LandNearCount;
extern DynColliEntry* DynColliList; // DYN_COLLI_MAX
extern s16 DynColliCount;
extern KZS_OBJECT* LandSlots; // LAND_SLOT_COUNT
extern u8* LandSlotUse;       // LAND_SLOT_COUNT

// One cached triangle in world space.
struct LandPoly {
    LandPoly* next;
    LandPoly* prev;
    KZS_VECTOR centroid;
    f32 radius2; // largest squared distance from the centroid to a corner
    KZS_VECTOR corner[3];
    u32 attribute;
};
static_assert(sizeof(LandPoly) == 64);

struct LandCacheSlot {
    LandCacheSlot* next;
    LandCacheSlot* prev;
    KZS_OBJECT* object;
    u32 flags;
    LandPoly* first; // ordered along world z
    LandPoly* last;
    LandPoly** candidates;
    s32 candidateCount;
    f32 zExtent;
    KZS_VECTOR centre; // world position of the model's bounding centre
};
static_assert(sizeof(LandCacheSlot) == 48);

extern LandCacheSlot LandCache[LAND_CACHE_SLOTS];
extern LandCacheSlot* LandCacheActive;
extern LandPoly LandPolys[LAND_CACHE_POLYS];
extern LandPoly* LandCandidates[LAND_CANDIDATE_MAX];
extern s32 LandCandidateCount;

// The sphere query of the land (filled by the caller, completed by the sphere test).
struct LandSphereQuery {
    f32 radius;
    KZS_VECTOR pos;
    KZS_VECTOR move;
    KZS_VECTOR up;
    s16 contactCount;
    s16 nearest;
    u32 word[2];
    KZS_ANGLE angleX, angleZ;
    KZS_VECTOR normal;
    KZS_VECTOR orientedNormal;
    KZS_VECTOR planePoint;
    KZS_VECTOR pushedCentre;
    KZS_VECTOR tangentMove;
    KZS_VECTOR normalMove;
};
static_assert(offsetof(LandSphereQuery, move) == 16);
static_assert(offsetof(LandSphereQuery, contactCount) == 40);
static_assert(sizeof(LandSphereQuery) == 132);

// Appends an entry (nothing when 256 are held) and sets bit 0x100 of the owner's status.
// Also seen called with owner and object the other way round: this order holds.
void DynColliAdd(u32 flags, KZS_OBJECT* object, Task* owner);
// Removes the last entry of owner and frees the cache slot that holds object.
void DynColliRemove(Task* owner, KZS_OBJECT* object);
// Every dynamic entry of an owner being released goes (an owner may retire without removing
// its entry: the list must not keep the freed task).
void DynColliForgetOwner(const Task* owner);
KZS_OBJECT* LandSlotNew();
// *to := *from, a land template copied into a node of the program's (a land slot): the copy keeps
// the template's collision model only where the template may lead it (a module template's model
// within the images, kzNodeModelHeld), else it has none.
void LandNodeCopy(KZS_OBJECT* to, const KZS_OBJECT* from);
// A land template's collision model where the template may lead it (as LandNodeCopy keeps it),
// else null: its radius and centre are read only from there.
const LandColliModel* LandTemplateModel(const KZS_OBJECT* tmpl);
void LandSlotFree(KZS_OBJECT* slot);
s32 LandObjGather(f32 x, f32 y, f32 z, f32 radius);
void LandWorkingSetBuild();
void LandPolyCacheInit();
void LandPolyCacheUpdate();
// As LandPolyCacheUpdate with the working set gathered around one point instead of the players
// (a query made for something that is not a player, such as a kart).
void LandPolyCacheUpdateAt(const KZS_VECTOR& centre);
s32 LandPolyGather(LandSphereQuery* query);
// The active cache slot of an object, or null.
LandCacheSlot* LandCacheSlotOf(const KZS_OBJECT* object);

// ---------------------------------------------------------------------------------------------
// Up-down probes and the floor probe

struct LandRayResult {
    u32 hit;   // 1 when a polygon was found
    u32 flags; // land flags of the object hit
    KZS_ANGLE angleX, angleZ;
    f32 height; // where the probe line meets the plane
    KZS_VECTOR normal;
};
static_assert(sizeof(LandRayResult) == 32);

struct LandUpDownQuery {
    KZS_VECTOR pos;
    LandRayResult floor;   // the highest plane below the point
    LandRayResult ceiling; // the lowest plane at or above it
};
static_assert(sizeof(LandUpDownQuery) == 76);

struct LandFloorRecord {
    KZS_ANGLE floorAngleX;
    KZS_ANGLE floorAngleZ;
    u32 upperFlags;
    u32 floorFlags;
    f32 upperHeight; // 1000000.0 when none
    f32 floorHeight; // -1000000.0 when none
    u32 prevUpperFlags;
    u32 prevFloorFlags;
};
static_assert(sizeof(LandFloorRecord) == 32);

constexpr f32 LAND_NO_FLOOR = -1000000.0f;
constexpr f32 LAND_NO_CEILING = 1000000.0f;

// out = (c - a) x (b - c), not normalised.
void PolygonNormal(KZS_VECTOR* out, const KZS_VECTOR* a, const KZS_VECTOR* b, const KZS_VECTOR* c);
s32 LandRayUpDown(KZS_OBJECT* object, LandUpDownQuery* query);
s32 LandRayUpDownModel(LandUpDownQuery* query, KZS_OBJECT* object);
// The up-down test of one gathered entry as the height searches take it: a moving entry (one
// with an owner) only within its model's reach across (x and z) from its object's position, and
// with its owner's lift of this step added to both heights; 0 when skipped or nothing was found.
s32 LandNearUpDown(const NearEntry& entry, LandUpDownQuery* query);
// Highest floor at or below (x, y, z); rotation's x and z words receive its angles.
f32 LandGetGroundHeight(f32 x, f32 y, f32 z, KZS_ANGLE* rotation);
void LandFloorProbe(const KZS_VECTOR* point, LandFloorRecord* record);

// ---------------------------------------------------------------------------------------------
// Side probes, the sphere test, the segment move and the ray cast

struct LandAxesQuery {
    KZS_VECTOR pos;
    // The nearest plane on the lower and on the higher side of the point along each axis.
    LandRayResult xBelow, xAbove;
    LandRayResult yBelow, yAbove;
    LandRayResult zBelow, zAbove;
};
static_assert(sizeof(LandAxesQuery) == 204);
static_assert(offsetof(LandAxesQuery, yBelow) == 76);

// One polygon touched by the sphere test, in world space.
struct LandContact {
    KZS_ANGLE angleX, angleZ;
    KZS_VECTOR normal;
    KZS_VECTOR orientedNormal; // reversed for a double-sided polygon touched from below
    KZS_VECTOR planePoint;     // the centre's foot on the plane
    KZS_VECTOR pushedCentre;   // the foot plus the radius along the oriented normal
    KZS_VECTOR tangentMove;    // the motion along the plane
    KZS_VECTOR normalMove;     // the motion across it
    f32 startHeight;           // signed distance of the start centre from the plane
    f32 endHeight;             // that of the start plus the motion
};
static_assert(sizeof(LandContact) == 88);
static_assert(offsetof(LandContact, startHeight) == 80);

enum : s32 { LAND_CONTACT_MAX = 128 };
// The contacts of the last sphere test (its query's contactCount of them).
extern LandContact LandContacts[LAND_CONTACT_MAX];

struct LandRayCastQuery {
    f32 length; // reset to 400 when below 0.01 or above 400
    KZS_VECTOR origin;
    KZS_VECTOR dir; // unit
    f32 distance;
    KZS_VECTOR point;
    u32 hit;
    u32 flags;
    KZS_ANGLE angleX, angleZ;
    u32 word;
    KZS_VECTOR normal;
};
static_assert(sizeof(LandRayCastQuery) == 76);
static_assert(offsetof(LandRayCastQuery, hit) == 44);

enum : s32 { LAND_MOVE_FLOOR = 1, LAND_MOVE_WALL = 2 };

s32 LandRayAxes(KZS_OBJECT* object, LandAxesQuery* query);
s32 LandGetNearestSides(LandAxesQuery* query);
// As LandGetNearestSides with water-type entries; 1 when the nearest floor is water.
s32 LandGetNearestSides2(LandAxesQuery* query);
// Sweeps the query's sphere over the object's candidates of the last LandPolyGather;
// vertexMode tests nearness to the corners instead of the inside of the triangle.
s32 LandSphereHit(KZS_OBJECT* object, LandSphereQuery* query, s32 vertexMode);
// Moves a sphere by move over the near land; returns LAND_MOVE_* bits and on a hit updates
// pos, move and rotation (which may be null).
s32 LandSegmentMove(KZS_VECTOR* pos, KZS_VECTOR* move, KZS_ANGLE* rotation, f32 radius);
s32 LandRayCast(LandRayCastQuery* query);
// Distance from p to the segment a-b; out (may be null) receives the closest point.
f32 SegmentClosestPoint(KZS_VECTOR* out, const KZS_VECTOR* a, const KZS_VECTOR* b, const KZS_VECTOR* p);
// Rotates a vector in place by the object's angles (Z, then X, then Y).
void VectorRotateByObject(KZS_VECTOR* vector, const TaskData1* data1);
// Falling objects (the task's common record and its 64-byte record: velocity, push); each
// returns ColliEnlist's result, or 0x8000 for a frozen object.
s32 ObjectGravityMove(Task* task);
s32 ObjectGravityMoveEnlist(Task* task);
s32 ObjectGravityMoveHigh(Task* task);

// ---------------------------------------------------------------------------------------------
// The player's ground probe

struct PlayerWork;
// The water effects of the ground probe (null: none): a ripple at a point of the water surface,
// and the splash of a player entering water. The player core installs its own for a session.
extern void (*WaterRippleHook)(s32 player, const KZS_VECTOR* at);
extern void (*SplashHook)(s32 player, const KZS_VECTOR* at);
// Per player the floor record of the point ahead that the ground probe fills.
extern LandFloorRecord PlayerProbeAhead[8];
// The floor and water below the player (its PlayerWork probe record) and at a point ahead of it
// (PlayerProbeAhead); ripples and the entry splash while the player is in water.
void PlayerGroundProbe(TaskData1* data1, PlayerWork* work);
