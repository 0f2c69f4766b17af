// The naming room on the recording device: the name entry draws the grid's glyphs from the glyph
// sheet with its blinking cursors and side buttons, and the fortune teller draws the data
// module's model posed by one motion or by two blended.
#include <optional>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <memory>

#include "engine/vertex_batch.h"
#include "platform/system.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/al_draw2d.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_kinder/kinder_health.h"
#include "src/Pemu/stg_kinder/kinder_msg.h"
#include "src/Pemu/stg_kinder/kinder_naming.h"
#include "src/Pemu/stg_kinder/kinder_panel.h"
#include "src/Pemu/stg_kinder/kinder_room.h"
#include "src/Text.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/task.h"
#include "tests/support/garden_save_writer.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/log_count.h"
#include "tests/support/message_writer.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/resource_folder.h"
#include "tests/support/screen_quads.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"
#include "tests/support/texture_writer.h"

namespace {
// Ways of drawing a table of room rectangles, each quad through KinderQuadDrawAt:
// a frame row: six rectangles, the i-th moved 32 x i pixels right, all moved by (x, y);
void KinderQuadFamilyRow(const KinderQuad q[6], f32 x, f32 y, u32 rgba, f32 depth) {
    for (s32 i = 0; i < 6; i++)
        KinderQuadDrawAt(q[i], q[i].x0 + x + 32.0f * i, q[i].x1 + x + 32.0f * i, q[i].y0 + y, q[i].y1 + y, rgba,
                         depth);
}
// a column of five: the rectangles, the i-th moved step x i pixels down, all moved by (x, y);
void KinderQuadFamilyColumn(const KinderQuad q[5], f32 x, f32 y, f32 step, u32 rgba, f32 depth) {
    for (s32 i = 0; i < 5; i++)
        KinderQuadDrawAt(q[i], q[i].x0 + x, q[i].x1 + x, q[i].y0 + y + step * i, q[i].y1 + y + step * i, rgba,
                         depth);
}
// a set between two tables: each of the count rectangles at from + (to - from) x factor / 16 (the
// factor held to 0..16).
void KinderQuadFamilyBlend(const KinderQuad* from, const KinderQuad* to, s32 count, s32 factor, u32 rgba,
                           f32 depth) {
    if (!from || !to) return;
    const s32 f = factor < 0 ? 0 : factor > 16 ? 16 : factor;
    auto mix = [f](s16 a, s16 b) { return static_cast<s16>(a + (b - a) * f / 16); };
    for (s32 i = 0; i < count; i++) {
        const KinderQuad& a = from[i];
        const KinderQuad& b = to[i];
        const KinderQuad m = {mix(a.x0, b.x0), mix(a.x1, b.x1), mix(a.y0, b.y0), mix(a.y1, b.y1),
                              mix(a.u0, b.u0), mix(a.u1, b.u1), mix(a.v0, b.v0), mix(a.v1, b.v1)};
        KinderQuadDraw(m, rgba, depth);
    }
}

class NamingScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        gpu = std::make_unique<GpuFixture>();
        GameModeInit();
        ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
    }
    void TearDown() override {
        sheets.reset();
        StageFixtureReset();
        TaskReleaseAll();
        DataLibraryUnload();
        VertexBatchBufferFree();
        GameShutdown();
        gpu.reset();
    }
    std::unique_ptr<GpuFixture> gpu;
    ResourceFolder res;
    std::optional<TextureListsLoaded> sheets; // the 2D sheets, as the area's load gives them
};

// Grid cells with a glyph: every code but the blank 0x5F (codes 0 and 255 do not occur).
size_t GridGlyphs() {
    size_t n = 0;
    for (const auto& row : NameGrid)
        for (u8 c : row)
            n += c != 0x5F ? 1 : 0;
    return n;
}

// One draw per grid glyph, per side button, per name glyph; the cursor box and the name cursor
// only in the lit half of their blinks.
// Without the sheets (their archives did not load) the entry draws none of its glyphs or buttons,
// no plain white quads: only its two untextured cursors.
TEST_F(NamingScreen, TheEntryDrawsOnlyItsCursorsWithoutItsSheets) {
    NameEntry e{};
    const u8 name[8] = {0x21, 0x22, 0x5F, 0};
    NameEntryOpen(&e, name);
    e.blink = e.textBlink = 0;
    const size_t before = gpu->gpu.draws.size();
    NameEntryDraw(&e);
    EXPECT_EQ(gpu->gpu.draws.size() - before, 2u);
}

TEST_F(NamingScreen, TheEntryDrawsItsGlyphsButtonsAndBlinkingCursors) {
    sheets.emplace(std::vector<KZS_TEXTURE_LIST*>{KinderObjTexList(), &AlCommonTexList});
    const size_t glyphs = GridGlyphs();
    ASSERT_GT(glyphs, 200u);
    struct Case {
        s16 blink, textBlink;
        size_t extra; // cursor box and name cursor
    } cases[] = {{0, 0, 2}, {19, 25, 1}, {20, 19, 1}, {39, 39, 0}};
    for (const Case& c : cases) {
        NameEntry e{};
        const u8 name[8] = {0x21, 0x22, 0x5F, 0};
        NameEntryOpen(&e, name);
        EXPECT_EQ(e.length, 3);
        e.blink = c.blink;
        e.textBlink = c.textBlink;
        const size_t before = gpu->gpu.draws.size();
        NameEntryDraw(&e);
        // The name's blank has no glyph: two name glyphs.
        EXPECT_EQ(gpu->gpu.draws.size() - before, glyphs + 4 + 2 + c.extra) << c.blink << " " << c.textBlink;
    }
}

// Without the data module the fortune teller draws nothing; with its shapes it draws posed by
// one motion and by a blend of two.
TEST_F(NamingScreen, TheFortuneTellerDrawsByOneMotionOrABlendOfTwo) {
    KinderNamingRecord r{};
    r.frame = 3.0f;
    size_t before = gpu->gpu.draws.size();
    KinderFortuneTellerDraw(&r);
    EXPECT_EQ(gpu->gpu.draws.size(), before);
    StageFixture stage;
    StageFixtureWrite(res, stage);
    ASSERT_EQ(LoadDataLibrary(), 1);
    // Without the area's object textures (their archive did not load) it draws nothing either.
    for (const bool listed : {false, true}) {
        if (listed) sheets.emplace(std::vector<KZS_TEXTURE_LIST*>{KinderObjTexList(), &AlCommonTexList});
        for (u8 blending : {0, 1}) {
            r.blending = blending;
            r.motion = 3;
            r.previousMotion = 2;
            r.blend = 0.5f;
            r.textureFrame = 5;
            before = gpu->gpu.draws.size();
            KinderFortuneTellerDraw(&r);
            if (listed)
                EXPECT_GT(gpu->gpu.draws.size(), before) << int(blending);
            else
                EXPECT_EQ(gpu->gpu.draws.size(), before) << int(blending);
        }
    }
}
// The staff figures, the swinging figure and the doors draw nothing without the data module and
// their models with it.
TEST_F(NamingScreen, StaffFiguresTheSwingingFigureAndDoorsDrawTheirModels) {
    Task* room = TaskSpawn(0, 2, [](Task*) {}, "room");
    ASSERT_NE(room, nullptr);
    std::vector<Task*> all;
    for (s32 kind = KINDER_FIGURE_BUYER; kind <= KINDER_FIGURE_DOCTOR; ++kind)
        all.push_back(KinderStaffFigureCreate(room, kind, 0.0f, -5.0f, -60.0f, 0));
    all.push_back(KinderSwayFigureCreate(room));
    all.push_back(KinderDoorCreate(room, 1, 0.0f, -5.0f, -60.0f, 0));
    for (Task* t : all) {
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->disp, nullptr);
        const size_t before = gpu->gpu.draws.size();
        t->disp(t);
        EXPECT_EQ(gpu->gpu.draws.size(), before);
    }
    StageFixture stage;
    StageFixtureWrite(res, stage);
    ASSERT_EQ(LoadDataLibrary(), 1);
    for (Task* t : all) {
        t->data1->pos = {0.0f, -5.0f, -60.0f}; // in front of the identity view
        const size_t before = gpu->gpu.draws.size();
        t->disp(t);
        EXPECT_GT(gpu->gpu.draws.size(), before);
    }
}

// A held item shown on the examination table draws the model of its category, raised by its
// bounce; nothing is drawn before it is shown.
TEST_F(NamingScreen, TheExaminationTableShowsTheHeldItem) {
    StageFixture stage;
    StageFixtureWrite(res, stage);
    ASSERT_EQ(LoadDataLibrary(), 1);
    sheets.emplace(std::vector<KZS_TEXTURE_LIST*>{KinderObjTexList(), &AlCommonTexList});
    Task* room = TaskSpawn(0, 2, [](Task*) {}, "health");
    ASSERT_NE(room, nullptr);
    room->exec = KinderHealthExec; // its first run makes the room's record and installs the displays
    room->exec(room);
    ASSERT_NE(KinderHealth, nullptr);
    ASSERT_NE(room->disp, nullptr);
    const s32 category = GardenCarriedCategory;
    for (s32 c : {3, 7, 9, 2}) {
        GardenCarriedCategory = c;
        KinderHealth->itemShown = 0;
        kzInitMatrixStack();
        size_t before = gpu->gpu.draws.size();
        room->disp(room);
        EXPECT_EQ(gpu->gpu.draws.size(), before) << c;
        KinderHealth->itemShown = 1;
        KinderHealth->itemHeight = 0.5f;
        before = gpu->gpu.draws.size();
        room->disp(room);
        EXPECT_GT(gpu->gpu.draws.size(), before) << c;
    }
    GardenCarriedCategory = category;
}

// A panel draws four corners, four edges and its fill in its colour; a lit button its frame
// twice (the white outline, then the highlight); a box tiles its 64-pixel piece over its area.
TEST_F(NamingScreen, PanelsButtonsAndBoxesDrawTheirPieces) {
    sheets.emplace(std::vector<KZS_TEXTURE_LIST*>{KinderObjTexList(), &AlCommonTexList});
    Task* room = TaskSpawn(0, 2, [](Task*) {}, "room");
    ASSERT_NE(room, nullptr);
    const KinderPanel p = {100, 100, -1, 0x336699FFu, 100, 40, KINDER_PANEL_SELECTABLE, {}, {}};
    const KinderPanel boxArea = {100, 100, -1, 0x336699FFu, 150, 100, 0, {}, {}};
    u8 selection = 0;
    struct Case {
        const char* what;
        Task* task;
        size_t draws;
    } cases[] = {
        {"panel", KinderPanelCreate(room, &p, nullptr), 9},
        {"lit button", KinderButtonCreate(room, 0, &p, 0xFF00FF00u, &selection), 18},
        {"button", KinderButtonCreate(room, 1, &p, 0xFF00FF00u, &selection), 9},
        {"box", KinderBoxCreate(room, 0, &boxArea), 6},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.task, nullptr) << c.what;
        ASSERT_NE(c.task->disp, nullptr) << c.what;
        const size_t before = gpu->gpu.draws.size();
        c.task->disp(c.task);
        ASSERT_EQ(gpu->gpu.draws.size() - before, c.draws) << c.what;
        const auto& v = gpu->gpu.draws[before].vertices;
        ASSERT_GE(v.size(), 16u);
        const u32 colour = static_cast<u32>(v[12]) | static_cast<u32>(v[13]) << 8 | static_cast<u32>(v[14]) << 16 |
                           static_cast<u32>(v[15]) << 24;
        // The RGBA colour goes to the vertices as ARGB.
        EXPECT_EQ(colour, std::string(c.what) == "lit button" ? 0xFFFFFFFFu : 0xFF336699u) << c.what;
    }
    const size_t before = gpu->gpu.draws.size();
    KinderNextMarkDraw(164.0f, 124.0f, 0);
    KinderNextMarkDraw(164.0f, 322.0f, 1);
    EXPECT_EQ(gpu->gpu.draws.size() - before, 2u); // the marks of more rows above and below
}

// One vertex of a recorded screen quad: the screen point (the position over its depth), the
// colour word and, for a textured quad, the texture coordinates.
struct QuadVertex {
    f32 x, y, depth;
    u32 colour;
    f32 u, v;
};
QuadVertex QuadVertexAt(const plat::GpuDrawRecord& d, size_t i) {
    f32 f[3];
    std::memcpy(f, d.vertices.data() + i * d.stride, 12);
    QuadVertex q = {f[0] / f[2], f[1] / f[2], f[2], 0, 0.0f, 0.0f};
    std::memcpy(&q.colour, d.vertices.data() + i * d.stride + 12, 4);
    if (d.stride >= 24) {
        std::memcpy(&q.u, d.vertices.data() + i * d.stride + 16, 4);
        std::memcpy(&q.v, d.vertices.data() + i * d.stride + 20, 4);
    }
    return q;
}

// A rectangle goes to the screen at its pixels with its texture coordinates in 4096ths, its
// RGBA colour as ARGB, textured or plain by the begin call before it; the family draws a row
// of six 32 pixels apart, a tile cut to its area, a column of five and a set between two tables.
TEST_F(NamingScreen, KinderQuadsDrawTheirRectanglesAndFamilies) {
    sheets.emplace(std::vector<KZS_TEXTURE_LIST*>{KinderObjTexList(), &AlCommonTexList});
    auto& draws = gpu->gpu.draws;
    size_t before = draws.size();
    KinderSprite2DBegin(&AlCommonTexList, 0);
    KinderQuadDraw(KinderQuad{100, 164, 50, 82, 0, 2048, 1024, 4096}, 0x336699FFu, -1.5f);
    KinderFill2DBegin();
    KinderQuadDraw(KinderQuad{10, 20, 30, 40, 0, 4096, 0, 4096}, 0x000000A0u, -1.2f);
    ASSERT_EQ(draws.size() - before, 2u);
    const plat::GpuDrawRecord& tex = draws[before];
    ASSERT_EQ(tex.stride, 24u);
    const QuadVertex a = QuadVertexAt(tex, 0), b = QuadVertexAt(tex, 3);
    EXPECT_FLOAT_EQ(a.x, 100.0f);
    EXPECT_FLOAT_EQ(a.y, 50.0f);
    EXPECT_FLOAT_EQ(b.x, 164.0f);
    EXPECT_FLOAT_EQ(b.y, 82.0f);
    EXPECT_FLOAT_EQ(a.depth, -1.5f);
    EXPECT_FLOAT_EQ(a.u, 0.0f);
    EXPECT_FLOAT_EQ(a.v, 0.25f);
    EXPECT_FLOAT_EQ(b.u, 0.5f);
    EXPECT_FLOAT_EQ(b.v, 1.0f);
    EXPECT_EQ(a.colour, 0xFF336699u);
    const plat::GpuDrawRecord& plain = draws[before + 1];
    EXPECT_EQ(plain.stride, 16u);
    EXPECT_EQ(QuadVertexAt(plain, 0).colour, 0xA0000000u);
    EXPECT_FLOAT_EQ(QuadVertexAt(plain, 3).x, 20.0f);

    KinderSprite2DBegin(&AlCommonTexList, 0);
    KinderQuad six[6], five[5], to[2];
    for (KinderQuad& q : six) q = {0, 16, 0, 16, 0, 512, 0, 512};
    for (KinderQuad& q : five) q = {0, 40, 0, 20, 0, 512, 0, 512};
    const KinderQuad from[2] = {{0, 16, 0, 16, 0, 0, 0, 0}, {100, 116, 0, 16, 0, 0, 0, 0}};
    to[0] = {32, 48, 64, 80, 0, 0, 0, 0};
    to[1] = {132, 148, 64, 80, 0, 0, 0, 0};
    struct Case {
        const char* what;
        void (*draw)(const KinderQuad*, const KinderQuad*, const KinderQuad*, const KinderQuad*);
        size_t count;
        size_t check;       // the draw checked
        f32 x, y, right, u1; // its first vertex, its right edge and its right texture coordinate
    } cases[] = {
        {"row", [](const KinderQuad* r, const KinderQuad*, const KinderQuad*, const KinderQuad*) {
             KinderQuadFamilyRow(r, 10.0f, 20.0f, 0xFFFFFFFFu, -1.1f); }, 6, 5, 170.0f, 20.0f, 186.0f, 0.125f},
        // 150 x 100 from 64-pixel tiles: three columns and two rows, the last column 22 wide.
        {"tile", [](const KinderQuad*, const KinderQuad*, const KinderQuad*, const KinderQuad*) {
             KinderQuadFamilyTile(KinderQuad{0, 64, 0, 64, 0, 1024, 0, 1024}, 5.0f, 7.0f, 150.0f, 100.0f,
                                  0xFFFFFFFFu, -1.1f); }, 6, 2, 133.0f, 7.0f, 155.0f, 352.0f / 4096.0f},
        {"column", [](const KinderQuad*, const KinderQuad* c, const KinderQuad*, const KinderQuad*) {
             KinderQuadFamilyColumn(c, 300.0f, 100.0f, 24.0f, 0xFFFFFFFFu, -1.1f); }, 5, 4, 300.0f, 196.0f, 340.0f, 0.125f},
        {"halfway", [](const KinderQuad*, const KinderQuad*, const KinderQuad* f, const KinderQuad* t) {
             KinderQuadFamilyBlend(f, t, 2, 8, 0xFFFFFFFFu, -1.1f); }, 2, 1, 116.0f, 32.0f, 132.0f, 0.0f},
        {"past the end", [](const KinderQuad*, const KinderQuad*, const KinderQuad* f, const KinderQuad* t) {
             KinderQuadFamilyBlend(f, t, 2, 20, 0xFFFFFFFFu, -1.1f); }, 2, 0, 32.0f, 64.0f, 48.0f, 0.0f},
    };
    for (const Case& c : cases) {
        before = draws.size();
        c.draw(six, five, from, to);
        ASSERT_EQ(draws.size() - before, c.count) << c.what;
        const plat::GpuDrawRecord& d = draws[before + c.check];
        const QuadVertex first = QuadVertexAt(d, 0), last = QuadVertexAt(d, 3);
        EXPECT_NEAR(first.x, c.x, 1e-3f) << c.what;
        EXPECT_NEAR(first.y, c.y, 1e-3f) << c.what;
        EXPECT_NEAR(last.x, c.right, 1e-3f) << c.what;
        EXPECT_NEAR(last.u, c.u1, 1e-4f) << c.what;
    }
}

// The garden's common textures and the kindergarten's object textures take the textures of their
// archives (a list without entries took none, so every piece drew untextured).
TEST_F(NamingScreen, TheCommonAndKindergartenTexturesAreKeptInTheirLists) {
    // Archives of 4 x 4 white pictures (RGB5A3 texels, opaque white 0xFFFF).
    const auto archive = [](uint16_t n, uint32_t first) {
        const std::vector<uint8_t> a = PrsEncode(TextureArchiveChunks(
            n, first, [](int) { return GvrtChunk(5, 4, 4, std::vector<uint8_t>(32, 0xFF)); }));
        return std::string(a.begin(), a.end());
    };
    res.Put("AL_TEX_COMMON.PRS", archive(2, 1000));
    res.Put("AL_STG_KINDER_OBJ_TEX.PRS", archive(8, 1002));
    GardenTexLoad(0, "AL_TEX_COMMON", &AlCommonTexList);
    GardenTexLoad(1, "AL_STG_KINDER_OBJ_TEX", KinderObjTexList());
    ASSERT_EQ(AlCommonTexList.count, 2u);
    for (u32 i = 0; i < 2; i++) EXPECT_NE(AlCommonTexList.entries[i].slot, nullptr) << i;
    ASSERT_EQ(KinderObjTexList()->count, 8u);
    for (u32 i = 0; i < 8; i++) EXPECT_NE(KinderObjTexList()->entries[i].slot, nullptr) << i;
    GardenTexGroupRelease(0);
    GardenTexGroupRelease(1);
    for (u32 i = 0; i < 2; i++) EXPECT_EQ(AlCommonTexList.entries[i].slot, nullptr) << i;
}
} // namespace

namespace {
// Each door draws the model of its own number: the hall's door model 0, the corridor's doors
// their records' models. Without the data module each names its model once; a model number that
// names no door is said once and draws nothing.
TEST_F(NamingScreen, EachDoorDrawsTheModelOfItsNumber) {
    Task* room = TaskSpawn(0, 2, [](Task*) {}, "room");
    ASSERT_NE(room, nullptr);
    const struct {
        s32 model;
        const char* name;
    } rows[] = {{0, "object_kinder_door0"}, {6, "object_kinder_door6"}, {4, "object_kinder_door4"},
                {3, "object_kinder_door3"}, {2, "object_kinder_door2"}, {8, "object_kinder_door8"},
                {1, "object_kinder_door1"}};
    for (s32 i = 0; i < KINDER_DOORS; i++)
        EXPECT_EQ(KinderDoors[i].model, rows[i + 1].model) << i;
    for (const auto& r : rows) {
        Task* t = KinderDoorCreate(room, r.model, 0.0f, -5.0f, -60.0f, 0);
        ASSERT_NE(t, nullptr);
        plat::DebugCaptureStart();
        t->disp(t);
        t->disp(t);
        const std::string log = plat::DebugCaptureTake();
        EXPECT_EQ(Occurrences(log, std::string("\"") + r.name + "\""), 1u) << r.model << log;
        EXPECT_EQ(Occurrences(log, "object_kinder_door"), 1u) << r.model << log;
    }
    plat::DebugCaptureStart();
    for (s32 model : {5, 7, 5, 200}) {
        Task* t = KinderDoorCreate(room, model, 0.0f, -5.0f, -60.0f, 0);
        ASSERT_NE(t, nullptr);
        const size_t before = gpu->gpu.draws.size();
        t->disp(t);
        EXPECT_EQ(gpu->gpu.draws.size(), before) << model;
    }
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "kindergarten door: model 5 names no door"), 1u) << log;
    EXPECT_EQ(Occurrences(log, "kindergarten door: model 7 names no door"), 1u) << log;
    EXPECT_EQ(Occurrences(log, "kindergarten door: model 200 names no door"), 1u) << log;
}
} // namespace

namespace {
// The quads a display routine draws: {textured, plain}.
struct DrawnQuads {
    std::vector<ScreenQuad> textured, plain;
};
DrawnQuads QuadsOf(GpuFixture& gpu, const std::function<void()>& display) {
    const size_t before = gpu.gpu.draws.size();
    display();
    const std::vector<plat::GpuDrawRecord> draws(gpu.gpu.draws.begin() + before, gpu.gpu.draws.end());
    return {ScreenQuads(draws), ScreenColourQuads(draws)};
}

// The profile: page 0 the five stat gauges at (380, 265 + 32 i), 92 x 14 on black, each with its
// value in four digits from x 476 and its grade icon at x 540; page 2 one icon per medal won.
TEST_F(NamingScreen, TheProfileDrawsGaugesDigitsGradesAndMedals) {
    sheets.emplace(std::vector<KZS_TEXTURE_LIST*>{KinderObjTexList(), &AlCommonTexList});
    Task* room = TaskSpawn(0, 2, [](Task*) {}, "health");
    ASSERT_NE(room, nullptr);
    room->exec = KinderHealthExec;
    room->exec(room);
    ASSERT_NE(KinderHealth, nullptr);
    static PemuSlot slot;
    slot = {};
    GardenChildSlot(&slot, 1);
    const f32 at[3] = {0.0f, 0.0f, 0.0f};
    Task* pemu = CreatePemu(&slot, 0, nullptr, at, 0);
    ASSERT_NE(pemu, nullptr);
    PemuSlot* own = PemuSlotOf(pemu);
    for (s32 i = 0; i < 5; i++) {
        own->statPoints[i] = static_cast<u16>(1000 * i + 500);
        own->statGrade[i] = static_cast<u8>(i);
    }
    const u16 medals = 0x0005; // bits 0 and 2
    std::memcpy(reinterpret_cast<u8*>(own) + 264, &medals, 2);
    KinderHealthRecord* h = KinderHealth;
    h->pemu = pemu;
    h->profileShown = 1;
    h->page = 0;
    const DrawnQuads page0 = QuadsOf(*gpu, [room] { room->disp2(room); });
    int gauges = 0, digits = 0, grades = 0;
    for (const ScreenQuad& q : page0.plain)
        for (int i = 0; i < 5; i++)
            if (q.colour == 0xFF000000u && std::fabs(q.x0 - 380.0f) < 0.05f && std::fabs(q.x1 - 472.0f) < 0.05f &&
                std::fabs(q.y0 - (265.0f + 32.0f * i)) < 0.05f && std::fabs(q.y1 - (279.0f + 32.0f * i)) < 0.05f)
                gauges++;
    for (const ScreenQuad& q : page0.textured) {
        digits += q.x0 >= 475.0f && q.x0 < 530.0f ? 1 : 0;
        grades += std::fabs(q.x0 - 540.0f) < 0.05f ? 1 : 0;
    }
    EXPECT_EQ(gauges, 5);
    EXPECT_EQ(digits, 20);
    EXPECT_EQ(grades, 5);
    h->page = 2;
    const DrawnQuads page2 = QuadsOf(*gpu, [room] { room->disp2(room); });
    std::vector<float> medalRows;
    for (const ScreenQuad& q : page2.textured)
        if (std::fabs(q.x0 - 420.0f) < 0.05f || std::fabs(q.x0 - 468.0f) < 0.05f) medalRows.push_back(q.y0);
    EXPECT_EQ(medalRows, (std::vector<float>{100.0f, 140.0f})); // bits 0 and 2: the first column
    h->profileShown = 0;
    h->pemu = nullptr;
    TaskRelease(pemu);
}

// The diagnosis window grows its box about the centre (256 wide for Japanese texts, 384 for
// others) and, once grown, turns the model of its code: looked up then, and only then.
TEST_F(NamingScreen, TheDiagnosisWindowGrowsThenShowsTheModelOfItsCode) {
    sheets.emplace(std::vector<KZS_TEXTURE_LIST*>{KinderObjTexList(), &AlCommonTexList});
    for (const auto& f : KinderMessageFiles({}))
        res.Put(f.first, f.second);
    Task* room = TaskSpawn(0, 2, [](Task*) {}, "health");
    ASSERT_NE(room, nullptr);
    room->exec = KinderHealthExec;
    room->exec(room);
    ASSERT_NE(KinderHealth, nullptr);
    KinderHealthRecord* h = KinderHealth;
    KinderWindowFree(&h->window); // nothing left to read
    const u8 language = TextLanguage;
    for (const u8 lang : {0, 1}) {
        TextLanguage = lang;
        h->state = 6; // the diagnosis told, the window empty
        h->diagnosis = 2;
        room->exec(room);
        ASSERT_EQ(h->state, 7u);
        Task* window = h->diagnosisWindow;
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->disp, nullptr);
        plat::DebugCaptureStart();
        window->exec(window); // the first frame: 0.08 x 0.04 of its size
        const DrawnQuads small = QuadsOf(*gpu, [window] { window->disp(window); });
        ASSERT_FALSE(small.textured.empty());
        float left = 640.0f, right = 0.0f;
        for (const ScreenQuad& q : small.textured) {
            left = std::min(left, q.x0);
            right = std::max(right, q.x1);
        }
        const float full = lang == 0 ? 256.0f : 384.0f;
        EXPECT_NEAR(left, 320.0f - full * 0.04f, 0.05f) << int(lang);
        EXPECT_NEAR(right, 320.0f + full * 0.04f, 0.05f) << int(lang);
        EXPECT_EQ(TaskRingCountByExec(window->child, KinderLabelExec), 0);
        for (int i = 0; i < 30; i++)
            window->exec(window);
        EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "object_kinder_diagnosis"), 0u);
        EXPECT_EQ(TaskRingCountByExec(window->child, KinderLabelExec), 1); // the file's entry 113
        plat::DebugCaptureStart();
        window->disp(window);
        window->disp(window);
        const std::string log = plat::DebugCaptureTake();
        EXPECT_EQ(Occurrences(log, "\"object_kinder_diagnosis2\""), lang == 0 ? 1u : 0u) << log; // logged once
        KinderPieceRetire(&h->diagnosisWindow);
        h->state = 1;
    }
    TextLanguage = language;
}
} // namespace
