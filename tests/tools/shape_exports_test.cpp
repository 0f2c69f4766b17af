// The data modules' shapes: every model, motion and texture-list name the program's sources look
// up (found here by a scan of src/ of our own) is an export of the tests' data module and of the
// demo set's, loaded through the program's own module path; and each form draws on the
// recording device, each shape kind with a vertex count of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/uvanim.h"
#include "tests/support/demo_data.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/stage_data/shape_writer.h"

namespace {

const char* const kPrefixes[] = {"object_", "meshobject_", "mesh_", "texlist_", "motion_", "shape_", "model_"};

bool NameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The names the program's sources look up by literal, found by one scan of src/ per process.
struct ScannedNames {
    std::set<std::string> prefixed; // whole names with one of the prefixes
    std::set<std::string> uv;       // names ending in "_uvcinfo", the UV animation records
};

ScannedNames ScanSources() {
    ScannedNames names;
    const char* root = std::getenv("ZEL_SOURCE_DIR");
    if (!root) return names;
    const std::string uv = "_uvcinfo";
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(root) / "src")) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".inc")) continue;
        const std::string text = FileText(e.path().string());
        for (size_t q = text.find('"'); q != std::string::npos; q = text.find('"', q + 1)) {
            size_t end = q + 1;
            while (end < text.size() && NameChar(text[end]))
                end++;
            if (end >= text.size() || text[end] != '"') continue;
            const std::string name = text.substr(q + 1, end - q - 1);
            if (name.size() > uv.size() && name.compare(name.size() - uv.size(), uv.size(), uv) == 0)
                names.uv.insert(name);
            for (const char* p : kPrefixes) {
                const size_t n = std::strlen(p);
                if (name.size() > n && name.compare(0, n, p) == 0) names.prefixed.insert(name);
            }
            q = end; // the closing quote opens no literal
        }
    }
    return names;
}

// Every string literal of the program's sources that is a whole name with one of the prefixes
// (uvRecords: instead every one ending in "_uvcinfo", the UV animation records).
const std::set<std::string>& LookedUpNames(bool uvRecords = false) {
    static const ScannedNames names = ScanSources(); // the sources do not change while tests run
    return uvRecords ? names.uv : names.prefixed;
}

std::string PrefixOf(const std::string& name) {
    return name.substr(0, name.find('_') + 1);
}

class ShapeExports : public ::testing::Test {
  protected:
    void Load(const std::string& module) {
        res.Put("DLL/Win32/Data_DLL.dll", module);
        ASSERT_EQ(LoadDataLibrary(), 1);
    }
    void TearDown() override { DataLibraryUnload(); }
    ResourceFolder res;
};

TEST_F(ShapeExports, EveryLookedUpNameIsExportedByBothModules) {
    const std::set<std::string>& names = LookedUpNames();
    ASSERT_GT(names.size(), 100u) << "the scan of src/ found too few names";
    // Names the scan must see (the item box's, a texture list, a motion, a chunk model).
    for (const char* n : {"object_itembox_base", "texlist_advShareData", "motion_eGet_emblem",
                          "model_ltarvo_un4_kuruma_BK040506__nc_un4_kuruma_11"})
        EXPECT_EQ(names.count(n), 1u) << n;
    for (const std::string& module : {StageDataModuleBytes(), DemoDataModuleBytes()}) {
        Load(module);
        for (const std::string& n : names)
            EXPECT_NE(GetDataExport(n.c_str()), nullptr) << n << " has no export";
        DataLibraryUnload();
    }
}

// Every UV animation record a display looks up by name is a record of ours in both modules, one
// that the UV animation takes without a complaint and that leaves the model's polygons as they
// were (our shapes' strips carry no texture coordinates).
TEST_F(ShapeExports, EveryLookedUpUvRecordIsOneThatAnimatesNothing) {
    const std::set<std::string>& names = LookedUpNames(true);
    for (const char* n : {"golem_bg_flow_uvcinfo", "bosslast2_warning_uvcinfo", "explosion_uvcinfo"})
        EXPECT_EQ(names.count(n), 1u) << n;
    for (const std::string& module : {StageDataModuleBytes(), DemoDataModuleBytes()}) {
        Load(module);
        const auto* box = static_cast<KZS_OBJECT*>(GetDataExport("object_itembox_base"));
        ASSERT_NE(box, nullptr);
        auto* model = static_cast<KZS_CHUNK_MODEL*>(box->model);
        ASSERT_NE(model, nullptr);
        const auto* poly = static_cast<const uint16_t*>(model->polygonChunks);
        ASSERT_NE(poly, nullptr);
        const std::vector<uint16_t> before(poly, poly + 3 + poly[1]);
        for (const std::string& n : names) {
            const auto* uv = static_cast<const UvAnim*>(GetDataExport(n.c_str()));
            ASSERT_NE(uv, nullptr) << n << " has no export";
            EXPECT_EQ(uv->flags, (u32)UVANIM_SCROLL) << n;
            ASSERT_NE(uv->keySets, nullptr) << n;
            EXPECT_EQ(uv->keySets[0], 0) << n; // no meshes
            UvAnimApply(uv, model, 37);
        }
        EXPECT_EQ(std::vector<uint16_t>(poly, poly + 3 + poly[1]), before);
        DataLibraryUnload();
    }
}

// Trees the synthetic module makes by hand that their own displays draw (through node hooks and
// their bosses' routines, some over mesh models), not through the plain tree draw, and chains of
// points nothing draws (stage 17's spark points, stage 54's fire points and chimney places):
// exported, not drawn here.
const std::set<std::string> kHandMadeTrees = {"object_bossbogy",
                                              "object_bosslast1",
                                              "meshobject_brommik",
                                              "meshobject_stg13_bgprop",
                                              "object_stg17_shakelane_sparks",
                                              "object_stg54_fire_points",
                                              "object_stg54_chimneys0",
                                              "object_stg54_chimneys1"};
// Chunk-model names the modules write by hand as mesh models (stage 22's panels, the land
// entries its second display finds by their model).
const std::set<std::string> kHandMadeMeshModels = {"model_fenni_bk0607_nc_1ti", "model_fenni_bk0607_nc_2ti"};
// Collision templates the data modules write by hand with a deck or a box to stand on
// (tools/stage_data/stage_blocks_data.cpp).
const std::set<std::string> kHandMadeDecks = {
    "object_stg54_cl_ship",         "object_stg45_cl_kaiten",      "object_stg45_cl_kaiten_under",
    "object_stg47_cl_wall",         "object_stg37_cl_cover_closed", "object_stg37_cl_cover_plate",
    "object_stg37_cl_cover_open",   "object_stg43_cl_vulcan",       "object_stg44_cl_truck_head",
    "object_stg44_cl_truck_trailer", "object_stg44_cl_madbox",      "object_stg44_cl_dmk",
    "object_stg44_cl_shut",         "object_stg44_cl_ashiba",      "object_stg44_cl_floor",
    "object_stg44_cl_floor_solid",  "object_stg27_cl_laststep",    "object_stg34_cl_clearswitch",
    "object_stg42_cl_dodai",        "object_stg34_cl_block",
    "object_stg30_cl_frstage",      "object_stg30_cl_frstage_part0", "object_stg30_cl_frstage_part1",
    "object_stg30_cl_frstage_part2", "object_stg30_cl_frstage_part3",
    "object_stg43_cl_piece",        "object_stg43_cl_piece_second", "object_stg43_cl_gate",
    "object_stg32_cl_contbox",      "object_stg32_cl_bigshutter", "object_stg32_cl_meteoshut",
    "object_stg32_cl_meteoshut_broken"};
// Collision models the synthetic module makes by hand as solid land (players stand on them): the
// jungle stages' and stage 6's objects, the prison stages' platforms, stage 13's ramp and hammer,
// stage 10's static and sliding floors and walkways, stage 8's vault pieces, stage 12's decks,
// bed, stopper and figure, and those of stages 14 to 43 (tools/stage_data/stage_blocks_data.cpp).
bool HandMadeSolidLand(const std::string& n) {
    for (const char* prefix :
         {"object_stg03_cl_", "object_stg04_cl_", "object_stg06_cl_", "object_stg09_cl_", "object_stg11_cl_",
          "object_stg13_cl_ramp", "object_stg10_cl_mhslider", "object_stg10_cl_stopper", "object_stg10_cl_tank",
          "object_stg10_cl_cover", "object_stg10_cl_mhcont", "object_stg10_cl_mhtruck", "object_stg14_cl_",
          "object_stg16_cl_", "object_stg17_cl_", "object_stg18_cl_",
          "object_stg21_cl_", "object_stg23_cl_", "object_stg24_cl_", "object_stg25_cl_", "object_stg26_cl_",
          "object_stg28_cl_", "object_stg30_cl_rocketpad", "object_stg31_cl_ashiba", "object_stg31_cl_fallashiba",
          "object_stg32_cl_dmark", "object_stg32_cl_stage",
          "object_stg32_cl_bar", "object_stg32_cl_aircont", "object_stg34_cl_step", "object_stg43_cl_pathcart",
          "object_stg08_cl_cont", "object_stg08_cl_dobj", "object_stg08_cl_stage", "object_stg10_cl_msbri",
          "object_stg12_cl_", "object_stg13_cl_hammer",
          "object_bigjump_cl_pad", "object_bunchin_cl_block", "object_grodai_cl_slab", "object_kd_asiba_cl_step",
          "object_rocket_cl_pad", "object_rocketmissile_cl_stand", "object_udreel_cl_drum"})
        if (n.rfind(prefix, 0) == 0) return true;
    return false;
}

// Every export of the drawn forms draws through its form's entry point: a tree of chunk models,
// a tree of mesh models, a mesh model, a node motion and a shape motion (over one of the trees).
// Every texture list holds its entries. The four shape kinds show in the draw log by their vertex
// counts (the library joins a shape's quads into one strip): box 34, ring 286, disc 70, sprite 10.
TEST_F(ShapeExports, EveryFormDrawsOnTheRecordingDevice) {
    GpuFixture fx;
    Load(StageDataModuleBytes());
    const std::set<std::string>& names = LookedUpNames();
    std::map<std::string, int> drawnByPrefix;
    std::set<uint32_t> objectCounts;
    KZS_OBJECT* posed = nullptr; // the first tree drawn: the motions pose it
    int landNodes = 0;
    const std::regex fallZone("object_stg[0-9]{2}_fallzone[0-9]+");
    auto draw = [&](const std::string& n) {
        void* e = GetDataExport(n.c_str());
        ASSERT_NE(e, nullptr) << n;
        const std::string prefix = PrefixOf(n);
        if (prefix == "texlist_") {
            const auto* list = static_cast<KZS_TEXTURE_LIST*>(e);
            EXPECT_TRUE(list->count == 0 || list->entries != nullptr) << n;
            return;
        }
        // Decks and fall-out zones are land nodes with polygons (the zones' writer: one sunken box).
        if (kHandMadeDecks.count(n) || std::regex_match(n, fallZone)) {
            const auto* land = static_cast<const LandColliModel*>(static_cast<KZS_OBJECT*>(e)->model);
            ASSERT_NE(land, nullptr) << n;
            EXPECT_EQ(land->meshSetCount, 1) << n;
            EXPECT_GT(land->pointCount, 0) << n;
            landNodes++;
            return;
        }
        if (prefix == "object_" && n.find("_cl_") != std::string::npos) {
            // A collision model: a land node whose model has bounds and no polygons.
            const auto* land = static_cast<const LandColliModel*>(static_cast<KZS_OBJECT*>(e)->model);
            ASSERT_NE(land, nullptr) << n;
            if (HandMadeSolidLand(n)) { // a box of six quads
                EXPECT_EQ(land->meshSetCount, 1) << n;
                EXPECT_EQ(land->pointCount, 8) << n;
            } else {
                EXPECT_EQ(land->meshSetCount, 0) << n;
                EXPECT_EQ(land->pointCount, 0) << n;
            }
            EXPECT_GT(land->radius, 0.0f) << n;
            landNodes++;
            return;
        }
        if (kHandMadeTrees.count(n)) return;
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, -5.0f, -60.0f);
        const size_t before = fx.gpu.draws.size();
        if (prefix == "object_") {
            kzDrawObject(static_cast<KZS_OBJECT*>(e));
        } else if (prefix == "meshobject_") {
            kzDrawMeshObject(static_cast<KZS_OBJECT*>(e));
        } else if (prefix == "mesh_") {
            kzDrawMeshModel(static_cast<KZS_MESH_MODEL*>(e));
        } else if (prefix == "motion_") {
            kzDrawMotion(static_cast<KZS_MOTION*>(e), posed, 10.0f);
        } else if (prefix == "shape_") {
            kzDrawShapeMotion(nullptr, static_cast<KZS_MOTION*>(e), posed, 10.0f, kzNodeDrawModel, 0);
        } else if (prefix == "model_" && kHandMadeMeshModels.count(n)) {
            kzDrawMeshModel(static_cast<KZS_MESH_MODEL*>(e));
        } else if (prefix == "model_") {
            kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(e));
        }
        if (fx.gpu.draws.size() == before) {
            ADD_FAILURE() << n << " drew nothing";
            return;
        }
        drawnByPrefix[prefix]++;
        if (prefix == "object_") {
            if (!posed) posed = static_cast<KZS_OBJECT*>(e);
            objectCounts.insert(fx.gpu.draws.back().vertexCount);
        }
    };
    for (const std::string& n : names)
        if (PrefixOf(n) == "object_") draw(n);
    ASSERT_NE(posed, nullptr);
    for (const std::string& n : names)
        if (PrefixOf(n) != "object_") draw(n);
    EXPECT_GT(drawnByPrefix["object_"], 100);
    EXPECT_GT(landNodes, 0);
    EXPECT_GT(drawnByPrefix["motion_"], 0);
    EXPECT_GT(drawnByPrefix["shape_"], 0);
    EXPECT_GT(drawnByPrefix["model_"], 2);
    for (uint32_t count : {34u, 286u, 70u, 10u})
        EXPECT_EQ(objectCounts.count(count), 1u) << count;
}

// Every stage motion the program lends to the players ("motion_stgNN_player<slot>") serves a
// skeleton of 62 nodes (the hero's; the walker's has 33): read as the program reads a node table
// of that many entries, the root holds the motion's keys and every other node none, so a pose
// keeps those nodes' own.
TEST_F(ShapeExports, EveryPlayerMotionCoversTheHerosSkeleton) {
    Load(StageDataModuleBytes());
    int motions = 0;
    for (const std::string& n : LookedUpNames()) {
        if (PrefixOf(n) != "motion_" || n.find("_player") == std::string::npos) continue;
        const auto* m = static_cast<const KZS_MOTION*>(GetDataExport(n.c_str()));
        ASSERT_NE(m, nullptr) << n;
        ASSERT_EQ(m->channelInfo & 0xF, 1) << n; // one channel: entries of two words
        const auto* entry = static_cast<void* const*>(m->data);
        ASSERT_NE(entry, nullptr) << n;
        EXPECT_NE(entry[0], nullptr) << n;
        for (int node = 1; node < 62; node++) {
            EXPECT_EQ(entry[2 * node], nullptr) << n << " node " << node;
            EXPECT_EQ(entry[2 * node + 1], nullptr) << n << " node " << node;
        }
        motions++;
    }
    EXPECT_EQ(motions, 128); // stages 3 (11), 4 (6), 5, 6, 7 (7), 8, 9, 11, 12, 14 (8), 16, 17, 18 (10), 21 (2),
                             // 22 (3), 23 (2), 24, 25 (13), 26 (14), 27, 28 (8), 30, 32, 34 (2), 37 (6),
                             // 38 (6), 40, 43, 44, 45 (2), 46 (12) and 55
}

// The mesh forms of the writer (no name the program looks up asks for them yet): a mesh model
// and a tree of one draw their quads as one strip (two joining vertices between quads).
TEST(ShapeWriter, MeshFormsDrawTheirQuads) {
    GpuFixture fx;
    const struct {
        const char* name;
        ShapeForm form;
        size_t quads;
    } kCases[] = {{"mesh_test_ring", ShapeForm::Mesh, 48}, {"meshobject_test_box", ShapeForm::MeshObject, 6},
                  {"mesh_test_shadow", ShapeForm::Mesh, 12}, {"meshobject_test_spark", ShapeForm::MeshObject, 2}};
    for (const auto& c : kCases) {
        ShapeStore store(c.name, c.form);
        KZS_OBJECT node = ShapeNode(&store.mesh.model);
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, -5.0f, -60.0f);
        const size_t before = fx.gpu.draws.size();
        if (c.form == ShapeForm::Mesh) kzDrawMeshModel(&store.mesh.model);
        else kzDrawMeshObject(&node);
        EXPECT_EQ(store.mesh.model.radius, kShapeRadius) << c.name;
        EXPECT_GT(fx.gpu.draws.size(), before) << c.name;
        size_t vertices = 0;
        for (size_t i = before; i < fx.gpu.draws.size(); i++)
            vertices += fx.gpu.draws[i].vertexCount;
        EXPECT_EQ(vertices, 6 * c.quads - 2) << c.name;
    }
}

// The demo set's springs are built of parts one can tell apart (a plinth, a coil of rings and a
// pad), not the writers' boxes that the tests' module keeps for them.
TEST_F(ShapeExports, TheDemoSpringsPartsAreShapesOfTheirOwn) {
    const char* const parts[2][3] = {{"object_spra_base", "object_spra_coil", "object_spra_head"},
                                     {"object_sprb_base", "object_sprb_coil", "object_sprb_head"}};
    const auto vertices = [](const char* name) -> uint32_t {
        const auto* node = static_cast<KZS_OBJECT*>(GetDataExport(name));
        if (!node || !node->model) return 0;
        const auto* words = static_cast<const uint32_t*>(static_cast<KZS_CHUNK_MODEL*>(node->model)->vertexChunks);
        return words ? words[1] >> 16 : 0;
    };
    Load(StageDataModuleBytes());
    const uint32_t box = vertices(parts[0][0]);
    ASSERT_NE(box, 0u);
    DataLibraryUnload();
    Load(DemoDataModuleBytes());
    for (const auto& spring : parts) {
        std::set<uint32_t> counts;
        for (const char* name : spring) {
            const uint32_t n = vertices(name);
            EXPECT_NE(n, 0u) << name;
            EXPECT_NE(n, box) << name;
            counts.insert(n);
        }
        EXPECT_EQ(counts.size(), 3u) << spring[0];
    }
}


// Stage 22's animated pieces are nodes at the world origin, where the demo data starts the player,
// and its blinking panels stand at land entries beside it: the demo set gives them the flat plate
// of the stage 21 sand flows (which lie there too), the tests' module keeps its boxes.
TEST_F(ShapeExports, TheDemoStage22PanelsAndPiecesAreFlatPlates) {
    const auto vertices = [](const char* name) -> uint32_t {
        const auto* node = static_cast<KZS_OBJECT*>(GetDataExport(name));
        if (!node || !node->model) return 0;
        const auto* words = static_cast<const uint32_t*>(static_cast<KZS_CHUNK_MODEL*>(node->model)->vertexChunks);
        return words ? words[1] >> 16 : 0;
    };
    const char* const names[] = {"object_stg22_panel0_0", "object_stg22_panel1_3", "object_stg22_piece00",
                                 "object_stg22_piece21"};
    Load(StageDataModuleBytes());
    const uint32_t plate = vertices("object_stg21_sandflow0");
    ASSERT_NE(plate, 0u);
    uint32_t kept[4];
    for (int i = 0; i < 4; i++) {
        kept[i] = vertices(names[i]);
        EXPECT_NE(kept[i], 0u) << names[i];
        EXPECT_NE(kept[i], plate) << names[i];
    }
    DataLibraryUnload();
    Load(DemoDataModuleBytes());
    EXPECT_EQ(vertices("object_stg21_sandflow0"), plate);
    for (const char* name : names) EXPECT_EQ(vertices(name), plate) << name;
}

// The coal mine's lift stands at the world origin, where the demo data starts the player: both
// modules give it a flat plate (a disc of twelve quads), not a box that would stand around the
// player.
TEST_F(ShapeExports, TheMineLiftIsAFlatPlate) {
    GpuFixture fx;
    const size_t discQuads = ShapeQuadsOf(ShapeKind::Disc, 0xFFFFFFFFu).size();
    ASSERT_EQ(discQuads, 12u);
    for (const bool demo : {false, true}) {
        Load(demo ? DemoDataModuleBytes() : StageDataModuleBytes());
        auto* lift = static_cast<KZS_MESH_MODEL*>(GetDataExport("mesh_stg07_mine_lift"));
        ASSERT_NE(lift, nullptr) << demo;
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, -5.0f, -60.0f);
        const size_t before = fx.gpu.draws.size();
        kzDrawMeshModel(lift);
        size_t vertices = 0;
        for (size_t i = before; i < fx.gpu.draws.size(); i++)
            vertices += fx.gpu.draws[i].vertexCount;
        EXPECT_EQ(vertices, 6 * discQuads - 2) << demo;
        DataLibraryUnload();
    }
}

// Stage 34's flip-book tables: every entry the background reads (its frame counters run to
// these counts) is a chunk model that draws, in both modules.
TEST_F(ShapeExports, TheStage34FlipBooksHoldADrawnModelPerFrame) {
    GpuFixture fx;
    const struct {
        const char* name;
        int frames;
    } tables[] = {{"sUn0Tuuro0", 16}, {"sUn0Tuuro1", 16}, {"sUn0Tuuro2", 16}, {"sUn1Back", 16},
                  {"sUn2Kabe", 8},    {"sUn3Kabe", 16},   {"sUn4Kabe", 8},    {"sUn5Kabe1", 16},
                  {"sUn5Kabe2", 16},  {"sUn5Kabe3", 16},  {"sUn5Kabe4", 16},  {"sUn5Water6", 30},
                  {"sUn5Water5", 60}, {"sUn5Water5_2", 60}, {"sUn1Beam", 49}, {"sUn2Beam", 79},
                  {"sUn3Beam", 80},   {"sUn5Denki", 30}};
    for (const bool demo : {false, true}) {
        Load(demo ? DemoDataModuleBytes() : StageDataModuleBytes());
        for (const auto& t : tables) {
            auto* const* table = static_cast<KZS_CHUNK_MODEL* const*>(GetDataExport(t.name));
            ASSERT_NE(table, nullptr) << t.name;
            for (int i : {0, t.frames - 1}) {
                ASSERT_NE(table[i], nullptr) << t.name << " " << i;
                kzInitMatrixStack();
                kzTranslate(kzMatrixStack.current, 0.0f, -5.0f, -60.0f);
                const size_t before = fx.gpu.draws.size();
                kzDrawModel(table[i]);
                EXPECT_GT(fx.gpu.draws.size(), before) << t.name << " " << i;
            }
        }
        DataLibraryUnload();
    }
}

} // namespace
