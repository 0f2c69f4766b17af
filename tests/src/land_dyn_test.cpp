// The land working set, the dynamic collision list, land slots and the polygon cache: which
// entries are near the players, the order of dynamic entries, re-caching, the z order of cached
// polygons and the candidates a sphere query gathers.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/system.h"
#include "src/Kzutil/kzconvert.h"
#include "src/BossCommon/boss_draw.h"
#include "src/OBJECT/comobj_block.h"
#include "src/land.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/stg10_juvaro/o_mh_msbridge.h"
#include "tests/support/land_builder.h"
#include "tests/support/log_count.h"

namespace {

class LandDyn : public LandTestBase {};

std::set<KZS_OBJECT*> NearObjects() {
    std::set<KZS_OBJECT*> s;
    for (s32 i = 0; i < LandNearCount; i++)
        s.insert(LandNearList[i].object);
    return s;
}

s32 PolyCount(const LandCacheSlot* s) {
    s32 n = 0;
    for (LandPoly* p = s ? s->first : nullptr; p; p = p->next)
        n++;
    return n;
}

Task* Owner() {
    Task* t = TaskSpawn(TASK_DATA1, 3, nullptr, "mover");
    EXPECT_NE(t, nullptr);
    return t;
}

TEST_F(LandDyn, WorkingSetTakesTheStaticEntriesNearThePlayer) {
    TestColliModel groundM, wallM, farM, waterM;
    KZS_OBJECT ground = MakeObject(FlatGround(groundM, 50.0f), {0, 0, 0});
    KZS_OBJECT wall = MakeObject(Wall(wallM, 20.0f, 40.0f), {30, 0, 0});
    KZS_OBJECT far = MakeObject(FlatGround(farM, 50.0f), {3000, 0, 0});
    KZS_OBJECT water = MakeObject(FlatGround(waterM, 50.0f), {0, 5000, 0});
    KZS_OBJECT drawn = MakeObject(nullptr, {0, 0, 0});
    std::vector<LandEntry> entries = {
        MakeEntry(&drawn, {0, 0, 0}, 10.0f, LAND_DRAWN | 1), // drawn part: never a collision entry
        MakeEntry(&ground, {0, 0, 0}, 71.0f, 1),
        MakeEntry(&wall, {30, 20, 0}, 60.0f, 1),
        MakeEntry(&far, {3000, 0, 0}, 71.0f, 1),
        MakeEntry(&water, {0, 5000, 0}, 71.0f, 0x2000),   // far above, but measured in x and z only
        MakeEntry(&ground, {0, 0, 0}, 71.0f, LAND_DRAWN), // no collision bit
    };
    LandTable t = MakeTable(entries, 1);
    Use(&t);
    PlayerAt({0, 5, 0});
    LandPolyCacheUpdate();
    EXPECT_EQ(LandStaticWorkCount, 3);
    EXPECT_EQ(NearObjects(), (std::set<KZS_OBJECT*>{&ground, &wall, &water}));
    EXPECT_EQ(PolyCount(LandCacheSlotOf(&ground)), 2);
    EXPECT_EQ(PolyCount(LandCacheSlotOf(&wall)), 2);
    EXPECT_EQ(LandCacheSlotOf(&far), nullptr);
    // The cached wall lies in world space.
    const LandCacheSlot* ws = LandCacheSlotOf(&wall);
    for (LandPoly* p = ws->first; p; p = p->next)
        for (const KZS_VECTOR& c : p->corner)
            EXPECT_FLOAT_EQ(c.x, 30.0f);

    // A sphere at the ground near the wall gathers polygons of both; far from the wall only
    // the ground's.
    LandSphereQuery q{};
    q.radius = 5.0f;
    q.pos = {27, 5, 0};
    ASSERT_GT(LandPolyGather(&q), 0);
    EXPECT_EQ(LandCacheSlotOf(&wall)->candidateCount, 2);
    EXPECT_GT(LandCacheSlotOf(&ground)->candidateCount, 0);
    q.pos = {-40, 5, -40};
    LandPolyGather(&q);
    EXPECT_EQ(LandCacheSlotOf(&wall)->candidateCount, 0);
    EXPECT_GT(LandCacheSlotOf(&ground)->candidateCount, 0);

    // The player walks away: the ground leaves the set and its slot is recycled.
    PlayerAt({3000, 5, 0});
    LandPolyCacheUpdate();
    EXPECT_EQ(NearObjects(), (std::set<KZS_OBJECT*>{&far}));
    EXPECT_EQ(LandCacheSlotOf(&ground), nullptr);
    EXPECT_NE(LandCacheSlotOf(&far), nullptr);

    // Collision off, or no player and the camera far away: nothing static.
    LandColliOn = 0;
    LandPolyCacheUpdate();
    EXPECT_EQ(LandNearCount, 0);
}

// A gather that fills the candidate list before it reaches a slot leaves that slot without
// candidates: it must not keep the range an earlier gather gave it, which now holds another
// object's polygons.
TEST_F(LandDyn, ASlotTheFullCandidateListDidNotReachHasNoCandidates) {
    TestColliModel lowM, denseM;
    KZS_OBJECT low = MakeObject(FlatGround(lowM, 50.0f, -10.0f), {0, 0, 0});
    for (s32 i = 0; i < 100; i++) // 200 triangles at one place, more than the list holds
        denseM.Quad({-1, 0, -1}, {-1, 0, 1}, {1, 0, -1}, {1, 0, 1});
    KZS_OBJECT dense = MakeObject(denseM.Finish({0, 0, 0}, 1.5f), {0, 0, 0});
    // The dense object is cached last, so the gather meets its slot first.
    std::vector<LandEntry> entries = {MakeEntry(&low, {0, -10, 0}, 71.0f, 1),
                                      MakeEntry(&dense, {0, 0, 0}, 10.0f, 1)};
    LandTable t = MakeTable(entries, 0);
    Use(&t);
    PlayerAt({0, 5, 0});
    LandPolyCacheUpdate();
    ASSERT_EQ(LandCacheActive->object, &dense);

    LandSphereQuery q{};
    q.radius = 2.0f;
    q.pos = {40, 1, 0}; // away from the dense object: only the low floor's polygons
    LandPolyGather(&q);
    ASSERT_GT(LandCacheSlotOf(&low)->candidateCount, 0);

    q.pos = {0, 1, 0}; // on the dense object, well above the low floor
    ASSERT_EQ(LandPolyGather(&q), (s32)LAND_CANDIDATE_MAX);
    EXPECT_EQ(LandCacheSlotOf(&low)->candidateCount, 0);
    EXPECT_EQ(LandSphereHit(&low, &q, 0), 0);
    EXPECT_NE(LandSphereHit(&dense, &q, 0), 0);
}

TEST_F(LandDyn, DynamicEntriesKeepTheirOrderAndNeedAnActiveOwner) {
    LandManagerCreate(nullptr);
    TestColliModel m;
    LandColliModel* model = FlatGround(m, 10.0f);
    KZS_OBJECT a = MakeObject(model, {0, 0, 0}), b = MakeObject(model, {5, 0, 0}),
               c = MakeObject(model, {10, 0, 0});
    Task *oa = Owner(), *ob = Owner(), *oc = Owner();
    DynColliAdd(1, &a, oa);
    DynColliAdd(2, &b, ob);
    DynColliAdd(4, &c, oc);
    EXPECT_TRUE(oa->data1->status & 0x100);
    PlayerAt({0, 0, 0});
    LandPolyCacheUpdate();
    ASSERT_NE(LandCacheSlotOf(&b), nullptr);
    DynColliRemove(ob, &b);
    ASSERT_EQ(DynColliCount, 2);
    EXPECT_EQ(DynColliList[0].object, &a);
    EXPECT_EQ(DynColliList[1].object, &c);
    EXPECT_EQ(DynColliList[1].flags, 4u);
    EXPECT_EQ(LandCacheSlotOf(&b), nullptr); // its slot is recycled by the next update
    EXPECT_TRUE(ob->data1->status & 0x100);

    // Last entry first into the working set; an owner without the bit, or retiring, is skipped.
    LandPolyCacheUpdate();
    ASSERT_EQ(LandDynWorkCount, 2);
    EXPECT_EQ(LandDynWorkList[0].object, &c);
    EXPECT_EQ(LandDynWorkList[0].owner, oc);
    oc->data1->status &= ~0x100;
    oa->exec = TaskRelease;
    LandPolyCacheUpdate();
    EXPECT_EQ(LandDynWorkCount, 0);
    oa->exec = nullptr;

    // Full at 256: further adds change nothing.
    while (DynColliCount < DYN_COLLI_MAX)
        DynColliAdd(1, &a, oa);
    DynColliAdd(1, &b, ob);
    EXPECT_EQ(DynColliCount, DYN_COLLI_MAX);
    EXPECT_EQ(DynColliList[DYN_COLLI_MAX - 1].object, &a);
}

// Owners that go without removing their entries (a restart releases every object) leave the
// list: no entry names a freed owner, and the restarted stage's movers find room.
TEST_F(LandDyn, ReleasedOwnersLeaveTheDynamicList) {
    LandManagerCreate(nullptr);
    TestColliModel m;
    KZS_OBJECT a = MakeObject(FlatGround(m, 10.0f), {0, 0, 0});
    Task* kept = TaskSpawn(TASK_DATA1, 1, nullptr, "kept");
    for (s32 restart = 0; restart < 3; restart++) {
        DynColliAdd(1, &a, kept);
        while (DynColliCount < 200)
            DynColliAdd(1, &a, Owner());
        TaskReleaseStageLevels();
        ASSERT_EQ(DynColliCount, restart + 1) << restart;
    }
    for (s32 i = 0; i < DynColliCount; i++)
        EXPECT_EQ(DynColliList[i].owner, kept);
    TaskRelease(kept);
    EXPECT_EQ(DynColliCount, 0);
}

TEST_F(LandDyn, GatherReachUsesTheSmallestScale) {
    LandManagerCreate(nullptr);
    TestColliModel m;
    KZS_OBJECT o = MakeObject(FlatGround(m, 7.0f), {0, 0, 0});
    m.model.radius = 10.0f;
    o.scale[0] = 2, o.scale[1] = 1, o.scale[2] = 3;
    Task* owner = Owner();
    DynColliAdd(1, &o, owner);
    PlayerAt({0, 0, 0});
    LandPolyCacheUpdate();
    ASSERT_EQ(LandDynWorkCount, 1);
    // Reach 30 + 10 x 1 + 1.
    EXPECT_EQ(LandObjGather(40.9f, 0, 0, 1.0f), 1);
    EXPECT_EQ(LandObjGather(41.1f, 0, 0, 1.0f), 0);
    o.evalFlags = KZOBJ_NO_SCALE;
    EXPECT_EQ(LandObjGather(40.9f, 0, 0, 1.0f), 1);
}

// A turned mover whose model centre lies well off its origin is found where its centre turned to;
// a barely turned one, or one whose centre lies close to its origin, keeps the plain centre.
TEST_F(LandDyn, ATurnedOffCentreMoverIsFoundWhereItsCentreTurned) {
    struct Case {
        f32 centreX;
        KZS_ANGLE turnY;
        bool turnsCentre;
        KZS_VECTOR world; // where the gather finds the centre
    };
    const Case cases[] = {{100.0f, 0x8000, true, {-100.0f, 0.0f, 0.0f}},
                          {100.0f, 0x000F, false, {100.0f, 0.0f, 0.0f}},
                          {14.0f, 0x8000, false, {14.0f, 0.0f, 0.0f}},
                          {15.0f, 0x0010, true, {15.0f, 0.0f, 0.0f}}};
    for (const Case& c : cases) {
        LandManagerCreate(nullptr);
        TestColliModel m;
        KZS_OBJECT o = MakeObject(FlatGround(m, 5.0f), {0, 0, 0});
        m.model.centre = {c.centreX, 0.0f, 0.0f};
        m.model.radius = 5.0f;
        o.ang[1] = c.turnY;
        DynColliAdd(1, &o, Owner());
        EXPECT_EQ((DynColliList[0].flags & 0x10000000u) != 0, c.turnsCentre) << c.centreX << " " << c.turnY;
        PlayerAt({0, 0, 0});
        LandPolyCacheUpdate();
        ASSERT_EQ(LandDynWorkCount, 1);
        // Reach 30 + 5 + 1 about that centre.
        const KZS_VECTOR& w = c.world;
        EXPECT_EQ(LandObjGather(w.x, w.y, w.z + 35.9f, 1.0f), 1) << c.centreX << " " << c.turnY;
        EXPECT_EQ(LandObjGather(w.x, w.y, w.z + 36.1f, 1.0f), 0) << c.centreX << " " << c.turnY;
    }
}

TEST_F(LandDyn, FlaggedObjectsAreRecachedEveryStep) {
    LandManagerCreate(nullptr);
    TestColliModel m;
    KZS_OBJECT plain = MakeObject(FlatGround(m, 10.0f), {0, 0, 0});
    KZS_OBJECT moving = MakeObject(&m.model, {0, 0, 0});
    Task* owner = Owner();
    DynColliAdd(1, &plain, owner);
    DynColliAdd(LAND_ALWAYS_RECACHE | 1, &moving, owner);
    PlayerAt({0, 0, 0});
    LandPolyCacheUpdate();
    plain.pos[1] = moving.pos[1] = 3.0f;
    LandPolyCacheUpdate();
    EXPECT_FLOAT_EQ(LandCacheSlotOf(&plain)->first->corner[0].y, 0.0f); // kept from the first step
    EXPECT_FLOAT_EQ(LandCacheSlotOf(&moving)->first->corner[0].y, 3.0f);
    s32 active = 0;
    for (LandCacheSlot* s = LandCacheActive; s; s = s->next)
        active++;
    EXPECT_EQ(active, 2);
}

// A moving object whose tree runs deeper than the cache walks is re-cached on every step; its
// refusal is said once, not on each of those steps.
TEST_F(LandDyn, ATooDeepTreeReCachedEveryStepIsSaidOnce) {
    LandManagerCreate(nullptr);
    TestColliModel m;
    KZS_OBJECT chain[40];
    for (KZS_OBJECT& node : chain)
        node = MakeObject(FlatGround(m, 10.0f), {0, 0, 0});
    for (int i = 0; i + 1 < 40; i++)
        chain[i].child = &chain[i + 1];
    DynColliAdd(LAND_ALWAYS_RECACHE | 1, &chain[0], Owner());
    PlayerAt({0, 0, 0});
    plat::DebugCaptureStart();
    for (int step = 0; step < 5; step++)
        LandPolyCacheUpdate();
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "too deep or too large"), 1u) << log;
    EXPECT_NE(LandCacheSlotOf(&chain[0]), nullptr); // the levels within reach are still cached
}

TEST_F(LandDyn, CachedPolygonsRunAlongZAndTheFarOnesClampToTheEndBuckets) {
    LandManagerCreate(nullptr);
    TestColliModel m;
    for (f32 z : {5000.0f, -5000.0f, 0.0f, 40.0f}) {
        s16 i = m.Point(0, 0, z), j = m.Point(0, 0, z + 1), k = m.Point(1, 0, z);
        m.Set(0, 1, {i, j, k});
    }
    m.Finish({0, 0, 0}, 6000.0f);
    KZS_OBJECT o = MakeObject(&m.model, {0, 0, 0});
    DynColliAdd(1, &o, Owner());
    PlayerAt({0, 0, 0});
    LandPolyCacheUpdate();
    const LandCacheSlot* s = LandCacheSlotOf(&o);
    ASSERT_EQ(PolyCount(s), 4);
    std::vector<f32> zs;
    for (LandPoly* p = s->first; p; p = p->next)
        zs.push_back(p->corner[0].z);
    EXPECT_EQ(zs, (std::vector<f32>{-5000.0f, 0.0f, 40.0f, 5000.0f}));
    EXPECT_FLOAT_EQ(s->zExtent, 1.0f);
    EXPECT_EQ(s->last->prev->corner[0].z, 40.0f);
}

TEST_F(LandDyn, MalformedModelsAreCachedWithoutTheirBadPolygons) {
    LandManagerCreate(nullptr);
    TestColliModel m;
    s16 a = m.Point(0, 0, 0), b = m.Point(0, 0, 1), c = m.Point(1, 0, 0);
    m.Set(0, 2, {a, b, c, a, 99, c});             // the second triangle names a missing point
    m.Set(2, 1, {(s16)0x7FFF, a, b, c});          // a strip longer than any allowed
    m.Set(2, 1, {(s16)(0x8000 | 4), a, b, c, a}); // a flipped strip of two triangles
    m.Finish({0, 0, 0}, 5.0f);
    KZS_OBJECT o = MakeObject(&m.model, {0, 0, 0});
    DynColliAdd(1, &o, Owner());
    PlayerAt({0, 0, 0});
    LandPolyCacheUpdate();
    EXPECT_EQ(PolyCount(LandCacheSlotOf(&o)), 3);
}

// Two malformed models walked in turn on every step (both re-cached each step) are not said on
// every step: at most once a second between them.
TEST_F(LandDyn, TwoMalformedModelsWalkedEveryStepAreNotSaidEachStep) {
    LandManagerCreate(nullptr);
    TestColliModel m1, m2;
    for (TestColliModel* m : {&m1, &m2}) {
        s16 a = m->Point(0, 0, 0), b = m->Point(0, 0, 1), c = m->Point(1, 0, 0);
        m->Set(0, 2, {a, b, c, a, 99, c}); // the second triangle names a missing point
        m->Finish({0, 0, 0}, 5.0f);
    }
    KZS_OBJECT o1 = MakeObject(&m1.model, {0, 0, 0}), o2 = MakeObject(&m2.model, {0, 0, 0});
    Task* owner = Owner();
    DynColliAdd(LAND_ALWAYS_RECACHE | 1, &o1, owner);
    DynColliAdd(LAND_ALWAYS_RECACHE | 1, &o2, owner);
    PlayerAt({0, 0, 0});
    plat::DebugCaptureStart();
    for (int step = 0; step < 5; step++)
        LandPolyCacheUpdate();
    const std::string log = plat::DebugCaptureTake();
    const size_t said = Occurrences(log, "polygon indices out of range");
    EXPECT_GE(said, 1u) << log;
    EXPECT_LE(said, 2u) << log;
    EXPECT_EQ(PolyCount(LandCacheSlotOf(&o1)), 1);
    EXPECT_EQ(PolyCount(LandCacheSlotOf(&o2)), 1);
}

// A model of the data module whose counts run past its arrays: each array is its own segment;
// only the polygons, points and materials within them are taken, the rest cut with a line.
TEST_F(LandDyn, DataModuleModelCountsPastTheirSegmentsAreCut) {
    LandManagerCreate(nullptr);
    TestColliModel m;
    s16 a = m.Point(0, 0, 0), b = m.Point(0, 0, 1), c = m.Point(1, 0, 0), d = m.Point(1, 0, 1);
    m.materials.resize(3);
    m.materials[2].attribute = 0x55;
    m.Set(0, 3, {a, b, c, b, c, d}); // says 3 triangles, holds 2
    m.Set(2, 2, {4, a, b, c, d}, 2); // the second strip's head lies past the list
    m.Set(0, 1, {a, b, c});          // a third set past the set list
    m.Finish({0, 0, 0}, 5.0f);
    m.model.meshSetCount = 3;
    m.model.materialCount = 3;
    m.model.pointCount = 6; // 4 within the point array
    const void* bases[5] = {m.points.data(), m.sets.data(), m.indexLists[0].data(), m.indexLists[1].data(),
                            m.materials.data()};
    const u32 sizes[5] = {4 * sizeof(KZS_VECTOR), 2 * sizeof(LandMeshSet), 12, 10, sizeof(LandMaterial)};
    ConvertModuleSpansSet(bases, sizes, 5);
    KZS_OBJECT o = MakeObject(&m.model, {0, 0, 0});
    DynColliAdd(1, &o, Owner());
    PlayerAt({0, 0, 0});
    plat::DebugCaptureStart();
    LandPolyCacheUpdate();
    const std::string log = plat::DebugCaptureTake();
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    const LandCacheSlot* s = LandCacheSlotOf(&o);
    EXPECT_EQ(PolyCount(s), 4);
    for (LandPoly* p = s ? s->first : nullptr; p; p = p->next)
        EXPECT_EQ(p->attribute, 0u); // the strips' material lies past the materials
    for (const char* line :
         {"points: 6 items", "mesh sets: 3 items", "materials: 3 items", "index list: 9 items of 2 bytes"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// A table of the data module whose count runs past its entries: the entries within collide and
// draw, the rest is not read (with a line).
TEST_F(LandDyn, DataModuleTableCountPastItsSegmentIsCut) {
    TestColliModel aM, bM;
    KZS_OBJECT a = MakeObject(FlatGround(aM, 50.0f), {0, 0, 0});
    KZS_OBJECT b = MakeObject(FlatGround(bM, 50.0f), {10, 0, 0});
    std::vector<LandEntry> entries = {MakeEntry(&a, {0, 0, 0}, 71.0f, 1), MakeEntry(&b, {10, 0, 0}, 71.0f, 1),
                                      MakeEntry(&a, {0, 0, 0}, 71.0f, 1)};
    LandTable t = MakeTable(entries, -1); // every entry both drawn and colliding
    t.count = 4; // one more than the three the vector holds
    // The module's data: two of the entries, and the objects and models they name.
    const void* bases[] = {entries.data(), &a, &b, &aM, &bM};
    const u32 sizes[] = {2 * sizeof(LandEntry), sizeof a, sizeof b, sizeof aM, sizeof bM};
    ConvertModuleSpansSet(bases, sizes, 5);
    Use(&t);
    PlayerAt({0, 5, 0});
    plat::DebugCaptureStart();
    LandPolyCacheUpdate();
    const s32 drawEnd = LandDrawEnd(&t);
    const std::string log = plat::DebugCaptureTake();
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_EQ(LandStaticWorkCount, 2);
    EXPECT_EQ(NearObjects(), (std::set<KZS_OBJECT*>{&a, &b}));
    EXPECT_EQ(drawEnd, 2);
    EXPECT_NE(log.find("land table entries: 4 items"), std::string::npos) << log;
}

// A child of an object of the data module that lies outside the module's data is not cached: the
// object's tree is read only where its records lead.
TEST_F(LandDyn, DataModuleObjectsChildOutsideTheDataIsNotCached) {
    LandManagerCreate(nullptr);
    TestColliModel parentModel, childModel;
    KZS_OBJECT parent = MakeObject(FlatGround(parentModel, 50.0f), {0, 0, 0});
    KZS_OBJECT child = MakeObject(FlatGround(childModel, 50.0f), {0, 0, 0});
    parent.child = &child;
    // The module's data: the object and its model's record (its arrays lie outside: none cached).
    const void* bases[] = {&parent, &parentModel.model};
    const u32 sizes[] = {sizeof parent, sizeof parentModel.model};
    ConvertModuleSpansSet(bases, sizes, 2);
    DynColliAdd(1, &parent, Owner());
    PlayerAt({0, 0, 0});
    LandPolyCacheUpdate();
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_EQ(PolyCount(LandCacheSlotOf(&parent)), 0);
}

// A land template of the data module copied into a slot keeps its collision model only where the
// template may lead it: within the module's data, not outside it.
TEST_F(LandDyn, ACopiedModuleTemplateKeepsOnlyAModelWithinTheData) {
    TestColliModel inside, outside;
    FlatGround(inside, 50.0f);
    FlatGround(outside, 50.0f);
    KZS_OBJECT tmpl = MakeObject(&inside.model, {0, 0, 0});
    const void* bases[] = {&tmpl, &inside.model};
    const u32 sizes[] = {sizeof tmpl, sizeof inside.model};
    ConvertModuleSpansSet(bases, sizes, 2);
    KZS_OBJECT copy{};
    LandNodeCopy(&copy, &tmpl);
    EXPECT_EQ(copy.model, &inside.model);
    tmpl.model = &outside.model;
    LandNodeCopy(&copy, &tmpl);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_EQ(copy.model, nullptr);
}

// The objects that take a module template into a land slot or their own node, and those that
// read its radius, go by the model only where the template may lead it: a template whose model
// word names a place outside the data gives no slot, no registration and no radius.
TEST_F(LandDyn, ObjectsTakingAModuleTemplateUseOnlyAModelWithinTheData) {
    TestColliModel inside, outside;
    FlatGround(inside, 50.0f);
    FlatGround(outside, 70.0f);
    KZS_OBJECT tmpl = MakeObject(&inside.model, {0, 0, 0});
    const void* bases[] = {&tmpl, &inside.model};
    const u32 sizes[] = {sizeof tmpl, sizeof inside.model};
    Task* owner = Owner();
    ASSERT_NE(owner, nullptr);
    ConvertModuleSpansSet(bases, sizes, 2);
    for (const bool within : {true, false}) {
        SCOPED_TRACE(within);
        tmpl.model = within ? &inside.model : &outside.model;
        const s32 before = DynColliCount;
        KZS_OBJECT* slot = DynLandTake(owner, &tmpl, 3u, nullptr, nullptr, 1u);
        EXPECT_EQ(slot != nullptr, within);
        EXPECT_EQ(DynColliCount, before + (within ? 1 : 0));
        if (slot) {
            EXPECT_EQ(slot->model, &inside.model);
        }
        DynLandRelease(owner);
        KZS_OBJECT node{};
        EXPECT_EQ(ComObjLandRegister(&node, &tmpl, owner, 1u, 5.0f), within);
        EXPECT_EQ(DynColliCount, before + (within ? 1 : 0));
        DynColliRemove(owner, &node);
        EXPECT_EQ(ComObjLandRadius(&tmpl), within ? inside.model.radius : 0.0f);
        EXPECT_EQ(LandTemplateRadius(&tmpl), within ? inside.model.radius : 0.0f);
    }
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    TaskRelease(owner);
}

// The gantry bridge and the objects that place a template by LandNodeFromTemplate take the floor
// only where the template may lead them: one whose model word names a place outside the data
// gives a bridge without floor (no registration, its reach read from nothing) and no placed node.
TEST_F(LandDyn, ABridgeOrPlacedNodeTakesOnlyAFloorWithinTheData) {
    TestColliModel inside, outside;
    FlatGround(inside, 50.0f);
    FlatGround(outside, 70.0f);
    KZS_OBJECT tmpl = MakeObject(&inside.model, {0, 0, 0});
    const void* bases[] = {&tmpl, &inside.model};
    const u32 sizes[] = {sizeof tmpl, sizeof inside.model};
    PlayerAt({0, 5, 0});
    ConvertModuleSpansSet(bases, sizes, 2);
    for (const bool within : {true, false}) {
        SCOPED_TRACE(within);
        tmpl.model = within ? &inside.model : &outside.model;
        KZS_OBJECT node{};
        EXPECT_EQ(LandNodeFromTemplate(&node, &tmpl, 1.0f, 2.0f, 3.0f, 0x100), within);
        EXPECT_EQ(node.model, within ? &inside.model : nullptr);
        Task* bridge = Owner();
        ASSERT_NE(bridge, nullptr);
        const s32 before = DynColliCount;
        MhBridgeCreate(bridge, nullptr, nullptr, &tmpl, nullptr, 0);
        const auto* w = reinterpret_cast<const MhBridgeWork*>(bridge->work64);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->node.model, within ? &inside.model : nullptr);
        EXPECT_EQ(DynColliCount, before + (within ? 1 : 0));
        TaskRelease(bridge);
        EXPECT_EQ(DynColliCount, before);
    }
    ConvertModuleSpansSet(nullptr, nullptr, 0);
}

// An entry of the data module names its object and collision model within the module's data: one
// that names another place (a word of other records read as an entry) is skipped with a line.
TEST_F(LandDyn, DataModuleEntryNamingAnObjectOutsideTheDataIsSkipped) {
    TestColliModel aM, bM;
    KZS_OBJECT a = MakeObject(FlatGround(aM, 50.0f), {0, 0, 0});
    KZS_OBJECT b = MakeObject(FlatGround(bM, 50.0f), {10, 0, 0});
    std::vector<LandEntry> entries = {MakeEntry(&a, {0, 0, 0}, 71.0f, 1), MakeEntry(&b, {10, 0, 0}, 71.0f, 1)};
    LandTable t = MakeTable(entries, -1);
    const void* bases[] = {entries.data(), &a, &aM, &b};
    const u32 sizes[] = {2 * sizeof(LandEntry), sizeof a, sizeof aM, sizeof b};
    for (const bool modelOutside : {false, true}) {
        SCOPED_TRACE(modelOutside);
        // b itself lies outside the data, or b lies within and its model outside.
        ConvertModuleSpansSet(bases, sizes, modelOutside ? 4 : 3);
        Use(&t);
        PlayerAt({0, 5, 0});
        plat::DebugCaptureStart();
        LandPolyCacheUpdate();
        const std::string log = plat::DebugCaptureTake();
        ConvertModuleSpansSet(nullptr, nullptr, 0);
        EXPECT_EQ(LandStaticWorkCount, 1);
        EXPECT_EQ(NearObjects(), (std::set<KZS_OBJECT*>{&a}));
        EXPECT_NE(log.find(modelOutside ? "collision model" : "an entry's object"), std::string::npos) << log;
    }
}

TEST_F(LandDyn, LandSlotsAreTakenFromTheTop) {
    KZS_OBJECT* s = LandSlotNew();
    ASSERT_EQ(s, &LandSlots[LAND_SLOT_COUNT - 1]);
    EXPECT_EQ(s->model, nullptr);
    EXPECT_EQ(LandSlotNew(), &LandSlots[LAND_SLOT_COUNT - 2]);
    LandSlotFree(s);
    EXPECT_EQ(LandSlotNew(), s);
    for (s32 i = 0; i < LAND_SLOT_COUNT - 2; i++)
        ASSERT_NE(LandSlotNew(), nullptr);
    EXPECT_EQ(LandSlotNew(), nullptr);
    LandManagerCreate(nullptr); // a new manager gives every slot back
    EXPECT_EQ(LandSlotNew(), s);
}

} // namespace
