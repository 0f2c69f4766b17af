// Particle core and effect land: the particle pool and its task, billboard drawing of the
// active kinds, the view-sphere tests, the late draw list's storage and two colour helpers.
#include "src/particlecore.h"

#include "engine/shader_manager.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include <cstring>

#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/task.h"
#include "src/task_disp.h"

// Keeps pooled sprite particles grouped by effect kind and draws a stage's land entries, with the
// late draw list flushed afterwards. ParticleEmit takes a block and links it into its kind,
// ParticleCoreUpdate ages and unlinks it each logic step, and ParticleCoreDraw shows what is left.
// A kind stands on the active chain while it owns at least one particle, and emitting, updating
// and clearing all rely on that. LandManagerCreateFx splits a land table into drawn and collision
// parts, creates the display task and prepares one record per drawn entry for EpTaskDisplay. The
// late list, its scratch memory and those records are released together by LateListRelease.
static const char kSource[] = "particlecore";

const Particle ParticleDefault = {0,       1.0f, {0, 0, 0}, 0xFFFFFFFFu, 0.0f, {0x4000, 0, 0, 0, 0},
                                  nullptr, 0,    0.0f,      nullptr};
Task* ParticleCoreTaskPtr = nullptr;
Particle* ParticlePool = nullptr;
Particle* ParticleFreeList = nullptr;
ParticleKind* ParticleActiveKinds = nullptr;

// ---- Particle core ----

static bool InPool(const Particle* p) {
    // The address range alone tells pool blocks from heap blocks, so this works only while
    // ParticlePool still points at the pool.
    return ParticlePool && p >= ParticlePool && p < ParticlePool + PARTICLE_POOL_COUNT;
}

// A pool block goes to the front of the free list and is the next one handed out; a heap block
// goes back to the memory manager. The particle must already be unlinked from its kind, or its
// successor already read, because poolLink or the whole block changes here.
static void ParticleFree(Particle* p) {
    if (InPool(p)) {
        p->poolLink = ParticleFreeList;
        ParticleFreeList = p;
    } else {
        MemFreeG(p, kSource, 864);
    }
}

// Returns every live particle and unlinks the kinds, whose own storage is left alone. Both next
// pointers are read before they are cleared or their block is given back. Setting first to null
// matters beyond tidiness: ParticleEmit puts a kind on the chain only when first is null.
void ParticleKindsClear() {
    for (ParticleKind* k = ParticleActiveKinds; k;) {
        ParticleKind* nextKind = k->nextActive;
        for (Particle* p = k->first; p;) {
            Particle* next = p->next;
            ParticleFree(p);
            p = next;
        }
        k->first = nullptr;
        k->nextActive = nullptr;
        k = nextKind;
    }
    ParticleActiveKinds = nullptr;
}

void ParticlePoolInit() {
    // Live particles go back while the old pool still stands, since InPool could not recognise its
    // blocks once ParticlePool is null and they would be freed as heap blocks.
    ParticleKindsClear();
    if (ParticlePool) MemFreeG(ParticlePool, kSource, 875);
    ParticlePool = nullptr;
    ParticleFreeList = nullptr;
    ParticlePool = (Particle*)MemCallocG(PARTICLE_POOL_COUNT, sizeof(Particle), kSource, 877);
    // Without a pool the free list stays empty and ParticleAlloc takes each particle from the
    // heap.
    if (!ParticlePool) return;
    for (s32 i = 0; i < PARTICLE_POOL_COUNT; ++i)
        ParticlePool[i].poolLink = i + 1 < PARTICLE_POOL_COUNT ? &ParticlePool[i + 1] : nullptr;
    ParticleFreeList = ParticlePool;
}

// A reused pool block still holds its last particle's values apart from poolLink, so the caller
// has to fill it, as ParticleEmit does from the template. Returns null when the free list is empty
// and the heap gives nothing.
Particle* ParticleAlloc() {
    if (Particle* p = ParticleFreeList) {
        ParticleFreeList = p->poolLink;
        p->poolLink = nullptr;
        return p;
    }
    return (Particle*)MemCallocG(1, sizeof(Particle), kSource, 846);
}

// Puts a new particle at the front of the kind's list and returns it for the caller to adjust.
// Returns null without a core task, a kind or memory, so callers must check the result.
Particle* ParticleEmit(ParticleKind* kind) {
    if (!ParticleCoreTaskPtr || !kind) return nullptr;
    Particle* p = ParticleAlloc();
    if (!p) return nullptr;
    const Particle* t = kind->templ ? kind->templ : &ParticleDefault;
    Particle* link = p->poolLink;
    *p = *t; // every field up to depthOffset; the pool link is kept
    p->poolLink = link;
    // An empty kind is not on the active chain, so it is linked now. Linking one that already has
    // particles would overwrite nextActive and could close the chain into a loop.
    if (!kind->first) {
        kind->nextActive = ParticleActiveKinds;
        ParticleActiveKinds = kind;
    }
    p->next = kind->first;
    kind->first = p;
    // The kind's start frame replaces whatever frame the template carries.
    p->frame = (f32)kind->initFrame;
    // A particle born while time is stopped is marked to keep updating during the stop; those
    // emitted earlier without the flag freeze.
    if (TimeStopMask) p->flags |= PARTICLE_RUN_IN_TIMESTOP;
    return p;
}

// Walks both lists through the address of the link that leads to the current item, so removal
// needs no separate previous pointer. Update routines may emit during the walk: new particles go
// to the front of their list, behind the walk if it is their own kind, and get their first update
// on the next step.
void ParticleCoreUpdate(Task*) {
    ParticleKind** kindLink = &ParticleActiveKinds;
    while (ParticleKind* k = *kindLink) {
        Particle** link = &k->first;
        while (Particle* p = *link) {
            bool keep;
            // The dead test comes before the time-stop test, so a particle with a negative frame
            // is removed even while time stands still. A routine can thus end a particle either by
            // returning 0, which removes it now, or by setting frame below 0, which removes it on
            // the next step.
            if (p->frame < 0.0f) {
                keep = false;
            } else if (TimeStopMask && !(p->flags & PARTICLE_RUN_IN_TIMESTOP)) {
                keep = true;
            } else {
                keep = !k->update || k->update(k, p) != 0;
            }
            if (keep) {
                link = &p->next;
                continue;
            }
            // A routine may have emitted in front of p: find its link again.
            if (*link != p)
                for (link = &k->first; *link && *link != p; link = &(*link)->next) {
                }
            if (*link) *link = p->next;
            ParticleFree(p);
        }
        // The last particle is gone, so the kind leaves the chain. kindLink is not advanced in
        // this branch, because it already leads to the following kind.
        if (!k->first) {
            // Kinds emitted for the first time during the walk went in front of this one.
            if (*kindLink != k)
                for (kindLink = &ParticleActiveKinds; *kindLink && *kindLink != k;
                     kindLink = &(*kindLink)->nextActive) {
                }
            if (*kindLink) *kindLink = k->nextActive;
            k->nextActive = nullptr;
        } else {
            kindLink = &k->nextActive;
        }
    }
}

static void AttributeBlend(u32 src, u32 dst) {
    if (!kzCurrentTexState) return;
    u32& a = kzCurrentTexState->attribute;
    // Clears the top six bits for the two blend factors and keeps the low 26 bits of the attribute
    // word.
    a = (a & 0x03FFFFFFu) | (src << KZATTR_SRC_SHIFT) | (dst << KZATTR_DST_SHIFT);
}

static bool TexListHasTexture(const KZS_TEXTURE_LIST* list) {
    // Only the first entry's slot is looked at, as a sign that the list has been loaded.
    return list && list->entries && list->count > 0 && list->entries[0].slot;
}

// Draws kind by kind so that blending, fog and texture list are set once per kind. Particles are
// shown even while time is stopped, as nothing here depends on the mask.
void ParticleCoreDraw(Task*) {
    const u8 fog = KzFogEnable; // fogged kinds draw with it, and it is given back as found
    KzFogEnable = 0;
    if (!KzFogLock) ShaderFogSet(0, KzFogNear, KzFogFar, KzFogColour);
    for (ParticleKind* k = ParticleActiveKinds; k; k = k->nextActive) {
        if (!k->first) continue;
        const u32 flags = k->flags;
        // Additive kinds draw without fog and translucent ones with the fog setting found on
        // entry. Other values leave the blend factors as they stand.
        switch (flags & PARTICLE_KIND_BLEND_MASK) {
        case 1:
            AttributeBlend(4, 1);
            KzFogEnable = 0;
            break;
        case 2:
            AttributeBlend(4, 5);
            KzFogEnable = fog;
            break;
        default:
            KzFogEnable = 0;
            break;
        }
        kzUpdateFog();
        kzSetTextureList(k->texList);
        for (Particle* p = k->first; p; p = p->next) {
            // The cast drops the fraction, so frame 3.75 shows entry 3. A frame of -0.5 becomes 0
            // and still draws until the next update removes the particle. A frame at or past the
            // entry count draws nothing but does not end the particle.
            const s32 i = (s32)p->frame;
            if (i < 0 || !TexListHasTexture(k->texList) || (u32)i >= k->texList->count) continue;
            kzSetTexture(i);
            SpriteDrawBegin((flags & PARTICLE_KIND_OPAQUE) ? 0 : 1);
            const f32 offset =
                ((flags & PARTICLE_KIND_DEPTH_OFFSET) && p->depthOffset != 0.0f) ? p->depthOffset : 0.0f;
            // size is the full edge, while BillboardDraw takes half extents: size 3 gives 1.5 each
            // way.
            const f32 half = p->size / 2;
            BillboardDraw(&p->pos, offset, half, half, p->angle, p->colour, flags);
        }
    }
    // Later drawing gets the translucent blend pair back, whichever kind came last.
    AttributeBlend(4, 5);
    KzFogEnable = fog;
    kzUpdateFog();
}

void ParticleCoreDestroy(Task* task) {
    if (ParticleCoreTaskPtr == task) ParticleCoreTaskPtr = nullptr;
    // Kinds are cleared before the pool is freed, because returning a particle needs the pool's
    // address range.
    ParticleKindsClear();
    if (ParticlePool) MemFreeG(ParticlePool, kSource, 895);
    ParticlePool = nullptr;
    ParticleFreeList = nullptr;
}

// Setting up the pool clears the active kinds, so particles emitted between the task's creation
// and this call are dropped here.
void ParticleCoreInit(Task* task) {
    ParticlePoolInit();
    task->exec = ParticleCoreUpdate;
    task->dest = ParticleCoreDestroy;
    task->disp2 = ParticleCoreDraw;
}

void ParticleCoreTaskCreate() {
    if (ParticleCoreTaskPtr) return;
    ParticleCoreTaskPtr = TaskNewLinked(1, ParticleCoreInit, "ParticleCoreTask");
    // Released before its first step, the task is still forgotten and its early particles returned.
    if (ParticleCoreTaskPtr) ParticleCoreTaskPtr->dest = ParticleCoreDestroy;
}

void ParticleCoreTaskRelease() {
    if (!ParticleCoreTaskPtr) return;
    Task* t = ParticleCoreTaskPtr;
    TaskRelease(t);
    // Cleared here as well as in the destroy routine, so ParticleEmit refuses new particles from
    // this point on.
    ParticleCoreTaskPtr = nullptr;
}

// The texture list must already be set, as entry is an index into the current one. The extents are
// halves, unlike Particle's size.
void BillboardDrawIndexed(s32 entry, const KZS_VECTOR* point, f32 halfWidth, f32 halfHeight, KZS_ANGLE angle,
                          u32 colour, u32 flags, f32 depthOffset) {
    kzSetTexture(entry);
    SpriteDrawBegin(1);
    BillboardDraw(point, depthOffset, halfWidth, halfHeight, angle, colour, flags);
}

// ---- Colour helpers ----

u32 ArgbLerp(u32 a, u32 b, f32 t) {
    u32 out = 0;
    for (s32 shift = 24; shift >= 0; shift -= 8) {
        const f32 ca = (f32)((a >> shift) & 0xFF), cb = (f32)((b >> shift) & 0xFF);
        // Each channel is blended on its own and truncated: 0 to 255 at t = 0.5 gives 127.5,
        // stored as 127. The range test precedes the cast, and a result outside it on either side,
        // or a NaN, becomes 255.
        const f32 v = ca + t * (cb - ca);
        s32 c = (v > -1.0f && v < 256.0f) ? (s32)v : 255;
        if (c < 0 || c > 255) c = 255;
        out |= (u32)c << shift;
    }
    return out;
}

u32 ArgbModulate(u32 a, u32 b) {
    u32 out = 0;
    for (s32 shift = 24; shift >= 0; shift -= 8) {
        // Channels are multiplied as fractions of 255 and truncated: 0x80 by 0x80 is about 0.252,
        // stored as 64, while 0xFF leaves the other colour's channel at full strength.
        const f32 x = ((f32)((a >> shift) & 0xFF) / 255.0f) * ((f32)((b >> shift) & 0xFF) / 255.0f);
        const u32 c = x >= 1.0f ? 255u : (u32)(s32)(x * 255.0f);
        out |= (c & 0xFF) << shift;
    }
    return out;
}

// ---- Effect land ----

LandTable FxLandTable;
LandTable FxLandRest;
FxRecord* FxRecords = nullptr;
Task* EpTaskPtr = nullptr;
s32 FxLightBandMode = 0;
f32 FxLightBandRise = 150.0f;

enum : u32 {
    FX_DRAWCTRL_BITS = 0x2400,
};

void EpTaskDestroy(Task* task) {
    // This also frees FxRecords, so the prepared transforms end with the task.
    LateListRelease();
    if (EpTaskPtr == task) EpTaskPtr = nullptr;
}

// The late draw list is flushed by the effect land's second display routine.
static void EpLateFlush(Task*) {
    LateDrawFlush();
}

// Returns null if the task already exists, leaving the present list and table in place. The table
// is kept by pointer and read at every display, so it must outlive the task.
Task* EpTaskCreate(s32 capacity, LandTable* table) {
    if (EpTaskPtr) return nullptr;
    LateListCreate(capacity);
    // LateListCreate returns nothing; a capacity still at 0 is how failure, or a requested
    // capacity below 1, shows up.
    if (LateDrawList.capacity == 0) return nullptr;
    Task* t = TaskNewLinked(1, NullRoutine, "epTaskExec");
    // EpTaskDestroy is not attached yet at this point, so the late list has to be released by
    // hand.
    if (!t || !(t->data1 = TaskData1New())) {
        if (t) TaskRelease(t);
        LateListRelease();
        return nullptr;
    }
    SlotSet(t->userWord, table);
    t->disp = EpTaskDisplay;
    t->dest = EpTaskDestroy;
    t->disp2 = EpLateFlush;
    EpTaskPtr = t;
    return t;
}

// The object transform of a land entry: position, Z, Y, X angles, optionally the scale.
static void ObjectTransform(KZS_MATRIX* m, const KZS_OBJECT* o, bool scaled) {
    kzTranslate(m, o->pos[0], o->pos[1], o->pos[2]);
    kzRotateZYX(m, o->ang[2], o->ang[1], o->ang[0]);
    // Column c is multiplied by scale[c], so the scale acts along the model's own axes before
    // rotation. Elements 3, 7 and 11 hold the translation and are left out.
    if (scaled)
        for (s32 r = 0; r < 3; ++r)
            for (s32 c = 0; c < 3; ++c)
                m->m[r * 4 + c] *= o->scale[c];
}

void LandManagerCreateFx(s32 capacity, const LandTable* table) {
    if (!table) {
        GameLogWarn("LandManagerCreateFx: no land table");
        FxLightBandMode = 0;
        return;
    }
    const s32 count = LandEntryCount(table); // the entries within what holds them
    // A negative drawn count makes every entry both drawn and a collision candidate.
    const bool shared = table->drawCount < 0;
    // With 10 entries and a drawCount of 4, the first 4 are drawn and the other 6 go to collision.
    // With -1, all 10 are drawn and all 10 are collision candidates. A drawCount above the entry
    // count is cut to it.
    s32 drawn = table->drawCount;
    if (shared || drawn > count) drawn = count;
    const s32 restFirst = shared ? 0 : drawn;
    // The copy shares the source table's entry array, which must therefore stay in memory as long
    // as either part is used.
    FxLandTable = *table;
    FxLandTable.count = (s16)drawn;
    // The copies no longer say where their list came from: it is kept only where the table may lead.
    FxLandTable.texList = LandTexList(table);
    FxLandRest = FxLandTable;
    FxLandRest.count = (s16)(count - restFirst);
    FxLandRest.drawCount = 0;
    FxLandRest.entries = table->entries ? table->entries + restFirst : nullptr;
    // Comes before the records are made, since a failure inside runs LateListRelease, which frees
    // FxRecords.
    EpTaskCreate(capacity, &FxLandTable);
    LandMeshMode = 1;
    LandManagerCreate(&FxLandRest);
    if (FxRecords) MemFreeG(FxRecords, kSource, 1466);
    FxRecords = nullptr;
    if (drawn > 0 && FxLandTable.entries)
        FxRecords = (FxRecord*)MemCallocG((u32)drawn, sizeof(FxRecord), kSource, 1468);
    // Display still works without records: EpTaskDisplay then reads the land entries directly.
    if (!FxRecords) {
        FxLightBandMode = 0;
        return;
    }
    // MeshModelBounds measures under the current matrix, so each object's transform is placed on
    // the stack to get heights in world space. The push keeps the caller's matrix intact.
    const bool pushed = kzPushMatrix() != 0 && kzMatrixStack.current;
    for (s32 i = 0; i < drawn; ++i) {
        const LandEntry& e = FxLandTable.entries[i];
        FxRecord& r = FxRecords[i];
        const bool readable = e.object && LandEntryObjectReadable(e, sizeof(KZS_MESH_MODEL));
        // An unreadable object leaves a null here rather than dropping the record, so record i
        // still belongs to entry i and the display skips it.
        r.object = readable ? e.object : nullptr;
        r.centre = e.centre;
        r.radius = e.radius;
        r.groupMask = e.groupMask;
        r.flags = e.flags;
        r.matrix = kzUnitMatrix;
        if (!readable) continue;
        ObjectTransform(&r.matrix, e.object, true);
        if (pushed && e.object->model) {
            *kzMatrixStack.current = r.matrix;
            KZS_VECTOR hi, lo;
            if (MeshModelBounds((const KZS_MESH_MODEL*)e.object->model, &hi, &lo) > 0) {
                r.minY = lo.y;
                r.maxY = hi.y;
            }
        }
    }
    if (pushed) kzPopMatrix();
    FxLightBandMode = 0;
}

static void FxFogSwitch(u8 on) {
    KzFogEnable = on;
    kzUpdateFog();
}

// Draws one effect-land model at the current matrix (translucent part queued, opaque drawn).
static void FxDrawModel(KZS_OBJECT* o, const KZS_VECTOR& centre, f32 radius, u32 flags, f32 depth, bool band,
                        f32 minY, f32 maxY) {
    KZS_MESH_MODEL* model = (KZS_MESH_MODEL*)o->model;
    // Queued before the opaque check, so a model with only translucent parts is not lost by the
    // early return.
    if (model->translucentCount > 0) LateDrawQueueMesh(model, depth, !(flags & LAND_NO_POINTLIGHTS));
    if (model->opaqueCount == 0) return;
    if (flags & LAND_NO_POINTLIGHTS) {
        kzDrawMeshModel(model);
        return;
    }
    // The band runs from the model's lowest point to its top plus FxLightBandRise: a top of 40
    // with the initial rise of 150 reaches 190.
    if (band)
        PointLightPickBand(&centre, radius, maxY + FxLightBandRise, minY);
    else
        PointLightPick(&centre, radius);
    const KZS_VECTOR pos = {o->pos[0], o->pos[1], o->pos[2]};
    PointLightSwitchOn(&pos, o->ang);
    kzDrawMeshModel(model);
    PointLightSwitchOff();
}

void EpTaskDisplay(Task* task) {
    // Done ahead of the early returns, so the inverse view matrix is refreshed even when no land
    // is drawn.
    if (kzMatrixStack.current) kzInvertMatrix(kzMatrixStack.current, &ViewToWorldMatrix);
    LandTable* table = task ? SlotAs<LandTable*>(task->userWord) : nullptr;
    if (!table) return;
    if (TaskLevelsHiddenHere()) return;
    if (!kzPushMatrix() || !kzMatrixStack.current) return;
    DrawCtrlFlags |= FX_DRAWCTRL_BITS;
    if (FxRecords) FxFogSwitch(1);
    MeshSetMask = 1;
    const u32 mask = (u32)LandScreenMask[CameraCurScreen == 1 ? 1 : 0];
    const KZS_MATRIX base = *kzMatrixStack.current;
    kzSetTextureList(table->texList);
    const s32 count = table->count > 0 && table->entries ? table->count : 0;
    for (s32 i = 0; i < count; ++i) {
        // Records are matched to entries by index alone, so while they exist the task's table has
        // to be the FxLandTable they were built from.
        const FxRecord* r = FxRecords ? &FxRecords[i] : nullptr;
        const LandEntry& e = table->entries[i];
        // Without records an entry's object is read only where the table may name it, as the
        // records were made.
        KZS_OBJECT* o = r ? r->object : LandEntryObjectReadable(e, sizeof(KZS_MESH_MODEL)) ? e.object : nullptr;
        const u32 flags = r ? r->flags : e.flags;
        const u32 group = r ? r->groupMask : e.groupMask;
        const KZS_VECTOR centre = r ? r->centre : e.centre;
        const f32 radius = r ? r->radius : e.radius;
        if (!(flags & LAND_DRAWN) || !o || !o->model) continue;
        // Group 0 means the entry belongs to no particular screen and passes on both.
        if (group != 0 && !(group & mask)) continue;
        f32 depth = 0;
        *kzMatrixStack.current = base;
        if (SphereOutsideView(&centre, radius, &depth)) continue;
        // Points ahead have negative view z. With drawDistance 1000 and radius 50, an entry with a
        // record is drawn while its centre's depth is above -1050; without one the limit is -1100.
        // LAND_FAR_REACH skips this limit but not the view test.
        const f32 reach = r ? table->drawDistance + radius : 2 * radius + table->drawDistance;
        if (!(flags & LAND_FAR_REACH) && !(depth > -reach)) continue;
        // Moves the sort depth to the far side of the sphere: a centre at -900 with radius 50 is
        // queued at -950.
        depth -= radius;
        // The record's matrix already contains the scale, while the fallback applies position and
        // rotation only.
        if (r) {
            kzMultiplyMatrix(&base, kzMatrixStack.current, &r->matrix);
        } else {
            ObjectTransform(kzMatrixStack.current, o, false);
        }
        if (flags & LAND_NO_FOG) FxFogSwitch(0);
        FxDrawModel(o, centre, radius, flags, depth, r && FxLightBandMode == 1, r ? r->minY : 0,
                    r ? r->maxY : 0);
        if (flags & LAND_NO_FOG) FxFogSwitch(1);
    }
    kzPopMatrix();
    DrawCtrlFlags &= ~(u32)FX_DRAWCTRL_BITS;
    MeshSetMask = 3;
    KzFogEnable = 1;
    if (!KzFogLock) ShaderFogSet(KzFogMode, KzFogNear, KzFogFar, KzFogColour);
}

// ---- View-sphere tests ----

s32 SphereOutsideView(const KZS_VECTOR* point, f32 radius, f32* depth) {
    const KZS_MATRIX* m = kzMatrixStack.current;
    // A missing point or matrix counts as outside, and depth is then left unwritten, so callers
    // should give it a value first.
    if (!point || !m) return 1;
    KZS_VECTOR p;
    kzCalcPoint(m, &p, point, 0);
    if (depth) *depth = p.z;
    return kzViewSphereOutside(&p, radius);
}

s32 SphereOutsideViewHere(f32* depth, f32 radius) {
    const KZS_MATRIX* m = kzMatrixStack.current;
    if (!m) return 1;
    // The translation elements of the current matrix are where its origin lands in view space, so
    // no point needs transforming.
    KZS_VECTOR p = {m->m[3], m->m[7], m->m[11]};
    if (depth) *depth = p.z;
    return kzViewSphereOutside(&p, radius);
}

// ---- Late draw list storage ----

void LateListCreate(s32 capacity) {
    // An existing list is left untouched here. Otherwise the pointers are overwritten below, so an
    // earlier list must have been released first.
    if (capacity < 1) return;
    LateDrawListRec& l = LateDrawList;
    l.entries = (LateDrawEntry*)MemCallocG((u32)capacity, sizeof(LateDrawEntry), kSource, 1565);
    l.order = (LateDrawEntry**)MemCallocG((u32)capacity, sizeof(LateDrawEntry*), kSource, 1566);
    LateScratch.base = (u8*)MemAllocG(LATE_SCRATCH_BYTES, kSource, 1567);
    if (l.entries && l.order && LateScratch.base) {
        l.count = 0;
        l.capacity = capacity;
        LateScratch.used = 0;
        LateScratch.capacity = LATE_SCRATCH_BYTES;
        // The one-draw copies of a model's attributes are read up to the scratch's end.
        ConvertMadeRegister(LateScratch.base, LATE_SCRATCH_BYTES);
        return;
    }
    // All three blocks are needed, so whichever were obtained are returned and both records reset,
    // leaving capacity 0 for EpTaskCreate to see.
    if (l.entries) MemFreeG(l.entries, kSource, 1577);
    if (l.order) MemFreeG(l.order, kSource, 1582);
    if (LateScratch.base) MemFreeG(LateScratch.base, kSource, 1587);
    l = LateDrawListRec{};
    LateScratch = LateScratchRec{};
}

// Null blocks are skipped and both records are reset, so a second call finds nothing to free. The
// scratch's registration is withdrawn before its memory goes.
void LateListRelease() {
    LateDrawListRec& l = LateDrawList;
    if (l.entries) MemFreeG(l.entries, kSource, 1602);
    if (l.order) MemFreeG(l.order, kSource, 1607);
    if (LateScratch.base) {
        ConvertMadeRelease(LateScratch.base);
        MemFreeG(LateScratch.base, kSource, 1612);
    }
    if (FxRecords) MemFreeG(FxRecords, kSource, 1617);
    FxRecords = nullptr;
    l = LateDrawListRec{};
    LateScratch = LateScratchRec{};
}
