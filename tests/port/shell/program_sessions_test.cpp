// The whole program run several times in one process: each run starts directly on the synthetic
// stage, plays it and is closed by the window while the stage plays. What a run leaves behind
// (game blocks, blocks waiting to be freed, the process's heap) must not grow from run to run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>
#include <string>
#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of the bytes its allocator has handed out and not taken back.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "engine/deferred_free.h"
#include "platform/system.h"
#include "platform/window.h"
#include "port/shell/winmain.h"
#include "src/memmgr.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"

namespace {

// Bytes the process has allocated and not freed.
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

struct RunLeft {
    int liveBlocks;
    int deferred;
    size_t heap;
};

TEST(ProgramSessions, RunsThatEndInPlayLeaveNothingBehind) {
    ResourceFolder res;
    StageFixtureWrite(res, StageFixture{});
    setenv("ZELVARO2_STAGE", "12:0:0", 1);
    RunLeft left[4];
    for (int run = 0; run < 4; ++run) {
        plat::DebugCaptureStart();
        plat::HeadlessReset();
        plat::InstanceLockFolderSet(res.Folder().Path());
        plat::WindowCloseAfterFrames(100);
        ASSERT_EQ(WinMain(plat::ProgramInstance(), 0, "", 1), 0);
        EXPECT_EQ(StageLoopState, 16) << run; // the window closed while the stage played
        EXPECT_FALSE(StageSessionOpen()) << run;
        // The session's end frees what it made, and only that (the pause texts draw into the
        // shared file buffer, which is not theirs).
        EXPECT_EQ(plat::DebugCaptureTake().find("free of a block"), std::string::npos) << run;
        left[run] = {MemLiveBlockCount(), DeferredFreePendingCount(), HeapInUse()};
    }
    plat::HeadlessReset();
    plat::InstanceLockFolderSet("");
    unsetenv("ZELVARO2_STAGE");

    for (int run = 1; run < 4; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(left[run].liveBlocks, left[1].liveBlocks);
        EXPECT_EQ(left[run].deferred, 0);
    }
    // One play session holds far more than this (its tasks, land buffers, canvases and the sound
    // manager's work area); the margin takes the allocator's own bookkeeping.
    EXPECT_LT(left[3].heap, left[1].heap + 16 * 1024) << left[1].heap << " -> " << left[3].heap;
}

} // namespace
