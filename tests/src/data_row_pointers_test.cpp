// Records of the data module that are rows of pointers, not trees: a row's model, motion, texture
// list or set is followed only where the row may lead. A segment of the test's own stands for the
// module's data; a record on the heap stands for one a damaged module word names outside it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/dll_module.h"
#include "platform/system.h"
#include "src/BossLast1/last1.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/Pemu/pemu.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/motionctrl.h"
#include "src/stage_draw.h"
#include "src/task.h"
#include "src/uvanim.h"
#include "tests/support/log_count.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"

namespace {

// The module's one segment, and what the test serves from it by name.
alignas(8) u32 g_segment[1024];
struct Served {
    const char* name;
    const void* at;
};
Served g_served[4] = {};

void* RowSymbol(const char* name) {
    for (const Served& s : g_served)
        if (s.name && std::strcmp(s.name, name) == 0) return const_cast<void*>(s.at);
    return nullptr;
}
int RowSpans(const void** bases, unsigned* sizes, int capacity) {
    if (capacity < 1) return 0;
    bases[0] = g_segment;
    sizes[0] = sizeof g_segment;
    return 1;
}
const DllExportSource kRowsServed = {RowSymbol, RowSpans};

class DataRowPointersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(g_segment, 0, sizeof g_segment);
        std::memset(g_served, 0, sizeof g_served);
        StageFixtureWrite(res, stage);
        DllExportOverride = &kRowsServed;
    }
    void TearDown() override {
        TaskReleaseAll();
        DataLibraryUnload();
        DllExportOverride = nullptr;
        for (auto& r : LastBoss1FarMotions)
            r = {nullptr, nullptr};
    }
    template <typename T>
    T* At(u32 word) {
        return reinterpret_cast<T*>(&g_segment[word]);
    }
    void Load() {
        DataLibraryUnload();
        ASSERT_EQ(LoadDataLibrary(), 1);
    }
    ResourceFolder res;
    StageFixture stage;
};

// Each table names one record on the heap and one within the segment: the first is not taken
// (and the refusal said), the second is.
TEST_F(DataRowPointersTest, ARowsPointerIsFollowedOnlyWhereTheRowMayLead) {
    auto heapNode = std::make_unique<KZS_OBJECT>();
    auto heapMotion = std::make_unique<KZS_MOTION>();
    auto heapModel = std::make_unique<KZS_CHUNK_MODEL>();
    KZS_OBJECT* const node = At<KZS_OBJECT>(512);
    KZS_MOTION* const motion = At<KZS_MOTION>(600);
    KZS_CHUNK_MODEL* const model = At<KZS_CHUNK_MODEL>(640);
    static const s16 kSet[8] = {1, 1, 0, 0}; // one mesh of one key
    auto heapSets = std::make_unique<s16[]>(8);   // a set on the heap, where no module record leads
    std::memcpy(heapSets.get(), kSet, sizeof kSet);
    s16* const sets = At<s16>(700); // the same set within the segment
    auto heapList = std::make_unique<KZS_TEXTURE_LIST>();
    KZS_TEXTURE_LIST* const list = At<KZS_TEXTURE_LIST>(720);
    enum Case { FORMS, FAR_MOTIONS, COCOONS, FLIP_BOOK, UV_SETS, LAND_LIST };
    const struct {
        Case kind;
        const char* user; // who the refusal names
    } cases[] = {{FORMS, "PemuForm models"},
                 {FAR_MOTIONS, "boss_last1: far motions"},
                 {COCOONS, "cocoon"},
                 {FLIP_BOOK, "flip-book test"},
                 {UV_SETS, "uvanim: a set"},
                 {LAND_LIST, "land table: texture list"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        std::memset(g_segment, 0, sizeof g_segment);
        std::memset(g_served, 0, sizeof g_served);
        switch (c.kind) {
        case FORMS: // the garden's special models: two, each with four motion entries
            g_segment[0] = 2;
            g_served[0] = {"al_form_model_count", At<void>(0)};
            *At<KZS_OBJECT*>(4) = heapNode.get();
            *At<KZS_OBJECT*>(5) = node;
            g_served[1] = {"al_form_model_list", At<void>(4)};
            g_served[2] = {"al_form_motion_list", At<void>(8)};
            break;
        case FAR_MOTIONS: { // the first final boss's eight near and far pairs
            auto* pairs = At<LastBoss1FarPair>(4);
            pairs[0] = {motion, heapMotion.get()};
            pairs[1] = {heapMotion.get(), motion};
            g_served[0] = {"BossLast1FarMotions", pairs};
            break;
        }
        case COCOONS: // the cocoon's three models by its model index
            *At<KZS_OBJECT*>(4) = heapNode.get();
            *At<KZS_OBJECT*>(5) = node;
            g_served[0] = {"MayuObjectList", At<void>(4)};
            break;
        case FLIP_BOOK: // a table of chunk models, as the backgrounds' flip-books take them
            *At<KZS_CHUNK_MODEL*>(4) = heapModel.get();
            *At<KZS_CHUNK_MODEL*>(5) = model;
            *At<KZS_CHUNK_MODEL*>(6) = At<KZS_CHUNK_MODEL>(1024 - 2); // runs past the segment
            g_served[0] = {"flipbook_test", At<void>(4)};
            break;
        case LAND_LIST: { // a land table's texture list, holding a texture as once its archive loaded
            static KZS_TEXTURE_SLOT loadedSlot{};
            auto* names = At<KZS_TEXTURE_NAME>(740);
            names[0].slot = &loadedSlot;
            *list = {names, 1};
            At<LandTable>(8)->texList = heapList.get();
            At<LandTable>(16)->texList = list;
            break;
        }
        case UV_SETS: { // a UV animation record's key, scroll and index sets
            std::memcpy(sets, kSet, sizeof kSet);
            auto* outward = At<UvAnim>(8);
            outward->period = 4;
            outward->keySets = outward->indexAnim = heapSets.get();
            auto* inward = At<UvAnim>(16);
            inward->period = 4;
            inward->keySets = inward->indexAnim = sets;
            break;
        }
        }
        Load();
        plat::DebugCaptureStart();
        switch (c.kind) {
        case FORMS:
            EXPECT_EQ(PemuFormModel(0), nullptr);
            EXPECT_EQ(PemuFormModel(1), node);
            break;
        case FAR_MOTIONS:
            LastBoss1ModelBind();
            EXPECT_EQ(LastBoss1FarMotions[0].nearMotion, motion);
            EXPECT_EQ(LastBoss1FarMotions[0].farMotion, nullptr);
            EXPECT_EQ(LastBoss1FarMotions[1].nearMotion, nullptr);
            EXPECT_EQ(LastBoss1FarMotions[1].farMotion, motion);
            EXPECT_EQ(LastBoss1FarMotion(motion), nullptr); // the heap's partners are not posed
            break;
        case COCOONS: {
            TaskData1 d{};
            d.scale = {1.0f, 1.0f, 0.0f};
            Task task{};
            task.data1 = &d;
            kzInitMatrixStack();
            for (u8 index : {1, 0}) {
                d.byte3 = index;
                PemuCocoonDisplay(&task);
            }
            break;
        }
        case FLIP_BOOK: {
            static const char* const kNames[] = {"flipbook_test"};
            DataExportTable<1> table = {kNames, "flip-book test"};
            EXPECT_EQ(table.Entry<KZS_CHUNK_MODEL>(0, 0, 3), nullptr);
            EXPECT_EQ(table.Entry<KZS_CHUNK_MODEL>(0, 1, 3), model);
            EXPECT_EQ(table.Entry<KZS_CHUNK_MODEL>(0, 2, 3), nullptr);
            break;
        }
        case LAND_LIST:
            ModelListDraw(At<LandTable>(16));
            EXPECT_EQ(kzCurrentTexState->texList, list);
            ModelListDraw(At<LandTable>(8));
            EXPECT_EQ(kzCurrentTexState->texList, list); // not drawn: the heap's list is not taken
            break;
        case UV_SETS: {
            static s16 poly[8] = {};
            KZS_CHUNK_MODEL target{};
            target.polygonChunks = poly;
            UvAnimApply(At<UvAnim>(16), &target, 0);
            EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), c.user), 0u); // the segment's sets are read
            plat::DebugCaptureStart();
            UvAnimApply(At<UvAnim>(8), &target, 0);
            break;
        }
        }
        const std::string log = plat::DebugCaptureTake();
        EXPECT_GE(Occurrences(log, std::string(c.user) + ": "), 1u) << log;
        if (c.kind == COCOONS) { // the heap's entry refused once, the segment's drawn quietly
            EXPECT_EQ(Occurrences(log, "lies outside its image"), 1u) << log;
        }
    }
}

} // namespace
