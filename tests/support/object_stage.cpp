// Stage objects met through the program's own path (see object_stage.h).
#include "tests/support/object_stage.h"

#include "src/card.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"

// Starts a stage through the game's own mode machine and swaps the test character in once the
// program's player exists. Start sets the direct start, runs frames until player 0 has a task,
// replaces it, and waits for stage loop state 16. The other helpers work on the live player, sound
// and set tables, so Start comes first.
void ObjectStage::Start(const std::vector<StageFixtureSetObject>& objects, bool secondPlayer) {
    stage.stage = playStage;
    stage.setObjects = objects;
    GameScenario::Start();
    GameModeState = GM_START;
    Progress.currentStory = 0;
    DemoKind = 0;
    TwoPlayerMode = 0;
    DirectStart = {playStage, startCharacter, 0, 0, startCharacter2};
    ASSERT_GE(Until(400, [] { return PlayerTaskTbl[0] != nullptr; }), 0);
    TaskRelease(PlayerTaskTbl[0]);
    // The hero's water-bubble object goes with it: the test character has none.
    while (Task* bubble = TaskFindByName("ObjectMizuiki"))
        TaskRelease(bubble);
    ASSERT_NE(TestCharacterCreate(0, 0, 0), nullptr);
    Put(0, {0.0f, kObjectGround, 0.0f});
    if (secondPlayer) {
        if (PlayerTaskTbl[1]) TaskRelease(PlayerTaskTbl[1]);
        ASSERT_NE(TestCharacterCreate(1, 0, 0), nullptr);
        Put(1, {-300.0f, kObjectGround, 0.0f});
    }
    ASSERT_GE(Until(400, [] { return StageLoopState == 16; }), 0);
}

void ObjectStage::TearDown() {
    GameScenario::TearDown();
    DirectStart = {0, 0, 0};
}

void ObjectStage::Put(s32 p, KZS_VECTOR at, bool grounded) {
    TaskData1* d = PlayerData1Tbl[p];
    d->pos = at;
    d->status = grounded ? (u16)PLST_GROUND : (u16)0;
    PlayerWorkTbl[p]->spd = {0.0f, 0.0f, 0.0f};
    // Without this, code looking back along the history could still find the old place.
    for (s32 n = 0; n < 8; n++)
        PlayerHistoryRecord(p);
}

int ObjectStage::Sounds(SeId id) {
    int n = 0;
    if (!SeTable) return 0;
    // Counting empties the slot, so a second call gives 0 until the id is requested again.
    for (SeSlot& s : SeTable->slots)
        if (s.id == id) n++, s.id = -1, s.cls = -1, s.cue = -1;
    return n;
}

int ObjectStage::TakeRequest(s32 p) {
    TaskData1* d = PlayerData1Tbl[p];
    if (!d || !(d->status & PLST_REQUEST)) return -1;
    // Clears just the flag; index keeps the old code, so the flag decides whether it counts.
    d->status &= (u16)~PLST_REQUEST;
    return d->index;
}

Task* ObjectStage::Placed(s32 i) {
    return SetStatusTask(i);
}
