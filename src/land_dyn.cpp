// Dynamic collision and the land working set: moving objects registered with the land, the
// per-step working lists of static and dynamic entries near the players, the near list that
// every land query gathers, the land slots, and the polygon cache that keeps the triangles of
// up to 191 nearby objects in world space, ordered along z.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmodel.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land_local.h"
#include "src/player.h"
#include "src/task.h"

// Narrows the land in stages. DynColliAdd registers moving objects, LandWorkingSetBuild filters
// them and the current table's entries by distance into two work lists, and LandObjGather filters
// those again around one point. LandPolyCacheUpdate runs the build, then gives nearby objects a
// slot of world-space triangles, and LandPolyGather picks from those slots the triangles near a
// moving sphere. The build and the gather both rewrite LandNearList, so what it holds lasts only
// until the next of either.
LandCacheSlot LandCache[LAND_CACHE_SLOTS];
// Head of the doubly linked list of slots in use, the most recently taken first.
LandCacheSlot* LandCacheActive;
// Pool behind all slots: a polygon hangs either on PolyFree or on the list of one slot.
LandPoly LandPolys[LAND_CACHE_POLYS];
// Flat result of the last LandPolyGather; each slot points at its own consecutive range in it.
LandPoly* LandCandidates[LAND_CANDIDATE_MAX];
s32 LandCandidateCount;

static LandCacheSlot* SlotFree;
static LandPoly* PolyFree;
static bool CacheReady;

// Status bit of an owner whose dynamic entry takes part.
static constexpr u16 DYN_OWNER_ACTIVE = 0x100;

s32 LandModelTrianglesCheck(const LandColliModel* model) {
    // The probes and the cache walk models on every step: a model is said once, and several bad
    // models walked in turn at most once a second between them.
    static const LandColliModel* lastWarned;
    if (model != lastWarned) {
        lastWarned = model;
        GameLogRefuse("land collision",
                      "land collision model %p: polygon indices out of range or strip too long",
                      (const void*)model);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Dynamic collision list and land slots

// A turned object (any angle past its lowest four bits) whose model centre lies 15 or more from
// its origin: its world centre must turn with it.
static bool OffCentre(const KZS_OBJECT* object) {
    const LandColliModel* m = LandModelOf(object);
    if (!m) return false;
    // The mask ignores small angles: 0x000F still counts as unturned, 0x0010 as turned.
    const bool turned = ((object->ang[0] | object->ang[1] | object->ang[2]) & 0xFFF0) != 0;
    // Compared squared, without the object's scale: a centre of (9, 12, 0) gives 81 + 144 = 225
    // and just counts as off centre.
    const KZS_VECTOR& c = m->centre;
    return turned && c.x * c.x + c.y * c.y + c.z * c.z >= 15.0f * 15.0f;
}

// Appends without looking for an earlier entry of the same object. With a full list nothing is
// stored and the owner's status stays untouched. LAND_OFF_CENTRE is settled here from the angles
// at registration; a caller may also pass it in flags.
void DynColliAdd(u32 flags, KZS_OBJECT* object, Task* owner) {
    if (!DynColliList || DynColliCount >= DYN_COLLI_MAX) return;
    DynColliEntry& e = DynColliList[DynColliCount++];
    e.flags = flags | (OffCentre(object) ? LAND_OFF_CENTRE : 0u);
    e.object = object;
    e.owner = owner;
    // LandWorkingSetBuild skips entries whose owner lacks this bit, so clearing it rests an entry
    // without removing it.
    if (owner && owner->data1) owner->data1->status |= DYN_OWNER_ACTIVE;
}

// Removes one entry, the owner's newest, whichever object it names; the object argument serves
// only to detach the cache slot.
void DynColliRemove(Task* owner, KZS_OBJECT* object) {
    if (DynColliList) {
        for (s32 i = DynColliCount - 1; i >= 0; i--) {
            if (DynColliList[i].owner != owner) continue;
            // Closes the gap and keeps the order: with 5 entries and i = 2, the 2 entries behind
            // it move down.
            std::memmove(&DynColliList[i], &DynColliList[i + 1],
                         (size_t)(DynColliCount - 1 - i) * sizeof(DynColliEntry));
            DynColliCount--;
            break;
        }
    }
    if (object) {
        // The slot is only detached, not freed: LandPolyGather passes over a slot without an
        // object, and a later LandPolyCacheUpdate recycles it.
        if (LandCacheSlot* s = LandCacheSlotOf(object)) s->object = nullptr;
    }
}

// Unlike DynColliRemove this drops every entry of the owner and detaches the cache slot of each
// object.
void DynColliForgetOwner(const Task* owner) {
    if (!owner || !DynColliList) return;
    // Counting down matters: a removal shifts only entries already examined, so none is skipped.
    for (s32 i = DynColliCount - 1; i >= 0; i--) {
        if (DynColliList[i].owner != owner) continue;
        // Read before the memmove, which overwrites this entry.
        KZS_OBJECT* object = DynColliList[i].object;
        std::memmove(&DynColliList[i], &DynColliList[i + 1],
                     (size_t)(DynColliCount - 1 - i) * sizeof(DynColliEntry));
        DynColliCount--;
        if (object) {
            if (LandCacheSlot* s = LandCacheSlotOf(object)) s->object = nullptr;
        }
    }
}

void LandNodeCopy(KZS_OBJECT* to, const KZS_OBJECT* from) {
    if (!to || !from) return;
    *to = *from;
    // The model is looked up through from, the record that names it, not through the copy. The
    // child and sibling links stay as copied, so both nodes share one subtree.
    to->model = kzNodeModelHeld(from, sizeof(LandColliModel), "land template");
}

const LandColliModel* LandTemplateModel(const KZS_OBJECT* tmpl) {
    return static_cast<const LandColliModel*>(kzNodeModelHeld(tmpl, sizeof(LandColliModel), "land template"));
}

// Hands out the highest free slot, or null when none is left. Only the three links are cleared;
// position, angles, scale and flags keep what the slot last held, so the caller has to set them.
KZS_OBJECT* LandSlotNew() {
    if (!LandSlots || !LandSlotUse) return nullptr;
    for (s32 i = LAND_SLOT_COUNT - 1; i >= 0; i--) {
        if (LandSlotUse[i]) continue;
        LandSlotUse[i] = 1;
        KZS_OBJECT* o = &LandSlots[i];
        o->model = nullptr;
        o->child = nullptr;
        o->sibling = nullptr;
        return o;
    }
    return nullptr;
}

void LandSlotFree(KZS_OBJECT* slot) {
    // A pointer outside the slot table is ignored, which also keeps the index computed below
    // within LandSlotUse.
    if (!slot || !LandSlots || !LandSlotUse || slot < LandSlots || slot >= LandSlots + LAND_SLOT_COUNT)
        return;
    LandSlotUse[slot - LandSlots] = 0;
}

// ---------------------------------------------------------------------------------------------
// Working set and near list

static bool OwnerRetiring(const Task* t) {
    // Null counts as not retiring, so an owner without a parent passes the test in
    // LandWorkingSetBuild.
    return t && t->exec == TaskRelease;
}

// Squared distance; with xzOnly the height difference is left out, as the callers ask for water.
static f32 Dist2(const KZS_VECTOR& a, const KZS_VECTOR& b, bool xzOnly) {
    f32 dx = a.x - b.x, dy = xzOnly ? 0.0f : a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

static void DynCentre(const DynColliEntry& e, const LandColliModel* m, KZS_VECTOR* c) {
    if (e.flags & LAND_OFF_CENTRE) {
        LandRotatedCentre(e.object, m, c);
    } else {
        *c = {e.object->pos[0] + m->centre.x, e.object->pos[1] + m->centre.y, e.object->pos[2] + m->centre.z};
    }
}

static bool NearAdd(u32 flags, KZS_OBJECT* object, Task* owner) {
    if (LandNearCount >= LAND_NEAR_MAX) return false;
    LandNearList[LandNearCount++] = {flags, object, owner};
    return true;
}

// The one reference point of LandPolyCacheUpdateAt while it runs; null: the players.
static const KZS_VECTOR* WorkCentre = nullptr;

// The object of a table entry may be read: an entry of a file image or the data module names an
// object (and collision model) within the data too. A table the program built names its own.
bool LandEntryObjectReadable(const LandEntry& e, u32 modelSize) {
    if (!ConvertImageRoomFrom(&e) && !ConvertInModule(&e)) return true; // an entry the program made
    // The object must be known to lie within the data before its model pointer is read below. An
    // object without a model passes.
    if (!DataRecordWithin(e.object, sizeof(KZS_OBJECT), "land: an entry's object")) return false;
    const void* m = e.object->model;
    return !m || DataRecordWithin(m, modelSize,
                                  modelSize == sizeof(LandColliModel) ? "land: an entry's collision model"
                                                                      : "land: an entry's model");
}

// Starts all three lists afresh. Every entry taken goes into its work list and into LandNearList,
// which LandPolyCacheUpdate reads straight afterwards.
void LandWorkingSetBuild() {
    LandNearCount = 0;
    LandDynWorkCount = 0;
    LandStaticWorkCount = 0;
    if (!LandNearList || !LandDynWorkList || !LandStaticWorkList) return;

    KZS_VECTOR pts[2];
    // The reach belongs to the position in pts, not to the player: when only the second player
    // exists, its point lands at index 0 and gets LandWorkRadius.
    f32 reach[2] = {LandWorkRadius, 400.0f};
    s32 refs = 0;
    TaskData1* p1 = PlayerData1Tbl[0];
    TaskData1* p2 = PlayerData1Tbl[1];
    if (WorkCentre) {
        pts[refs++] = *WorkCentre;
    } else {
        if (p1) pts[refs++] = p1->pos;
        if (p2) pts[refs++] = p2->pos;
    }
    // With no player present the camera position stands in, and without a camera the origin.
    if (refs == 0) {
        pts[0] = CameraViewPtr[0] ? CameraViewPtr[0]->pos : KZS_VECTOR{0.0f, 0.0f, 0.0f};
        refs = 1;
    }

    // Dynamic pass, last entry first.
    if (DynColliList) {
        for (s32 i = DynColliCount - 1; i >= 0 && LandDynWorkCount < LAND_WORK_MAX; i--) {
            const DynColliEntry& e = DynColliList[i];
            const Task* owner = e.owner;
            // An entry also drops out while its owner's parent is being released, and one without
            // an owner never takes part.
            if (!owner || OwnerRetiring(owner) || OwnerRetiring(owner->parent)) continue;
            if (!owner->data1 || !(owner->data1->status & DYN_OWNER_ACTIVE)) continue;
            const LandColliModel* m = LandModelOf(e.object);
            if (!m) continue;
            KZS_VECTOR c;
            DynCentre(e, m, &c);
            bool near = false;
            for (s32 r = 0; r < refs && !near; r++) {
                // Compared squared to spare the root: a reach of 400 and a model radius of 50 take
                // a centre 449 away but not one 450 away.
                f32 lim = reach[r] + m->radius;
                near = Dist2(c, pts[r], false) < lim * lim;
            }
            if (!near) continue;
            if (!NearAdd(e.flags, e.object, e.owner)) return;
            LandDynWorkList[LandDynWorkCount++] = {e.flags, e.object, e.owner};
            // A near list filled by dynamic entries ends the whole build, leaving the static work
            // list empty.
            if (LandNearCount >= LAND_NEAR_MAX) return;
        }
    }

    // Static pass over the collision part of the table.
    const LandTable* t = LandCurrent;
    if (LandColliOn != 1 || !t) return;
    const s32 entries = LandEntryCount(t);
    for (s32 i = LandColliStart(t); i < entries; i++) {
        if (LandStaticWorkCount >= LAND_WORK_MAX || LandNearCount >= LAND_NEAR_MAX) return;
        const LandEntry& e = t->entries[i];
        if (!(e.flags & LAND_COLLI_MASK) || !e.object) continue;
        // Water is matched on x and z alone, so a point high above or far below it still finds it.
        bool xz = (e.flags & LAND_WATER_MASK) != 0;
        bool near = false;
        for (s32 r = 0; r < refs && !near; r++)
            near = std::sqrt(Dist2(e.centre, pts[r], xz)) - reach[r] < e.radius;
        // The readability test comes after the distance test, so only entries in reach are
        // checked.
        if (!near || !LandEntryObjectReadable(e)) continue;
        LandStaticWorkList[LandStaticWorkCount++] = e;
        // The result can be ignored: room in the near list was tested at the top of this pass.
        NearAdd(e.flags, e.object, nullptr);
    }
}

// Rebuilds LandNearList from the work lists, so it finds only what the last LandWorkingSetBuild
// kept. Returns the number of entries, 0 without a near list.
s32 LandObjGather(f32 x, f32 y, f32 z, f32 radius) {
    LandNearCount = 0;
    if (!LandNearList) return 0;
    const KZS_VECTOR p = {x, y, z};
    if (LandDynWorkList) {
        // The build filled this list from the newest registration to the oldest; walking it
        // backwards restores the order of registration.
        for (s32 i = LandDynWorkCount - 1; i >= 0; i--) {
            if (LandNearCount >= LAND_NEAR_MAX) return LandNearCount;
            const NearEntry& e = LandDynWorkList[i];
            const LandColliModel* m = LandModelOf(e.object);
            if (!m) continue;
            bool xz = (e.flags & LAND_WATER_MASK) != 0;
            KZS_VECTOR c;
            if (xz || !(e.flags & LAND_OFF_CENTRE))
                c = {e.object->pos[0] + m->centre.x, e.object->pos[1] + m->centre.y,
                     e.object->pos[2] + m->centre.z};
            else
                LandRotatedCentre(e.object, m, &c);
            // The smallest of the three scales counts: a radius of 50 scaled by (2, 1, 3) stays
            // 50.
            f32 modelReach =
                (e.object->evalFlags & KZOBJ_NO_SCALE) ? m->radius : m->radius * LandScaleMin(e.object);
            // Dynamic entries get a margin of 30, static ones below get none. PlayerGroundProbe's
            // radius of 200 and a model reach of 50 give a limit of 280.
            f32 lim = 30.0f + modelReach + radius;
            if (Dist2(p, c, xz) < lim * lim) NearAdd(e.flags, e.object, e.owner);
        }
    }
    const LandTable* t = LandCurrent;
    if (LandColliOn != 1 || !t || !LandStaticWorkList) return LandNearCount;
    for (s32 i = 0; i < LandStaticWorkCount; i++) {
        if (LandNearCount >= LAND_NEAR_MAX) break;
        const LandEntry& e = LandStaticWorkList[i];
        if (!(e.flags & LAND_COLLI_MASK)) continue;
        bool xz = (e.flags & LAND_WATER_MASK) != 0;
        if (std::sqrt(Dist2(p, e.centre, xz)) - radius < e.radius) NearAdd(e.flags, e.object, nullptr);
    }
    return LandNearCount;
}

// ---------------------------------------------------------------------------------------------
// Polygon cache

void LandPolyCacheInit() {
    std::memset(LandCache, 0, sizeof(LandCache));
    std::memset(LandPolys, 0, sizeof(LandPolys));
    for (s32 i = 0; i < LAND_CACHE_SLOTS; i++)
        LandCache[i].next = i + 1 < LAND_CACHE_SLOTS ? &LandCache[i + 1] : nullptr;
    for (s32 i = 0; i < LAND_CACHE_POLYS; i++)
        LandPolys[i].next = i + 1 < LAND_CACHE_POLYS ? &LandPolys[i + 1] : nullptr;
    SlotFree = &LandCache[0];
    PolyFree = &LandPolys[0];
    LandCacheActive = nullptr;
    LandCandidateCount = 0;
    CacheReady = true;
}

LandCacheSlot* LandCacheSlotOf(const KZS_OBJECT* object) {
    if (!object) return nullptr;
    for (LandCacheSlot* s = LandCacheActive; s; s = s->next)
        if (s->object == object) return s;
    return nullptr;
}

static const NearEntry* NearFind(const KZS_OBJECT* object) {
    for (s32 i = 0; i < LandNearCount; i++)
        if (LandNearList[i].object == object) return &LandNearList[i];
    return nullptr;
}

// Returns the polygons to PolyFree, unlinks the slot and puts it on SlotFree. The slot's next then
// leads into the free list, so a caller walking the active list must fetch next beforehand.
static void SlotRecycle(LandCacheSlot* s) {
    for (LandPoly* p = s->first; p;) {
        LandPoly* next = p->next;
        p->next = PolyFree;
        p->prev = nullptr;
        PolyFree = p;
        p = next;
    }
    s->first = s->last = nullptr;
    s->object = nullptr;
    s->candidates = nullptr;
    s->candidateCount = 0;
    // A slot without a predecessor is the head, so LandCacheActive has to move on.
    if (s->prev)
        s->prev->next = s->next;
    else
        LandCacheActive = s->next;
    if (s->next) s->next->prev = s->prev;
    s->prev = nullptr;
    s->next = SlotFree;
    SlotFree = s;
}

//! The free slot list never hands out its last slot, so at most 191 slots are active.
static LandCacheSlot* SlotTake() {
    LandCacheSlot* s = SlotFree;
    if (!s || !s->next) return nullptr;
    // Must precede the relinking below, which reuses next for the active list.
    SlotFree = s->next;
    s->prev = nullptr;
    s->next = LandCacheActive;
    if (LandCacheActive) LandCacheActive->prev = s;
    LandCacheActive = s;
    return s;
}

namespace {
struct CacheBuild {
    // The z of the object's centre; buckets are chosen by the centroid's z relative to it.
    f32 base;
    // Largest z span of a single triangle, by which LandPolyGather widens its z window.
    f32 zExtent;
    // Set when polygons run out or the tree exceeds its limits; it stops the rest of the walk.
    bool full;
    s32 nodes;
};
} // namespace

// Both limits together end the walk even if child or sibling links lead back into the tree.
enum { LAND_TREE_DEPTH_MAX = 32, LAND_TREE_NODES_MAX = 4096 };

static void CacheModel(CacheBuild& b, const LandColliModel* model, const KZS_MATRIX* m) {
    LandModelTriangles(model, m,
                       [&](const KZS_VECTOR& c0, const KZS_VECTOR& c1, const KZS_VECTOR& c2, u32 attr) {
                           //! A third is taken as 0.3333.
                           KZS_VECTOR cen = {(c0.x + c1.x + c2.x) * 0.3333f, (c0.y + c1.y + c2.y) * 0.3333f,
                                             (c0.z + c1.z + c2.z) * 0.3333f};
                           // SortBucketInsert serves from SortNodeFree, which CacheObject has
                           // pointed at the polygon pool. The cast holds only while LandPoly
                           // begins with the links of a SortNode.
                           LandPoly* p = (LandPoly*)SortBucketInsert(cen.z - b.base);
                           if (!p) {
                               b.full = true;
                               return false;
                           }
                           p->centroid = cen;
                           p->corner[0] = c0;
                           p->corner[1] = c1;
                           p->corner[2] = c2;
                           // Largest squared distance from centroid to corner: (0,0,0), (3,0,0),
                           // (0,3,0) have their centroid near (1,1,0), giving 2, 5 and 5, so about
                           // 5.
                           f32 r2 = 0.0f;
                           for (const KZS_VECTOR* c : {&c0, &c1, &c2}) {
                               f32 d = Dist2(cen, *c, false);
                               if (d > r2) r2 = d;
                           }
                           p->radius2 = r2;
                           p->attribute = attr;
                           // Longest of the three edges measured along z: corners at z 0, 4 and 10
                           // give 10.
                           f32 e = std::fabs(c0.z - c1.z);
                           if (std::fabs(c1.z - c2.z) > e) e = std::fabs(c1.z - c2.z);
                           if (std::fabs(c0.z - c2.z) > e) e = std::fabs(c0.z - c2.z);
                           if (e > b.zExtent) b.zExtent = e;
                           return true;
                       });
}

// One node: its transform, its children (each with theirs), then its own model. A child, and a
// node's model, are read only where the record that names them leads.
static void CacheNode(CacheBuild& b, KZS_OBJECT* node, const KZS_MATRIX* parent, s32 depth) {
    const char* who = "land object tree";
    if (depth >= LAND_TREE_DEPTH_MAX || ++b.nodes > LAND_TREE_NODES_MAX) {
        // An object flagged for re-caching walks its tree again at every step: said once a second.
        GameLogRefuse("land collision", "land object tree too deep or too large; the rest is not cached");
        b.full = true;
        return;
    }
    // Works on a copy, so each sibling starts from the unchanged parent matrix.
    KZS_MATRIX m = *parent;
    kzTranslate(&m, node->pos[0], node->pos[1], node->pos[2]);
    kzRotateZYX(&m, node->ang[2], node->ang[1], node->ang[0]);
    LandMatrixScale(&m, node->scale[0], node->scale[1], node->scale[2]);
    // The record naming the child: the node for the first one, then the previous sibling.
    const void* holder = node;
    for (KZS_OBJECT* c = node->child; c && !b.full && kzTreeNodeHeld(holder, c, who); holder = c, c = c->sibling)
        CacheNode(b, c, &m, depth + 1);
    if (!b.full)
        CacheModel(b, static_cast<const LandColliModel*>(kzNodeModelHeld(node, sizeof(LandColliModel), who)), &m);
}

static void CacheObject(LandCacheSlot* s, KZS_OBJECT* o, u32 flags) {
    s->object = o;
    s->flags = flags;
    s->first = s->last = nullptr;
    s->candidates = nullptr;
    s->candidateCount = 0;
    s->zExtent = 0.0f;
    const LandColliModel* model = LandModelOf(o);
    // This matrix serves only to place the model centre; CacheNode builds the object's transform
    // again for the triangles.
    KZS_MATRIX w;
    LandMatrixIdentity(&w);
    kzTranslate(&w, o->pos[0], o->pos[1], o->pos[2]);
    kzRotateZYX(&w, o->ang[2], o->ang[1], o->ang[0]);
    LandMatrixScale(&w, o->scale[0], o->scale[1], o->scale[2]);
    s->centre = {o->pos[0], o->pos[1], o->pos[2]};
    if (model) kzCalcPoint(&w, &s->centre, &model->centre, 0);

    std::memset(SortBuckets, 0, sizeof(SortBuckets));
    // Lends the polygon pool to the bucket sort in place of its own free list. Until both heads
    // are put back below, PolyFree is out of date, so no slot may be recycled in between.
    SortNode* keepFree = SortNodeFree;
    SortNodeFree = (SortNode*)PolyFree;
    CacheBuild b = {s->centre.z, 0.0f, false, 0};
    KZS_MATRIX unit;
    LandMatrixIdentity(&unit);
    CacheNode(b, o, &unit, 0);
    PolyFree = (LandPoly*)SortNodeFree;
    SortNodeFree = keepFree;
    SortJoinRec rec = {nullptr, nullptr};
    SortBucketJoin(&rec);
    s->first = (LandPoly*)rec.first;
    s->last = (LandPoly*)rec.last;
    // The ends must be null, as LandPolyGather walks the list both ways until it meets null.
    if (s->last) s->last->next = nullptr;
    if (s->first) s->first->prev = nullptr;
    s->zExtent = b.zExtent;
    std::memset(SortBuckets, 0, sizeof(SortBuckets));
}

// Collects the near objects that need caching, recycles slots no longer wanted, then fills new
// ones. An object that stays near keeps its triangles unless it carries LAND_ALWAYS_RECACHE.
void LandPolyCacheUpdate() {
    if (!CacheReady) LandPolyCacheInit();
    LandWorkingSetBuild();
    if (!LandNearList) return;

    KZS_OBJECT* collected[LAND_CACHE_SLOTS];
    u32 collectedFlags[LAND_CACHE_SLOTS];
    s32 count = 0;
    s32 scan = LandNearCount < (s32)LAND_CACHE_SLOTS ? (s32)LandNearCount : (s32)LAND_CACHE_SLOTS;
    for (s32 i = 0; i < scan; i++) {
        const NearEntry& e = LandNearList[i];
        if (!e.object) continue;
        if ((e.flags & LAND_ALWAYS_RECACHE) || !LandCacheSlotOf(e.object)) {
            collected[count] = e.object;
            collectedFlags[count] = e.flags;
            count++;
        }
    }
    // Recycling before taking frees slots and polygons for the objects collected above; it drops
    // objects that left the near list, detached slots and those to be re-cached.
    if (count < LAND_CACHE_SLOTS) {
        for (LandCacheSlot* s = LandCacheActive; s;) {
            LandCacheSlot* next = s->next;
            const NearEntry* e = s->object ? NearFind(s->object) : nullptr;
            if (!e || (e->flags & LAND_ALWAYS_RECACHE)) SlotRecycle(s);
            s = next;
        }
    }
    // An object collected twice gives up the slot made for its first occurrence, so it never holds
    // two.
    for (s32 i = 0; i < count; i++) {
        // A re-cached object whose old slot was kept (no recycling this step) gives it up first.
        if (LandCacheSlot* old = LandCacheSlotOf(collected[i])) SlotRecycle(old);
        LandCacheSlot* s = SlotTake();
        if (!s) break; // no slot left: the rest wait for a later step
        CacheObject(s, collected[i], collectedFlags[i]);
    }
}

// Builds the cache around one point with a reach of LandWorkRadius, leaving the players out. The
// work lists stay centred there until the next build.
void LandPolyCacheUpdateAt(const KZS_VECTOR& centre) {
    WorkCentre = &centre;
    LandPolyCacheUpdate();
    WorkCentre = nullptr;
}

s32 LandPolyGather(LandSphereQuery* q) {
    LandCandidateCount = 0;
    if (!q) return 0;
    f32 moveLen = std::sqrt(q->move.x * q->move.x + q->move.y * q->move.y + q->move.z * q->move.z);
    // Radius plus path length, so the sphere around the start covers the whole move.
    f32 a = q->radius + moveLen;
    // Called for the near list it leaves, by which the loop below skips slots of objects out of
    // range.
    LandObjGather(q->pos.x, q->pos.y, q->pos.z, q->radius);
    // Every slot starts without candidates: one that a full list keeps the gather from reaching
    // must not keep an earlier gather's range, which now holds other objects' polygons.
    for (LandCacheSlot* s = LandCacheActive; s; s = s->next) {
        s->candidates = nullptr;
        s->candidateCount = 0;
    }
    for (LandCacheSlot* s = LandCacheActive; s; s = s->next) {
        s->candidates = &LandCandidates[LandCandidateCount];
        s->candidateCount = 0;
        if (!s->object || !NearFind(s->object) || !s->first) continue;
        // Window for centroids along z: position 100, zExtent 10, radius 5 and a move of 15 give a
        // = 20 and a window from 70 to 130.
        f32 m = q->pos.z - s->zExtent - a, o = q->pos.z + s->zExtent + a;
        LandPoly* p = s->first;
        // Only a list reaching past both ends of the window needs this skip to its first centroid
        // above m.
        if (s->first->centroid.z < m && s->last->centroid.z > o)
            while (p && p->centroid.z <= m)
                p = p->next;
        // Picks the end to start from. For a window of 70 to 130, centroids from 80 to 140 are
        // walked forward up to 130, and those from 60 to 120 backward from the last down to 70.
        bool forward = p && p->centroid.z > m;
        LandPoly* q0 = forward ? p : s->last;
        for (LandPoly* c = q0; c; c = forward ? c->next : c->prev) {
            if (forward ? !(c->centroid.z < o) : !(c->centroid.z > m)) break;
            f32 lim = c->radius2 + a * a;
            if (Dist2(q->pos, c->centroid, false) > lim) continue;
            if (LandCandidateCount >= LAND_CANDIDATE_MAX) return LandCandidateCount;
            LandCandidates[LandCandidateCount++] = c;
            s->candidateCount++;
        }
    }
    return LandCandidateCount;
}
