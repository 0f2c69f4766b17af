// The walker tests' shared session: the villain walker's synthetic model file and a fixture that
// starts play with it, with helpers for enemies ahead, the sight and the walker's children.
#pragma once
#include <gtest/gtest.h>
#include <cstring>
#include "platform/input.h"
#include "src/Enemy/enemy.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/play_counters.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/menu/frontend.h"
#include "src/pad.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/fake_enemy.h"
#include "tests/support/land_builder.h"
#include "tests/support/memory_probe.h"
#include "tests/support/motion_table_check.h"
#include "tests/support/player_file_writer.h"
#include "tests/support/character_session.h"
#include "tests/support/task_find.h"

namespace walker_test {

// Makes a walker the variant id, with that variant's motion table: a walker keeps the table it
// was made with, and another variant's entries would be read past that table's end.
inline void BecomeVariant(PlayerWork* pw, s8 id) {
    pw->charId = id;
    pw->motion.entries = id == C_WALKER_ID        ? CWalkMotionTable
                         : id == D_WALKER_ID      ? DWalkMotionTable
                         : id == CORVIN_WALKER_ID ? TWalkMotionTable
                                                  : EWalkMotionTable;
}

// The villain walker's model: a body root (248) with the marked nodes at known places (model
// space: the walker faces -x), and the two launcher parts with their muzzle nodes.
inline std::string WalkerModelFile() {
    auto node = [](int32_t n, float x, float y, float z) {
        PlayerFileEntry e{n};
        e.parent = n == 248 ? -1 : 248;
        e.hasPos = true;
        e.pos[0] = x;
        e.pos[1] = y;
        e.pos[2] = z;
        return e;
    };
    auto root = [](int32_t n) {
        PlayerFileEntry e{n};
        e.hasPos = true;
        return e;
    };
    // A launcher part's muzzle node, dx along model x from its root.
    auto launcher = [](int32_t root, float dx) {
        PlayerFileEntry e{root - 1};
        e.parent = root;
        e.hasPos = true;
        e.pos[0] = dx;
        return e;
    };
    return PlayerModelFileBytes({root(258), root(260), node(248, 0, 0, 0), node(251, 0, 18, 0),
                                 node(256, 3, 22, 0), node(261, -4, 12, 2), node(269, -6, 10, 0),
                                 node(271, -2, 15, 0), node(273, 2, 6, 3), node(275, 2, 6, -3),
                                 launcher(258, -5), launcher(260, -8)});
}

class Walker : public CharacterSessionTest {
  protected:
    void Prepare() override {
        pads.input.SetPadConnected(0, true);
        res.Put("EWALKMDL.PRS", WalkerModelFile());
    }
    void Play() {
        ASSERT_TRUE(StartAndPlay(12, PLBASE_VILLAIN_WALKER));
        d = PlayerData1Tbl[0];
        ww = WalkerWorkOf(0);
        ASSERT_NE(d, nullptr);
        ASSERT_NE(ww, nullptr);
        ASSERT_GE(Until(120, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    }
    void Hold(u16 button, bool down) { pads.input.SetPadButton(0, button, down); }
    // Four fake enemies 150-300 ahead at eye height, 30 to the sides.
    void Enemies(Task* out[4]) {
        const f32 eyeY = ww->head.nodePos[WALKER_EYE].y;
        const f32 ahead[4] = {150.0f, 200.0f, 250.0f, 300.0f};
        for (int i = 0; i < 4; i++) {
            out[i] = FakeEnemyCreate({d->pos.x + ahead[i], eyeY, d->pos.z + (i % 2 ? -30.0f : 30.0f)});
            ASSERT_NE(out[i], nullptr);
        }
        Frame(); // the enemies enter the collision lists
    }
    // Holds the action button for frames frames (marks every 8 from the first).
    void Sight(int frames) {
        Hold(plat::PAD_SLOT_B, true);
        for (int f = 0; f < frames; f++)
            Frame();
    }
    // Jump, then press jump again and keep it held (the hover, with the jet).
    void JumpAndHover() {
        Hold(plat::PAD_SLOT_A, true);
        Frame();
        Hold(plat::PAD_SLOT_A, false);
        Frame();
        Hold(plat::PAD_SLOT_A, true);
        Frame();
    }
    // The children of player 0's task run by exec.
    int Children(TaskRoutine exec) {
        int n = 0;
        for (Task* t : TaskRingLive(PlayerTaskTbl[0] ? PlayerTaskTbl[0]->child : nullptr))
            n += t->exec == exec;
        return n;
    }

    TaskData1* d = nullptr;
    WalkerWork* ww = nullptr;
};

// Puts a texture-list slot back when the scope ends (a test's own list must not stay behind for
// the walker's release, also when an assertion ends the test early).
struct TexListRestore {
    KZS_TEXTURE_LIST*& slot;
    KZS_TEXTURE_LIST* const was = slot;
    ~TexListRestore() { slot = was; }
};

// With the motions of its table (10 frames each), so that poses end.
class WalkerMoving : public Walker {
  protected:
    void Prepare() override {
        Walker::Prepare();
        res.Put("EWALKMTN.PRS", PlayerMotionFileForTable(EWalkMotionTable, WalkerMotionCount(DRU_WALKER_ID)));
    }
};

} // namespace walker_test
