// The kart mode through the program's own path: stage 71 started directly, the kart course's SET
// layout with its race starter, the course laid out, six karts on the grid, the count-down and the
// race decided on laps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "src/Cart/ModeMain/cartCar.h"
#include "src/Cart/ModeMain/cartJama.h"
#include "src/Cart/ModeMain/cartResult.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Cart/ModeMain/cart_draw.h"
#include "src/Cart/ModeMain/cart_layout.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/land.h"
#include "src/Cart/ModeMain/cartStartGoal.h"
#include "src/Cart/ModeMain/cart_course.h"
#include "src/Cart/ModeMain/cart_mode.h"
#include "src/Cart/ModeMain/cart_objects.h"
#include "src/a_window.h"
#include "src/adx.h"
#include "src/main_gc.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/ef_ringsparkle.h"
#include "src/OBJECT/fog_task.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/card.h"
#include "src/score.h"
#include "src/set.h"
#include "platform/system.h"
#include "src/sound.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/pad.h"
#include "src/particlecore.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/colli_inject.h"
#include "tests/support/game_scenario.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/screen_quads.h"
#include "tests/support/log_count.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"

namespace {

// The node a task holds in the dynamic collision list, or null.
const KZS_OBJECT* DynColliNodeOf(const Task* owner) {
    for (s16 i = 0; DynColliList && i < DynColliCount; ++i)
        if (DynColliList[i].owner == owner) return DynColliList[i].object;
    return nullptr;
}

class KartRace : public GameScenario {
  protected:
    // Starts the race of a kart-select course with the race starter and a start gate.
    void Race(s32 course, s32 character, s32 stageNumber = 71, const char* setFile = nullptr, s32 mission = -1) {
        stage.stage = stageNumber;
        stage.objectList = &KartObjectList;
        stage.setFirst = setFile                        ? setFile
                         : course == 0 ? "setCartMini1.bin"
                         : course == 1 ? "setCartMini2.bin"
                                       : "setCartMini3.bin";
        stage.setSecond = "setCartMini_u.bin";
        // A ring on player 1's line just ahead of it and one on the line of the CPU kart in slot 1.
        stage.setObjects = {{0, {0, 0, 0}, {0.0f, 0.0f, -50.0f}, {0, 0, 0}, "RESTART_OBJ"},
                            {0, {0, 0, 0}, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, "GATE"},
                            {0, {0, 0, 0}, {30.0f, 6.0f, -125.0f}, {0, 0, 0}, "CART RING"},
                            {0, {0, 0, 0}, {-50.0f, 6.0f, -165.0f}, {0, 0, 0}, "CART RING"}};
        for (const auto& o : extraObjects)
            stage.setObjects.push_back(o);
        // The race's own archives (the scenery's and the story course's objects), each of four
        // textures, unless a test leaves one out.
        u32 index = 3000;
        for (const char* name : {"bgCart", "bgEnkei", "cartObjModels"}) {
            index += 10;
            if (std::find(missingArchives.begin(), missingArchives.end(), name) != missingArchives.end()) continue;
            const std::vector<uint8_t> archive = PrsEncode(TextureArchiveImage(4, index));
            res.Put(std::string(name) + ".PRS", std::string(archive.begin(), archive.end()));
        }
        if (stageNumber == 70) { // two time gates on the story course
            stage.setObjects.push_back({0, {0, 0, 0}, {30.0f, 6.0f, -400.0f}, {0, 10.0f, 0}, "GATE2"});
            stage.setObjects.push_back({0, {0, 0, 0}, {30.0f, 6.0f, -600.0f}, {0, 150.0f, 0}, "GATE2"});
        }
        Start();
        KartMenuCourse = course;
        DirectStart = {stageNumber, character, mission >= 0 ? mission : stageNumber == 70 ? 4 : 0};
        if (TwoPlayerModeForRace) {
            ASSERT_GE(Until(5, [] { return GameModeState == GM_SESSION_NEW; }), 0);
            TwoPlayerMode = 1;
            Player2Char = 1;
        }
        ASSERT_GE(Until(400,
                        [] {
                            return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && KartTasks[0] &&
                                   (KartStoryRace || KartTasks[5]);
                        }),
                  0)
            << "state " << StageLoopState << " mode " << GameModeState << " stage " << StageNumber;
    }
    bool TwoPlayerModeForRace = false;
    decltype(StageFixture::setObjects) extraObjects; // further objects of the layout
    std::vector<std::string> missingArchives;         // race archives the data set lacks
    void StoryTimeOver(s16 lives, s32 wantState) {
        Race(0, 0, 70, "setCartPibbo_hd.bin");
        ASSERT_GE(Until(200, [] { return KartDropIn == 0; }), 0);
        Lives[0] = lives;
        KartTimeLeft = 2;
        ASSERT_GE(Until(5, [] { return TaskCountByName("CartTimeOverExec") == 1; }), 0);
        EXPECT_LE(KartTimeLeft, 0);
        EXPECT_EQ(KartWorkOf(KartTasks[0])->mode, KART_MODE_STOP);
        EXPECT_TRUE(VoiceQueued(1798));
        // 181 steps, the first in the frame the kart starts the time over.
        const s32 frames = Until(300, [] { return StageLoopState != 16; });
        EXPECT_EQ(frames, 180);
        EXPECT_EQ(StageLoopState, wantState);
    }
    static bool VoiceQueued(s32 clip) {
        if (!MusicStatePtr) return false;
        for (const VoiceChannel& v : MusicStatePtr->voice)
            if (v.clip == clip) return true;
        return false;
    }
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
        KartMenuCourse = 0;
        KartExChoice[0] = KartExChoice[1] = 0;
    }
};

// The mode runs on its own land of no entries drawn to 1000000. The player's kart (kind 6: a body
// with wheels and a shadow model) casts its shadow each frame as one projected light of range 50
// at its position and shows its four light sprites; the CPU karts have neither.
TEST_F(KartRace, ThePlayersKartCastsItsShadowAndShowsItsLights) {
    auto gpu = std::make_unique<GpuFixture>();
    Race(0, 1);
    ASSERT_NE(LandManagerTask, nullptr);
    ASSERT_NE(LandCurrent, nullptr);
    EXPECT_EQ(LandCurrent->count, 0);
    EXPECT_EQ(LandCurrent->drawDistance, 1000000.0f);
    KartWork* w = KartWorkOf(KartTasks[0]);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->args.kind, 6);
    EXPECT_EQ(w->hasWheels, 1);
    EXPECT_NE(w->modelNear, nullptr);
    EXPECT_NE(w->reflectTex, nullptr);
    EXPECT_EQ(KartWorkOf(KartTasks[1])->modelNear, nullptr);
    for (int f = 0; f < 3; ++f) {
        Frame();
        int shadows = 0;
        for (int i = 0; i < PointLightTable.count; ++i) {
            const PointLight& l = PointLightTable.lights[i];
            if (l.range == 50.0f) {
                ++shadows;
                EXPECT_EQ(l.position.x, KartTasks[0]->data1->pos.x);
                EXPECT_EQ(l.position.z, KartTasks[0]->data1->pos.z);
            }
        }
        EXPECT_EQ(shadows, 1) << f;
    }
    auto quads = [&] {
        const size_t before = gpu->gpu.draws.size();
        Frame();
        return gpu->VertexCountsSince(before, 4, 4)[4];
    };
    const int lit = quads();
    w->hasWheels = 0;
    EXPECT_EQ(lit - quads(), 4);
    w->hasWheels = 1;
    w->brake = 1;
    quads();
    EXPECT_EQ(ConstMaterialColour.a, 0.0f); // the brake light's colour is given back
}

// Without the kart data's special list the light sprites are not drawn (the sign shares the list
// and is refused likewise); the kart itself and its shadow are drawn as ever.
TEST_F(KartRace, WithoutTheSpecialListTheLightsAreNotDrawn) {
    auto gpu = std::make_unique<GpuFixture>();
    stage.dataModuleWithout = {"texlist_cartData_cartSpecial"};
    Race(0, 1);
    KartWork* w = KartWorkOf(KartTasks[0]);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->hasWheels, 1);
    auto quads = [&] {
        const size_t before = gpu->gpu.draws.size();
        Frame();
        return gpu->VertexCountsSince(before, 4, 4)[4];
    };
    quads();
    const int withWheels = quads();
    w->hasWheels = 0;
    EXPECT_EQ(withWheels - quads(), 0);
    w->hasWheels = 1;
}

// Without the course's texture list the course parts, the start gate, the panels and the
// decorations draw nothing, and without the effect's own list neither does the invincibility
// aura nor a sparkle; the list made current before each is left as it was.
TEST_F(KartRace, CourseModelsAndTheInvincibilityEffectWithoutTheirTextureListsDrawNothing) {
    auto gpu = std::make_unique<GpuFixture>();
    stage.dataModuleWithout = {"texlist_course", "texlist_cart_muteki"};
    extraObjects = {{0, {0, 0, 0}, {300.0f, 6.0f, 0.0f}, {5.0f, 0, 0}, "DASH PANEL"},
                    {0, {0, 0, 0}, {400.0f, 6.0f, 0.0f}, {5.0f, 3.0f, 0}, "JUMP PANEL"},
                    {0, {0, 0, 0}, {300.0f, 60.0f, 100.0f}, {2.0f, 0, 0}, "HIKOUSEN"},
                    {0, {0, 0, 0}, {300.0f, 6.0f, 200.0f}, {7.0f, 7.0f, 7.0f}, "KAKUSI"},
                    {0, {0, 0, 0}, {300.0f, 6.0f, 300.0f}, {0, 0, 0}, "KANBAN"}};
    Race(0, 0);
    KartWork* w = KartWorkOf(KartTasks[0]);
    ASSERT_NE(w, nullptr);
    w->invincible = 1;
    Task* muteki = KartMutekiCreate(w->args.slot);
    ASSERT_NE(muteki, nullptr);
    muteki->exec(muteki); // its first sparkles
    ASSERT_NE(muteki->child, nullptr);
    std::vector<std::pair<const char*, Task*>> displays = {{"course", nullptr}, {"gate", SetStatusTask(1)},
                                                           {"aura", muteki}, {"sparkle", muteki->child}};
    for (s32 i = 4; i <= 8; ++i)
        displays.push_back({"course object", SetStatusTask(i)});
    DrawCtrlFlags &= ~(u32)DRAWCTRL_SPHERE_CULL;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (const auto& [what, task] : displays) {
        SCOPED_TRACE(what);
        if (task) {
            ASSERT_NE(task->disp, nullptr);
        }
        kzSetTextureList(&other);
        const size_t before = gpu->gpu.draws.size();
        if (task)
            task->disp(task);
        else
            KartCourseDraw(nullptr);
        EXPECT_EQ(gpu->gpu.draws.size(), before);
        EXPECT_EQ(kzCurrentTexState->texList, &other);
    }
    w->invincible = 0;
}

// The kart's extra words and its shadow model are the data module's: a shadow record lying
// outside the module is not drawn (nor its projector registered), and a row of "exParam" past the
// module's data is not read.
TEST_F(KartRace, TheExtraWordsAndTheShadowAreReadWithinTheDataModule) {
    Race(0, 1);
    KartWork* w = KartWorkOf(KartTasks[0]);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->args.kind, 6);
    auto* exParam = static_cast<s32*>(GetDataExport("exParam"));
    ASSERT_NE(exParam, nullptr);
    s32& shadowWord = exParam[6 * KART_EXPARAM_WORDS + 5];
    const s32 kept = shadowWord;
    ASSERT_NE(kept, 0);
    auto shadows = [] {
        int n = 0;
        for (int i = 0; i < PointLightTable.count; ++i)
            n += PointLightTable.lights[i].range == 50.0f;
        return n;
    };
    Frame();
    EXPECT_EQ(shadows(), 1);
    KZS_OBJECT outside = *reinterpret_cast<const KZS_OBJECT*>(static_cast<uintptr_t>(static_cast<u32>(kept)));
    shadowWord = static_cast<s32>(reinterpret_cast<uintptr_t>(&outside));
    Frame();
    EXPECT_EQ(shadows(), 0);
    shadowWord = kept;
    Frame();
    EXPECT_EQ(shadows(), 1);
    // A kart kind whose models and texture list lie outside the module gets none of them.
    const u32 keptRow[KART_SPECIAL_WORDS] = {KartSpecialInfo[6][0], KartSpecialInfo[6][1], KartSpecialInfo[6][2],
                                             KartSpecialInfo[6][3], KartSpecialInfo[6][4], KartSpecialInfo[6][5],
                                             KartSpecialInfo[6][6]};
    KZS_TEXTURE_LIST outsideList = {};
    for (s32 k = 1; k <= 2; ++k)
        KartSpecialInfo[6][k] = static_cast<u32>(reinterpret_cast<uintptr_t>(&outside));
    KartSpecialInfo[6][3] = static_cast<u32>(reinterpret_cast<uintptr_t>(&outsideList));
    const KartCreateArgs args = {0, 6, 5, {0.0f, 0.0f, 0.0f}, {0, 0, 0}};
    TaskData1* player = PlayerData1Tbl[0];
    Task* extra = KartCreate(&args);
    PlayerData1Tbl[0] = player;
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(KartWorkOf(extra)->modelNear, nullptr);
    EXPECT_EQ(KartWorkOf(extra)->modelFar, nullptr);
    EXPECT_EQ(KartWorkOf(extra)->texList, nullptr);
    TaskRelease(extra);
    // The module's data ends after the first six rows of the extra words and the first two rows
    // of the kinds' special info: kind 6's rows lie past it.
    EXPECT_EQ(KartExParam(w, 0), 40);
    const void* bases[2] = {exParam, GetDataExport("specialInfo")};
    const u32 sizes[2] = {6 * KART_EXPARAM_WORDS * 4, 2 * KART_SPECIAL_WORDS * 4};
    ASSERT_NE(bases[1], nullptr);
    ConvertModuleSpansSet(bases, sizes, 2);
    EXPECT_EQ(KartExParam(w, 0), -1);
    EXPECT_EQ(KartExParam(w, 5), -1);
    KartSpecialInfoLoad();
    for (s32 k = 0; k < KART_SPECIAL_WORDS; ++k)
        EXPECT_EQ(KartSpecialInfo[6][k], 0u) << k;
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    for (s32 k = 0; k < KART_SPECIAL_WORDS; ++k)
        KartSpecialInfo[6][k] = keptRow[k];
}

// The course part table of the data module is read within it: a row's model, collision node and
// poster places that lie elsewhere are not taken (the part is laid out without them), and a row
// that lies past the module's data leaves no course.
TEST_F(KartRace, TheCoursePartTableIsReadWithinTheDataModule) {
    Start();
    auto* table = static_cast<u32*>(GetDataExport("CartCourseModels"));
    ASSERT_NE(table, nullptr);
    u32* row = &table[1 * KART_PART_ROW_WORDS];
    u32 kept[KART_PART_ROW_WORDS];
    std::memcpy(kept, row, sizeof kept);
    ASSERT_NE(kept[1], 0u);
    std::vector<u8> list(30, 1);
    ASSERT_EQ(KartCourseBuild(list.data(), 30), 1);
    EXPECT_EQ(KartParts[0].collision, reinterpret_cast<KZS_OBJECT*>(static_cast<uintptr_t>(kept[1])));
    // A model and a collision node outside the module, and four poster places outside it.
    KZS_OBJECT outside = *KartParts[0].collision;
    KartPosterPlace places[4] = {};
    row[0] = row[1] = static_cast<u32>(reinterpret_cast<uintptr_t>(&outside));
    row[25] = static_cast<u32>(reinterpret_cast<uintptr_t>(places));
    row[26] = 4;
    EXPECT_EQ(KartCourseBuild(list.data(), 30), 1);
    EXPECT_EQ(KartCourseLength, 30);
    s32 posters = 0;
    for (s32 i = 0; i < 30; ++i) {
        EXPECT_EQ(KartParts[i].model, nullptr) << i;
        EXPECT_EQ(KartParts[i].collision, nullptr) << i;
        for (s32 j = 0; j < 4; ++j)
            posters += KartParts[i].posters[j] != 0;
    }
    EXPECT_EQ(posters, 0);
    std::memcpy(row, kept, sizeof kept);
    // The module's data ends after row 1: a course of part 2 is not built.
    const void* bases[1] = {table};
    const u32 sizes[1] = {2 * KART_PART_ROW_WORDS * 4};
    ConvertModuleSpansSet(bases, sizes, 1);
    const u8 shortList[3] = {1, 2, 1};
    EXPECT_EQ(KartCourseBuild(shortList, 3), 0);
    EXPECT_EQ(KartCourseLength, 0);
    EXPECT_EQ(KartCourseBuild(list.data(), 30), 1);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
}

// A collision node of the data module whose collision model word leads outside its data collides
// nowhere: a course part takes no collision node, and a placed object (the time gate's frame) adds
// no node to the dynamic collision list; with its model within the data both are taken.
TEST_F(KartRace, ACollisionNodeWhoseModelLiesOutsideTheDataCollidesNowhere) {
    Start();
    auto* table = static_cast<u32*>(GetDataExport("CartCourseModels"));
    auto* gateFrame = static_cast<KZS_OBJECT*>(GetDataExport("cartCheckGateColli"));
    ASSERT_NE(table, nullptr);
    ASSERT_NE(gateFrame, nullptr);
    auto* partNode = reinterpret_cast<KZS_OBJECT*>(static_cast<uintptr_t>(table[1 * KART_PART_ROW_WORDS + 1]));
    ASSERT_NE(partNode, nullptr);
    void* const partModel = partNode->model;
    void* const gateModel = gateFrame->model;
    ASSERT_NE(partModel, nullptr);
    ASSERT_NE(gateModel, nullptr);
    LandColliModel outside{};
    LandBuffersAlloc(); // the dynamic collision list, as a race has it
    ASSERT_NE(DynColliList, nullptr);
    Task* owner = TaskSpawn(TASK_DATA1, 2, NullRoutine, "gate frame owner");
    ASSERT_NE(owner, nullptr);
    std::vector<u8> list(30, 1);
    for (const bool within : {false, true}) {
        SCOPED_TRACE(within);
        partNode->model = within ? partModel : &outside;
        gateFrame->model = within ? gateModel : &outside;
        ASSERT_EQ(KartCourseBuild(list.data(), 30), 1);
        for (s32 i = 0; i < 30; ++i)
            EXPECT_EQ(KartParts[i].collision, within ? partNode : nullptr) << i;
        const KZS_OBJECT* added = KartObjectNodeAdd(owner, gateFrame, {0.0f, 0.0f, 0.0f}, 0);
        EXPECT_EQ(added != nullptr, within);
        EXPECT_EQ(DynColliNodeOf(owner), added);
        if (added) {
            EXPECT_EQ(added->model, gateModel);
        }
        KartTimeGateDestroy(owner);
    }
    partNode->model = partModel;
    gateFrame->model = gateModel;
    TaskRelease(owner);
}

// A player's alternate costume runs its kind as the ex kart: character 1 (kind 6) draws ex model
// 3, drives by parameter row 13 and reads its extra words from "exParamSpecial" row 4, while the
// CPU karts and the plain tables stay as they were; the end of the race gives the kind back.
TEST_F(KartRace, AlternateCostumeRunsTheExKart) {
    KartExChoice[0] = 0x81;
    Race(0, 1);
    const auto* models = static_cast<const u32*>(GetDataExport("exModels"));
    ASSERT_NE(models, nullptr);
    KartWork* w = KartWorkOf(KartTasks[0]);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->args.kind, 6);
    EXPECT_EQ(static_cast<u32>(reinterpret_cast<uintptr_t>(w->modelNear)), models[3]);
    EXPECT_EQ(static_cast<u32>(reinterpret_cast<uintptr_t>(w->modelFar)), models[3]);
    EXPECT_EQ(w->hasWheels, 0);
    EXPECT_EQ(KartParamRowOf(6), KartParamTable[13]);
    EXPECT_EQ(KartExParam(w, 0), 54);
    EXPECT_EQ(KartExParam(w, 2), 1714);
    KartWork* cpu = KartWorkOf(KartTasks[1]);
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(KartParamRowOf(cpu->args.kind), KartParamTable[cpu->args.kind]);
    EXPECT_EQ(KartExParam(cpu, 0), 40);
    StageEndCode = 1;
    ASSERT_GE(Until(400, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(KartParamRowOf(6), KartParamTable[6]);
}

// An alternate choice outside the eight characters is logged and runs the plain kart.
TEST_F(KartRace, AlternateChoiceOutsideTheCharactersIsPlain) {
    KartExChoice[0] = 0x80 | 9;
    Race(0, 1);
    KartWork* w = KartWorkOf(KartTasks[0]);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(KartParamRowOf(6), KartParamTable[6]);
    EXPECT_EQ(w->hasWheels, 1);
    EXPECT_EQ(KartExParam(w, 0), 40);
}

// The mode is the kart module; its set-up lays out the course and the race starter puts six karts
// on the grid: the player's kind from its character, the others the lowest unused kinds.
TEST_F(KartRace, SetUpPutsSixKartsOnTheGrid) {
    Race(0, 1); // character 1: kart kind 6
    ASSERT_NE(CurrentMode, nullptr);
    EXPECT_EQ(std::memcmp(CurrentMode->name, "CART    ", 8), 0);
    EXPECT_EQ(KartCourseKind, 2);
    EXPECT_EQ(KartStoryRace, 0);
    EXPECT_EQ(KartSetUpPending, 0);
    EXPECT_EQ(KartCourseLength, 88);
    EXPECT_EQ(KartPathCount, 82 * 4 + 4 * 2 + 2); // the start straight has two lines
    EXPECT_TRUE(KartIconQuery != nullptr);
    EXPECT_EQ(TaskCountByName("cartExecuter"), 6);
    EXPECT_EQ(TaskCountByName("startGoalExec"), 1);
    EXPECT_EQ(TaskCountByName("courseDisplayExec"), 1);
    EXPECT_EQ(TaskCountByName("bgExec"), 1);
    EXPECT_EQ(TaskCountByName("layoutExec"), 1);
    EXPECT_EQ(TaskCountByName("cartAWindowExec"), 1);
    EXPECT_EQ(KartDrawRange, 25000000); // one screen: parts within 5000 of the camera are drawn
    ASSERT_NE(MusicStatePtr, nullptr);
    ASSERT_NE(MusicStatePtr->fileName, nullptr);
    EXPECT_STREQ(MusicStatePtr->fileName, "kart.adx");
    EXPECT_EQ(FogManCurrent, nullptr); // the kart-select courses have no fog
    const s32 kinds[6] = {6, 2, 3, 4, 5, 7};
    for (s32 i = 0; i < 6; ++i) {
        const KartWork* w = KartWorkOf(KartTasks[i]);
        ASSERT_NE(w, nullptr) << i;
        EXPECT_EQ(w->args.kind, kinds[i]) << i;
        EXPECT_EQ(w->args.isPlayer, i == 0) << i;
        EXPECT_FLOAT_EQ(w->args.pos.x, i % 2 ? -50.0f : 30.0f) << i;
        EXPECT_FLOAT_EQ(w->args.pos.z, -100.0f - 40.0f * i) << i;
    }
    // A CPU kart that falls below the course floor reappears five path points behind its last
    // point (wrapping past the start), 170 above its last ground.
    {
        Task* cpu = KartTasks[1];
        KartWork* w = KartWorkOf(cpu);
        const s32 back = ((w->aiPrev - 5) % KartPathCount + KartPathCount) % KartPathCount;
        EXPECT_EQ(back, KartPathCount - 4);
        const f32 groundY = w->lastGround.y;
        cpu->data1->pos.y = -50.0f;
        Frame();
        EXPECT_EQ(w->aiPrev, back);
        EXPECT_NEAR(cpu->data1->pos.x, KartPath[back].lane[1][0], 1e-3f);
        EXPECT_NEAR(cpu->data1->pos.z, KartPath[back].lane[1][1], 1e-3f);
        EXPECT_NEAR(cpu->data1->pos.y, groundY + 170.0f, 1e-3f);
    }
    // Path lines: the start line at z -340, the next at -380, then every 50 from -400 (line 9 at
    // -750). A player kart may skip up to nine lines in one step, a CPU kart three; a player kart
    // crossing the start backwards loses a lap, one crossing it forwards from the last line gains one.
    {
        Task* referee = TaskFindByName("startGoalExec");
        ASSERT_NE(referee, nullptr);
        const s32 c = KartPathCount;
        struct Case {
            s32 slot, path, lap;
            f32 from, to;
            s32 wantPath, wantLap;
        } cases[] = {
            {0, 1, 1, -350.0f, -330.0f, c - 1, 0}, {0, 0, 0, -740.0f, -760.0f, 9, 0},
            {1, 0, 0, -740.0f, -760.0f, 0, 0},     {1, 0, 0, -440.0f, -460.0f, 3, 0},
            {0, c - 1, 0, -330.0f, -350.0f, 0, 1},
        };
        for (const Case& k : cases) {
            Task* t = KartTasks[k.slot];
            KartWork* w = KartWorkOf(t);
            const KZS_VECTOR keep = t->data1->pos;
            const s32 keepPath = w->pathIndex, keepLap = w->lap, keepMax = w->lapMax;
            w->pathIndex = k.path;
            w->lap = k.lap;
            TaskData1 prev;
            std::memcpy(&prev, w->prev, sizeof prev);
            prev.pos = {-20.0f, 6.0f, k.from};
            std::memcpy(w->prev, &prev, sizeof prev);
            t->data1->pos = {-20.0f, 6.0f, k.to};
            startGoalExec(referee);
            EXPECT_EQ(w->pathIndex, k.wantPath) << k.slot << " " << k.path << " " << k.from;
            EXPECT_EQ(w->lap, k.wantLap) << k.slot << " " << k.path << " " << k.from;
            t->data1->pos = keep;
            prev.pos = keep;
            std::memcpy(w->prev, &prev, sizeof prev);
            w->pathIndex = keepPath;
            w->lap = keepLap;
            w->lapMax = keepMax;
        }
    }
    EXPECT_NEAR(KartParts[1].pos.z, -200.0f, 1e-3f);
    EXPECT_NEAR(KartParts[22].pos.x, -100.0f, 1e-3f); // after the first turn: 100 to the side
    // Every course closes into a loop: its last part is a quarter turn heading 0xC000 at
    // (-100, 0, 100), whose exit (100 ahead, 100 to the side) ends at part 0's origin.
    const s32 lengths[5] = {321, 369, 88, 112, 123};
    for (s32 kind = 0; kind < 5; ++kind) {
        KartCourseDataSelect(kind);
        EXPECT_EQ(KartCoursePartCount, lengths[kind]) << kind;
        ASSERT_EQ(KartCourseBuild(KartCourseParts, KartCoursePartCount), 1) << kind;
        const KartPart& last = KartParts[KartCoursePartCount - 1];
        EXPECT_EQ(last.id, 2) << kind;
        EXPECT_EQ(last.yaw, 0xC000) << kind;
        EXPECT_NEAR(last.pos.x, -100.0f, 0.05f) << kind;
        EXPECT_NEAR(last.pos.z, 100.0f, 0.05f) << kind;
        EXPECT_FLOAT_EQ(KartCourseFloor, 0.0f) << kind;
    }
    // Part ids outside 1-84 leave no course (logged).
    const u8 bad[][3] = {{1, 0, 1}, {1, 85, 1}, {255, 1, 1}};
    for (const auto& list : bad) {
        EXPECT_EQ(KartCourseBuild(list, 3), 0);
        EXPECT_EQ(KartCourseLength, 0);
    }
}

// Digits 3, 2, 1, 0 at camera frames 0, 360, 420, 480; the gate beeps 24, 24, 25; no kart moves
// before the start; then the CPU karts lap and the first to finish lap 3 decides the race, and
// 300 frames later the stage ends with code 8.
TEST_F(KartRace, CountDownThenCpuKartsDecideTheRace) {
    Race(0, 0);
    KZS_VECTOR start[6];
    for (s32 i = 0; i < 6; ++i)
        start[i] = KartTasks[i]->data1->pos;
    // The race camera sweeps in: at camera frame 150 it looks at the kart from
    // 150² / 90000 x 400 + 40 = 140 away, heading with it.
    ASSERT_GE(Until(300, [] { return KartCameraFrame == 151; }), 0);
    {
        const CameraScreen& cs = CameraScreens[0];
        EXPECT_EQ(cs.modes[cs.top].routine, KartCameraRoutine);
        const KZS_VECTOR& k = KartTasks[0]->data1->pos;
        EXPECT_NEAR(cs.view.target.x, k.x, 1e-3f);
        EXPECT_NEAR(cs.view.target.y, k.y + 10.0f, 1e-3f);
        EXPECT_NEAR(cs.view.target.z, k.z, 1e-3f);
        EXPECT_NEAR(cs.view.dist, 140.0f, 1e-2f);
        EXPECT_EQ(KartCountdownDigit, 3);
    }
    ASSERT_GE(Until(600, [] { return KartCameraFrame > 360; }), 0);
    EXPECT_EQ(KartCountdownDigit, 2);
    ASSERT_GE(Until(100, [] { return KartCameraFrame > 420; }), 0);
    EXPECT_EQ(KartCountdownDigit, 1);
    EXPECT_EQ(KartCountingDown, 1);
    for (s32 i = 0; i < 6; ++i) {
        EXPECT_NEAR(KartTasks[i]->data1->pos.x, start[i].x, 1e-3f) << i;
        EXPECT_NEAR(KartTasks[i]->data1->pos.z, start[i].z, 1e-3f) << i;
    }
    ASSERT_GE(Until(100, [] { return KartCountingDown == 0; }), 0);
    EXPECT_EQ(KartCountdownDigit, 0);
    // Player 1 holds the throttle for 100 frames: each step adds accel x (top - speed) / top
    // (kart kind 2: accel 0.06, top speed 14), then lets go.
    pads.Key("X", true);
    f32 speed = 0.0f;
    for (int i = 0; i < 100; ++i) {
        Frame();
        speed += 0.06f * (14.0f - speed) / 14.0f;
    }
    // The engine sound of the kind ("exParam" word 0) runs owned by the kart, pitched by speed.
    {
        const SeSlot* engine = nullptr;
        for (const SeSlot& e : SeTable->slots)
            if (e.id == 40 && e.owner == reinterpret_cast<u8*>(KartTasks[0]) + 1) engine = &e;
        ASSERT_NE(engine, nullptr);
        const KartWork* k = KartWorkOf(KartTasks[0]);
        EXPECT_EQ(engine->pitch, (s16)((s32)std::sqrt(k->vel.x * k->vel.x + k->vel.z * k->vel.z) * 256));
        EXPECT_NE(k->wheelSpin, 0);
        // Flat road: the body stays level.
        EXPECT_EQ(KartTasks[0]->data1->ang[0], 0);
        EXPECT_EQ(KartTasks[0]->data1->ang[2], 0);
    }
    pads.Key("X", false);
    const KartWork* p1 = KartWorkOf(KartTasks[0]);
    ASSERT_NE(p1, nullptr);
    // Player 1 took its ring (one ring, one boost ring); the CPU kart took the other for nothing.
    EXPECT_EQ(Rings[0], 1);
    EXPECT_EQ(p1->boostRings, 1);
    ASSERT_NE(SetStatusTask(3), nullptr);
    EXPECT_EQ(SetStatusTask(3)->data1->action, 4);
    EXPECT_EQ(SetStatusTask(2)->data1->action, 4);
    EXPECT_NEAR(std::sqrt(p1->vel.x * p1->vel.x + p1->vel.z * p1->vel.z), speed, 0.05f);
    EXPECT_EQ(p1->mode, 0);
    // Following: 40 behind the kart, 10 above its position.
    {
        const CameraScreen& cs = CameraScreens[0];
        const KZS_VECTOR& k = KartTasks[0]->data1->pos;
        EXPECT_NEAR(cs.view.target.y, k.y + 10.0f, 1e-3f);
        EXPECT_NEAR(cs.view.dist, 40.0f, 0.5f);
    }
    const int frames = Until(9000, [] { return KartGoalReached != 0; });
    ASSERT_GE(frames, 0);
    const KartWork* player = KartWorkOf(KartTasks[0]);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->rank, 6);
    EXPECT_TRUE(VoiceQueued(1700)); // the winner's goal line ("exParam" word 2)
    EXPECT_EQ(KartGateMaxLap(), 3);
    // Player 1 never finished a lap: its first lap time runs with the race time, the others unset.
    EXPECT_EQ(std::memcmp(KartLapTimes[0][0], KartRaceTime, 3), 0);
    EXPECT_EQ((u8)KartLapTimes[0][1][0], 0xFF);
    EXPECT_EQ(SaveImageBuf.karts[0].emblem, 0); // not won: the course stays uncleared
    const s16 lives = Lives[0];
    ASSERT_GE(Until(320, [] { return KartGoalFrames >= 300; }), 0);
    // The end code hands the stage back: the module is freed and leaves the set-up pending.
    ASSERT_GE(Until(600, [] { return KartSetUpPending == 1; }), 0);
    EXPECT_EQ(TaskCountByName("cartExecuter"), 0);
    EXPECT_EQ(KartIconQuery, nullptr);
    EXPECT_EQ(Lives[0], lives); // the kart-select race gives no life
}

// Stage 70 with character 5 is the second story course: its "_hd" layout on mission 4, one kart
// of kind 1 that drops onto the course for 121 steps and then drives at once (no count-down).
TEST_F(KartRace, StoryCourseDropsOneKartIn) {
    Race(0, 5, 70, "setCartVireen_hd.bin");
    EXPECT_EQ(KartCourseKind, 1);
    EXPECT_EQ(KartStoryRace, 1);
    EXPECT_EQ(KartCourseLength, 369);
    EXPECT_EQ(TaskCountByName("cartExecuter"), 1);
    EXPECT_NE(FogManCurrent, nullptr); // the story courses load their fog
    const KartWork* w = KartWorkOf(KartTasks[0]);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->args.kind, 1);
    EXPECT_EQ(KartCountingDown, 0);
    ASSERT_GE(Until(200, [] { return KartDropIn == 0; }), 0);
    EXPECT_EQ(KartDropSteps, 122); // the drop ends once the count before the step is above 120
    EXPECT_EQ(KartWorkOf(KartTasks[0])->mode, 0);
}

// The story clock runs out: the kart stops, time over says its line and waits 181 steps, then the
// stage ends with code 4 while a life is left (the loop retries) or 8 without one (game over).
TEST_F(KartRace, StoryTimeOverRetriesWithALifeLeft) {
    StoryTimeOver(3, 12);
}

TEST_F(KartRace, StoryTimeOverWithoutLivesEndsTheGame) {
    StoryTimeOver(0, 14);
}

// Two players: player 1's kart finishing lap 3 opens the result choice. The winner sign shows
// 300 steps, the choice opens on quit, left selects retry and the A button ends with code 4.
TEST_F(KartRace, TwoPlayerChoiceRetries) {
    pads.input.SetPadConnected(0, true);
    pads.input.SetPadConnected(1, true);
    TwoPlayerModeForRace = true;
    Race(0, 0);
    ASSERT_EQ(TwoPlayerMode, 1);
    ASSERT_GE(Until(600, [] { return KartCountingDown == 0; }), 0);
    KartWork* p1 = KartWorkOf(KartTasks[0]);
    ASSERT_NE(p1, nullptr);
    // Each player's kart records where it was drawn and its rank; the marker grows with the distance
    // between the two karts: scale d x 20 / 3700 + 2, raise d x 30 / 3700 + 20.
    Frame();
    const KZS_VECTOR a = reinterpret_cast<const TaskData1*>(p1->prev)->pos;
    const KartWork* p2 = KartWorkOf(KartTasks[1]);
    ASSERT_NE(p2, nullptr);
    const KZS_VECTOR b = reinterpret_cast<const TaskData1*>(p2->prev)->pos;
    EXPECT_EQ(KartSignState[0].pos.x, a.x);
    EXPECT_EQ(KartSignState[1].pos.z, b.z);
    EXPECT_EQ(KartSignState[1].rank, p2->rank);
    const f32 d = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    ASSERT_GT(d, 1.0f);
    EXPECT_NEAR(KartSignScale, d / 185.0f + 2.0f, 1e-3f);
    EXPECT_NEAR(KartSignRaise, d * 3.0f / 370.0f + 20.0f, 1e-3f);
    p1->lap = 3;
    Frame();
    EXPECT_EQ(KartGoalReached, 1);
    EXPECT_EQ(KartResultsOpen, 1);
    // The finished kart is handed to the computer and keeps its pad, so the other screen still
    // marks it.
    ASSERT_GE(Until(30, [p1] { return p1->args.isPlayer == 0; }), 0);
    EXPECT_EQ(p1->mode, KART_MODE_CPU);
    EXPECT_EQ(p1->pad, 0);
    EXPECT_EQ(PlayControlWord, 0);
    Task* choice = TaskFindByName("cartResultExec");
    ASSERT_NE(choice, nullptr);
    ASSERT_GE(Until(320, [choice] { return choice->data1->action == KART_RESULT_CHOICE; }), 0);
    EXPECT_EQ(choice->data1->byte3, KART_RESULT_QUIT);
    EXPECT_EQ(KartLayoutHidden, 1);
    // The referee holds at 199 while the choice is open.
    EXPECT_EQ(KartGoalFrames, 199);
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, -32767);
    Frame();
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 0);
    Frame();
    EXPECT_EQ(choice->data1->byte3, KART_RESULT_RETRY);
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, true);
    ASSERT_GE(Until(3, [] { return StageLoopState == 12; }), 0);
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
}

// A race retried (end code 4, as the two-player choice gives) runs again on the same course with
// one set of race tasks, new karts and as many live textures as the first had; leaving the
// stage frees the mode: its tasks, lists, glyph routines and particle core are gone and the next
// entry sets the race up again.
TEST_F(KartRace, ARaceRunTwiceLeavesNothingOfTheFirstBehind) {
    auto gpu = std::make_unique<GpuFixture>();
    Race(0, 0);
    const char* const names[] = {"cartExecuter", "bgExec",           "courseDisplayExec", "delaykeyExec",
                                 "startGoalExec", "layoutExec",      "ParticleCoreTask",  "coursePartsEntryExec",
                                 "CartRingExec",  "pfo->exec.subprgmanager"};
    Frame();
    std::vector<int> first;
    for (const char* n : names)
        first.push_back(TaskCountByName(n));
    EXPECT_EQ(first[0], 6);
    EXPECT_EQ(first[6], 1);
    EXPECT_EQ(HudPopupsOn, 0);
    const s32 textures = gpu->gpu.LiveCount(3);
    const s32 parts = KartCourseLength;
    StageEndCode = 4;
    ASSERT_GE(Until(100, [] { return StageLoopState != 16; }), 0);
    ASSERT_GE(Until(400, [] { return StageLoopState == 16 && KartTasks[5] && KartCountingDown == 1; }), 0);
    Frame();
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(TaskCountByName(names[i]), first[i]) << names[i];
    const std::vector<Task*> karts = TaskRingLive(TaskLevelHeads[2], "cartExecuter");
    for (s32 i = 0; i < KART_MAX; ++i)
        EXPECT_NE(std::find(karts.begin(), karts.end(), KartTasks[i]), karts.end()) << i;
    EXPECT_EQ(KartPlayerKarts[0], KartTasks[0]);
    EXPECT_EQ(KartCourseLength, parts);
    EXPECT_EQ(KartGoalReached, 0);
    EXPECT_EQ(KartRaceFrames, 0);
    EXPECT_EQ(gpu->gpu.LiveCount(3), textures);
    // Leaving the stage frees the mode.
    StageEndCode = 8;
    ASSERT_GE(Until(400, [] { return ModuleRunning == 0; }), 0);
    for (const char* n : names)
        EXPECT_EQ(TaskCountByName(n), 0) << n;
    EXPECT_EQ(ParticleCoreTaskPtr, nullptr);
    EXPECT_EQ(KartIconQuery, nullptr);
    EXPECT_EQ(KartDigitSpriteQuery, nullptr);
    EXPECT_EQ(KartSkySeaTexList(), nullptr);
    EXPECT_EQ(KartHorizonTexList(), nullptr);
    EXPECT_EQ(KartSetUpDone, 0);
    EXPECT_EQ(KartSetUpPending, 1);
    EXPECT_EQ(HudShown, 1);
    EXPECT_EQ(HudPopupsOn, 1);
    EXPECT_LT(gpu->gpu.LiveCount(3), textures);
}

// The boost: pressing its button without a ready boost does nothing; 20 rings make it ready, the
// press starts 120 steps at speed 20 that throw five dust particles a step 8 below the kart. A
// landing after more than 30 steps in the air throws the landing dust.
TEST_F(KartRace, BoostNeedsTwentyRingsAndThrowsDust) {
    Race(0, 0);
    ASSERT_GE(Until(600, [] { return KartCountingDown == 0; }), 0);
    ASSERT_GE(Until(30, [] { return KartWorkOf(KartTasks[0])->onGround; }), 0);
    Task* kart = KartTasks[0];
    KartWork* w = KartWorkOf(kart);
    auto powder = [] { return TaskCountByName("PowderExecute"); };
    auto dust = [] {
        int n = 0;
        for (const Particle* p = DustKind.first; p; p = p->next)
            ++n;
        return n;
    };
    PlayerPad[0].press = 0x200;
    cartExecuter(kart);
    EXPECT_EQ(w->boostTime, 0);
    EXPECT_EQ(KartBoostReady[0], 0);
    w->boostRings = 20;
    PlayerPad[0].press = 0;
    cartExecuter(kart);
    EXPECT_EQ(KartBoostReady[0], 1);
    EXPECT_EQ(w->boostRings, 0);
    w->vel = {0.0f, 0.0f, -3.0f};
    PlayerPad[0].press = 0x200;
    cartExecuter(kart);
    EXPECT_EQ(KartBoostReady[0], 0);
    EXPECT_EQ(w->boostTime, 120);
    PlayerPad[0].press = 0;
    const int before = powder();
    cartExecuter(kart);
    EXPECT_EQ(w->boostTime, 119);
    EXPECT_EQ(powder() - before, 5);
    // A landing: more than 30 steps in the air, then ground.
    w->airTime = 31;
    const int dustBefore = dust();
    cartExecuter(kart);
    ASSERT_TRUE(w->onGround);
    EXPECT_EQ(dust() - dustBefore, 1);
    EXPECT_EQ(w->airTime, 0);
    cartExecuter(kart);
    EXPECT_EQ(dust() - dustBefore, 1); // grounded: no more
}

// The one-player HUD: placeholders for lap times not reached, the lap display 1/3 and rank 6
// of player 1 at the start; the story HUD's limit shows 60 at 3600 frames left.
TEST_F(KartRace, HudShowsLapsRankAndLimit) {
    Race(0, 0);
    Frame();
    ASSERT_EQ(TaskCountByName("layoutExec"), 1);
    ASSERT_GT(KartHudLogCount, 0);
    auto drawn = [](s32 frame, s32 x, s32 y) {
        for (s32 i = 0; i < KartHudLogCount; ++i)
            if (KartHudLog[i].frame == frame && KartHudLog[i].x == x && KartHudLog[i].y == y) return true;
        return false;
    };
    // On the grid every kart scores alike and slot order stands: player 1 is rank 6 (plate,
    // digit 6 and the fourth suffix).
    EXPECT_EQ(KartWorkOf(KartTasks[0])->rank, 6);
    EXPECT_TRUE(drawn(29, 26, 136));
    EXPECT_TRUE(drawn(27, 26, 110));
    EXPECT_TRUE(drawn(21, 76, 126));
    // Lap 1/3: the digit 1 (frame 8), the separator and the 3 (frame 10).
    bool lapOne = false;
    for (s32 i = 0; i < KartHudLogCount; ++i)
        lapOne = lapOne || (KartHudLog[i].frame == 8 && KartHudLog[i].y == 88);
    EXPECT_TRUE(lapOne);
    // The five labels of the one-player race lie where the layout puts them (their offsets
    // are in these positions): time (16, 47), best time (16, 63), lap labels (460, 39 / 55 / 71).
    const s32 labels[][3] = {{0, 16, 47}, {1, 16, 63}, {2, 460, 39}, {2, 460, 55}, {2, 460, 71}};
    for (const auto& l : labels)
        EXPECT_TRUE(drawn(l[0], l[1], l[2])) << l[0] << " at " << l[1] << ", " << l[2];
    // Rank 1 shows the first suffix.
    KartHudRankDraw({0, 116, 0}, 1);
    EXPECT_EQ(KartHudLog[KartHudLogCount - 2].frame, 22);
    EXPECT_EQ(KartHudLog[KartHudLogCount - 1].frame, 18);
    // The limit: 60 at 3600 frames, clamped to 0-99, no leading zero.
    struct Case {
        s32 seconds;
        s32 tens, units;
    } cases[] = {{60, 13, 7}, {0, -1, 7}, {-5, -1, 7}, {150, 16, 16}, {7, -1, 14}};
    for (const Case& c : cases) {
        KartHudLogCount = 0;
        KartHudLimitDraw({16, 64, 0}, c.seconds);
        ASSERT_EQ(KartHudLogCount, c.tens < 0 ? 3 : 4) << c.seconds;
        EXPECT_EQ(KartHudLog[0].frame, 3);
        if (c.tens >= 0) {
            EXPECT_EQ(KartHudLog[1].frame, c.tens) << c.seconds;
        }
        EXPECT_EQ(KartHudLog[KartHudLogCount - 2].frame, c.units) << c.seconds;
        EXPECT_EQ(KartHudLog[KartHudLogCount - 1].frame, 4);
    }
    // Once the race is decided the HUD hides at 300 frames.
    KartLayoutHidden = 1;
    Frame();
    EXPECT_EQ(KartHudLogCount, 0);
}

// The HUD's times are drawn from the HUD's digits (a time not set ends with its separators),
// whatever list an earlier display left current; the list found is current again after.
TEST_F(KartRace, HudTimesDrawWithTheHudsDigits) {
    Race(0, 0);
    Frame();
    KZS_TEXTURE_LIST other = {nullptr, 0};
    const s8 set[3] = {1, 2, 3}, unset[3] = {-1, 0, 0};
    for (const s8* time : {set, unset}) {
        SCOPED_TRACE(time[0]);
        kzSetTextureList(&other);
        const s32 drawn = DigitsDrawCount;
        DigitsDrawList = nullptr;
        KartHudTimeDraw({92, 48, 0}, time);
        ASSERT_EQ(DigitsDrawCount, drawn + 5);
        EXPECT_EQ(DigitsDrawList, HudTexListGet());
        EXPECT_EQ(kzCurrentTexState->texList, &other);
    }
}

// The HUD's lap times not yet reached show the kart's own placeholder sprite (the digit strip
// the mode installs for the number drawer, texture rectangle (3, 190)-(28, 199)) in both places
// of each of their three fields; the mode's free takes the routine out again.
TEST_F(KartRace, HudPlaceholdersShowTheKartsDigitSprite) {
    auto gpu = std::make_unique<GpuFixture>();
    Race(0, 0);
    EXPECT_EQ(KartDigitSpriteQuery, KartDigitSprite);
    const size_t before = gpu->gpu.draws.size();
    Frame();
    const std::vector<plat::GpuDrawRecord> frame(gpu->gpu.draws.begin() + (std::ptrdiff_t)before, gpu->gpu.draws.end());
    int strips = 0;
    for (const ScreenQuad& q : ScreenQuads(frame))
        if (std::fabs(q.u0 - 3.0f / 256.0f) < 1e-4f && std::fabs(q.v0 - 190.0f / 256.0f) < 1e-4f &&
            std::fabs(q.u1 - 28.0f / 256.0f) < 1e-4f && std::fabs(q.v1 - 199.0f / 256.0f) < 1e-4f)
            ++strips;
    EXPECT_GE(strips, 6);
    EXPECT_EQ(strips % 6, 0);
    StageEndCode = 1;
    ASSERT_GE(Until(400, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(KartDigitSpriteQuery, nullptr);
}

// The story course's traffic: 60 obstacle karts on mission 4, 30 on the others, none on mission 3.
// They advance one recorded point every second step on mission 4; a player kart that touches one
// is knocked away and slowed while the obstacle tumbles off, and on mission 2 that ends the run.
TEST_F(KartRace, StoryObstacleKarts) {
    Race(0, 0, 70, "setCartPibbo_hd.bin");
    ASSERT_EQ(TaskCountByName("jamaExecuter"), 60);
    Task* jama = TaskFindByName("jamaExecuter");
    KartJamaWork* w = KartJamaWorkOf(jama);
    ASSERT_NE(w, nullptr);
    s32 size = 0;
    EXPECT_EQ(w->path, KartJamaPath(0, 1, w->start & 1, &size));
    EXPECT_EQ(w->size, size);
    const s32 before = w->index;
    Frame();
    Frame();
    EXPECT_EQ(w->index, before + 1);
    // An obstacle at the end of its table continues from point 10.
    w->index = w->size - 11;
    Frame();
    Frame();
    EXPECT_EQ(w->index, 10);
}

// An obstacle kart faces along its trajectory; a trajectory step that is no number (a path point
// of damaged course data) faces it along angle 0, level, instead of an undefined conversion.
TEST_F(KartRace, AnObstacleOnAStepThatIsNoNumberFacesAngleZero) {
    Race(0, 0, 70, "setCartPibbo_hd.bin");
    Task* jama = TaskFindByName("jamaExecuter");
    KartJamaWork* w = KartJamaWorkOf(jama);
    ASSERT_NE(w, nullptr);
    const f32 nan = std::nanf("");
    const KZS_VECTOR steps[2][2] = {{{0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}}, {{0.0f, 0.0f, 0.0f}, {nan, nan, nan}}};
    const KartJamaWork kept = *w;
    const s32 want[2] = {0x4000, 0x4000}; // along +x, and the step of no number alike
    for (s32 i = 0; i < 2; ++i) {
        w->path = steps[i];
        w->size = 2;
        w->index = 0;
        KartJamaOrient(jama, nullptr);
        EXPECT_EQ(jama->data1->ang[1], want[i]) << i;
        EXPECT_EQ(jama->data1->ang[0], 0) << i;
    }
    *w = kept;
}

TEST_F(KartRace, StoryObstacleHitEndsMissionTwo) {
    Race(0, 0, 70, "setCartPibbo.bin", 2);
    ASSERT_EQ(TaskCountByName("jamaExecuter"), 30);
    ASSERT_GE(Until(200, [] { return KartDropIn == 0; }), 0);
    Task* jama = TaskFindByName("jamaExecuter");
    KartJamaWork* w = KartJamaWorkOf(jama);
    ASSERT_NE(w, nullptr);
    // The kart waits on the obstacle's next point.
    Task* kart = KartTasks[0];
    kart->data1->pos = w->path[w->index + 1];
    Frame();
    EXPECT_EQ(jama->data1->action, 0); // the touch is seen on the obstacle's next step
    Frame();
    ASSERT_EQ(jama->data1->action, 1);
    EXPECT_NE(KartWorkOf(kart)->knock.x + KartWorkOf(kart)->knock.z, 0.0f);
    EXPECT_EQ(StageLoopState, 12); // a life left: the stage restarts
}

// A ring a kart has taken throws the collected ring's burst of four sparkles as it goes, then
// waits 3600 steps to grow back.
TEST_F(KartRace, ATakenRingBurstsIntoFourSparkles) {
    Race(2, 0);
    Task* ring = SetStatusTask(2);
    ASSERT_NE(ring, nullptr);
    ASSERT_EQ(ring->exec, CartRingExec);
    auto bursts = [] {
        int n = 0;
        for (const Particle* p = RingBurstSparkleKind.first; p; p = p->next)
            ++n;
        return n;
    };
    const int before = bursts();
    ring->data1->action = 3;
    CartRingExec(ring);
    EXPECT_EQ(bursts() - before, 4);
    EXPECT_EQ(ring->data1->action, 4);
    EXPECT_EQ(ring->data1->timer, 3600);
}

// The referee starts the stage clock and the HUD's time from the stage's restart time.
TEST_F(KartRace, TheRaceClockStartsFromTheRestartTime) {
    Race(2, 0);
    ASSERT_NE(HudRecord, nullptr);
    const u8 kept[3] = {CheckpointTime[0], CheckpointTime[1], CheckpointTime[2]};
    CheckpointTime[0] = 1;
    CheckpointTime[1] = 2;
    CheckpointTime[2] = 3;
    Task* old = TaskFindByName("startGoalExec");
    KartRefereeCreate();
    EXPECT_EQ(TimeMinutes, 1);
    EXPECT_EQ(TimeSeconds, 2);
    EXPECT_EQ(TimeFrames, 3);
    EXPECT_EQ(HudRecord->minutes, 1);
    EXPECT_EQ(HudRecord->seconds, 2);
    EXPECT_EQ(HudRecord->frames, 3);
    EXPECT_EQ(KartTimeLeft, 3600);
    if (old) TaskRelease(old);
    std::memcpy(CheckpointTime, kept, sizeof kept);
}

// Passing a time gate adds its seconds (at most 99) to the limit, counts as a lap and shows the
// time-extension sign; the course's gate lines play in turn, the second with a follow-up line
// 240 steps later.
TEST_F(KartRace, StoryTimeGatesExtendTheLimit) {
    Race(0, 0, 70, "setCartPibbo.bin", 0);
    ASSERT_GE(Until(200, [] { return KartDropIn == 0; }), 0);
    Task* kart = KartTasks[0];
    const s32 lap = KartWorkOf(kart)->lap;
    // The gate is a thin box (200 wide, 10 deep): driving across its front 40 away passes it by.
    for (f32 x = -60.0f; x <= 120.0f; x += 20.0f) {
        kart->data1->pos = {x, 6.0f, -360.0f};
        Frame();
    }
    EXPECT_EQ(TaskCountByName("timeExtExec"), 0);
    EXPECT_EQ(KartGateVoiceCount, 0);
    EXPECT_EQ(KartWorkOf(kart)->lap, lap);
    const s32 left = KartTimeLeft;
    kart->data1->pos = {30.0f, 6.0f, -400.0f};
    ASSERT_GE(Until(3, [] { return TaskCountByName("timeExtExec") == 1; }), 0);
    EXPECT_GE(KartTimeLeft, left + 600 - 3);
    EXPECT_LE(KartTimeLeft, left + 600);
    EXPECT_EQ(KartWorkOf(kart)->lap, lap + 1);
    EXPECT_TRUE(VoiceQueued(1794));
    // The sign lives 1 + 21 + 121 + 21 steps, the first in the frame the gate is passed.
    EXPECT_EQ(Until(200, [] { return TaskCountByName("timeExtExec") == 0; }), 163);
    const s32 left2 = KartTimeLeft;
    kart->data1->pos = {30.0f, 6.0f, -600.0f};
    ASSERT_GE(Until(3, [] { return KartGateVoiceCount == 2; }), 0);
    EXPECT_GE(KartTimeLeft, left2 + 99 * 60 - 3);
    EXPECT_TRUE(VoiceQueued(1795));
    EXPECT_EQ(TaskCountByName("cartGateSerifu"), 1);
    ASSERT_GE(Until(260, [] { return TaskCountByName("cartGateSerifu") == 0; }), 0);
    EXPECT_TRUE(VoiceQueued(1796));
    // Each gate's frame joined the course's collision at the gate; a released gate takes it away.
    for (s32 i : {4, 5}) {
        Task* gate = SetStatusTask(i);
        ASSERT_NE(gate, nullptr) << i;
        const KZS_OBJECT* node = DynColliNodeOf(gate);
        ASSERT_NE(node, nullptr) << i;
        EXPECT_EQ(node->pos[2], gate->data1->pos.z) << i;
        EXPECT_EQ(node->pos[0], gate->data1->pos.x) << i;
        EXPECT_EQ(node->evalFlags & (u32)(KZOBJ_NO_TRANSLATE | KZOBJ_NO_ROTATE), 0u) << i;
    }
    const s16 count = DynColliCount;
    Task* gate = SetStatusTask(5);
    TaskRelease(gate);
    EXPECT_EQ(DynColliNodeOf(gate), nullptr);
    EXPECT_EQ(DynColliCount, count - 1);
}

// Near the end of the path the kart is set back 25 points and 3200 in x and the chased vehicle
// appears 2000 ahead on its lane; it draws away from a slow kart (at most 4000 ahead), is caught
// below 100, and 300 steps after the catch the stage's time result opens.
TEST_F(KartRace, StoryKartCatchesTheLimousine) {
    Race(0, 0, 70, "setCartPibbo.bin", 0);
    ASSERT_GE(Until(200, [] { return KartDropIn == 0; }), 0);
    Task* kart = KartTasks[0];
    KartWork* w = KartWorkOf(kart);
    const KZS_VECTOR keep = kart->data1->pos;
    w->pathIndex = KartPathCount - 19;
    Frame();
    EXPECT_LT(w->pathIndex, KartPathCount - 19);
    EXPECT_NEAR(kart->data1->pos.x, keep.x - 3200.0f, 20.0f);
    Task* limo = TaskFindByName("CartLimousineExec");
    ASSERT_NE(limo, nullptr);
    EXPECT_EQ(w->limo, limo);
    EXPECT_FLOAT_EQ(limo->data1->pos.z, KartPath[KartPathCount - 25].lane[1][1]);
    // Back on the road, standing: the vehicle draws away by 7 a step up to 4000.
    kart->data1->pos = keep;
    TaskData1 prev;
    std::memcpy(&prev, w->prev, sizeof prev);
    prev.pos = keep;
    std::memcpy(w->prev, &prev, sizeof prev);
    Frame();
    Frame();
    const f32 d = limo->data1->scale.x;
    EXPECT_GT(d, 2000.0f);
    limo->data1->scale.x = 3995.0f;
    Frame();
    EXPECT_FLOAT_EQ(limo->data1->scale.x, 4000.0f);
    EXPECT_EQ(KartLimoCaught, 0);
    limo->data1->scale.x = 92.0f - w->vel.x; // one more step of 7 ends below 100
    Frame();
    ASSERT_EQ(KartLimoCaught, 1);
    EXPECT_TRUE(VoiceQueued(1793));
    Frame();
    EXPECT_EQ(w->mode, KART_MODE_CAUGHT);
    EXPECT_EQ(KartLayoutHidden, 1);
    ASSERT_GE(Until(310, [] { return TaskCountByName("CalcTotalTime") == 1; }), 0);
    EXPECT_EQ(KartGoalFrames, 300);
    // The vehicle that goes leaves the kart (and its race camera) naming none.
    TaskRelease(limo);
    EXPECT_EQ(w->limo, nullptr);
    Frame();
}

// The chased limousine and aeroplane draw only with their own texture lists: without them in the
// data module neither is drawn, and the list made current before is left as it was.
TEST_F(KartRace, TheChasedVehicleWithoutItsTextureListDrawsNothing) {
    auto gpu = std::make_unique<GpuFixture>();
    stage.dataModuleWithout = {"texlist_cartLim", "texlist_limpibbo"};
    Race(0, 0, 70, "setCartPibbo_hd.bin");
    const s32 kind = KartCourseKind;
    Task* limo = TaskSpawn(TASK_DATA1, 2, NullRoutine, "limousine");
    ASSERT_NE(limo, nullptr);
    limo->data1->pos = KartTasks[0]->data1->pos;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (s32 course : {0, 1}) {
        SCOPED_TRACE(course);
        KartCourseKind = course;
        kzSetTextureList(&other);
        const size_t before = gpu->gpu.draws.size();
        KartLimousineDraw(limo);
        EXPECT_EQ(gpu->gpu.draws.size(), before);
        EXPECT_EQ(kzCurrentTexState->texList, &other);
    }
    TaskRelease(limo);
    KartCourseKind = kind;
}

// The drift's entry steps leave the body's air pitch alone; the drift itself eases it back on
// the ground.
TEST_F(KartRace, DriftEntryLeavesTheAirPitch) {
    Race(0, 0, 70, "setCartPibbo.bin", 0);
    ASSERT_GE(Until(200, [] { return KartDropIn == 0 && KartCountingDown == 0; }), 0);
    Frame();
    KartWork* w = KartWorkOf(KartTasks[0]);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->onGround, 1);
    w->mode = 2;
    w->counter = 0;
    w->driftDir = 30;
    w->airPitch = 1000;
    Frame();
    EXPECT_EQ(w->airPitch, 1000);
    w->mode = 3;
    w->counter = 0;
    w->onGround = 1;
    Frame();
    EXPECT_EQ(w->airPitch, 1000 - 364);
}

// A story path shorter than the 25 points the set-back takes leaves the kart's last line below
// zero; the hand-over at the goal still aims at points of the path.
TEST_F(KartRace, HandOverFromALineBelowZeroAimsWithinThePath) {
    Race(0, 0, 70, "setCartPibbo.bin", 0);
    ASSERT_GE(Until(200, [] { return KartDropIn == 0; }), 0);
    KartWork* w = KartWorkOf(KartTasks[0]);
    ASSERT_NE(w, nullptr);
    const s32 c = KartPathCount;
    ASSERT_GT(c, 0);
    w->pathIndex = -(c + 7);
    KartGoalReached = 1;
    Frame();
    EXPECT_EQ(w->args.isPlayer, 0);
    EXPECT_EQ(w->mode, KART_MODE_CPU);
    EXPECT_EQ(w->aiPrev, c - 6);
    EXPECT_GE(w->aiTarget, 0);
    EXPECT_LT(w->aiTarget, c);
}

// Winning kart-select course 2 in rank 1 clears it, records the time and builds the save image.
TEST_F(KartRace, WinningCourseThreeRecordsTheRace) {
    Race(2, 0);
    ASSERT_GE(Until(600, [] { return KartCountingDown == 0; }), 0);
    for (KartEntry& e : SaveImageBuf.karts[2].best)
        e = {9, 59, 99, 0};
    Until(100, [] { return false; });
    KartWorkOf(KartTasks[0])->lap = 3;
    ASSERT_GE(Until(70, [] { return KartGoalFrames == 60; }), 0);
    EXPECT_EQ(KartWorkOf(KartTasks[0])->rank, 1);
    EXPECT_EQ(SaveImageBuf.karts[2].emblem, 1);
    EXPECT_EQ(SaveImageBuf.karts[2].best[0].minutes, (u8)KartRaceTime[0]);
    EXPECT_EQ(SaveImageBuf.karts[2].best[0].seconds, (u8)KartRaceTime[1]);
    EXPECT_EQ(SaveImageBuf.karts[2].best[0].hundredths, (u8)KartRaceTime[2]);
}

// The obstacle karts draw their variant's model at their place from the screen's camera: one
// box each on the recording device, nothing from 2000 away, and a tumbling one blended with its
// fade, the library's blend and material colour given back after the draw. A frame of the stage
// loop draws every obstacle in range.
TEST_F(KartRace, StoryObstacleKartsAreDrawn) {
    auto gpu = std::make_unique<GpuFixture>();
    Race(0, 0, 70, "setCartPibbo_hd.bin");
    Task* jama = TaskFindByName("jamaExecuter");
    ASSERT_NE(jama, nullptr);
    EXPECT_EQ(jama->disp, KartJamaDraw);
    // The story kart's drawing chooses the horizon's sky: the first while it is above -2500, the
    // second once it is on the ground below that.
    {
        Task* kart = KartTasks[0];
        KartWork* kw = KartWorkOf(kart);
        auto* prev = reinterpret_cast<TaskData1*>(kw->prev);
        const struct {
            f32 y;
            s32 onGround, before, after;
        } skies[] = {{0.0f, 1, 2, 1}, {-2499.0f, 0, 2, 1}, {-2500.0f, 0, 1, 1}, {-3000.0f, 1, 1, 2}};
        for (const auto& c : skies) {
            KartSkyTex = c.before;
            prev->pos.y = c.y;
            kw->onGround = c.onGround;
            KartDraw(kart);
            EXPECT_EQ(KartSkyTex, c.after) << c.y;
        }
    }
    KartJamaWork* w = KartJamaWorkOf(jama);
    ASSERT_NE(w, nullptr);
    const KZS_VECTOR cam = CameraScreens[0].view.pos;
    struct Case {
        f32 dx;
        f32 fade;
        int boxes;
    } cases[] = {{100.0f, 1.0f, 1}, {1990.0f, 1.0f, 1}, {2000.0f, 1.0f, 0}, {100.0f, 0.5f, 1}};
    for (const Case& c : cases) {
        jama->data1->pos = {cam.x + c.dx, cam.y, cam.z};
        w->fade = c.fade;
        const size_t before = gpu->gpu.draws.size();
        DrawCtrlFlags &= ~(u32)DRAWCTRL_SPHERE_CULL;
        KartJamaDraw(jama);
        const auto counts = gpu->VertexCountsSince(before, 34, 34);
        EXPECT_EQ(counts.count(34) ? counts.at(34) : 0, c.boxes) << c.dx << " " << c.fade;
        if (c.boxes) {
            EXPECT_EQ(kzCurrentTexState->texList, KartObjectTexList()) << c.dx;
        }
        EXPECT_EQ(KzForceBlend, 0) << c.fade;
        EXPECT_EQ(ConstMaterialColour.a, 0.0f) << c.fade;
    }
    // Through the stage loop: the obstacles in range of the camera are drawn, one box each.
    auto boxes = [&] {
        const size_t before = gpu->gpu.draws.size();
        Frame();
        const auto counts = gpu->VertexCountsSince(before, 34, 34);
        return counts.count(34) ? counts.at(34) : 0;
    };
    const std::vector<Task*> all = TaskRingLive(TaskLevelHeads[2], "jamaExecuter");
    ASSERT_EQ(all.size(), 60u);
    const int with = boxes();
    for (Task* t : all)
        t->disp = nullptr;
    const int without = boxes();
    int near = 0;
    for (Task* t : all)
        near += KartFarFromScreen(t->data1->pos) ? 0 : 1;
    EXPECT_GT(near, 0);
    EXPECT_EQ(with - without, near);
}

// The race draws its scenery each screen pass: the horizon ring round the camera and the sea
// below the course (on the recording device the writers' ring and disc), from the bgExec task.
TEST_F(KartRace, SceneryShowsTheHorizonAndTheSea) {
    auto gpu = std::make_unique<GpuFixture>();
    Race(1, 0);
    Task* bg = TaskFindByName("bgExec");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->disp, KartSceneryDraw);
    // A race course shows the horizon's second sky.
    KartSkyTex = 1;
    Frame();
    EXPECT_EQ(KartSkyTex, 2);
    const u8 fog = KzFogEnable;
    const size_t before = gpu->gpu.draws.size();
    KartSceneryDraw(bg);
    const auto counts = gpu->VertexCountsSince(before, 70, 286);
    EXPECT_EQ(counts.count(286) ? counts.at(286) : 0, 1); // the ring
    EXPECT_EQ(counts.count(70) ? counts.at(70) : 0, 1);   // the sea
    EXPECT_EQ(kzCurrentTexState->texList, KartSkySeaTexList()); // the sea's list, the last bound
    EXPECT_EQ(KzFogEnable, fog);
}

// A data set without the race's own archives: the horizon ring, the sea and the obstacle karts
// are not drawn (another display's list would texture them), each archive named once as it fails.
TEST_F(KartRace, SceneryAndObstaclesWithoutTheirArchivesAreNotDrawn) {
    auto gpu = std::make_unique<GpuFixture>();
    missingArchives = {"bgCart", "bgEnkei", "cartObjModels"};
    plat::DebugCaptureStart();
    Race(0, 0, 70, "setCartPibbo_hd.bin");
    Task* bg = TaskFindByName("bgExec");
    Task* jama = TaskFindByName("jamaExecuter");
    ASSERT_TRUE(bg && jama);
    const KZS_VECTOR cam = CameraScreens[0].view.pos;
    jama->data1->pos = {cam.x + 100.0f, cam.y, cam.z};
    DrawCtrlFlags &= ~(u32)DRAWCTRL_SPHERE_CULL;
    const size_t before = gpu->gpu.draws.size();
    KartSceneryDraw(bg);
    KartJamaDraw(jama);
    EXPECT_EQ(gpu->gpu.draws.size(), before);
    const std::string log = plat::DebugCaptureTake();
    for (const char* name : {"\"bgCart\"", "\"bgEnkei\"", "\"cartObjModels\""})
        EXPECT_EQ(Occurrences(log, name), 1u) << name;
}

// The sea's colours move one grid row every 50 steps: each vertex of row r blends the colours of
// rows k + r and k + r + 1 of its column (wrapping) by the step within the 50.
TEST(KartScenery, SeaColoursMoveOneRowEveryFiftySteps) {
    // A 2 x 2 grid of type-35 vertices (position and colour): row 0 black, row 1 blue 0xFE.
    const u32 row0 = 0xFF000000u, row1 = 0xFF0000FEu, half = 0xFF00007Fu;
    std::vector<u32> src = {35u | ((1u + 4u * 4u) << 16), 4u << 16};
    for (int v = 0; v < 4; ++v)
        src.insert(src.end(), {0u, 0u, 0u, v < 2 ? row0 : row1});
    src.push_back(0xFFu);
    struct Case {
        s32 frame;
        u32 first, second; // colours of rows 0 and 1
    } cases[] = {{0, row0, row1}, {25, half, half}, {50, row1, row0}, {100, row0, row1}, {125, half, half}};
    for (const Case& c : cases) {
        std::vector<u32> out(src.size(), 0xDEADBEEFu);
        KartSeaColoursStep(src.data(), out.data(), (s32)src.size(), c.frame);
        EXPECT_EQ(out[0], src[0]);
        EXPECT_EQ(out.back(), 0xFFu);
        for (int v = 0; v < 4; ++v) {
            EXPECT_EQ(out[2 + 4 * v + 3], v < 2 ? c.first : c.second) << c.frame << " " << v;
            EXPECT_EQ(out[2 + 4 * v], 0u);
        }
    }
}

// A first chunk that says more vertices than it holds colours only the vertices it holds: the
// chunks after it and the end word stay as they are (the draw walks the copy as a list of the
// program's own, so a colour over a header or the end word would lead it past the copy).
TEST(KartScenery, SeaColoursStayWithinTheFirstChunk) {
    const u32 colour = 0xFF0000FEu;
    // A type-35 chunk that says 4 vertices (a 2 x 2 grid) but holds 1, two chunks of another
    // kind (the second's header where the grid's second colour would be) and the end word: 23
    // words, room enough for the grid it says.
    std::vector<u32> src = {35u | (5u << 16), 4u << 16, 0u, 0u, 0u, colour, 1u | (2u << 16), 7u, 8u,
                            1u | (12u << 16)};
    for (u32 w = 10; w < 22; ++w)
        src.push_back(0xFF000000u | w);
    src.push_back(0xFFu);
    for (s32 frame : {0, 25, 50}) {
        std::vector<u32> out(src.size(), 0xDEADBEEFu);
        KartSeaColoursStep(src.data(), out.data(), (s32)src.size(), frame);
        for (size_t i = 6; i < src.size(); ++i)
            EXPECT_EQ(out[i], src[i]) << "frame " << frame << " word " << i;
    }
}

// The sea's vertex list is measured within its own image: a list whose end word lies past the
// image is not read there (its colours stay as they are).
TEST(KartScenery, TheSeaListIsMeasuredWithinItsImage) {
    std::vector<u32> image(64, 0u);
    image[0] = 35u | ((1u + 4u * 4u) << 16); // a 2 x 2 grid of position and colour
    image[1] = 4u << 16;
    image[18] = 0xFFu;
    ASSERT_EQ(ConvertImageRegister(image.data(), (u32)(image.size() * 4)), 1);
    EXPECT_EQ(KartSeaListWords(image.data()), 19);
    ConvertRegionRelease(image.data());
    ASSERT_EQ(ConvertImageRegister(image.data(), 10u * 4u), 1); // the image ends before the end word
    EXPECT_EQ(KartSeaListWords(image.data()), 0);
    ConvertRegionRelease(image.data());
}

// The kart's data module records lead only into the module: the sea model's vertex list, the
// sound table's entries and the nodes of a tree searched for a parent are read only there, where
// each was read wherever its word pointed.
TEST(KartScenery, ModuleRecordsLeadOnlyIntoTheModule) {
    struct Module {
        KZS_CHUNK_MODEL sea;
        u32 list[19];
        KZS_OBJECT gate, sign;
        SeParamTable sounds;
        SeParam entries[2]; // the segment's end
    };
    auto m = std::make_unique<Module>();
    *m = {};
    std::vector<u32> far(19, 0u); // a list in no image
    for (u32* l : {m->list, far.data()}) {
        l[0] = 35u | ((1u + 4u * 4u) << 16);
        l[1] = 4u << 16;
        l[18] = 0xFFu;
    }
    m->sounds = {5, m->entries};
    auto stray = std::make_unique<KZS_OBJECT>(); // a node in no image, whose child is the sign
    *stray = {};
    stray->child = &m->sign;
    m->gate.sibling = stray.get();
    const void* base = m.get();
    const u32 size = sizeof(Module);
    ConvertModuleSpansSet(&base, &size, 1);
    m->sea.vertexChunks = m->list;
    EXPECT_EQ(KartSeaListWords(m->list, &m->sea), 19);
    m->sea.vertexChunks = far.data();
    EXPECT_EQ(KartSeaListWords(far.data(), &m->sea), 0);
    const SeParamTable* sounds = KartSoundTable(&m->sounds);
    ASSERT_NE(sounds, nullptr);
    EXPECT_EQ(sounds->count, 2);
    EXPECT_EQ(sounds->entries, m->entries);
    EXPECT_EQ(KartSoundTable(reinterpret_cast<const SeParamTable*>(far.data())), nullptr);
    EXPECT_EQ(KartNodeFindParent(0, &m->gate, &m->sign), nullptr);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_EQ(KartNodeFindParent(0, &m->gate, &m->sign), stray.get()); // a tree of the program's own
}

TEST_F(KartRace, StoryMissionThreeHasNoObstacles) {
    Race(0, 0, 70, "setCartPibbo.bin", 3);
    EXPECT_EQ(TaskCountByName("jamaExecuter"), 0);
}

// Ranking sorts ascending with a halving gap and only moves a strictly smaller later score, so
// equal scores keep slot order; the lowest score is the last rank.
TEST(KartReferee, RankSortAndTimeDifference) {
    struct Case {
        s32 n;
        s32 scores[6];
        s32 order[6];
    } cases[] = {
        {6, {5, 4, 3, 2, 1, 0}, {5, 4, 3, 2, 1, 0}},
        {6, {7, 7, 7, 7, 7, 7}, {0, 1, 2, 3, 4, 5}},
        {4, {12000, 11000, 12000, 11000}, {1, 3, 0, 2}},
        {1, {3}, {0}},
    };
    for (const Case& c : cases) {
        s32 order[6] = {};
        KartRankSort(c.scores, c.n, order);
        for (s32 i = 0; i < c.n; ++i)
            EXPECT_EQ(order[i], c.order[i]) << c.n << " " << i;
    }
    // Tilts that stand a body up on ground of a normal: level ground none, a 30-degree slope
    // rising towards -z tilts about x, one falling towards +x about z.
    struct Tilt {
        KZS_VECTOR n;
        s32 x, z;
    } tilts[] = {{{0.0f, 1.0f, 0.0f}, 0, 0},
                 {{0.0f, 0.8660254f, 0.5f}, 5461, 0},
                 {{-0.7071068f, 0.7071068f, 0.0f}, 0, 8192}};
    for (const Tilt& t : tilts) {
        s32 x = -1, z = -1;
        NormalToTilt(t.n, &x, &z);
        EXPECT_NEAR(x, t.x, 1) << t.n.x << " " << t.n.z;
        EXPECT_NEAR(z, t.z, 1) << t.n.x << " " << t.n.z;
    }
    const s8 a[3] = {1, 5, 20}, b[3] = {0, 50, 90};
    s8 d[3];
    KartTimeDiff(a, b, d); // 65.20 s - 50.90 s = 14.30 s
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[1], 14);
    EXPECT_EQ(d[2], 30);
}

} // namespace

// The material table sets the low 14 bits of every matching material of the object only.
TEST(KartCourseTables, MaterialTexturesAndNodeParents) {
    KartPlistEntry a[3] = {{39, 0xC005}, {40, 7}, {39, 0x3FFF}};
    KartPlistEntry b[1] = {{39, 1}};
    int objA = 0, objB = 0, other = 0;
    KartPlistRow table[3] = {{&objA, 3, a}, {&objB, 1, b}, {nullptr, 0, nullptr}};
    EXPECT_EQ(KartMaterialTexSet(table, 0x4043, &objA, 39), 2); // a number above 14 bits keeps its low bits
    EXPECT_EQ(a[0].texture, 0xC043);
    EXPECT_EQ(a[1].texture, 7);
    EXPECT_EQ(a[2].texture, 0x0043);
    EXPECT_EQ(b[0].texture, 1);
    EXPECT_EQ(KartMaterialTexSet(table, 5, &other, 39), 0);
    EXPECT_EQ(KartMaterialTexSet(nullptr, 5, &objA, 39), 0);
    // The UV scroll moves only the pairs of kind-66 materials, from their base.
    s16 moving[4] = {}, still[4] = {};
    const s16 base[4] = {10, 20, 30, -40};
    KartPlistEntry c[2] = {{1, 0, KART_MATERIAL_UV_SCROLL, 2, moving, base}, {1, 0, 65, 2, still, base}};
    KartPlistRow scrolls[3] = {{&objA, 1, a}, {&objB, 2, c}, {nullptr, 0, nullptr}};
    EXPECT_EQ(KartMaterialUvShift(scrolls, &objB, 3, -5), 1);
    EXPECT_EQ((std::vector<s16>(moving, moving + 4)), (std::vector<s16>{13, 15, 33, -45}));
    EXPECT_EQ((std::vector<s16>(still, still + 4)), (std::vector<s16>{0, 0, 0, 0}));
    EXPECT_EQ(KartMaterialUvShift(scrolls, &objA, 3, -5), 0);

    // A table read from an image is read only within it: the rows past the image and the
    // materials past theirs are left alone, however many the row says it has.
    KartPlistEntry held[5] = {{39, 0}, {39, 0}, {39, 0}, {39, 0}, {39, 0}};
    KartPlistRow imageRows[3] = {{&objA, 5, held}, {&objA, 5, held}, {nullptr, 0, nullptr}};
    ASSERT_EQ(ConvertImageRegister(imageRows, sizeof(KartPlistRow)), 1);
    ASSERT_EQ(ConvertImageRegister(held, 3 * sizeof(KartPlistEntry)), 1);
    plat::DebugCaptureStart();
    EXPECT_EQ(KartMaterialTexSet(imageRows, 9, &objA, 39), 3);
    // The walk to the end row stops at the image's end and says so once.
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "has no end row within its image"), 1u);
    EXPECT_EQ(held[2].texture, 9);
    EXPECT_EQ(held[3].texture, 0);
    EXPECT_EQ(held[4].texture, 0);
    ConvertRegionRelease(held);
    ConvertRegionRelease(imageRows);

    // root -> child c1 -> c1's sibling c2 -> c2's child g
    KZS_OBJECT root{}, c1{}, c2{}, g{};
    root.child = &c1;
    c1.sibling = &c2;
    c2.child = &g;
    EXPECT_EQ(KartNodeFindParent(0, &root, &c1), &root);
    EXPECT_EQ(KartNodeFindParent(1, &root, &c2), &c1);
    EXPECT_EQ(KartNodeFindParent(0, &root, &g), &c2);
    EXPECT_EQ(KartNodeFindParent(1, &root, &g), nullptr);
    EXPECT_EQ(KartNodeFindParent(0, &root, nullptr), nullptr);
}

// The start gate's look: count-down lamps on the gate's materials, then the check or goal sign
// with the lamps blinking 13/14 on bit 3 of the gate's steps.
TEST(KartGate, LookByLampAndStep) {
    struct Case {
        s32 lamp, steps;
        KartGateLookOut want;
    } cases[] = {
        {0, 0, {0, -1, 69, 72, 41}}, {1, 9, {0, -1, 69, 71, 41}}, {2, 0, {0, -1, 69, 70, 41}},
        {3, 0, {0, -1, 73, 15, 15}}, {4, 8, {1, 69, -1, 13, 13}}, {5, 7, {1, 73, -1, 14, 14}},
        {6, 15, {2, 69, -1, 13, 13}}, {7, 16, {2, 73, -1, 14, 14}}, {9, 0, {0, -1, 69, 72, 41}},
    };
    for (const Case& c : cases) {
        KartGateLookOut out{};
        KartGateLook(c.lamp, c.steps, &out);
        EXPECT_EQ((std::vector<s32>{out.sign, out.signMaterial, out.material73, out.material72, out.material41}),
                  (std::vector<s32>{c.want.sign, c.want.signMaterial, c.want.material73, c.want.material72,
                                    c.want.material41}))
            << c.lamp << " " << c.steps;
    }
}

// The gate's signs hang where the start sign hung, also in a second race whose gate still shows
// the check or goal sign the race before left in the shared model (as the child of a node or as
// the sibling of one).
TEST(KartGate, SignsLinkAgainInALaterRace) {
    for (const bool asSibling : {false, true}) {
        KZS_OBJECT gate{}, first{}, start{}, check{}, goal{}, tail{};
        KZS_OBJECT* holder = asSibling ? &first : &gate;
        if (asSibling) {
            gate.child = &first;
            first.sibling = &start;
        } else {
            gate.child = &start;
        }
        start.sibling = &tail;
        KZS_OBJECT* const signs[3] = {&start, &check, &goal};
        for (s32 race = 0; race < 3; ++race) {
            KZS_OBJECT *parent = &tail, *before = &tail;
            KartGateSignsLink(&gate, signs, &parent, &before);
            EXPECT_EQ(asSibling ? before : parent, holder) << asSibling << " " << race;
            EXPECT_EQ(asSibling ? parent : before, nullptr) << asSibling << " " << race;
            EXPECT_EQ(check.sibling, &tail);
            EXPECT_EQ(goal.sibling, &tail);
            // The race ends with the goal sign shown (the second one with the check sign).
            KZS_OBJECT* shown = race == 1 ? &check : &goal;
            if (parent) parent->child = shown;
            if (before) before->sibling = shown;
        }
    }
}

// The race's start gate draws itself, shows the count-down digit's lamp and counts its steps.
TEST_F(KartRace, StartGateShowsTheCountDownAndCountsItsSteps) {
    Race(0, 0);
    Task* gate = TaskFindByName("GATE");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->disp, KartGateDraw);
    EXPECT_EQ(KartGateSignLink, 0); // the gate's signs were linked at its first step
    const u8 steps = gate->data1->byte3;
    ASSERT_GE(Until(600, [] { return KartCountingDown == 1 && KartCountdownDigit == 2; }), 0);
    Frame();
    EXPECT_EQ(gate->data1->index, 1);
    const u8 later = gate->data1->byte3;
    Frame();
    EXPECT_EQ((u8)(gate->data1->byte3 - later), 1);
    EXPECT_NE(later, steps);
}

// A downloaded course races its own parts and its own objects on the tuning of the course it
// takes after; a record that is not a course races course 0 and says so once.
TEST_F(KartRace, ADownloadedCourseRacesItsOwnPartsAndObjects) {
    std::string record(KART_DOWNLOAD_WORDS * 4, '\0');
    record[3] = 1; // takes after course 1 (big-endian word)
    const u8 parts[] = {3, 1, 2};
    std::memset(&record[KART_DOWNLOAD_PARTS_AT], 0xFF, KART_COURSE_PART_MAX);
    std::memcpy(&record[KART_DOWNLOAD_PARTS_AT], parts, sizeof parts);
    const std::string layout =
        StageFixtureSetBytes({{0, {0, 0, 0}, {0.0f, 0.0f, -50.0f}, {0, 0, 0}, "RESTART_OBJ"},
                              {0, {0, 0, 0}, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, "GATE"},
                              {0, {0, 0, 0}, {77.0f, 6.0f, -125.0f}, {0, 0, 0}, "CART RING"}},
                             &KartObjectList);
    ASSERT_LE(layout.size(), record.size() - KART_DOWNLOAD_SET_AT);
    std::memcpy(&record[KART_DOWNLOAD_SET_AT], layout.data(), layout.size());
    std::memcpy(KartDownloadCourse, record.data(), record.size());
    struct KeepKarts {
        KartRecord kept[3];
        KeepKarts() { std::memcpy(kept, SaveImageBuf.karts, sizeof kept); }
        ~KeepKarts() { std::memcpy(SaveImageBuf.karts, kept, sizeof kept); }
    } keep;
    SaveImageBuf.karts[0].best[0] = {1, 2, 3, 0}; // course 0's best time is not this course's
    SaveImageBuf.karts[1].best[0] = {1, 2, 3, 0};
    Race(KART_DOWNLOADED_COURSE, 0);
    EXPECT_EQ(KartMenuCourse, KART_DOWNLOADED_COURSE);
    // The course has no list of best times: the HUD shows its best time as not set.
    EXPECT_LT(KartBestTime[0], 0);
    EXPECT_EQ(KartCourseKind, 3);
    ASSERT_EQ(KartCoursePartCount, 3);
    EXPECT_EQ(std::vector<u8>(KartCourseParts, KartCourseParts + 4), (std::vector<u8>{3, 1, 2, 0xFF}));
    ASSERT_NE(SetStatusTask(2), nullptr); // the record's own ring, not the files' layout
    EXPECT_EQ(SetStatusTask(2)->data1->pos.x, 77.0f);
    EXPECT_EQ(SetStatusTask(3), nullptr);
}

TEST_F(KartRace, ADownloadedRecordThatIsNoCourseRacesCourseZero) {
    std::memset(KartDownloadCourse, 'k', sizeof KartDownloadCourse);
    plat::DebugCaptureStart();
    Race(KART_DOWNLOADED_COURSE, 0, 71, "setCartMini1.bin"); // course 0's layout is the one read
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "course 0 is raced"), 1u) << log;
    EXPECT_EQ(KartMenuCourse, 0);
    EXPECT_EQ(KartCourseKind, 2);
    s32 n = 0;
    const u8* course0 = KartStaticPartList(2, &n);
    ASSERT_NE(course0, nullptr);
    EXPECT_EQ(KartCoursePartCount, n);
}

// A kart on a panel turned a quarter about y is pushed along the panel's heading: the dash plate
// by (0, 0, -p0) turned, the jump ramp up by p1 and by (0, 0, p0) turned, away from the ramp's foot.
TEST_F(KartRace, PanelsPushAKartAlongTheirHeading) {
    extraObjects = {{0, {0, 0x4000, 0}, {300.0f, 6.0f, 0.0f}, {5.0f, 0, 0}, "DASH PANEL"},
                    {0, {0, 0x4000, 0}, {400.0f, 6.0f, 0.0f}, {5.0f, 3.0f, 0}, "JUMP PANEL"}};
    Race(0, 0);
    const struct {
        s32 index;
        TaskRoutine exec;
        KZS_VECTOR push;
    } cases[] = {{4, KartDashPanelExec, {-5.0f, 0.0f, 0.0f}}, {5, KartJumpPanelExec, {5.0f, 3.0f, 0.0f}}};
    Task* kart = KartTasks[0];
    KartWork* w = KartWorkOf(kart);
    ASSERT_NE(w, nullptr);
    for (const auto& c : cases) {
        Task* panel = SetStatusTask(c.index);
        ASSERT_NE(panel, nullptr) << c.index;
        ASSERT_EQ(panel->data1->action, 1) << c.index; // set up
        ASSERT_EQ(ColliInjectHit(panel, 0, kart, 0), 1);
        w->vel = {0.0f, 0.0f, 0.0f};
        c.exec(panel);
        EXPECT_NEAR(w->vel.x, c.push.x, 1e-4f) << c.index;
        EXPECT_NEAR(w->vel.y, c.push.y, 1e-4f) << c.index;
        EXPECT_NEAR(w->vel.z, c.push.z, 1e-4f) << c.index;
    }
}

// A panel whose SET push is no number or infinite (a damaged layout) pushes by 0 along that axis:
// the kart keeps a velocity that is a number, pushed by the panel's other value.
TEST_F(KartRace, APanelsDamagedPushValuesReadAsNumbers) {
    const f32 nan = std::nanf(""), inf = INFINITY;
    extraObjects = {{0, {0, 0x4000, 0}, {300.0f, 6.0f, 0.0f}, {nan, 0, 0}, "DASH PANEL"},
                    {0, {0, 0x4000, 0}, {400.0f, 6.0f, 0.0f}, {5.0f, inf, 0}, "JUMP PANEL"},
                    {0, {0, 0x4000, 0}, {500.0f, 6.0f, 0.0f}, {-inf, 3.0f, 0}, "JUMP PANEL"}};
    Race(0, 0);
    const struct {
        s32 index;
        TaskRoutine exec;
        KZS_VECTOR push;
    } cases[] = {{4, KartDashPanelExec, {0.0f, 0.0f, 0.0f}},
                 {5, KartJumpPanelExec, {5.0f, 0.0f, 0.0f}},
                 {6, KartJumpPanelExec, {0.0f, 3.0f, 0.0f}}};
    Task* kart = KartTasks[0];
    KartWork* w = KartWorkOf(kart);
    ASSERT_NE(w, nullptr);
    for (const auto& c : cases) {
        Task* panel = SetStatusTask(c.index);
        ASSERT_NE(panel, nullptr) << c.index;
        ASSERT_EQ(panel->data1->action, 1) << c.index;
        ASSERT_EQ(ColliInjectHit(panel, 0, kart, 0), 1);
        w->vel = {1.0f, 1.0f, 1.0f};
        c.exec(panel);
        EXPECT_NEAR(w->vel.x, c.push.x, 1e-4f) << c.index;
        EXPECT_NEAR(w->vel.y, c.push.y, 1e-4f) << c.index;
        EXPECT_NEAR(w->vel.z, c.push.z, 1e-4f) << c.index;
    }
}

// A ring line makes as many rings as its angle x says, the first at its place and each next one
// moved on by its SET values (one that is no number moves by 0), and is spent; one of 0 rings
// makes none and is spent too.
TEST_F(KartRace, ARingLineLaysItsRingsAndIsSpent) {
    extraObjects = {{0, {3, 0, 0}, {100.0f, 6.0f, -300.0f}, {10.0f, std::nanf(""), -20.0f}, "G RING"},
                    {0, {0, 0, 0}, {-100.0f, 6.0f, -300.0f}, {10.0f, 0, 0}, "G RING"}};
    Race(0, 0);
    for (s32 index : {4, 5}) {
        EXPECT_EQ(SetStatusTask(index), nullptr) << index;
        EXPECT_EQ(SetStatusTbl[index].flags & (SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE), 0) << index;
    }
    const std::vector<Task*> rings = TaskRingLive(TaskLevelHeads[2], "CartRingExec");
    ASSERT_EQ(rings.size(), 3u);
    const KZS_VECTOR want[3] = {{100.0f, 6.0f, -300.0f}, {110.0f, 6.0f, -320.0f}, {120.0f, 6.0f, -340.0f}};
    for (s32 i = 0; i < 3; ++i) {
        EXPECT_EQ(rings[i]->data1->pos.x, want[i].x) << i;
        EXPECT_EQ(rings[i]->data1->pos.y, want[i].y) << i;
        EXPECT_EQ(rings[i]->data1->pos.z, want[i].z) << i;
    }
}

// A CPU kart driving to a path point that is no number (damaged course data) turns toward angle
// 0 by at most its 1092 a step and stays at a place, instead of an undefined conversion of the
// direction's angle.
TEST_F(KartRace, ACpuKartTowardAPointThatIsNoNumberTurnsTowardZero) {
    Race(0, 1);
    Task* cpu = KartTasks[1];
    KartWork* w = KartWorkOf(cpu);
    ASSERT_NE(w, nullptr);
    ASSERT_GT(KartPathCount, 0);
    f32* lane = KartPath[((w->aiTarget % KartPathCount) + KartPathCount) % KartPathCount].lane[w->aiLane & 3];
    const f32 kept[2] = {lane[0], lane[1]};
    lane[0] = lane[1] = std::nanf("");
    const s32 counting = KartCountingDown;
    KartCountingDown = 0;
    for (const s32 before : {0x3000, 200}) {
        w->aiHeading = before;
        cartExecuter(cpu);
        const s32 gap = (s16)(0 - before);
        const s32 want = gap <= 1092 && gap >= -1092 ? 0 : (u16)(before + (gap > 0 ? 1092 : -1092));
        EXPECT_EQ(w->aiHeading, want) << before;
        EXPECT_TRUE(std::isfinite(cpu->data1->pos.x) && std::isfinite(cpu->data1->pos.z)) << before;
    }
    KartCountingDown = counting;
    lane[0] = kept[0];
    lane[1] = kept[1];
}

namespace {
// Item balloons where the karts wait on the grid pop once the count-down is over and the karts
// take part in collisions: on player 1's
// kart one of type 2 (10 rings and 10 boost rings, plus 5, 10 or 20 rings by the frame count) and
// one of type 4 (invincibility for 1260 steps with its effect); on a CPU kart one that gives
// nothing. A popped balloon fades for 61 steps, then hides for 3600. Rings far from every camera
// wait.
TEST_F(KartRace, ItemBalloonsGiveRingsAndInvincibility) {
    extraObjects = {{0, {2, 0, 0}, {30.0f, 6.0f, -100.0f}, {0, 0, 0}, "BALOON"},
                    {0, {4, 0, 0}, {30.0f, 6.0f, -100.0f}, {0, 0, 0}, "BALOON"},
                    {0, {2, 0, 0}, {-50.0f, 6.0f, -140.0f}, {0, 0, 0}, "BALOON"},
                    {0, {0, 0, 0}, {30.0f, 6.0f, -5000.0f}, {0, 0, 0}, "CART RING"},
                    {0, {0, 0, 0}, {300.0f, 6.0f, 0.0f}, {5.0f, 0, 0}, "DASH PANEL"},
                    {0, {0, 0, 0}, {400.0f, 6.0f, 0.0f}, {5.0f, 3.0f, 0}, "JUMP PANEL"},
                    {0, {0, 0, 0}, {300.0f, 60.0f, 100.0f}, {2.0f, 0, 0}, "HIKOUSEN"},
                    {0, {0, 0, 0}, {300.0f, 6.0f, 200.0f}, {7.0f, 7.0f, 7.0f}, "KAKUSI"},
                    {0, {0, 0, 0}, {300.0f, 6.0f, 300.0f}, {0, 0, 0}, "KANBAN"}};
    auto gpu = std::make_unique<GpuFixture>();
    Race(0, 0);
    // Panels and decorations have their displays; the road line stands at scale 1, the poster
    // keeps the face it picked.
    const struct {
        s32 index;
        TaskRoutine disp;
    } looks[] = {{8, KartDashPanelDraw}, {9, KartJumpPanelDraw}};
    for (const auto& l : looks) {
        ASSERT_NE(SetStatusTask(l.index), nullptr) << l.index;
        EXPECT_EQ(SetStatusTask(l.index)->disp, l.disp) << l.index;
    }
    // The dash panel scrolls its plate's arrows: every step the scrolling material's v pairs sit
    // at their base plus the counter, which then moves on by 60, kept below 0x4000; u stays.
    KartPlistRow* plist = KartPlistTable();
    ASSERT_NE(plist, nullptr);
    ASSERT_EQ(plist[0].count, 1);
    const KartPlistEntry& arrows = plist[0].entries[0];
    const s32 v0 = arrows.uv[1] - arrows.uvBase[1];
    for (s32 step = 1; step <= 3; ++step) {
        KartDashPanelExec(SetStatusTask(8));
        EXPECT_EQ(arrows.uv[1] - arrows.uvBase[1], (v0 + 60 * step) & 0x3FFF) << step;
        EXPECT_EQ(arrows.uv[7] - arrows.uvBase[7], (v0 + 60 * step) & 0x3FFF) << step;
        EXPECT_EQ(arrows.uv[6], arrows.uvBase[6]);
    }
    for (s32 i : {10, 11, 12}) {
        ASSERT_NE(SetStatusTask(i), nullptr) << i;
        EXPECT_NE(SetStatusTask(i)->disp, nullptr) << i;
    }
    // The jump panel's ramp is a collision node at the panel turned by its heading; the dash
    // panel has none.
    const KZS_OBJECT* ramp = DynColliNodeOf(SetStatusTask(9));
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp->pos[0], 400.0f);
    EXPECT_EQ(ramp->ang[1], SetStatusTask(9)->data1->ang[1]);
    EXPECT_EQ(DynColliNodeOf(SetStatusTask(8)), nullptr);
    EXPECT_EQ(SetStatusTask(11)->data1->scale.x, 1.0f);
    EXPECT_EQ(SetStatusTask(11)->data1->scale.z, 1.0f);
    const f32 face = SetStatusTask(12)->data1->scale.x;
    EXPECT_TRUE(face == 0.0f || face == 1.0f || face == 2.0f || face == 3.0f) << face;
    // A ring near the cameras is set up and drawn; one 2000 or more from every camera waits.
    ASSERT_NE(SetStatusTask(2), nullptr);
    EXPECT_EQ(SetStatusTask(2)->disp, KartRingDraw);
    ASSERT_NE(SetStatusTask(7), nullptr);
    EXPECT_EQ(SetStatusTask(7)->data1->action, 0);
    EXPECT_EQ(SetStatusTask(7)->disp, nullptr);
    Task* rings = SetStatusTask(4);
    Task* star = SetStatusTask(5);
    Task* cpu = SetStatusTask(6);
    ASSERT_TRUE(rings && star && cpu);
    EXPECT_EQ(rings->exec, KartBalloonExec);
    EXPECT_EQ(rings->disp2, KartBalloonDraw);
    s32 popFrame = -1;
    EXPECT_EQ(rings->data1->action, 3); // grown during the count-down, not yet touched
    ASSERT_GE(Until(800,
                    [&] {
                        if (popFrame < 0 && rings->data1->action == 4) popFrame = GameFrameCount;
                        return rings->data1->action == 4 && star->data1->action == 4 && cpu->data1->action == 4;
                    }),
              0)
        << int(rings->data1->action) << " " << int(star->data1->action) << " " << int(cpu->data1->action) << " at " << GameFrameCount;
    const KartWork* w = KartWorkOf(KartTasks[0]);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->boostRings, 10);
    const s32 extra = Rings[0] - 10;
    EXPECT_TRUE(extra == 5 || extra == 10 || extra == 20) << extra;
    EXPECT_EQ(w->invincible, 1);
    EXPECT_GT(w->invincibleTime, 1200);
    EXPECT_EQ(TaskCountByName("Muteki"), 1);
    // The effect shows at the kart: its aura (the writers' box) and each live sparkle (a sprite),
    // without fog.
    Task* muteki = TaskFindByName("Muteki");
    ASSERT_NE(muteki, nullptr);
    EXPECT_EQ(muteki->disp, KartMutekiDraw);
    ASSERT_NE(muteki->child, nullptr);
    const u8 fog = KzFogEnable;
    const size_t before = gpu->gpu.draws.size();
    DrawCtrlFlags &= ~(u32)DRAWCTRL_SPHERE_CULL;
    KartMutekiDraw(muteki);
    EXPECT_EQ(muteki->data1->pos.x, KartTasks[0]->data1->pos.x);
    EXPECT_EQ(muteki->data1->pos.z, KartTasks[0]->data1->pos.z);
    int sparks = 0;
    Task* spark = muteki->child;
    do {
        EXPECT_EQ(spark->disp, KartMutekiSparkDraw);
        KartMutekiSparkDraw(spark);
        ++sparks;
        spark = spark->next;
    } while (spark && spark != muteki->child);
    auto counts = gpu->VertexCountsSince(before, 10, 34);
    EXPECT_EQ(counts[34], 1);
    EXPECT_EQ(counts[10], sparks);
    EXPECT_EQ(KzFogEnable, fog);
    // The sparkles take random angles over the whole turn, the second half too.
    bool secondHalf = false;
    Until(40, [&] {
        if (Task* m = TaskFindByName("Muteki"); m && m->child) {
            Task* k = m->child;
            do {
                if (k->data1 && ((k->data1->ang[0] & 0xFFFF) >= 0x8000 || (k->data1->ang[1] & 0xFFFF) >= 0x8000))
                    secondHalf = true;
                k = k->next;
            } while (k && k != m->child);
        }
        return secondHalf;
    });
    EXPECT_TRUE(secondHalf);
    // The aeroplane limousine of the story's second course draws its tree posed by its own motion,
    // whatever node routine the draw before it left (here a mesh walk's, or none).
    {
        const s32 kind = KartCourseKind;
        KartCourseKind = 1;
        Task* limo = TaskSpawn(TASK_DATA1, 2, NullRoutine, "limousine");
        ASSERT_NE(limo, nullptr);
        limo->data1->pos = KartTasks[0]->data1->pos;
        for (auto routine : {kzNodeDrawMeshSets, static_cast<s32 (*)(void*)>(nullptr)}) {
            kzNodeDrawRoutine = routine;
            const size_t mark = gpu->gpu.draws.size();
            KartLimousineDraw(limo);
            EXPECT_EQ(gpu->VertexCountsSince(mark, 34, 34)[34], 1);
        }
        TaskRelease(limo);
        KartCourseKind = kind;
    }
    EXPECT_EQ(KartWorkOf(KartTasks[1])->boostRings, 0);
    EXPECT_EQ(KartWorkOf(KartTasks[1])->invincible, 0);
    ASSERT_GE(Until(70, [&] { return rings->data1->action == 5; }), 0);
    EXPECT_EQ(rings->data1->timer, 3600);
    EXPECT_EQ(GameFrameCount - popFrame, 61);
}

// A ring or item balloon that grows back after a kart took it waits for a new touch: the touch
// that took it, left in its collision record while it was gone, gives nothing a second time.
TEST_F(KartRace, ATakenRingOrBalloonGrowsBackUntouched) {
    extraObjects = {{0, {2, 0, 0}, {30.0f, 6.0f, -250.0f}, {0, 0, 0}, "BALOON"}};
    Race(0, 0);
    ASSERT_GE(Until(600, [] { return KartCountingDown == 0; }), 0);
    struct Case {
        s32 index;
        u8 gone, whole; // the hidden state and the waiting one
    } const cases[] = {{2, 4, 2}, {4, 5, 3}};
    for (const Case& c : cases) {
        Task* obj = SetStatusTask(c.index);
        ASSERT_NE(obj, nullptr) << c.index;
        // Taken at the standing kart, then moved far from it.
        const KZS_VECTOR home = obj->data1->pos;
        obj->data1->pos = KartTasks[0]->data1->pos;
        ASSERT_GE(Until(100, [&] { return obj->data1->action == c.gone; }), 0) << c.index;
        obj->data1->pos = home;
        Until(2, [] { return false; });
        const s32 rings = Rings[0];
        obj->data1->timer = 1;
        ASSERT_GE(Until(40, [&] { return obj->data1->action == c.whole; }), 0) << c.index;
        Until(3, [] { return false; });
        EXPECT_EQ(obj->data1->action, c.whole) << c.index;
        EXPECT_EQ(Rings[0], rings) << c.index;
    }
}

// A balloon waiting for a kart wobbles a whole turn every 256 steps: at a step count far past what
// the count times the step's angle could hold, it wobbles as at the count's remainder.
TEST_F(KartRace, AWaitingBalloonWobblesAtAnyStepCount) {
    extraObjects = {{0, {2, 0, 0}, {500.0f, 6.0f, -100.0f}, {0, 0, 0}, "BALOON"}};
    Race(0, 0);
    Task* balloon = SetStatusTask(4);
    ASSERT_NE(balloon, nullptr);
    ASSERT_EQ(balloon->exec, KartBalloonExec);
    ASSERT_EQ(balloon->data1->action, 3);
    struct Case {
        u32 count;
        f32 x, z; // 1 + sin and 1 + cos of the wobble's angle, times 0.02
    } const cases[] = {{64, 1.02f, 1.0f}, {128, 1.0f, 0.98f}, {0xFFFFFFC0u, 0.98f, 1.0f}, {0xFFFFFF40u, 1.02f, 1.0f}};
    for (const Case& c : cases) {
        balloon->spare = c.count;
        KartBalloonExec(balloon);
        ASSERT_EQ(balloon->data1->action, 3);
        EXPECT_NEAR(balloon->data1->scale.x, c.x, 1e-4f) << c.count;
        EXPECT_NEAR(balloon->data1->scale.z, c.z, 1e-4f) << c.count;
        EXPECT_EQ(balloon->data1->scale.y, 1.0f);
        EXPECT_EQ(balloon->spare, c.count + 1);
    }
}
} // namespace
