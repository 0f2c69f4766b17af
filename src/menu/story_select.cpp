// The single-player play menus: the story select (menu id 2), the stage select over the stage
// map (menu id 3) and boss attack (menu id 12). All three leave the menu mode for play; the stage
// select and boss attack come back to the same menu and cursor through their return reasons.
#include <cstring>

#include "src/adx.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/menu/menu.h"
#include "src/score.h"
#include "src/menu/menu_cursor.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/uvanim.h"

StorySelectRecord StorySelectRec;
BossAttackRecord BossAttackRec;

namespace {
enum : u32 { STORY_CLEARED = 13459, STORY_REACHED = 11 };

bool StoryCleared(s32 story) {
    return story >= 0 && story <= 2 && SaveImageBuf[STORY_CLEARED + story] != 0;
}

// Leaving the story select for a story or its synopsis closes the list screen and the story
// select's own screen with it (the synopsis loads over the story row, which would stay drawn).
void StoryListLeave() {
    ListScreenClose();
    StorySelectRec.h.show = 0;
    StorySelectRec.h.active = 0;
    StorySelectRec.cursorShown = 0;
}

// The stories stand in the order 0, 2, 1 (2 only once it is open): one step from the end story
// `from` toward the end story `to`, with the cursor sound when the cursor moved.
void StoryCursorStep(StorySelectRecord& r, bool third, u8 from, u8 to) {
    const u8 before = r.storyCursor;
    if (r.storyCursor == from)
        r.storyCursor = third ? 2 : to;
    else if (r.storyCursor == 2)
        r.storyCursor = to;
    if (r.storyCursor != before) MenuSe(0x8000);
}

void StoryChoice(u32 press) {
    StorySelectRecord& r = StorySelectRec;
    const bool third = r.panels[2].panelIn != 0;
    if (press & MENU_RIGHT) {
        StoryCursorStep(r, third, 0, 1);
    } else if (press & MENU_LEFT) {
        StoryCursorStep(r, third, 1, 0);
    } else if (press & MENU_CONFIRM) {
        MenuSe(0x8001);
        const s32 story = r.storyCursor;
        if (StoryCleared(story)) {
            VoiceByCharacter(1);
            r.h.active = 0;
            r.cursorShown = 0;
            for (s32 i = 0; i < 3; i++)
                if (i != story) r.panels[i].centred = r.panels[i].listIn = r.panels[i].listShown = 0;
            MenuStep = 3;
        } else {
            StoryListLeave();
            ScreenEffectRec.h.show = 0;
            r.panels[story].listShown = 0;
            SynopsisSelect(story, SaveImageBuf[STORY_REACHED + story]);
            StoryStartAt(SaveImageBuf[STORY_REACHED + story], story + 1);
            StoryScreensPrepare();
            MenuId = MENU_SYNOPSIS;
        }
    } else if (press & MENU_BACK) {
        MenuSe(0x8009);
        StorySelectClose();
        ScreenEffectRec.h.show = 0;
        if (r.fromEmblems) {
            // Back to the emblem results it came from; the mark is spent (a later story select
            // from the main menu goes back there).
            EmblemResultEnter();
            MenuId = MENU_EMBLEMS;
            BossAttackRec.fromEmblems = 0;
            r.fromEmblems = 0;
        } else {
            MainMenuBack(0);
        }
    }
}

void SceneChoice(u32 press) {
    StorySelectRecord& r = StorySelectRec;
    StoryPanelControl& list = r.panels[r.storyCursor % 3];
    if (press & MENU_UP) {
        MenuCursorBack(list.sceneCursor);
    } else if (press & MENU_DOWN) {
        MenuCursorOn(list.sceneCursor, list.sceneCount - 1);
    } else if (press & MENU_BACK) {
        list.centred = list.listIn = list.listShown = 0;
        StoryListsInit();
        MenuStep = 1;
        MenuSe(0x8009);
    } else if (press & MENU_CONFIRM) {
        MenuSe(0x8001);
        StoryStartAt(list.sceneCursor, r.storyCursor + 1);
        StoryListLeave();
        ScreenEffectRec.h.show = 0;
        list.listShown = 0;
        MenuStep = 7;
    }
}
} // namespace

void StorySelectEnter() {
    static const s32 kRows[] = {ROW_TITLE, ROW_NEW_MENU, ROW_STORY, ROW_SCREEN_EFFECT, ROW_FILE, ROW_SHARE};
    MenuEnter(kRows, 6, nullptr, 0);
    MenuStep = 0;
    ScreenEffectRec.h.show = 1;
    MenuHintsOn = 1;
}

void StoryListsInit() {
    StorySelectRecord& r = StorySelectRec;
    r.panels[0].panelIn = 1;
    r.panels[1].panelIn = 1;
    r.panels[2].panelIn = StoryCleared(0) && StoryCleared(1) ? 1 : 0;
    // A cursor left on the last story while another file was in use (one where it was open) goes
    // back to the first story: a story not on offer is never started.
    if (r.storyCursor > 2 || (r.storyCursor == 2 && !r.panels[2].panelIn)) r.storyCursor = 0;
    r.panels[0].sceneCount = 15;
    r.panels[1].sceneCount = 15;
    r.panels[2].sceneCount = 4;
}

void StorySelectClose() {
    StorySelectRecord& r = StorySelectRec;
    r.h.show = r.h.active = 0;
    r.cursorShown = 0;
    for (StoryPanelControl& p : r.panels)
        p.centred = p.listIn = p.listShown = 0;
    MenuHintsOn = 0;
    ScreenEffectRec.h.show = 0;
}


s32 StorySelectHandler() {
    StorySelectRecord& r = StorySelectRec;
    const u32 press = MenuInput();
    const auto shown = [&r] {
        r.title.target = 1;
        r.textId = 74;
        StoryListsInit();
        MusicSelect("advsng_2.adx");
        MusicStart();
        VoiceByCharacter(0);
    };
    const auto ready = [&r] {
        r.h.active = 1;
        r.cursorShown = 1;
    };
    if (MenuFlowOpening(r.h, shown, ready)) return 0;
    switch (MenuStep) {
    case 2:
        StoryChoice(press);
        break;
    case 3:
        if (!r.h.busy) {
            r.panels[r.storyCursor % 3].centred = r.panels[r.storyCursor % 3].listIn = 1;
            MenuStep = 4;
        }
        break;
    case 4:
        if (!r.h.busy) {
            r.panels[r.storyCursor % 3].listShown = 1;
            MenuStep = 5;
        }
        break;
    case 5:
        SceneChoice(press);
        break;
    case 7:
        return StoryNextWhen(!r.h.busy);
    default:
        break;
    }
    return 0;
}

void StageSelectEnter() {
    static const s32 kRows[] = {ROW_TITLE, ROW_STAGE_MAP, ROW_SCREEN_EFFECT, ROW_SHARE};
    MenuEnter(kRows, 4, "advsng_4.adx", 0);
    SaveImage& s = SaveImageBuf;
    s[12843] = s[12847] = static_cast<u8>(s[12843] | s[12847]);
    s[12844] = s[12848] = static_cast<u8>(s[12844] | s[12848]);
    MenuHintsOn = 1;
    // The map opens where the cursor stands (back from a play it is restored at its spot).
    StageMapFollowCursor();
}

// The stage select closes to start the chosen play, coming back to this menu and cursor after it.
static void StageSelectLeaveForPlay(StageMapRecord& r) {
    MenuRecordsSave();
    MenuReturnReason = 3;
    r.h.show = r.h.active = 0;
    MenuHintsOn = 0;
    MenuStep = 5;
}

s32 StageSelectHandler() {
    StageMapRecord& r = StageMapRec;
    const u32 press = MenuInput();
    const auto ready = [&r] {
        r.panelA = r.panelB = r.panelC = r.panelD = 1;
        VoiceByCharacter(3);
    };
    if (MenuFlowOpening(r.h, [&r] { r.baseShown = 1; }, ready)) return 0;
    switch (MenuStep) {
    case 2: {
        if (r.mapBusy) break;
        static const u32 kDirs[4] = {MENU_UP, MENU_DOWN, MENU_LEFT, MENU_RIGHT};
        for (s32 d = 0; d < 4; d++)
            if (press & kDirs[d]) {
                if (StageMapCursorMove(d)) MenuSe(0x8000);
                return 0;
            }
        if (press & MENU_BACK) {
            r.h.show = r.h.active = 0;
            MenuHintsOn = 0;
            MenuStep = 4;
            MenuSe(0x8009);
        } else if (press & MENU_CONFIRM) {
            StageMapOpenRefresh();
            if (!StageMapOpen[r.cursorSpot]) {
                MenuSe(0x800A);
                break;
            }
            MenuSe(0x8001);
            const s32 stage = StageMapSpots[r.cursorSpot].stage;
            if (stage == 31) {
                r.missionCursorFlow = 0;
                StageSelectLeaveForPlay(r);
                break;
            }
            r.missionOpen = r.missionActive = 1;
            r.panelB = r.panelC = 0;
            r.missionCursorFlow = 0;
            MenuStep = 3;
            if (stage == 90) VoiceByCharacter(2);
        }
        break;
    }
    case 3:
        if (press & MENU_LEFT) {
            MenuCursorBack(r.missionCursorFlow);
        } else if (press & MENU_RIGHT) {
            MenuCursorOn(r.missionCursorFlow, r.missionCount - 1);
        } else if (press & MENU_BACK) {
            r.missionOpen = r.missionActive = 0;
            r.panelB = r.panelC = 1;
            MenuStep = 2;
            MenuSe(0x8009);
        } else if (press & MENU_CONFIRM) {
            if (StageMapMissionOpen() == 0) {
                MenuSe(0x800A);
                break;
            }
            MenuSe(0x8001);
            StageSelectLeaveForPlay(r);
        }
        break;
    case 4:
        if (!r.h.busy) {
            MainMenuBack(0);
        }
        break;
    case 5:
        if (!r.h.busy) {
            const s32 started = StageMapStart();
            if (started >= 1 && started <= 3) {
                StorySequenceClear();
                return 1;
            }
        }
        break;
    default:
        break;
    }
    return 0;
}

s32 BossModeUnlocked(s32 mode) {
    return StoryCleared(mode) ? 1 : 0;
}

void BossAttackEnter() {
    static const s32 kRows[] = {ROW_BOSS_ATTACK, ROW_SCREEN_EFFECT, ROW_SHARE};
    MenuEnter(kRows, 3, "advsng_4.adx", 0);
    ScreenEffectRec.h.show = 1;
    ScreenEffectLoad(3);
    // As in the story select: the last course is reached only once its story is cleared.
    BossAttackRecord& r = BossAttackRec;
    if (r.storyCursor < 0 || r.storyCursor > 2 || (r.storyCursor == 2 && !BossModeUnlocked(2))) r.storyCursor = 0;
}

s32 BossAttackHandler() {
    BossAttackRecord& r = BossAttackRec;
    const u32 press = MenuInput();
    if (MenuFlowOpening(r.h)) return 0;
    switch (MenuStep) {
    case 2:
        if (press & MENU_UP) {
            MenuCursorBack(r.storyCursor);
        } else if (press & MENU_DOWN) {
            if (r.storyCursor == 0 || (r.storyCursor == 1 && BossModeUnlocked(2))) {
                r.storyCursor++;
                MenuSe(0x8000);
            }
        } else if (press & MENU_CONFIRM) {
            if (!BossModeUnlocked(r.storyCursor)) {
                MenuSe(0x800A);
                break;
            }
            MenuSe(0x8001);
            MenuReturnReason = 5;
            MenuRecordsSave();
            r.h.show = r.h.active = 0;
            ScreenEffectRec.h.show = 0;
            MenuStep = 4;
            MenuHintsOn = 0;
            // A run starts afresh; the second course's battles fill entries 8-15, which its total
            // screen lists and records.
            BossTimeList = {};
            if (r.storyCursor == 1) BossTimeList.count = 8;
        } else if (press & MENU_BACK) {
            r.h.show = r.h.active = 0;
            MenuStep = 3;
            MenuHintsOn = 0;
            if (!r.fromEmblems) ScreenEffectRec.h.show = 0;
            MenuSe(0x8009);
        }
        break;
    case 3:
        if (r.h.busy) break;
        if (r.fromEmblems) {
            // Back to the emblem results it came from; the mark is spent, as the story select's.
            EmblemResultEnter();
            MenuId = MENU_EMBLEMS;
            r.fromEmblems = 0;
        } else {
            MainMenuBack(0);
        }
        break;
    case 4:
        if (!r.h.busy) {
            Mission = 0;
            OnePlayerSessionNext();
            StoryStart(r.storyCursor + 12); // the boss course runs as a story sequence
            return 1;
        }
        break;
    default:
        break;
    }
    return 0;
}
