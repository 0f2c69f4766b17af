// The polygon chunk walker over small made-up lists: which chunks it hands out with their places
// and sizes, where it stops, and the log line at a list running past its room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "src/Kzutil/kzchunkwalk.h"

namespace {

struct Seen {
    u32 index, type, flags, body, size;
    bool operator==(const Seen&) const = default;
};

struct Case {
    const char* name;
    std::vector<u16> list;
    u32 room;               // 0: the list's own length
    std::vector<Seen> seen; // chunks handed out, in order
    s32 last;               // what the walk ends with
    bool logged;            // a log line names the walker
};

} // namespace

TEST(PolyChunkWalk, VisitsEachChunkAndStopsAtTheEndOrItsRoom) {
    const std::vector<Case> cases = {
        {"bit, tiny, material and strip chunks",
         {0x0201, 0x2008, 0x0045, 0x3411, 2, 0x1234, 0xFF56, 0x0840, 3, 1, 2, 3, 0x00FF},
         0,
         {{0, 1, 2, 1, 0}, {1, 8, 0x20, 2, 1}, {3, 17, 0x34, 5, 2}, {7, 64, 8, 9, 3}},
         0,
         false},
        {"end marker first", {0x00FF, 0x0001}, 0, {}, 0, false},
        {"a sized chunk of no data", {0x0011, 0, 0x00FF}, 0, {{0, 17, 0, 2, 0}}, 0, false},
        {"high byte set on type 255 is a sized chunk",
         {0x01FF, 1, 7, 0x00FF},
         0,
         {{0, 255, 1, 2, 1}},
         0,
         false},
        {"list without its end marker", {0x0001, 0x0002}, 0, {{0, 1, 0, 1, 0}, {1, 2, 0, 2, 0}}, -1, true},
        {"tiny chunk cut after its header", {0x0001, 0x0008}, 0, {{0, 1, 0, 1, 0}}, -1, true},
        {"sized chunk without its count word", {0x0040}, 0, {}, -1, true},
        {"strip chunk longer than the list",
         {0x0008, 3, 0x0041, 6, 1, 2, 3, 0x00FF},
         0,
         {{0, 8, 0, 1, 1}},
         -1,
         true},
        {"room shorter than the list", {0x0008, 3, 0x0011, 2, 5, 6, 0x00FF}, 4, {{0, 8, 0, 1, 1}}, -1, true},
        {"a count of 0xFFFF does not wrap", {0x0041, 0xFFFF, 0x00FF}, 0, {}, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineLogRefusalReset(); // each case's line is looked for afresh
        const u32 room = c.room ? c.room : (u32)c.list.size();
        KzPolyChunkWalk walk;
        kzPolyChunkWalkBegin(&walk, c.list.data(), room, "WalkTest");
        std::vector<Seen> seen;
        testing::internal::CaptureStderr();
        s32 r;
        KzPolyChunk k;
        while ((r = kzPolyChunkNext(&walk, &k)) > 0)
            seen.push_back({k.index, k.type, k.flags, k.body, k.size});
        const s32 again = kzPolyChunkNext(&walk, &k);
        // The draw walks its list again every frame: a bad list is named once, not every walk.
        for (int frame = 0; frame < 2; frame++) {
            KzPolyChunkWalk next;
            kzPolyChunkWalkBegin(&next, c.list.data(), room, "WalkTest");
            while (kzPolyChunkNext(&next, &k) > 0) {}
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(r, c.last);
        EXPECT_EQ(again, c.last); // a finished walk stays finished
        EXPECT_EQ(log.find("WalkTest") != std::string::npos, c.logged) << log;
        EXPECT_EQ(log.find("WalkTest", log.find("WalkTest") + 1), std::string::npos) << log; // at most once
    }
}

TEST(PolyChunkWalk, NullListHasNoChunksAndAProgramListIsTrusted) {
    KzPolyChunkWalk walk;
    KzPolyChunk k;
    kzPolyChunkWalkBegin(&walk, nullptr, 10, "WalkTest");
    EXPECT_EQ(kzPolyChunkNext(&walk, &k), 0);
    // A list outside every loaded image gets the trusted room.
    const u16 list[] = {0x0001, 0x00FF};
    EXPECT_EQ(kzPolyChunkRoom(list), (u32)KZ_POLY_CHUNK_TRUSTED_ROOM);
}
