// Tables of the data module walked by their count exports: the rows read are those within the
// table's segment, a negative count or a table off a word boundary reads none, and a row's node
// or model outside the module's data is skipped. Through a stage's own texture scroll, a count
// past the table's segment no longer reads the row that lies beyond it. The menu screens' frame
// tables, read at their full counts, are taken only when they lie whole within the segment.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

#include "engine/dll_module.h"
#include "platform/system.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Cart/ModeMain/cartCar.h"
#include "src/Cart/ModeMain/cart_course.h"
#include "src/Cart/ModeMain/cart_mode.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/stg_race/race_course.h"
#include "src/datalib.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/menu/menu.h"
#include "src/task.h"
#include "src/uvanim.h"
#include "src/set.h"
#include "src/stage_frame.h"
#include "src/stg17_mission/o_ms_robj.h"
#include "src/stg22_Fennick/o_cg_mecha.h"
#include "src/stg24_Quessar/o_ee_cont.h"
#include "src/stg27_Nimbrel/o_lc_cont.h"
#include "src/stg31_Lumora/o_lu_fallashiba.h"
#include "src/stg28_Hobbrin/o_pc_chimney.h"
#include "src/stg44_Zintar/stg44.h"
#include "tests/support/log_count.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/stage_lists.h"
#include "tests/support/texture_archive.h"

namespace {

// A row of stage 44's texture-scroll table: node, UV keys (null: a colour pulse), two speeds.
struct ScrollRow {
    KZS_OBJECT* node;
    const void* keys;
    u32 vSpeed, uSpeed;
};
static_assert(sizeof(ScrollRow) == 16);

// A data module segment of our own: a count, two material chunks of one entry (the pulse writes
// the entry's colour word), their models and nodes, and the table of one row at the segment's
// end; a second row lies just past it, outside the segment.
struct Segment {
    s32 count;
    u32 chunks[2][7];
    KZS_CHUNK_MODEL models[2];
    KZS_OBJECT nodes[2];
    ScrollRow rows[1];
};
struct Block {
    Segment in;
    ScrollRow beyond;
};

Block* served = nullptr;

void* Symbol(const char* name) {
    if (std::strcmp(name, "uvcinfo_stg44") == 0) return served->in.rows;
    if (std::strcmp(name, "uvcCount_stg44") == 0) return &served->in.count;
    // The kart tables of fixed size, served by the last row: they run past the segment.
    if (std::strcmp(name, "specialInfo") == 0 || std::strcmp(name, "exParam") == 0) return served->in.rows;
    // Stage 31's crumbling platform pieces: the chain of the first node.
    if (std::strcmp(name, "meshobject_stg31_fallashiba_pieces") == 0) return &served->in.nodes[0];
    // The garden's special models: a count of five over tables of one row's room.
    if (std::strcmp(name, "al_form_model_count") == 0) return &served->in.count;
    // A texture list whose record runs past the segment's end (its last word).
    // (and a mesh model, a chunk model and a motion, the same)
    for (const char* record : {"texlist_rows_test", "mesh_rows_test", "model_rows_test", "motion_rows_test",
                               "shape_rows_test", "objLandTable0013"})
        if (std::strcmp(name, record) == 0) return reinterpret_cast<u8*>(served->in.rows) + 12;
    // The table decorations' lists, served at the same record.
    for (const char* deco : {"texlist_stg22_kaz3", "texlist_stg24_deco", "texlist_stg27_deco"})
        if (std::strcmp(name, deco) == 0) return reinterpret_cast<u8*>(served->in.rows) + 12;
    // A land table with its header's room.
    if (std::strcmp(name, "objLandTable0014") == 0) return served->in.chunks;
    if (std::strcmp(name, "al_form_model_list") == 0 || std::strcmp(name, "al_form_motion_list") == 0)
        return served->in.rows;
    return nullptr;
}
int Spans(const void** bases, unsigned* sizes, int capacity) {
    if (capacity < 1) return 0;
    bases[0] = &served->in;
    sizes[0] = sizeof(Segment);
    return 1;
}
const DllExportSource kServed = {Symbol, Spans};

class DataTableRowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&block, 0, sizeof block);
        for (int i = 0; i < 2; i++) {
            u32* c = block.in.chunks[i];
            c[0] = 35u | (5u << 16);
            c[1] = 1u << 16;
            c[6] = 0xFF;
            block.in.models[i].vertexChunks = c;
            block.in.nodes[i].model = &block.in.models[i];
        }
        block.in.rows[0].node = &block.in.nodes[0];
        block.beyond.node = &block.in.nodes[1];
        served = &block;
        StageFixtureWrite(res, stage);
        DllExportOverride = &kServed;
        ASSERT_EQ(LoadDataLibrary(), 1); // takes our segment as the module's
    }
    void TearDown() override {
        DataLibraryUnload();
        DllExportOverride = nullptr;
        served = nullptr;
    }
    u32 Colour(int i) const { return block.in.chunks[i][5]; }

    ResourceFolder res;
    StageFixture stage;
    Block block;
};

TEST_F(DataTableRowsTest, RowsWithinTheSegmentCountsAndAlignment) {
    const void* rows = block.in.rows;
    struct Case {
        const void* table;
        s32 count;
        u32 rows;
    };
    const Case cases[] = {
        {rows, 1, 1},
        {rows, 2, 1},          // the second row lies past the segment
        {rows, 0x7FFFFFFF, 1}, // a huge count
        {rows, 0, 0},
        {rows, -1, 0},
        {(const u8*)rows - 2, 1, 0}, // off a word boundary
        {&block.in.nodes[0], 2, 2},  // rows of 16 bytes over the nodes and the row
    };
    for (const Case& c : cases)
        EXPECT_EQ(DataTableRows(c.table, &c.count, sizeof(ScrollRow), "rows test"), c.rows) << c.count;
    EXPECT_EQ(DataTableRows(rows, nullptr, sizeof(ScrollRow), "rows test"), 0u);
    // A table the program made (in no image) is read as its count says.
    static const ScrollRow own[3] = {};
    const s32 three = 3;
    EXPECT_EQ(DataTableRows(own, &three, sizeof(ScrollRow), "rows test"), 3u);
}

// A texture list export whose record does not lie whole within the segment is not made current,
// nor handed out by the lookups the displays that bind their list themselves take it through
// (said once per module); nor is a mesh model, chunk model, motion record or land table header
// (a stage's init writes its draw distance) that runs past it.
TEST_F(DataTableRowsTest, ATextureListRecordPastTheSegmentIsNotMadeCurrent) {
    KZS_TEXTURE_LIST own = {};
    kzSetTextureList(&own);
    plat::DebugCaptureStart();
    DataExportCache cache{};
    EXPECT_FALSE(DataTextureListSetOnce(&cache, "texlist_rows_test", "rows test"));
    EXPECT_EQ(kzCurrentTexState->texList, &own);
    const struct {
        const char* name;
        const char* said;
        u32 lines; // one for each cache, one for the plain lookups
    } cases[] = {{"texlist_rows_test", "\"texlist_rows_test\" is not a whole texture list record", 3},
                 {"mesh_rows_test", "\"mesh_rows_test\" is not a whole mesh model record", 2},
                 {"model_rows_test", "\"model_rows_test\" is not a whole model record", 2},
                 {"motion_rows_test", "\"motion_rows_test\" is not a whole motion record", 2},
                 {"shape_rows_test", "\"shape_rows_test\" is not a whole motion record", 2},
                 {"objLandTable0013", "\"objLandTable0013\" is not a whole land table record", 2}};
    for (const auto& c : cases) {
        DataExportCache raw{};
        for (int frame = 0; frame < 3; frame++)
            EXPECT_EQ(DataExportOnce(&raw, c.name, "rows test"), nullptr) << c.name;
        EXPECT_EQ(GetDataExport(c.name), nullptr) << c.name;
        EXPECT_EQ(GetDataExport(c.name), nullptr) << c.name;
        const std::string log = plat::DebugCaptureTake();
        EXPECT_EQ(Occurrences(log, c.said), c.lines) << log;
        plat::DebugCaptureStart();
    }
    plat::DebugCaptureTake();
    // A record with its room is handed out.
    EXPECT_NE(GetDataExport("uvcinfo_stg44"), nullptr);
    EXPECT_EQ(StageExport("objLandTable%04d", 14), served->in.chunks);
}

// The table decorations of stages 22, 24 and 27 take no list whose record runs past the segment:
// the record's first word (here an entry pointer) is in, its count lies beyond.
TEST_F(DataTableRowsTest, TheDecorationsTakeNoListRecordPastTheSegment) {
    block.in.rows[0].uSpeed = static_cast<u32>(reinterpret_cast<uintptr_t>(&block.in.nodes[0]));
    const struct {
        const char* name;
        TaskRoutine create;
    } cases[] = {{"KAZ3", stg22::Kaz3Create}, {"KAZOBJ", KazObjCreate24}, {"KAZOBJ27", stg27::KazObjCreate}};
    for (const auto& c : cases) {
        SetStatus status{};
        status.flags = SET_STATUS_NOCULL;
        Task* task = TaskSpawn(TASK_DATA1, 2, c.create, c.name);
        ASSERT_NE(task, nullptr);
        task->setStatus = &status;
        task->exec(task);
        const RoadObjTable* table = RoadObjTableOf(task);
        ASSERT_NE(table, nullptr) << c.name;
        const KZS_TEXTURE_LIST* list = table->records[0].texList;
        ASSERT_NE(list, nullptr) << c.name;
        EXPECT_EQ(list->entries, nullptr) << c.name;
        EXPECT_EQ(list->count, 0u) << c.name;
        task->setStatus = nullptr;
        TaskRelease(task);
    }
}

TEST_F(DataTableRowsTest, ARowsNodeAndModelLieWithinTheModulesData) {
    EXPECT_EQ(DataRowModel(&block.in.nodes[0], "rows test"), &block.in.models[0]);
    EXPECT_EQ(DataRowModel(nullptr, "rows test"), nullptr);
    plat::DebugCaptureStart();
    KZS_OBJECT outside = block.in.nodes[0];
    EXPECT_EQ(DataRowModel(&outside, "rows test"), nullptr); // the node lies in no segment
    block.in.nodes[1].model = reinterpret_cast<u8*>(&block.in.models[0]) + 2;
    EXPECT_EQ(DataRowModel(&block.in.nodes[1], "rows test"), nullptr); // off a word boundary
    // The last word of the segment holds no whole node.
    EXPECT_FALSE(DataRecordWithin(&block.in.rows[0].uSpeed, sizeof(KZS_OBJECT), "rows test"));
    EXPECT_TRUE(DataRecordWithin(&block.in.rows[0], sizeof(ScrollRow), "rows test"));
    const std::string log = plat::DebugCaptureTake();
    EXPECT_GE(Occurrences(log, "lies outside the data module's data"), 1u) << log;
}

TEST_F(DataTableRowsTest, AChainNodeIsReadOnlyWholeOnAWordAndBeforeTheChainsCap) {
    KZS_OBJECT own{};
    const auto* tail = reinterpret_cast<const KZS_OBJECT*>(&block.in.rows[0]);
    const struct {
        const KZS_OBJECT* node;
        u32 step;
        bool read;
    } cases[] = {
        {&block.in.nodes[1], 0, true},
        {&own, 0, true}, // the program's own
        {nullptr, 0, false},
        {reinterpret_cast<const KZS_OBJECT*>(reinterpret_cast<const u8*>(&block.in.nodes[0]) + 2), 0, false},
        {tail, 0, false}, // the last row holds no whole node
        {&block.in.nodes[1], DATA_CHAIN_NODES_MAX - 1, true},
        {&block.in.nodes[1], DATA_CHAIN_NODES_MAX, false}, // a loop
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataChainNode(nullptr, c.node, c.step, "chain test"), c.read) << c.step << " " << c.node;
}

// A tree's children walked within the data: the walk ends at a link of a file image that leads
// out of every image, off a word boundary or round a loop. Through stage 28's background
// chimneys, such a sibling link no longer makes a chimney at wherever it pointed.
TEST_F(DataTableRowsTest, ATreesChildrenAreWalkedWithinTheirImageAndBeforeTheChainsCap) {
    static KZS_OBJECT n[3];
    KZS_OBJECT outside{};
    const auto walk = [](const KZS_OBJECT* tree) {
        u32 i = 0;
        for (const KZS_OBJECT* c = DataChildFirst(tree, "walk test"); c; c = DataSiblingNext(c, ++i, "walk test")) {
        }
        return i;
    };
    struct Case {
        KZS_OBJECT* child;
        KZS_OBJECT* sibling; // of the first child
        u32 visited;
    };
    const Case cases[] = {
        {&n[1], &n[2], 2},
        {&n[1], &outside, 1}, // the second lies in no image while the first lies in one
        {&outside, nullptr, 0},
        {reinterpret_cast<KZS_OBJECT*>(reinterpret_cast<u8*>(&n[1]) + 2), nullptr, 0},
        {&n[1], &n[1], DATA_CHAIN_NODES_MAX}, // a loop
    };
    std::memset(n, 0, sizeof n);
    ASSERT_EQ(ConvertImageRegister(n, sizeof n), 1);
    plat::DebugCaptureStart();
    for (const Case& c : cases) {
        n[0].child = c.child;
        n[1].sibling = c.sibling;
        EXPECT_EQ(walk(&n[0]), c.visited) << c.visited;
    }
    EXPECT_EQ(walk(nullptr), 0u);
    n[0].child = &n[1];
    n[1].sibling = &outside;
    EXPECT_EQ(ChimneyBgCreate(&n[0]), 1);
    plat::DebugCaptureTake();
    ConvertRegionRelease(n);
    // The program's own tree is walked as it stands.
    KZS_OBJECT own[3]{};
    own[0].child = &own[1];
    own[1].sibling = &own[2];
    EXPECT_EQ(walk(&own[0]), 2u);
}

TEST_F(DataTableRowsTest, TheStagesScrollReadsNoRowPastTheTablesSegment) {
    block.in.count = 2;
    plat::DebugCaptureStart();
    Stage44LandTextureAnimation("uvcinfo_stg44", "uvcCount_stg44");
    const std::string log = plat::DebugCaptureTake();
    EXPECT_NE(Colour(0), 0u); // the row within pulses its model
    EXPECT_EQ(Colour(1), 0u); // the row past the segment is not read
    EXPECT_EQ(Occurrences(log, "run past their image"), 1u) << log;
}

TEST_F(DataTableRowsTest, TheKartsFixedTablesAreReadOnlyWithinTheSegment) {
    block.in.rows[0].uSpeed = 77;
    KartSpecialInfo[0][0] = 5;
    KartWork kart = {};
    kart.args.kind = 0;
    plat::DebugCaptureStart();
    KartSpecialInfoLoad();
    EXPECT_EQ(KartSpecialInfo[0][0], 0u); // the eight rows do not fit: none is taken
    EXPECT_EQ(KartExParam(&kart, 3), 77);  // the row's fourth word lies within
    EXPECT_EQ(KartExParam(&kart, 4), -1);  // its fifth does not
    const std::string log = plat::DebugCaptureTake();
    EXPECT_GE(Occurrences(log, "lies outside the data module's data"), 2u) << log;
}

TEST_F(DataTableRowsTest, TheGardensSpecialModelsAreThoseBothTablesHold) {
    block.in.count = 5;
    plat::DebugCaptureStart();
    // Four model pointers fit in the last row, but not one motion table of 112 bytes.
    EXPECT_EQ(PemuFormModel(0), nullptr);
    EXPECT_EQ(PemuFormModel(4), nullptr);
    const std::string log = plat::DebugCaptureTake();
    EXPECT_GE(Occurrences(log, "run past their image"), 1u) << log;
}

TEST_F(DataTableRowsTest, APlatformsLoopingPieceChainIsNotWalked) {
    // The pieces are the children of the first node; the second loops back on itself.
    block.in.nodes[0].child = &block.in.nodes[1];
    block.in.nodes[1].sibling = &block.in.nodes[1];
    kzInitMatrixStack();
    TaskData1 d{};
    d.timer = 1; // crumbling: the pieces are drawn
    Task task{};
    task.data1 = &d;
    const FakeTextureSlots slots;
    const StageListsLoaded lists({31}); // the platform's lists, as after the stage's archive load
    plat::DebugCaptureStart();
    FallAshibaDraw(&task); // returns: the tree is refused at its lookup, not walked for ever
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "is not a whole tree"), 1u) << log;
}

// ---- Tables read at a fixed count ----------------------------------------------------------

// A segment of sprite frames of the test's own, with two frames just past its end.
struct FrameBlock {
    KZS_SPRITE_FRAME in[480]; // room for the largest table served (the kart's course parts)
    KZS_SPRITE_FRAME beyond[2];
};
FrameBlock* frameBlock = nullptr;
const char* servedName = nullptr; // the one table served
void* servedAt = nullptr;         // where it starts

void* FrameSymbol(const char* name) {
    return servedName && std::strcmp(name, servedName) == 0 ? servedAt : nullptr;
}
int FrameSpans(const void** bases, unsigned* sizes, int capacity) {
    if (capacity < 1) return 0;
    bases[0] = frameBlock->in;
    sizes[0] = sizeof frameBlock->in;
    return 1;
}
const DllExportSource kFramesServed = {FrameSymbol, FrameSpans};

class FixedTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        frameBlock = &block;
        StageFixtureWrite(res, stage);
        DllExportOverride = &kFramesServed;
        ASSERT_EQ(LoadDataLibrary(), 1);
    }
    void TearDown() override {
        TaskReleaseAll();
        DataLibraryUnload();
        DllExportOverride = nullptr;
        frameBlock = nullptr;
        servedName = nullptr;
        servedAt = nullptr;
    }
    ResourceFolder res;
    StageFixture stage;
    FrameBlock block;
};

// Each screen centres its frames as it opens (a write over the whole table): served whole within
// the segment the last frame is centred; served so that it runs one frame past, no frame is.
TEST_F(FixedTableTest, AScreensFrameTableIsTakenOnlyWholeWithinTheSegment) {
    const struct {
        const char* name;
        u32 frames; // the count the screen reads
        void (*create)();
    } cases[] = {
        {"_fileSelectPvr", 114, FileSelectCreate},
        {"kartRacePvr", 67, KartRaceCreate},
        {"battleAPvrs", 90, BattleACreate},
        {"advShareDataPvr", 14, AdvShareDataCreate},
    };
    for (const auto& c : cases) {
        for (const bool within : {true, false}) {
            std::memset(&block, 0, sizeof block);
            for (KZS_SPRITE_FRAME& f : block.in)
                f.width = f.height = 40;
            for (KZS_SPRITE_FRAME& f : block.beyond)
                f.width = f.height = 40;
            servedName = c.name;
            auto* frameAt = within ? &block.in[0] : &block.in[std::size(block.in) - (c.frames - 1)];
            servedAt = frameAt;
            KZS_SPRITE_FRAME* last = &frameAt[c.frames - 1];
            DataLibraryUnload(); // a module loaded again: the screens look their exports up anew
            ASSERT_EQ(LoadDataLibrary(), 1);
            plat::DebugCaptureStart();
            c.create();
            const std::string log = plat::DebugCaptureTake();
            TaskReleaseAll();
            if (within) {
                EXPECT_EQ(last->centreX, 20) << c.name;
            } else {
                EXPECT_EQ(last, &block.beyond[0]);
                EXPECT_EQ(block.beyond[0].centreX, 0) << c.name; // not written past the segment
                EXPECT_EQ(frameAt[0].centreX, 0) << c.name;      // nor any frame of the refused table
                EXPECT_GE(Occurrences(log, "lies outside the data module's data"), 1u) << c.name << log;
            }
        }
    }
}

// A record and a table of pointers read at their full sizes: served whole within the segment they
// are taken; served with their last word just past its end, the screen goes on as without them.
TEST_F(FixedTableTest, AScreensRecordAndPointerTableAreTakenOnlyWholeWithinTheSegment) {
    static KZS_OBJECT inside, outside; // the nodes the card table's words name
    const struct {
        const char* name;
        u32 words; // the export's size in words
        void (*create)();
        void (*fill)(u32* word, bool beyond);
        bool (*taken)(); // whether the screen read the export
    } cases[] = {
        {"battleADefault", sizeof(BattleAWorkRecord) / 4, BattleACreate, [](u32* w, bool) { *w = 1234; },
         [] { return BattleAWork.spin == 1234; }},
        {"cardObj", 4, FileSelectCreate,
         [](u32* w, bool beyond) {
             KZS_OBJECT* node = beyond ? &outside : &inside;
             std::memcpy(w, &node, sizeof node);
         },
         [] { return (inside.evalFlags & 4) == 0; }},
        {"CartCourseModels", 85 * KART_PART_ROW_WORDS,
         [] {
             static const u8 kParts[1] = {84}; // the last row
             KartCourseBuild(kParts, 1);
         },
         [](u32* w, bool) { *w = 0; }, [] { return KartCourseLength == 1; }},
    };
    u32* const words = reinterpret_cast<u32*>(&block);
    const u32 inWords = sizeof block.in / 4, allWords = sizeof block / 4;
    for (const auto& c : cases) {
        for (const bool within : {true, false}) {
            for (u32 i = 0; i < allWords; i++)
                c.fill(&words[i], i >= inWords);
            inside.evalFlags = outside.evalFlags = 4;
            BattleAWork = {};
            servedName = c.name;
            servedAt = within ? &words[0] : &words[inWords - (c.words - 1)];
            DataLibraryUnload();
            ASSERT_EQ(LoadDataLibrary(), 1);
            plat::DebugCaptureStart();
            c.create();
            const std::string log = plat::DebugCaptureTake();
            TaskReleaseAll();
            EXPECT_EQ(c.taken(), within) << c.name;
            EXPECT_EQ(outside.evalFlags, 4u) << c.name; // nothing past the segment was followed
            if (!within) {
                EXPECT_GE(Occurrences(log, "lies outside the data module's data"), 1u) << c.name << log;
            }
        }
    }
}

// The menu screens' records and model tables name motions and model trees: one that leads outside
// the data module's image (a block of the heap here) is not read, turned or shown, one within the
// segment is.
TEST_F(FixedTableTest, TheScreensFollowTheirRecordsOnlyWhereTheyMayLead) {
    auto heapMotion = std::make_unique<KZS_MOTION>();
    heapMotion->frameCount = 1;
    auto heapNode = std::make_unique<KZS_OBJECT>();
    u8* const bytes = reinterpret_cast<u8*>(block.in);
    auto* inside = reinterpret_cast<KZS_OBJECT*>(bytes + 1024);
    enum Case { CHARAS, CURSORS, CARDS, KARTS };
    const struct {
        Case kind;
        const char* name;
        const char* user;
    } cases[] = {{CHARAS, "_charaObject", "battle select: "},
                 {CURSORS, "cursorObj", "battle select: "},
                 {CARDS, "cardObj", "file select: "},
                 {KARTS, "player00", "kart select: "}};
    for (const auto& c : cases) {
        std::memset(&block, 0, sizeof block);
        *heapNode = {};
        heapNode->evalFlags = inside->evalFlags = KZOBJ_NO_ROTATE | 4u;
        if (c.kind == CHARAS) {
            auto* records = reinterpret_cast<BattleCharaRecord*>(bytes);
            auto* motion = reinterpret_cast<KZS_MOTION*>(bytes + 1024);
            motion->frameCount = 1;
            records[0].idle = heapMotion.get();
            records[1].idle = motion;
        } else if (c.kind == KARTS) {
            KZS_OBJECT* models[2] = {heapNode.get(), inside}; // the first word pair of each record
            std::memcpy(bytes + 8, &models[0], sizeof models[0]);
        } else {
            auto* table = reinterpret_cast<KZS_OBJECT**>(bytes);
            table[0] = heapNode.get();
            table[1] = inside;
        }
        servedName = c.name;
        servedAt = bytes;
        DataLibraryUnload();
        ASSERT_EQ(LoadDataLibrary(), 1);
        plat::DebugCaptureStart();
        if (c.kind == CARDS) {
            FileSelectCreate();
        } else if (c.kind == KARTS) {
            KartRaceRec = {};
            KartRaceAnim.modelAlpha = 1.0f;
            kzInitMatrixStack();
            KartRaceModelDisplay(nullptr); // player 1's kart 0: the model of the first record
        } else {
            BattleACreate();
            BattleAWork.motionFrame[0] = BattleAWork.motionFrame[1] = 50.0f;
            BattleAExec(BattleATask);
        }
        const std::string log = plat::DebugCaptureTake();
        TaskReleaseAll();
        if (c.kind == CHARAS) {
            EXPECT_GT(BattleAWork.motionFrame[0], 50.0f); // the heap's motion gives no length
            EXPECT_LT(BattleAWork.motionFrame[1], 1.0f);  // wrapped over the segment's one frame
        } else if (c.kind == KARTS) {
            KartRaceAnim = {};
        } else {
            EXPECT_EQ(heapNode->ang[1], 0) << c.name;
            EXPECT_EQ(heapNode->evalFlags, KZOBJ_NO_ROTATE | 4u) << c.name;
            EXPECT_NE(inside->evalFlags, KZOBJ_NO_ROTATE | 4u) << c.name;
        }
        // The refusal is said (the cursors' within the same second as the records' is the same
        // line of the same screen, which the log says once a second).
        if (c.kind != CURSORS) {
            EXPECT_GE(Occurrences(log, std::string(c.user) + "0x"), 1u) << c.name << log;
        }
    }
}

// The battle screen's default record names the camera motion it starts with: one that leads
// outside the data module's image (a block of the heap here) is refused as the screen opens, one
// within the segment is flown.
TEST_F(FixedTableTest, TheBattleScreensDefaultCameraMotionIsFollowedOnlyWithinTheSegment) {
    auto heapMotion = std::make_unique<KZS_MOTION>();
    heapMotion->frameCount = 9;
    u8* const bytes = reinterpret_cast<u8*>(block.in);
    auto* inside = reinterpret_cast<KZS_MOTION*>(bytes + 1024);
    for (const bool within : {true, false}) {
        std::memset(&block, 0, sizeof block);
        inside->frameCount = 9;
        auto* record = reinterpret_cast<BattleAWorkRecord*>(bytes);
        record->cameraFrame = 5.0f; // mid-flight: the screen keeps the motion the record names
        record->cameraMotion = within ? static_cast<const void*>(inside) : heapMotion.get();
        servedName = "battleADefault";
        servedAt = bytes;
        DataLibraryUnload();
        ASSERT_EQ(LoadDataLibrary(), 1);
        plat::DebugCaptureStart();
        BattleACreate();
        BattleARec.cameraIn = 1;
        BattleAExec(BattleATask);
        const std::string log = plat::DebugCaptureTake();
        TaskReleaseAll();
        EXPECT_EQ(BattleAWork.cameraMotion, within ? static_cast<const void*>(inside) : nullptr) << within;
        EXPECT_EQ(BattleAWork.cameraFrame, within ? 6.0f : 4.0f) << within; // toward frame 8, or back to 0
        if (!within) {
            EXPECT_GE(Occurrences(log, "battle select: 0x"), 1u) << log;
        }
    }
}

// The battle screen's default record holds its presentation values: ones out of their ranges (a
// NaN fade, a huge camera frame, a negative or NaN motion frame, a state past 2, a scale above 1, a
// negative scroll) are brought within them as the screen resets, with one log line; sound ones
// are taken as they stand.
TEST_F(FixedTableTest, TheBattleScreensDefaultPresentationValuesAreTakenWithinTheirRanges) {
    u8* const bytes = reinterpret_cast<u8*>(block.in);
    auto* record = reinterpret_cast<BattleAWorkRecord*>(bytes);
    std::memset(&block, 0, sizeof block);
    record->backdropFade = std::numeric_limits<f32>::quiet_NaN();
    record->menuLayerAlpha = 0.5f;
    record->cameraFrame = 1e30f;
    record->motionFrame[3] = -2.0f;
    record->motionFrame[4] = std::numeric_limits<f32>::quiet_NaN();
    record->motionFrame[5] = 7.5f;
    record->motionState[1] = 7;
    record->motionState[2] = 2;
    record->slotScale[2] = 5.0f;
    record->slotScale[6] = 0.25f;
    record->scroll = -5;
    servedName = "battleADefault";
    servedAt = bytes;
    DataLibraryUnload();
    ASSERT_EQ(LoadDataLibrary(), 1);
    plat::DebugCaptureStart();
    BattleAReset();
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "presentation values lie out of range"), 1u);
    EXPECT_EQ(BattleAWork.backdropFade, 0.0f);
    EXPECT_EQ(BattleAWork.menuLayerAlpha, 0.5f);
    EXPECT_EQ(BattleAWork.cameraFrame, 0.0f);
    EXPECT_EQ(BattleAWork.motionFrame[3], 0.0f);
    EXPECT_EQ(BattleAWork.motionFrame[4], 0.0f);
    EXPECT_EQ(BattleAWork.motionFrame[5], 7.5f);
    EXPECT_EQ(BattleAWork.motionState[1], 0);
    EXPECT_EQ(BattleAWork.motionState[2], 2);
    EXPECT_EQ(BattleAWork.slotScale[2], 1.0f);
    EXPECT_EQ(BattleAWork.slotScale[6], 0.25f);
    EXPECT_EQ(BattleAWork.scroll, 1019); // -5 wrapped
    // A sound record is copied as it stands, without a word.
    std::memset(&block, 0, sizeof block);
    record->cameraFrame = 3.0f;
    record->scroll = 1023;
    plat::DebugCaptureStart();
    BattleAReset();
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "presentation values"), 0u);
    EXPECT_EQ(BattleAWork.cameraFrame, 3.0f);
    EXPECT_EQ(BattleAWork.scroll, 1023);
}

// The garden's cocoon takes its model from a table of three pointers by its model index: an entry
// past the segment's end is refused (one line), and nothing is drawn, where the word beyond was
// taken for a model.
TEST_F(FixedTableTest, ACocoonsModelEntryPastTheSegmentIsNotRead) {
    static KZS_OBJECT outside;
    u32* const words = reinterpret_cast<u32*>(&block);
    const u32 inWords = sizeof block.in / 4;
    std::memset(&block, 0, sizeof block);
    KZS_OBJECT* beyond = &outside;
    std::memcpy(&words[inWords], &beyond, sizeof beyond);
    servedName = "MayuObjectList";
    servedAt = &words[inWords - 2]; // entries 0 and 1 within, entry 2 beyond
    DataLibraryUnload();
    ASSERT_EQ(LoadDataLibrary(), 1);
    TaskData1 d{};
    d.byte3 = 2;
    d.scale = {1.0f, 1.0f, 0.0f};
    Task task{};
    task.data1 = &d;
    kzInitMatrixStack();
    plat::DebugCaptureStart();
    PemuCocoonDisplay(&task);
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "cocoon"), 1u) << log;
}

// A UV animation record of the module, applied to a model: one whose last word lies past the
// segment's end is refused (and not applied), one within is applied quietly.
TEST_F(FixedTableTest, AUvAnimationRecordPastTheSegmentIsNotApplied) {
    static const s16 kIndexAnim[4] = {1, 0, 5, 1}; // what the word past the segment names
    static s16 poly[8] = {};
    KZS_CHUNK_MODEL model{};
    model.polygonChunks = poly;
    u32* const words = reinterpret_cast<u32*>(&block);
    const u32 inWords = sizeof block.in / 4;
    for (const bool within : {true, false}) {
        std::memset(&block, 0, sizeof block);
        const s16* index = kIndexAnim;
        std::memcpy(&words[inWords], &index, sizeof index);
        auto* anim = reinterpret_cast<const UvAnim*>(within ? &words[0] : &words[inWords - 6]);
        plat::DebugCaptureStart();
        UvAnimApply(anim, &model, 0);
        UvOffsetApply(anim, &model, 1, 1);
        const std::string log = plat::DebugCaptureTake();
        EXPECT_EQ(Occurrences(log, "uvanim: a record"), within ? 0u : 1u) << log;
    }
}

// The chunk model at an object tree's root, as the displays take it: a root node whose last words
// lie past the segment's end gives no model (the tree is refused at its lookup), one within gives
// its model.
TEST_F(FixedTableTest, AnObjectTreesRootPastTheSegmentGivesNoModel) {
    static KZS_CHUNK_MODEL model;
    u32* const words = reinterpret_cast<u32*>(&block);
    const u32 inWords = sizeof block.in / 4;
    for (const bool within : {true, false}) {
        std::memset(&block, 0, sizeof block);
        auto* root = reinterpret_cast<KZS_OBJECT*>(within ? &words[0] : &words[inWords - 4]);
        root->model = &model;
        servedName = "object_test_root";
        servedAt = root;
        DataLibraryUnload();
        ASSERT_EQ(LoadDataLibrary(), 1);
        DataExportCache cache{};
        plat::DebugCaptureStart();
        EXPECT_EQ(DataChunkModelOnce(&cache, "object_test_root", "root test"), within ? &model : nullptr);
        const std::string log = plat::DebugCaptureTake();
        EXPECT_EQ(Occurrences(log, "is not a whole tree"), within ? 0u : 1u) << log;
    }
}

// A race course path of the module: the points taken are those both sides hold within the
// segment, so a side whose third point lies past its end gives a course of two points.
TEST_F(FixedTableTest, ARaceCoursesPointsAreThoseBothSidesHoldWithinTheSegment) {
    u32* const words = reinterpret_cast<u32*>(&block);
    const u32 inWords = sizeof block.in / 4;
    std::memset(&block, 0, sizeof block);
    auto* path = reinterpret_cast<RaceCoursePath*>(&words[0]);
    path->count = 3;
    path->left = &words[inWords - 8]; // two points of four words within
    path->right = &words[4];
    servedName = "RacePathBegSwm";
    servedAt = path;
    DataLibraryUnload();
    ASSERT_EQ(LoadDataLibrary(), 1);
    plat::DebugCaptureStart();
    ASSERT_EQ(RaceCoursePathLoad(0), 1);
    plat::DebugCaptureTake();
    ASSERT_NE(PemuStripCourseCurrent, nullptr);
    EXPECT_EQ(PemuStripCourseCurrent->lastSegment, 0); // two points
    RaceCoursePathRelease();
}

// A course point that is not a number (or infinite) on either rail ends the course before it, with
// one line: its strip sides and fractions would make the creature's progress and goal no number.
TEST_F(FixedTableTest, ARaceCourseEndsBeforeAPointThatIsNotANumber) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
    const struct {
        bool left;
        s32 point;
        f32 value;
        s32 loaded, lastSegment;
    } cases[] = {
        {true, 2, nan, 1, 0},  // points 0 and 1 kept: one segment
        {false, 3, inf, 1, 1}, // points 0 to 2 kept
        {false, 1, nan, 0, 0}, // one point left: no course
    };
    for (const auto& c : cases) {
        std::memset(&block, 0, sizeof block);
        u32* const words = reinterpret_cast<u32*>(&block);
        auto* path = reinterpret_cast<RaceCoursePath*>(&words[0]);
        auto* left = reinterpret_cast<PemuStripPoint*>(&words[4]);
        auto* right = reinterpret_cast<PemuStripPoint*>(&words[24]);
        path->count = 5;
        path->left = left;
        path->right = right;
        for (s32 i = 0; i < 5; ++i) {
            left[i] = {0, -5.0f, 0.0f, 10.0f * (f32)i};
            right[i] = {0, 5.0f, 0.0f, 10.0f * (f32)i};
        }
        (c.left ? left : right)[c.point].y = c.value;
        servedName = "RacePathBegSwm";
        servedAt = path;
        DataLibraryUnload();
        ASSERT_EQ(LoadDataLibrary(), 1);
        plat::DebugCaptureStart();
        EXPECT_EQ(RaceCoursePathLoad(0), c.loaded) << c.point;
        const std::string log = plat::DebugCaptureTake();
        EXPECT_EQ(Occurrences(log, "is not a number"), 1u) << log;
        if (c.loaded) {
            ASSERT_NE(PemuStripCourseCurrent, nullptr);
            EXPECT_EQ(PemuStripCourseCurrent->lastSegment, c.lastSegment) << c.point;
        } else {
            EXPECT_EQ(PemuStripCourseCurrent, nullptr);
        }
        RaceCoursePathRelease();
    }
}

} // namespace
