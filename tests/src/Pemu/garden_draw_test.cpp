// The garden's displays on the recording device with the tests' data module: each draws the
// module's shapes by the names it looks up. Draws are counted by
// their vertex counts.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "engine/dll_module.h"
#include "engine/shader_manager.h"
#include "port/render_glue.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_object.h"
#include "src/Pemu/al_stage.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu_main.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/task.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Pemu/al_draw2d.h"
#include "src/Pemu/al_entrance_obj.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/stg_odekake/odekake_machine.h"
#include "src/Pemu/stg_odekake/odekake_menu.h"
#include "src/Pemu/stg_odekake/choice_box.h"
#include "src/menu/menu.h"
#include "src/Pemu/stg_stadium/ring_counter.h"
#include "src/Pemu/stg_stadium/cave_menu.h"
#include "src/Pemu/stg_entrance/al_ent_menu.h"
#include "src/Pemu/menu/al_select_menu.h"
#include "src/Pemu/stg_race/al_race.h"
#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/stg_kinder/kinder_shop.h"
#include "tests/support/colli_inject.h"
#include "tests/support/garden_lists.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/texture_archive.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/made_block.h"
#include "tests/support/memory_probe.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_random.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"

namespace {

// A box shape drawn by the library's chunk walk is one strip of 34 vertices; the garden's own
// chunk walk draws it face by face, six strips of 4.
// A tinted box (its recoloured copy) is a strip of 10.
constexpr uint32_t kBox = 34, kFace = 4, kTinted = 10;
using Counts = std::map<uint32_t, int>;

class GardenModels : public ::testing::Test {
  protected:
    void SetUp() override {
        res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
        ASSERT_EQ(LoadDataLibrary(), 1);
        keptView = CameraViewPtr[0];
        CameraViewPtr[0] = nullptr; // every object is seen
        ColliSystemReset();
        ALW_Init();
        GardenArea = GardenAreaRequested = 1;
        lists.emplace(GardenCommonListNames());
    }
    void TearDown() override {
        lists.reset();
        sheets.reset();
        TaskReleaseAll();
        ColliListsClear();
        ALW_Init();
        GardenArea = GardenAreaRequested = -1;
        for (const char* name : {"object_al_tree2_young", "object_al_tree2_adult", "object_al_neut_tree"})
            if (auto* root = static_cast<KZS_OBJECT*>(GetDataExport(name))) root->child = nullptr;
        CameraViewPtr[0] = keptView;
        DataLibraryUnload();
    }
    // Hangs three nodes without a model (the fruit slots) under a tree model's root, at
    // (5, 10 + lift, 0), (-5, 12 + lift, 0) and (0, 8 + lift, 4) from it; the adult slots are a
    // second set, for a tree whose young and adult models differ.
    void HangSlots(const char* tree, bool adult = false, f32 lift = 0.0f) {
        // The module's own record, taken as it is to be changed (a lookup would judge the tree).
        auto* root = static_cast<KZS_OBJECT*>(DllSymbol(tree));
        ASSERT_NE(root, nullptr);
        KZS_OBJECT* nodes = adult ? adultSlots : slots;
        const f32 at[3][3] = {{5, 10, 0}, {-5, 12, 0}, {0, 8, 4}};
        for (int i = 0; i < 3; i++) {
            nodes[i] = {};
            nodes[i].evalFlags = 0;
            for (int k = 0; k < 3; k++) {
                nodes[i].pos[k] = at[i][k] + (k == 1 ? lift : 0.0f);
                nodes[i].scale[k] = 1.0f;
            }
            nodes[i].sibling = i < 2 ? &nodes[i + 1] : nullptr;
        }
        // lent to a model of the data module
        (adult ? adultLent : slotsLent).emplace(nodes, static_cast<u32>(sizeof slots));
        root->child = &nodes[0];
    }
    // A placed scenery object made by its creation routine.
    static Task* Placed(void (*create)(Task*)) {
        Task* t = TaskSpawn(TASK_DATA1, 2, create, "scenery");
        if (t) create(t);
        return t;
    }
    // The draws of one display, the world 60 in front of the eye.
    Counts Draw(const std::function<void()>& display) {
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, -5.0f, -60.0f);
        const size_t before = fx.gpu.draws.size();
        display();
        LateDrawFlush();
        return fx.VertexCountsSince(before, 1, 400);
    }

    GpuFixture fx;
    ResourceFolder res;
    std::optional<GardenListsLoaded> lists; // the garden's lists, as its start loads them
    // The garden's 2D sheets (the common one, the menus' and the race entrance's), as their areas load them.
    std::optional<TextureListsLoaded> sheets;
    void SheetsLoad(std::vector<KZS_TEXTURE_LIST*> more = {}) {
        more.insert(more.end(), {&AlCommonTexList, &CaveMenuTexList, &OdekakeMenuTexList});
        for (KZS_TEXTURE_LIST& l : EntranceTexLists)
            more.push_back(&l);
        sheets.emplace(more);
    }
    CameraView* keptView = nullptr;
    KZS_OBJECT slots[3]{};
    std::optional<MadeBlock> slotsLent; // the slots, said to be a block the program made
    KZS_OBJECT adultSlots[3]{};
    std::optional<MadeBlock> adultLent;
};

// Every placed scenery object draws its model (the graves their base too) through the display its
// creation routine installs; releasing it leaves the models to the module.
TEST_F(GardenModels, SceneryDrawsItsModels) {
    MemoryProbe probe;
    const struct {
        void (*create)(Task*);
        void (*display)(Task*);
        int boxes;
    } rows[] = {
        {FenceL, DarkSetObjectDisplay, 1}, {HakaA, DarkSetObjectDisplay, 2},   {HakaB, DarkSetObjectDisplay, 2},
        {Skull, DarkSetObjectDisplay, 1},  {KusaD, DarkSetObjectDisplay, 1},   {Hasirakake, HeroSetObjectDisplay, 1},
        {Tower, HeroSetObjectDisplay, 1},  {KusaCHero, HeroSetObjectDisplay, 1}, {PlantC02, PlantDisplay, 1},
    };
    for (const auto& r : rows) {
        Task* t = TaskSpawn(TASK_DATA1, 2, r.create, "scenery");
        ASSERT_NE(t, nullptr);
        r.create(t);
        EXPECT_EQ(t->disp, r.display);
        EXPECT_EQ(t->dest, GardenSetObjectDestruct);
        EXPECT_EQ(Draw([&] { t->disp(t); }), (Counts{{kBox, r.boxes}})) << r.boxes;
        TaskRelease(t);
    }
    probe.flushAll();
}

// A garden object draws only with its own list: where the garden lacks it, or its archive did not
// load (a list without textures), the object draws nothing and the list current before is kept.
TEST_F(GardenModels, ObjectsDrawOnlyWithTheirOwnList) {
    const struct {
        const char* what;
        const char* list;
        std::function<Task*()> make;
    } rows[] = {
        {"dark scenery", "AL_DARK_OBJ_TEX", [] { return Placed(FenceL); }},
        {"hero scenery", "AL_HERO_OBJ_TEX", [] { return Placed(Tower); }},
        {"scribble", "AL_OBJECT",
         [] {
             const KZS_VECTOR p = {0.0f, 0.0f, 0.0f};
             return RakugakiCreate(&p, 3, 0);
         }},
        {"shining headwear shell", "AL_BODY",
         [] {
             Task* t = TaskSpawn(TASK_DATA1, 2, nullptr, "shell");
             if (t)
                 t->disp = [](Task*) {
                     AlChunkObjectDrawTopMode(
                         54, static_cast<KZS_OBJECT*>(GetDataExport("object_al_egghead_egghead")));
                 };
             return t;
         }},
    };
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (const auto& r : rows)
        for (int form = 0; form < 3; form++) { // the list whole, listed without textures, missing
            std::vector<std::string> names;
            for (const std::string& n : GardenCommonListNames())
                if (n != r.list || form == 0)
                    names.push_back(n);
                else if (form == 1)
                    names.push_back("-" + n);
            lists.reset();
            lists.emplace(names);
            Task* t = r.make();
            ASSERT_NE(t, nullptr) << r.what;
            kzSetTextureList(&other);
            const Counts drawn = Draw([&] { t->disp(t); });
            EXPECT_EQ(drawn.empty(), form != 0) << r.what << " " << form;
            if (form != 0) {
                EXPECT_EQ(kzCurrentTexState->texList, &other) << r.what << " " << form;
            }
            TaskRelease(t);
        }
}

// A tree draws by its state, after sending the garden's fog: nothing on an empty plot, the kind's sprout, its morph work tree
// (made from the kind's young model), and an adult with a fruit at each of its model's slot nodes
// whose growth has started; the fixed garden tree with its garden's model and fruit. A seed draws
// its kind's model.
TEST_F(GardenModels, TreesDrawByStateWithTheirFruitAtTheirNodes) {
    HangSlots("object_al_tree2_young");
    HangSlots("object_al_neut_tree");
    const u8 keptFog = KzFogEnable;
    const s32 keptMode = KzFogMode;
    KzFogEnable = 1; // the garden's fog is on
    KzFogMode = 1;
    const struct {
        u8 record[8];
        int boxes;
        const char* what;
    } rows[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0, "empty plot"},
        {{2, 1, 0, 20, 0, 0, 0, 0}, 1, "sprout"},
        {{2, 2, 50, 60, 0, 0, 0, 0}, 1, "young tree"},
        {{2, 3, 30, 60, 40, 40, 40, 0}, 4, "adult with three fruit"},
        {{2, 3, 30, 60, 40, 0xF6, 0, 0}, 2, "adult, one fruit growing, one waiting, one at 0"},
        {{8, 5, 0, 0, 40, 40, 0xF6, 0}, 3, "fixed garden tree"},
    };
    for (const auto& r : rows) {
        u8 record[8];
        std::memcpy(record, r.record, 8);
        const KZS_VECTOR at = {0.0f, 1.1f, 0.0f};
        Task* t = GrowTreeCreate(&at, record);
        ASSERT_NE(t, nullptr) << r.what;
        EXPECT_EQ(t->disp, GrowTreeDisplay);
        ShaderFogSet(0, 0.0f, 1.0f, 0); // a display before it left the shaders' fog off
        CullModeSet(0);                 // and culling off, as the program's start-up leaves it
        EXPECT_EQ(Draw([&] { t->disp(t); }), (r.boxes ? Counts{{kFace, 6 * r.boxes}} : Counts{})) << r.what;
        EXPECT_EQ(ShaderFeatureBits & 2u, 2u) << r.what; // the garden's fog, sent again first
        const u32 cull = fx.gpu.renderStates[(int)plat::GpuRenderState::CullMode];
        EXPECT_TRUE(cull != plat::GpuCullCw && cull != plat::GpuCullCcw) << r.what; // left off, as found
        TaskRelease(t);
    }
    KzFogEnable = keptFog;
    KzFogMode = keptMode;
    for (s32 kind : {0, 6}) {
        const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
        Task* seed = SeedCreate(kind, &at, nullptr, nullptr);
        ASSERT_NE(seed, nullptr);
        EXPECT_EQ(Draw([&] { seed->disp(seed); }), (Counts{{kFace, 6}})) << kind;
        TaskRelease(seed);
    }
}

// A fruit falls from its slot's node of the tree as drawn: the node's place turned by the tree's
// yaw, 1.5 below it; a model without the slot's node lets it start at the tree's place.
TEST_F(GardenModels, ARetiredTreeFreesItsGrowingModel) {
    // A young tree grows on a copy of its model; retired and released by its own exec, the copy
    // goes back with it.
    u8 young[8] = {2, 2, 50, 60, 0, 0, 0, 0};
    const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    const int before = MemLiveBlockCount();
    Task* t = GrowTreeCreate(&at, young);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(AlTreeWorkOf(t)->morph, nullptr);
    TaskRetire(t);
    t->exec(t);
    EXPECT_EQ(MemLiveBlockCount(), before);
}

// A young tree saved during its growth spurt, whose spring had carried the growth past 1, is made
// again from its record as a young tree and is adult at its first step, with the adult model's
// shape: its slot nodes stand where the adult model has them, not stretched beyond them.
TEST_F(GardenModels, ATreeSavedInItsSpurtGrowsUpInTheAdultsShape) {
    HangSlots("object_al_tree2_young");
    HangSlots("object_al_tree2_adult", true, 10.0f);
    for (const u8 saved : {u8{100}, u8{153}, u8{255}}) {
        u8 record[8] = {2, 2, saved, 60, 0, 0, 0, 0};
        const KZS_VECTOR at = {0.0f, 1.1f, 0.0f};
        Task* t = GrowTreeCreate(&at, record);
        ASSERT_NE(t, nullptr) << int(saved);
        t->exec(t);
        EXPECT_EQ(record[1], 3) << int(saved); // adult
        const KZS_OBJECT* morph = AlTreeWorkOf(t)->morph;
        ASSERT_NE(morph, nullptr);
        const KZS_OBJECT* node = morph->child;
        for (int i = 0; i < 3; i++, node = node->sibling) {
            ASSERT_NE(node, nullptr) << int(saved);
            EXPECT_NEAR(node->pos[1], adultSlots[i].pos[1], 0.01f) << int(saved) << " slot " << i;
        }
        TaskRelease(t);
    }
}

TEST_F(GardenModels, FruitPositionsAreTheModelsSlotNodes) {
    HangSlots("object_al_tree2_young");
    u8 record[8] = {2, 3, 30, 60, 40, 40, 40, 0x40}; // a quarter turn
    const KZS_VECTOR at = {10.0f, 1.1f, 20.0f};
    Task* t = GrowTreeCreate(&at, record);
    ASSERT_NE(t, nullptr);
    const struct {
        s32 slot;
        KZS_VECTOR expected;
    } rows[] = {
        // (5, 10, 0) turned a quarter about y is (0, 10, -5).
        {0, {10.0f, 8.5f, 15.0f}},
        {1, {10.0f, 10.5f, 25.0f}},
        {2, {14.0f, 6.5f, 20.0f}},
        {3, {10.0f, 0.0f, 20.0f}}, // no fourth node
    };
    for (const auto& r : rows) {
        KZS_VECTOR p{};
        GrowTreeFruitPos(&p, t, r.slot);
        EXPECT_NEAR(p.x, r.expected.x, 1e-3f) << r.slot;
        EXPECT_NEAR(p.y, r.expected.y, 1e-3f) << r.slot;
        EXPECT_NEAR(p.z, r.expected.z, 1e-3f) << r.slot;
    }
    TaskRelease(t);
}

// A ripe fruit that drops starts where it hung, at its slot's node 1.5 lower, though its slot
// is already waiting to start again (growth below 0) when the place is taken.
TEST_F(GardenModels, ADroppedFruitStartsAtItsSlotsNode) {
    HangSlots("object_al_tree2_young");
    u8 record[8] = {2, 3, 30, 60, 100, 0xF6, 0xF6, 0x40}; // slot 0 ripe (2.0), the others waiting
    const KZS_VECTOR at = {10.0f, 1.1f, 20.0f};
    ScriptedRandom random({16}); // each draw 16 / 32768, below the ripe fruit's chance of 0.002
    Task* t = GrowTreeCreate(&at, record);
    ASSERT_NE(t, nullptr);
    t->exec(t); // its first step's timer leaves remainder 1 by 10: the ripe fruit drops
    EXPECT_LT(AlTreeWorkOf(t)->slots[0].growth, 0.0f);
    Task* fruit = TaskFindByName("ALO_FruitExecutor");
    ASSERT_NE(fruit, nullptr);
    // (5, 10, 0) turned a quarter about y is (0, 10, -5), from the tree's place (10, 0, 20).
    EXPECT_NEAR(fruit->data1->pos.x, 10.0f, 1e-3f);
    EXPECT_NEAR(fruit->data1->pos.y, 8.5f, 1e-3f);
    EXPECT_NEAR(fruit->data1->pos.z, 15.0f, 1e-3f);
    TaskRelease(t);
}

// Whatever levels the caller holds, a slot node that takes the matrix stack's last slot leaves
// them in place: the fruit's own level is taken only where the stack has one.
TEST_F(GardenModels, FruitPositionsLeaveTheCallersLevelsAtAnyDepth) {
    HangSlots("object_al_tree2_young");
    u8 record[8] = {2, 3, 30, 60, 40, 40, 40, 0x40};
    const KZS_VECTOR at = {10.0f, 1.1f, 20.0f};
    Task* t = GrowTreeCreate(&at, record);
    ASSERT_NE(t, nullptr);
    for (int depth = 0; depth < KZ_MATRIX_STACK_SLOTS; ++depth) {
        ASSERT_EQ(kzInitMatrixStack(), 1);
        for (int k = 0; k < depth; ++k)
            ASSERT_EQ(kzPushMatrix(), 1);
        KZS_MATRIX* const before = kzMatrixStack.current;
        KZS_VECTOR p{};
        GrowTreeFruitPos(&p, t, 0);
        EXPECT_EQ(kzMatrixStack.current, before) << depth;
    }
    TaskRelease(t);
}

// A chain of slot nodes that loops (damaged data): the tree export is not taken whole, so no slot
// is found on it and every slot gives the tree's place.
TEST_F(GardenModels, ALoopingSlotChainEnds) {
    HangSlots("object_al_neut_tree"); // the fixed garden tree: walked in the data module itself
    slots[2].sibling = &slots[0];
    u8 record[8] = {8, 5, 0, 0, 40, 40, 40, 0x40};
    const KZS_VECTOR at = {10.0f, 1.1f, 20.0f};
    Task* t = GrowTreeCreate(&at, record);
    ASSERT_NE(t, nullptr);
    const struct {
        s32 slot;
        KZS_VECTOR expected;
    } rows[] = {{0, {10.0f, 0.0f, 20.0f}}, {5000, {10.0f, 0.0f, 20.0f}}};
    for (const auto& r : rows) {
        KZS_VECTOR p{};
        GrowTreeFruitPos(&p, t, r.slot);
        EXPECT_NEAR(p.x, r.expected.x, 1e-3f) << r.slot;
        EXPECT_NEAR(p.y, r.expected.y, 1e-3f) << r.slot;
        EXPECT_NEAR(p.z, r.expected.z, 1e-3f) << r.slot;
    }
    TaskRelease(t);
}

// The surprise box, made as the neutral garden's toy of kind 8: a show-off touch arms its spring
// figure half the time and it opens after 30 to 150 frames; only an armed figure startles the
// creatures (one field as the lid passes frame 1) and draws, jumping out of the open box; the lid
// holds at its motion's last frame for 60 frames and closes, and the box is closed again.
TEST_F(GardenModels, SurpriseBoxOpensWithOrWithoutItsFigure) {
    const struct {
        s32 random; // the first draw: below 16384 arms the figure
        bool armed;
    } rows[] = {{0, true}, {32000, false}};
    const auto* lid = static_cast<const KZS_MOTION*>(GetDataExport("motion_al_box_lid"));
    ASSERT_NE(lid, nullptr);
    const ColliShape touch = ColliTestShape(COLLI_FORM_SPHERE, 1.0f);
    for (const auto& r : rows) {
        ScriptedRandom rnd({r.random, 0});
        const KZS_VECTOR at = {9.0f, 0.0f, -116.0f};
        Task* box = GardenToyCreate(8, &at);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(AlBoxTask, box);
        EXPECT_EQ(box->disp, AlBoxDisplay);
        EXPECT_EQ(Draw([&] { box->disp(box); }), (Counts{{kFace, 12}})); // box and lid
        Task* creature = ColliTestObject(5, &touch, 1);
        ASSERT_NE(creature, nullptr);
        creature->data1->colli->shapes[0].tag = AL_FIELD_SHOW_OFF;
        ColliInjectHit(box, 0, creature, 0);
        box->exec(box);
        TaskRelease(creature);
        ASSERT_EQ(box->data1->action, 1);
        EXPECT_EQ(box->data1->timer, 30);
        const int fieldsBefore = TaskCountByName("AL_FieldExecutor");
        int frames = 0, fields = 0;
        while (box->data1->action != 3 && frames < 400) {
            box->exec(box);
            fields = TaskCountByName("AL_FieldExecutor") - fieldsBefore;
            ++frames;
        }
        EXPECT_EQ(box->data1->action, 3);
        // 30 frames' wait, then the lid opens 0.3 a frame to its last frame.
        EXPECT_EQ(frames, 30 + static_cast<int>(static_cast<f32>(lid->frameCount - 1) / 0.3f) + 1) << r.armed;
        EXPECT_EQ(fields, r.armed ? 1 : 0);
        EXPECT_EQ(Draw([&] { box->disp(box); }), (Counts{{kFace, r.armed ? 18 : 12}})) << r.armed;
        for (frames = 0; box->data1->action != 0 && frames < 5000; ++frames)
            box->exec(box);
        EXPECT_EQ(box->data1->action, 0);
        EXPECT_EQ(Draw([&] { box->disp(box); }), (Counts{{kFace, 12}}));
        TaskRelease(box);
        EXPECT_EQ(AlBoxTask, nullptr);
    }
}

// A model posed by a motion draws its strips with their culling and leaves culling off after it,
// as every garden model draw does: the library's draws after it cull nothing.
TEST_F(GardenModels, PosedModelsLeaveCullingOff) {
    auto* lid = static_cast<KZS_OBJECT*>(GetDataExport("object_al_box_lid"));
    auto* motion = static_cast<KZS_MOTION*>(GetDataExport("motion_al_box_lid"));
    ASSERT_TRUE(lid && motion);
    const KZS_MOTION_LINK pair = {motion, motion, 0.0f, 1.0f};
    const struct {
        const char* what;
        std::function<void()> draw;
    } rows[] = {
        {"posed", [&] { AlObjectMotionDraw(lid, motion, 1.0f); }},
        {"blended", [&] { AlObjectMotionBlendDraw(&pair, lid, 0.5f); }},
    };
    for (const auto& r : rows) {
        CullModeSet(0); // as the program's start-up leaves it
        EXPECT_EQ(Draw(r.draw), (Counts{{kFace, 6}})) << r.what;
        const u32 cull = fx.gpu.renderStates[(int)plat::GpuRenderState::CullMode];
        EXPECT_TRUE(cull != plat::GpuCullCw && cull != plat::GpuCullCcw) << r.what;
    }
}

// The lobby's gates and exit draw their models: the hero gate its two turning parts, the dark gate
// two signs blended between neighbouring frames (one frame each while the phase is 0), the exit its
// ring of eight sprites.
TEST_F(GardenModels, LobbyGatesAndExitDraw) {
    const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    const struct {
        s32 area; // 0: the exit
        int execs;
        Counts expected;
    } rows[] = {
        {GARDEN_AREA_NEUT, 0, {{kFace, 6}}},
        {GARDEN_AREA_HERO, 0, {{kFace, 18}}},
        {GARDEN_AREA_KINDER, 0, {{kFace, 6}}},
        {GARDEN_AREA_DARK, 0, {{kFace, 6}, {kTinted, 2}}},
        {GARDEN_AREA_DARK, 1, {{kFace, 6}, {kTinted, 4}}},
        {0, 0, {{kFace, 6 + 8}}}, // the exit's six faces and eight sprites
    };
    for (const auto& r : rows) {
        Task* t = r.area ? LobbyGateCreate(r.area, &at) : LobbyExitCreate(&at);
        ASSERT_NE(t, nullptr) << r.area;
        ASSERT_NE(t->disp, nullptr) << r.area;
        for (int i = 0; i < r.execs; i++)
            t->exec(t);
        EXPECT_EQ(Draw([&] { t->disp(t); }), r.expected) << r.area << " " << r.execs;
        TaskRelease(t);
    }
}

// A player touching a lobby gate is sent to its area at once; the dark gate ignores him while its
// sign runs its first 11 frames (0.4 a frame: the 28th frame is the first to send).
TEST_F(GardenModels, LobbyGatesSendAPlayerOnButTheDarkGateNotAtFirst) {
    const ColliShape body = ColliTestShape(COLLI_FORM_SPHERE, 1.0f);
    const struct {
        s32 area;
        int firstSending; // the frame whose touch sends the player
    } rows[] = {{GARDEN_AREA_NEUT, 1}, {GARDEN_AREA_HERO, 1}, {GARDEN_AREA_DARK, 28}, {GARDEN_AREA_KINDER, 1}};
    for (const auto& r : rows) {
        GardenArea = GardenAreaRequested = GARDEN_AREA_LOBBY;
        const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
        Task* gate = LobbyGateCreate(r.area, &at);
        ASSERT_NE(gate, nullptr) << r.area;
        Task* player = ColliTestObject(0, &body, 1); // kind 0: a player
        ASSERT_NE(player, nullptr);
        int frame = 0;
        while (GardenAreaRequested == GARDEN_AREA_LOBBY && frame < 60) {
            ColliInjectHit(gate, 0, player, 0);
            gate->exec(gate);
            ++frame;
        }
        EXPECT_EQ(GardenAreaRequested, r.area);
        EXPECT_EQ(frame, r.firstSending) << r.area;
        TaskRelease(player);
        TaskRelease(gate);
    }
}

// The item icon row: one icon per carried-items entry in the gardens, the kindergarten and the
// lobby while it may show; none in the race area or while hidden.
// The garden's 2D helpers draw with a sheet only when its archive loaded: without it the digits
// and the window frame draw nothing (no plain white quads), with it each piece is one sprite.
TEST_F(GardenModels, TwoDHelpersDrawOnlyWithALoadedSheet) {
    for (bool loaded : {false, true}) {
        if (loaded) SheetsLoad();
        const size_t before = fx.gpu.draws.size();
        PemuDigits4Draw(1234, 100.0f, 100.0f, 0xFFFFFFFFu);
        AlFrameRowDraw(0, 100.0f, 140.0f, 64.0f, 16.0f, -1.5f);
        EXPECT_EQ(fx.gpu.draws.size() - before, loaded ? 4u + 3u : 0u) << loaded;
    }
}

TEST_F(GardenModels, ItemIconRowShowsTheCarriedItems) {
    SheetsLoad();
    ShopBlock* shop = ShopBlockCurrent();
    ASSERT_NE(shop, nullptr);
    const ShopBlock kept = *shop;
    shop->carriedCount = 3;
    const u8 items[3][2] = {{1, 0}, {3, 2}, {7, 1}};
    std::memcpy(shop->carried, items, sizeof items);
    EXPECT_EQ(AlItemIconSprite(items[0]), 4);
    EXPECT_EQ(AlItemIconSprite(items[1]), 5);
    EXPECT_EQ(AlItemIconSprite(items[2]), 3);
    const u8 other[2] = {9, 0};
    EXPECT_EQ(AlItemIconSprite(other), 6);
    const struct {
        s32 area, visible;
        int icons;
    } rows[] = {{GARDEN_AREA_LOBBY, 1, 3}, {GARDEN_AREA_KINDER, 1, 3}, {GARDEN_AREA_RACE, 1, 0},
                {GARDEN_AREA_LOBBY, 0, 0}};
    const s32 keptVisible = AlItemIconVisible;
    for (const auto& r : rows) {
        GardenArea = r.area;
        AlItemIconVisible = r.visible;
        const size_t before = fx.gpu.draws.size();
        AlItemIconDisplay(nullptr);
        EXPECT_EQ(fx.gpu.draws.size() - before, static_cast<size_t>(r.icons)) << r.area << " " << r.visible;
    }
    AlItemIconVisible = keptVisible;
    *shop = kept;
}

// The area title fades in and out: its sprite carries the title's alpha of the frame, 4 more a
// frame from 0 up to full and 4 less a frame back down.
TEST_F(GardenModels, AreaTitleSpriteCarriesItsAlpha) {
    const std::vector<uint8_t> archive = PrsEncode(PlainArchiveImage(1, 500));
    res.Put("al_stagetitle_gneut_e_tex.PRS", std::string(archive.begin(), archive.end()));
    ASSERT_EQ(AreaTitleShow(1, 2), 1);
    Task* title = AreaTitleTask;
    ASSERT_NE(title, nullptr);
    auto alphaAfter = [&](int frames) -> int {
        for (int i = 0; i < frames; i++) title->exec(title);
        const size_t before = fx.gpu.draws.size();
        title->disp(title);
        if (fx.gpu.draws.size() != before + 1) return -1;
        const plat::GpuDrawRecord& d = fx.gpu.draws[before];
        uint32_t colour = 0;
        std::memcpy(&colour, d.vertices.data() + 12, 4); // A8R8G8B8 after the position
        return static_cast<int>(colour >> 24);
    };
    EXPECT_EQ(alphaAfter(3), 4);    // loaded, waited, the first step of the fade
    EXPECT_EQ(alphaAfter(10), 44);
    EXPECT_EQ(alphaAfter(53), 255); // full, then held
    EXPECT_EQ(alphaAfter(4), 247);  // two frames held, then fading out
    TaskRelease(title);
}

// The race entrance's lamp wall, its gate posed by its opening motion and its elevator (frame, two
// doors and platform) draw their models.
TEST_F(GardenModels, EntranceLampGateAndElevatorDraw) {
    Task* lamp = EntranceLampCreate(-41.0f, 24.0f, -101.5f);
    Task* gate = EntranceGateCreate();
    Task* lift = EntranceElevatorCreate();
    ASSERT_TRUE(lamp && gate && lift);
    const struct {
        Task* task;
        int faces;
    } rows[] = {{lamp, 6}, {gate, 6}, {lift, 24}};
    for (const auto& r : rows) {
        ASSERT_NE(r.task->disp, nullptr);
        EXPECT_EQ(Draw([&] { r.task->disp(r.task); }), (Counts{{kFace, r.faces}})) << r.task->name;
    }
    TaskRelease(lamp);
    TaskRelease(gate);
    TaskRelease(lift);
    if (EntranceLampManager) TaskRelease(EntranceLampManager);
}

// The ring counter installs its display on its first frame: its panel's three pieces and a digit per
// shown place. Rolling from 9 to 10 both places roll: the units' 9 slides out over the 0 sliding in
// (two glyph parts), the blank tens place lets its 1 slide in (one); at rest 10 shows two digits.
TEST_F(GardenModels, RingCounterRollsFrom9To10) {
    const u32 kept = RingStore;
    RingStore = 9;
    RingCounterShow(100.0f, 40.0f, 0);
    ASSERT_NE(RingCounterTask, nullptr);
    Task* t = RingCounterTask;
    t->exec(t);
    ASSERT_EQ(t->disp, RingCounterDisplay);
    auto* counterList = static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_al_ring_counter"));
    ASSERT_NE(counterList, nullptr);
    SheetsLoad({counterList});
    auto sprites = [&] {
        const size_t before = fx.gpu.draws.size();
        t->disp(t);
        return static_cast<int>(fx.gpu.draws.size() - before);
    };
    t->exec(t);
    EXPECT_EQ(sprites(), 3 + 1);
    RingStoreSet(10);
    const int steps[] = {3 + 3, 3 + 3, 3 + 2, 3 + 2}; // phase 1, 2, 3 (all in), then at rest
    for (int expected : steps) {
        t->exec(t);
        EXPECT_EQ(sprites(), expected) << int(RingCounter.phase);
    }
    EXPECT_EQ(RingCounter.shown, 10);
    RingCounterHide();
    RingStore = kept;
}

// The television, radio cassette and the garden's ball draw the data module's toy models (the ball
// its garden's by the area; none outside the gardens). The television's screen, a model of its own
// in this module, is drawn with the set.
TEST_F(GardenModels, ToysDrawTheirModels) {
    const KZS_VECTOR at = {0.0f, 1.5f, 0.0f};
    const struct {
        Task* (*create)(const KZS_VECTOR*);
        s32 area;
        int faces;
    } rows[] = {{TvCreate, 1, 6 + 6}, {RadioCreate, 1, 6}, {[](const KZS_VECTOR* p) { return BallCreate(p, nullptr); }, 2, 6},
                {[](const KZS_VECTOR* p) { return BallCreate(p, nullptr); }, 7, 0},
                // a soap bubble: one blended sprite
                {[](const KZS_VECTOR* p) { return ShabonCreate(p, nullptr); }, 1, 1}};
    for (const auto& r : rows) {
        GardenArea = GardenAreaRequested = r.area;
        Task* t = r.create(&at);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(Draw([&] { t->disp(t); }), (r.faces ? Counts{{kFace, r.faces}} : Counts{})) << r.area;
        TaskRelease(t);
    }
    // A screen hung in the set's tree is drawn by the set, not a second time.
    auto* set = static_cast<KZS_OBJECT*>(DllSymbol("object_al_toy_tv"));
    auto* screen = static_cast<KZS_OBJECT*>(DllSymbol("object_al_toy_tv_screen"));
    ASSERT_TRUE(set && screen && !set->child);
    set->child = screen;
    GardenArea = GardenAreaRequested = 1;
    Task* tv = TvCreate(&at);
    ASSERT_NE(tv, nullptr);
    EXPECT_EQ(Draw([&] { tv->disp(tv); }), (Counts{{kFace, 6 + 6}}));
    set->child = nullptr;
    TaskRelease(tv);
}

// A garden drive draws its kind's model of the data module, the one the stage drives draw (the
// library's chunk walk of a box), whole and while it shrinks away; shrunk to nothing it draws none.
TEST_F(GardenModels, ADriveDrawsItsKindsModel) {
    const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    for (s32 kind = 0; kind < 4; kind++) {
        Task* t = VendraDriveCreate(kind, &at, nullptr, nullptr);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->disp, nullptr);
        EXPECT_EQ(Draw([&] { t->disp(t); }), (Counts{{kBox, 1}})) << kind;
        t->data1->scale.x = 0.5f;
        EXPECT_EQ(Draw([&] { t->disp(t); }), (Counts{{kBox, 1}})) << kind;
        t->data1->scale.x = 0.0f;
        EXPECT_EQ(Draw([&] { t->disp(t); }), Counts{}) << kind;
        TaskRelease(t);
    }
}

// The transporter machine draws its body, its button and its lid (beside the port's cube).
TEST_F(GardenModels, TransporterMachineDrawsBodyButtonAndLid) {
    const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    Task* t = OdekakeMachineCreate(&at, 0);
    ASSERT_NE(t, nullptr);
    t->exec(t); // the first frame sets the machine up
    ASSERT_EQ(t->disp, OdekakeMachineDisplay);
    Counts drawn = Draw([&] { t->disp(t); });
    EXPECT_EQ(drawn[kFace], 18);
    TaskRelease(t);
}

// A small animal draws its species' model posed by its motion controller (the library's chunk walk);
// its motion table holds the species' idle, walk (twice) and struggle motions of the data module,
// each looping over its 60 frames.
TEST_F(GardenModels, SmallAnimalsDrawTheirSpecies) {
    const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    for (s32 species : {0, 20}) {
        Task* t = AL_MinimalCreate(species, &at, 0, nullptr, nullptr);
        ASSERT_NE(t, nullptr) << species;
        EXPECT_EQ(Draw([&] { t->disp(t); }), (Counts{{kBox, 1}})) << species;
        const AlAnimalWork* w = AlAnimalWorkOf(t);
        const char* const kinds[4] = {"idle", "walk", "walk", "struggle"};
        for (int i = 0; i < 4; ++i) {
            char name[40];
            std::snprintf(name, sizeof name, "motion_al_animal%02d_%s", species, kinds[i]);
            ASSERT_NE(GetDataExport(name), nullptr) << name;
            EXPECT_EQ(w->table[i].motion, GetDataExport(name)) << name;
            EXPECT_EQ(w->table[i].playMode, MOTION_PLAY_LOOP) << name;
            EXPECT_FLOAT_EQ(w->table[i].end, 59.0f) << name;
        }
        EXPECT_EQ(w->motion.motion, GetDataExport(species ? "motion_al_animal20_walk" : "motion_al_animal00_walk"));
        TaskRelease(t);
    }
}

// An egg draws the module's egg model still, posed by its shake and hatch motions while it shakes
// and hatches, and the broken shell's model once hatched; each is one box in the garden's walk.
TEST_F(GardenModels, AnEggDrawsItsModelsByState) {
    ASSERT_NE(GetDataExport("motion_al_egg_shake"), nullptr);
    EXPECT_EQ(static_cast<KZS_MOTION*>(GetDataExport("motion_al_egg_shake"))->frameCount, 30u);
    u8 genes[PEMU_GENE_BYTES]{};
    PemuSlot slot{};
    PemuGenesNew(genes);
    const f32 p[3] = {0.0f, 0.0f, 0.0f};
    Task* t = PemuZivCreate(genes, &slot, 0, p, 0);
    ASSERT_NE(t, nullptr);
    for (u8 state : {0, 3, 4, 6, 8}) {
        t->data1->action = state;
        EXPECT_EQ(Draw([&] { t->disp(t); }), (Counts{{kFace, 6}})) << int(state);
    }
    // At a full matrix stack the egg takes no level and leaves the caller's one as it was.
    ASSERT_EQ(kzInitMatrixStack(), 1);
    while (kzPushMatrix()) {
    }
    KZS_MATRIX* top = kzMatrixStack.current;
    kzTranslate(top, 0.0f, 7.0f, 0.0f);
    const KZS_MATRIX before = *top;
    t->data1->action = 0;
    t->disp(t);
    EXPECT_EQ(kzMatrixStack.current, top);
    EXPECT_EQ(std::memcmp(top, &before, sizeof before), 0);
    ASSERT_EQ(kzInitMatrixStack(), 1);
    TaskRelease(t);
}

// The rocking horse is set up standing idle on the data module's idle motion; its rocking entry
// holds the module's rocking motion.
TEST_F(GardenModels, TheRockingHorsesMotionsAreTheModules) {
    const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    Task* t = HorseCreate(&at);
    ASSERT_NE(t, nullptr);
    t->exec(t); // its first frame sets it up
    // The horse's record: the common record, then its motion controller and table.
    const auto* ctrl = reinterpret_cast<const MotionCtrl*>(reinterpret_cast<const char*>(t->data1) + sizeof(TaskData1));
    const auto* table = reinterpret_cast<const MotionEntry*>(ctrl + 1);
    ASSERT_NE(GetDataExport("motion_al_toy_horse_idle"), nullptr);
    EXPECT_EQ(ctrl->motion, GetDataExport("motion_al_toy_horse_idle"));
    EXPECT_EQ(table[4].motion, GetDataExport("motion_al_toy_horse_idle"));
    EXPECT_EQ(table[3].motion, GetDataExport("motion_al_toy_horse_rock"));
    EXPECT_FLOAT_EQ(table[3].end, 59.0f);
    TaskRelease(t);
}

} // namespace

namespace {
// The transporter menu's widgets keep the master's busy flag up while they open and draw their
// panels: the title bar (plate, edge, caption), a bar (plate, and its pulsing highlight under the
// cursor), the goodbye window (frame, nine row lines, icon), the parameter window (frame, rows and
// its content), and the background's tiles on screen with the button hints. When the choice is
// made they close, raising the flag again, and retire.
TEST_F(GardenModels, TransporterMenuWidgetsOpenDrawAndClose) {
    SheetsLoad();
    OdekakeMasterCreate();
    ASSERT_NE(Odekake, nullptr);
    s32 available[2] = {1, 0};
    Task* title = LargeTitleBarCreate(0, 650.0f, 66.0f);
    Task* bars[2] = {MainMenuBarCreate(0, 320.0f, 209.0f, 38, &available[0]),
                     MainMenuBarCreate(1, 320.0f, 265.0f, 46, &available[1])};
    Task* goodbye = SayounaraWindowCreate(480.0f, 248.0f);
    Task* param = OdekakeParamWindowCreate(160.0f, 248.0f);
    ASSERT_TRUE(title && bars[0] && bars[1] && goodbye && param);
    EXPECT_EQ(SayounaraWindowCreate(0.0f, 0.0f), nullptr); // one at a time
    EXPECT_EQ(OdekakeParamWindowCreate(0.0f, 0.0f), nullptr);
    Task* bg = TaskFindByName("BGExecutor");
    ASSERT_NE(bg, nullptr);
    std::vector<Task*> all = {title, bars[0], bars[1], goodbye, param, bg};
    // One frame of the widgets; whether any of them raised the busy flag.
    const auto frame = [&] {
        Odekake->busy = 0;
        for (Task* t : all)
            if (t->exec != TaskRelease) t->exec(t); // a retired widget waits for the level's pass
        return Odekake->busy != 0;
    };
    const auto draws = [&](Task* t) {
        const size_t before = fx.gpu.draws.size();
        t->disp(t);
        return static_cast<int>(fx.gpu.draws.size() - before);
    };
    EXPECT_TRUE(frame());
    int opening = 1;
    while (frame() && opening < 200)
        ++opening;
    EXPECT_GT(opening, 46 + 184 / 20); // the last bar's delay and its widening at least
    EXPECT_LT(opening, 200);
    const auto* t = reinterpret_cast<const OdekakeWidgetWork*>(title->work56);
    EXPECT_EQ(t->x, 88.0f);
    EXPECT_EQ(t->glow, 1.0f);
    EXPECT_EQ(draws(title), 3);
    EXPECT_EQ(draws(bars[0]), 2); // under the cursor (0): plate and highlight
    EXPECT_EQ(draws(bars[1]), 1);
    EXPECT_EQ(draws(goodbye), 1 + 9 + 1);
    EXPECT_GT(draws(param), 1 + 9);
    // The background: 3 x 3 of its 5 x 5 tiles start on screen (from (0, 480) up and right in
    // steps of 230), under the button hints.
    const size_t hintsFrom = fx.gpu.draws.size();
    ButtonHintsDraw(0xFFFFFFFFu, 1, 1, 1);
    const int hints = static_cast<int>(fx.gpu.draws.size() - hintsFrom);
    EXPECT_EQ(draws(bg), 9 + hints);

    OdekakeLeave();
    EXPECT_TRUE(frame());
    int closing = 1;
    while (frame() && closing < 300)
        ++closing;
    EXPECT_GT(closing, 60); // the windows wait 60 frames before they fade
    EXPECT_LT(closing, 300);
    for (Task* w : {title, bars[0], bars[1], goodbye, param})
        EXPECT_EQ(w->exec, TaskRelease);
    EXPECT_NE(bg->exec, TaskRelease); // the background stays with the master
}
} // namespace

namespace {
// The stadium: the guide robot draws its model posed by its motion; the menu's widgets draw their
// sprites once open (banner: body, two caps, two ornaments, caption; back button: body, two caps,
// caption; an arrow: its 13 segments, head and caption) and none before they fade in.
TEST_F(GardenModels, StadiumRobotAndMenuWidgetsDraw) {
    SheetsLoad({&StadiumObjTexList});
    Task* robot = CaveBlinketCreate(0.0f, 0.0f, 0.0f);
    ASSERT_NE(robot, nullptr);
    ASSERT_NE(robot->disp, nullptr);
    robot->exec(robot);
    EXPECT_EQ(Draw([&] { robot->disp(robot); }), (Counts{{kBox, 1}}));

    CaveMenuCreate();
    ASSERT_NE(CaveMenu, nullptr);
    const char* const names[] = {"WelcomeExecutor", "BackButtonExecutor", "CaveArrowExecutor"};
    std::vector<Task*> widgets;
    for (const char* n : names)
        for (Task* t : TaskRingLive(TaskLevelHeads[3], n))
            widgets.push_back(t);
    ASSERT_EQ(widgets.size(), 4u);
    const auto sprites = [&](Task* t) {
        const size_t before = fx.gpu.draws.size();
        t->disp(t);
        return static_cast<int>(fx.gpu.draws.size() - before);
    };
    for (Task* t : widgets)
        EXPECT_EQ(sprites(t), 0) << t->name; // still waiting
    for (int i = 0; i < 60; ++i)
        for (Task* t : widgets)
            t->exec(t);
    const struct {
        const char* name;
        int sprites;
    } rows[] = {{"WelcomeExecutor", 3 + 2 + 1}, {"BackButtonExecutor", 3 + 1}, {"CaveArrowExecutor", 13 + 1 + 1}};
    for (const auto& r : rows)
        EXPECT_EQ(sprites(TaskFindByName(r.name)), r.sprites) << r.name;
}
} // namespace

namespace {
// The race entrance menu's panels draw their sprites of the entrance sheets: a race-type bar its
// body (three pieces), ring and label, and under the cursor also its highlight frame (three) and
// the ring's back and glow; the exit bar adds its sign. On the beginner course select a title
// plate is one sprite; a plate its body (three), end and label, under the cursor also its
// highlight (three) and marker; a level row its back (three) and a marker and number per level,
// under the cursor its highlight (three) and the cursor's ring. The creature select's header bars
// draw their band, title row and icon.
TEST_F(GardenModels, EntranceMenuPanelsDrawTheirSprites) {
    SheetsLoad();
    u8* progress = GardenRecordCurrent()->raceBlock;
    const std::vector<u8> kept(progress, progress + 32);
    std::memset(progress, 0, 32);
    progress[0] = 1; // the beginner race alone is open, no level won
    std::memset(progress + 6, 0xFF, 26);
    const s32 keptMode = GardenEntryMode;
    const u8 keptType = RaceType;
    GardenEntryMode = 0;
    ASSERT_EQ(EntranceMenuStart(), 1);
    Task* manager = EntranceMenu->manager;
    const auto sprites = [&](Task* t) {
        const size_t before = fx.gpu.draws.size();
        t->disp(t);
        return static_cast<int>(fx.gpu.draws.size() - before);
    };
    const auto settle = [&](int frames) {
        for (int i = 0; i < frames; ++i)
            for (Task* t : TaskRingLive(manager->child))
                t->exec(t);
    };
    RaceKindListOpen(manager);
    std::vector<Task*> bars = TaskRingLive(manager->child);
    ASSERT_EQ(bars.size(), 2u); // beginner and exit
    settle(160);
    EXPECT_EQ(sprites(bars[0]), 3 + 1 + 1);
    EXPECT_EQ(sprites(bars[1]), 3 + 1 + 1 + 1);
    manager->data1->action = 3; // the list is live: the cursor's bar (row 0) lights up
    settle(1);
    EXPECT_EQ(sprites(bars[0]), 3 + 3 + 3 + 1);
    {
        // The ring's glow (the ninth piece) is added onto the screen; the label after it blends again.
        const size_t end = fx.gpu.draws.size();
        EXPECT_EQ(fx.gpu.draws[end - 2].destBlend, (uint32_t)plat::GpuBlendOne);
        EXPECT_NE(fx.gpu.draws[end - 3].destBlend, (uint32_t)plat::GpuBlendOne);
        EXPECT_NE(fx.gpu.draws[end - 1].destBlend, (uint32_t)plat::GpuBlendOne);
    }
    EXPECT_EQ(sprites(bars[1]), 3 + 1 + 1 + 1);
    for (Task* t : bars)
        TaskRelease(t);

    RaceType = 0;
    EntranceMenu->levelCount = 3;
    EntranceMenu->row = EntranceMenu->column = 0;
    manager->data1->action = 18;
    CourseSelectOpen(manager);
    std::vector<Task*> items = TaskRingLive(manager->child);
    ASSERT_EQ(items.size(), 2u + 4u + 4u);
    settle(120);
    const std::vector<int> expected = {1, 1, 3 + 1 + 3 + 1 + 1, 3 + 3 * 2 + 3 + 1, 3 + 1 + 1, 3 + 3 * 2,
                                       3 + 1 + 1, 3 + 3 * 2, 3 + 1 + 1, 3 + 3 * 2};
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(sprites(items[i]), expected[i]) << i;
    for (Task* t : items)
        TaskRelease(t);

    // The header bars: the band's three pieces, the title row and the icon, once they show.
    Task* bars2[2] = {SelectTitleBarCreate(), SelectSubBarCreate(0)};
    ASSERT_TRUE(bars2[0] && bars2[1]);
    for (Task* t : bars2)
        EXPECT_EQ(sprites(t), 0);
    settle(1);
    for (Task* t : bars2)
        EXPECT_EQ(sprites(t), 3 + 1 + 1);
    TaskRelease(manager);
    std::memcpy(progress, kept.data(), kept.size());
    GardenEntryMode = keptMode;
    RaceType = keptType;
}
} // namespace

namespace {
// The creature select window draws its frame, its half's tabs (the neutral one alone while the
// hero and dark gardens are closed; all three once they are open), its eight cells, the button
// hints and the cursor.
TEST_F(GardenModels, SelectWindowDrawsTabsCellsAndHints) {
    SheetsLoad();
    GardenRecord* record = GardenRecordCurrent();
    const u32 keptOpen = record->openAreas;
    const size_t hintsFrom = fx.gpu.draws.size();
    ButtonHintsDraw(0xFFFFFFFFu, 1, 1, 1);
    const int hints = static_cast<int>(fx.gpu.draws.size() - hintsFrom);
    for (const auto& row : {std::pair<u32, int>{0u, 1}, {0x50u, 3}}) {
        record->openAreas = row.first;
        PemuSelectMenuOpen(PEMU_SELECT_ONE_RACE);
        ASSERT_NE(PemuSelect, nullptr);
        Task* window = TaskFindByName("PemuSelectWindowExec");
        ASSERT_NE(window, nullptr);
        for (int i = 0; i < 40; ++i)
            window->exec(window);
        const size_t before = fx.gpu.draws.size();
        window->disp(window);
        EXPECT_EQ(static_cast<int>(fx.gpu.draws.size() - before), 9 + row.second + 8 + hints + 1) << row.first;
        TaskReleaseAll();
    }
    record->openAreas = keptOpen;
}
} // namespace

namespace {
// The garden's window frame is nine pieces (three rows of left, stretched middle and right). The
// select window draws it whole; an entry port draws it once it shows (after 10 frames for port 0)
// and nothing before; the parameter window draws its top and bottom rows and between them one
// middle row per opened line, cut at the bottom row (3 frames: 40 pixels tall, 2 lines, of which
// only the first fits; 4 frames: 60 tall, 3 lines, two fit), and no content until it is open.
TEST_F(GardenModels, SelectMenuWindowsDrawTheGardenFrame) {
    SheetsLoad();
    const auto draws = [&](Task* t) {
        const size_t before = fx.gpu.draws.size();
        t->disp(t);
        return static_cast<int>(fx.gpu.draws.size() - before);
    };
    const auto run = [](Task* t, int frames) {
        for (int i = 0; i < frames; ++i)
            t->exec(t);
    };
    for (const auto& row : {std::pair<int, int>{3, 3 + 3 + 3}, {4, 3 + 2 * 3 + 3}}) {
        PemuSelectMenuOpen(PEMU_SELECT_ONE_RACE);
        Task* param = TaskFindByName("PemuParamWindowExec");
        ASSERT_NE(param, nullptr);
        run(param, row.first);
        EXPECT_EQ(draws(param), row.second) << row.first;
        TaskReleaseAll();
    }
    PemuSelectMenuOpen(PEMU_SELECT_PAIR);
    Task* port = TaskFindByName("EntryPortExec");
    ASSERT_NE(port, nullptr);
    run(port, 10);
    EXPECT_EQ(draws(port), 0); // not shown yet
    run(port, 12);
    EXPECT_EQ(draws(port), 9); // its frame; no creature chosen, so no name
    TaskReleaseAll();
}

// The yes/no choice box draws the garden frame (nine pieces) and the strip under the chosen line
// (three pieces) from its task's first frame while it is open, under either answer, and nothing
// once it has closed.
TEST_F(GardenModels, ChoiceBoxDrawsFrameAndChosenStrip) {
    SheetsLoad();
    ChoiceBoxOpen(80.0f, 240.0f, 120.0f);
    ASSERT_NE(ChoiceBoxTask, nullptr);
    EXPECT_EQ(ChoiceBoxTask->disp, nullptr);
    ChoiceBoxTask->exec(ChoiceBoxTask);
    ASSERT_NE(ChoiceBoxTask->disp, nullptr);
    const auto draws = [&] {
        const size_t before = fx.gpu.draws.size();
        ChoiceBoxTask->disp(ChoiceBoxTask);
        return static_cast<int>(fx.gpu.draws.size() - before);
    };
    EXPECT_EQ(draws(), 9 + 3);
    ChoiceBoxes[0].answer = 1;
    EXPECT_EQ(draws(), 9 + 3);
    ChoiceBoxClose();
    EXPECT_EQ(draws(), 0);
}
} // namespace
