// The stage backgrounds' direct readers of data-module tables: the land tables drawn without the
// land manager and the UV scroll tables read only the entries inside their image, not as many as
// their stored counts claim.
#include <gtest/gtest.h>

#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kztypes.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/stage_draw.h"
#include "src/uvanim.h"

namespace {

TEST(StageDrawTables, LandEntriesPastTheImageAreNeverShown) {
    static LandEntry e[4] = {};
    for (LandEntry& x : e) x.radius = 10.0f;
    LandTable t{};
    t.count = 4;
    t.entries = e;
    t.drawDistance = 1000.0f;
    EXPECT_EQ(ModelListEntryShown(&t, 3, 0x1, 500.0f), 1);
    ASSERT_EQ(ConvertImageRegister(e, 2 * sizeof(LandEntry)), 1);
    EXPECT_EQ(ModelListEntryShown(&t, 1, 0x1, 500.0f), 1);
    EXPECT_EQ(ModelListEntryShown(&t, 2, 0x1, 500.0f), 0);
    EXPECT_EQ(ModelListEntryShown(&t, 3, 0x1, 500.0f), 0);
    ConvertRegionRelease(e);
}

// Two pulsing entries (mode 1, each a model of one material): with an image of one entry only
// the first entry's material takes the pulse colour.
TEST(StageDrawTables, UvScrollEntriesPastTheImageAreNotRead) {
    struct Entry {
        u32 mode;
        KZS_OBJECT* holder;
        const void* keys;
        s16 rate1, pad1, rate2, pad2;
    };
    static_assert(sizeof(Entry) == 20);
    static u32 materials[2][7];
    static KZS_CHUNK_MODEL models[2];
    static KZS_OBJECT holders[2];
    static Entry table[2];
    // The holders, models and materials lie in images of their own.
    ASSERT_EQ(ConvertImageRegister(materials, sizeof materials), 1);
    ASSERT_EQ(ConvertImageRegister(models, sizeof models), 1);
    ASSERT_EQ(ConvertImageRegister(holders, sizeof holders), 1);
    for (s32 i = 0; i < 2; i++) {
        const u32 list[7] = {MATERIAL_CHUNK_TYPE | (5u << 16), 1u << 16, 0u, 0u, 0u, 0x12345678u, MATERIAL_END_WORD};
        for (s32 w = 0; w < 7; w++) materials[i][w] = list[w];
        models[i] = {};
        models[i].vertexChunks = materials[i];
        holders[i] = {};
        holders[i].model = &models[i];
        table[i] = {1u, &holders[i], nullptr, 0, 0, 0, 0};
    }
    // The entries' objects, models and lists lie in images of their own.
    ASSERT_EQ(ConvertImageRegister(table, sizeof(Entry)), 1);
    ASSERT_EQ(ConvertImageRegister(holders, sizeof holders), 1);
    ASSERT_EQ(ConvertImageRegister(models, sizeof models), 1);
    ASSERT_EQ(ConvertImageRegister(materials, sizeof materials), 1);
    UvcEntriesAnimate(table, 2);
    for (const void* image :
         {(const void*)table, (const void*)holders, (const void*)models, (const void*)materials})
        ConvertRegionRelease(image);
    EXPECT_NE(materials[0][5], 0x12345678u);
    EXPECT_EQ(materials[1][5], 0x12345678u);
    // Memory the program made is read as it stands.
    UvcEntriesAnimate(table, 2);
    EXPECT_NE(materials[1][5], 0x12345678u);
    for (const void* p : {(const void*)materials, (const void*)models, (const void*)holders}) ConvertRegionRelease(p);
}

// A table in an image whose entries name a holder or a model outside every image (a
// damaged word): such an entry is skipped, where its holder and model were read and written
// through wherever the words pointed. The entry whose links all lie within still pulses.
TEST(StageDrawTables, UvScrollEntriesLinkOnlyWithinTheData) {
    struct Entry {
        u32 mode;
        KZS_OBJECT* holder;
        const void* keys;
        s16 rate1, pad1, rate2, pad2;
    };
    struct Image {
        Entry table[3];
        u32 materials[3][7];
        KZS_CHUNK_MODEL models[3];
        KZS_OBJECT holders[3];
    };
    static Image im;
    static KZS_CHUNK_MODEL strayModel;
    static KZS_OBJECT strayHolder;
    static u32 strayMaterials[7];
    const u32 list[7] = {MATERIAL_CHUNK_TYPE | (5u << 16), 1u << 16, 0u, 0u, 0u, 0x12345678u, MATERIAL_END_WORD};
    for (s32 w = 0; w < 7; w++) strayMaterials[w] = list[w];
    strayModel = {};
    strayModel.vertexChunks = strayMaterials;
    strayHolder = {};
    strayHolder.model = &strayModel;
    for (s32 i = 0; i < 3; i++) {
        for (s32 w = 0; w < 7; w++) im.materials[i][w] = list[w];
        im.models[i] = {};
        im.models[i].vertexChunks = im.materials[i];
        im.holders[i] = {};
        im.holders[i].model = &im.models[i];
        im.table[i] = {1u, &im.holders[i], nullptr, 0, 0, 0, 0};
    }
    im.table[1].holder = &strayHolder; // the holder outside
    im.holders[2].model = &strayModel; // the model outside
    ASSERT_EQ(ConvertImageRegister(&im, sizeof im), 1);
    UvcEntriesAnimate(im.table, 3);
    EXPECT_NE(im.materials[0][5], 0x12345678u);
    EXPECT_EQ(strayMaterials[5], 0x12345678u);
    EXPECT_EQ(im.materials[2][5], 0x12345678u);
    ConvertRegionRelease(&im);
}

// A scrolling entry's offsets are its rates times 35 x the frame count, taken mod 512 in 0..511
// also for a negative rate (a rate of -1 at frame 1 scrolls by 477, not by -35).
TEST(StageDrawTables, UvScrollOffsetsStayWithin0To511) {
    struct Entry {
        u32 mode;
        KZS_OBJECT* holder;
        const void* keys;
        s16 rate1, pad1, rate2, pad2;
    };
    // One textured strip of two vertices {index, u, v} at words 8-13; one mesh of one key
    // whose UVs are 0.
    static s16 poly[16] = {0x0008, 0, 0x0009, 0, 0x0041, 8, 1, 2, 0, 0, 0, 1, 0, 0, 0x00FF};
    static const s16 keys[] = {1, 1, 7, 2, 0, 0, 0, 0};
    static UvAnim anim = {0, 10, 1, nullptr, keys, nullptr, nullptr};
    static KZS_CHUNK_MODEL model = {};
    model.polygonChunks = poly;
    static KZS_OBJECT holder = {};
    holder.model = &model;
    struct Case {
        s16 rate1, rate2;
        s16 u, v;
    } cases[] = {{3, -1, 477, 105}, {-15, 2, 70, 499}, {1, 1, 35, 35}};
    const s32 frames = GameFrameCount;
    GameFrameCount = 1;
    for (const Case& c : cases) {
        const Entry e = {0u, &holder, &anim, c.rate1, 0, c.rate2, 0};
        UvcEntriesAnimate(&e, 1);
        EXPECT_EQ(poly[9], c.u) << c.rate2;
        EXPECT_EQ(poly[10], c.v) << c.rate1;
    }
    GameFrameCount = frames;
    // A counter stepping down by 8 (a texture sheet scrolled the other way) stays within 0..511.
    EXPECT_EQ(ScrollOffset(-8, 1), 504);
    EXPECT_EQ(ScrollOffset(-512, 1), 0);
}

} // namespace
