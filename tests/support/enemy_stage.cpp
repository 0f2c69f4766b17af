// Enemies through the program's own path (see enemy_stage.h).
#include "tests/support/enemy_stage.h"

#include "src/card.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "tests/support/task_find.h"

// DirectStart is a global that outlives the fixture, so it is cleared here; otherwise the next
// test would inherit the jump to stage 12.
void EnemyStageScenario::TearDown() {
    GameScenario::TearDown();
    DirectStart = {0, 0, 0};
}

// The objects and their list are set before Start, the mode globals after it, and the test
// character takes over last.
void EnemyStageScenario::Play(SetObjList* list, const std::vector<StageFixtureSetObject>& objects,
                              KZS_VECTOR at) {
    stage.setObjects = objects;
    StageFixtureObjects(list);
    pads.input.SetPadConnected(0, true);
    Start();
    GameModeState = GM_START;
    Progress.currentStory = 0;
    DemoKind = 0;
    TwoPlayerMode = 0;
    DirectStart = {12, 0, 0};
    TestCharacterTakesOver(at);
}

// Works on a copy, as the caller's objects are const. Each type must be a valid index into names,
// since it is looked up without a range check.
void EnemyStageScenario::PlayNamed(const char* const* names,
                                   const std::vector<StageFixtureSetObject>& objects, KZS_VECTOR at) {
    std::vector<StageFixtureSetObject> placed = objects;
    for (StageFixtureSetObject& o : placed)
        o.type = StageFixtureObjectType(names[o.type]);
    Play(nullptr, placed, at);
}

// The timer is refilled each time the condition is tested, just before done() looks at the state.
int EnemyStageScenario::Guarded(int frames, const std::function<bool()>& done) {
    return Until(frames, [&] {
        PlayerData1Tbl[0]->timer = 100;
        return done();
    });
}

// Clearing the counted slots to -1 means a second call counts just the requests made since.
int EnemyStageScenario::Sounds(SeId id) {
    int n = 0;
    if (!SeTable) return 0;
    for (SeSlot& s : SeTable->slots)
        if (s.id == id) n++, s.id = -1, s.cls = -1, s.cue = -1;
    return n;
}

int EnemyStageScenario::CountExec(s32 level, TaskRoutine exec) {
    return TaskRingCountByExec(TaskLevelHeads[level], exec);
}

int EnemyStageScenario::CountChildren(Task* parent, TaskRoutine exec) {
    return parent ? TaskRingCountByExec(parent->child, exec) : 0;
}
