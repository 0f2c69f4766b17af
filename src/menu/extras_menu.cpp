// The extras of the main menu: the emblem results (menu id 15), a grid of the collected emblems
// from which the player jumps to the play that earns a missing one, and the sound test (menu
// id 8), which plays the heard music by category. Their screens animate what these flows write.
#include "src/adx.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/menu/menu.h"
#include "src/menu/menu_cursor.h"
#include "src/player_start.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/uvanim.h"

// Runs two menu flows as step machines: each handler call reads the input once and acts on
// MenuStep. The enter functions load the screens, MenuFlowOpening takes the opening steps, and the
// input helpers then write the shared screen records and choose the next step. Leaving takes two
// stages: a close helper drops the show and active flags, then the exit step waits for the
// record's busy flag to clear before it switches menu or starts play. A handler returns 1 when the
// menu itself is to end and 0 otherwise.
s32 SoundTestCategory = 0;
s32 SoundTestPlaying = 0;

namespace {
enum : u32 { STORY_CLEARED = 13459, STORY_REACHED = 11 };
enum : s32 { GARDEN_STAGE = 90, PAGE_LAST_STORY = 2 };

// ---- Emblem results ----

bool LastStoryOpen() {
    // Both bytes must be set; one cleared story alone does not open the last story's page.
    return SaveImageBuf[STORY_CLEARED] != 0 && SaveImageBuf[STORY_CLEARED + 1] != 0;
}

void EmblemClose() {
    EmblemResultRec.h.show = 0;
    EmblemResultRec.h.active = 0;
    MenuHintsOn = 0;
}

// Adding EMBLEM_PAGES before the remainder keeps the result from going negative, so -1 from page 0
// wraps to the last page. A locked page 2 is stepped over in the direction of travel. The cursor
// returns to the top because pages differ in row count.
void PageMove(s32 direction) {
    EmblemResultRecord& r = EmblemResultRec;
    s32 page = r.page;
    do
        page = (page + direction + EMBLEM_PAGES) % EMBLEM_PAGES;
    while (page == PAGE_LAST_STORY && !LastStoryOpen());
    r.page = static_cast<s8>(page);
    r.cursor = 0;
    MenuSe(0x8000);
}

void EmblemGrid(u32 press) {
    EmblemResultRecord& r = EmblemResultRec;
    r.rowCount = static_cast<s8>(EmblemPages[r.page & 3].count);
    EmblemResultHelp();
    // The chain handles one button per call, with left and right ahead of the others, so a page
    // change never mixes with a cursor move or a confirm.
    if (press & MENU_LEFT) {
        PageMove(-1);
    } else if (press & MENU_RIGHT) {
        PageMove(1);
    } else if (press & MENU_UP) {
        MenuCursorBack(r.cursor);
    } else if (press & MENU_DOWN) {
        MenuCursorOn(r.cursor, r.rowCount - 1);
    } else if (press & MENU_BACK) {
        EmblemClose();
        r.help = -1;
        ScreenEffectRec.h.show = 0;
        MenuStep = 3;
        MenuSe(0x8009);
    } else if (press & MENU_CONFIRM) {
        // A page without rows is refused before EmblemResultSelect is asked.
        const s32 action = r.rowCount > 0 ? EmblemResultSelect() : EMBLEM_REFUSED;
        switch (action) {
        case EMBLEM_PLAY:
        case EMBLEM_RACE:
        case EMBLEM_KARATE:
            // These three choices leave for play, so the menu records are saved and a return
            // reason is set before the screen closes. Play goes on to step 5, race to 9 and karate
            // to 10.
            MenuRecordsSave();
            MenuReturnReason = 6;
            EmblemClose();
            ScreenEffectRec.h.show = 0;
            MenuStep = action == EMBLEM_PLAY ? 5 : (action == EMBLEM_RACE ? 9 : 10);
            MenuSe(0x8001);
            break;
        case EMBLEM_STORY:
            EmblemClose();
            StorySelectRec.fromEmblems = 1;
            MenuStep = 8;
            MenuSe(0x8001);
            break;
        case EMBLEM_KART:
            // With both save bytes 0 the choice is refused and the grid stays open, since nothing
            // has been closed yet.
            if (SaveImageBuf[11816] == 0 && SaveImageBuf[12012] == 0) {
                MenuSe(0x800A);
                break;
            }
            EmblemClose();
            KartRaceRec.returnMenu = 1;
            KartRaceRec.twoPlayerRace = 0;
            MenuStep = 6;
            MenuSe(0x8001);
            break;
        case EMBLEM_BOSSES:
            EmblemClose();
            BossAttackRec.fromEmblems = 1;
            MenuStep = 7;
            MenuSe(0x8001);
            break;
        default:
            MenuSe(0x800A);
            break;
        }
    }
}

// ---- Sound test ----

void SoundTestClose() {
    SoundTestRecord& r = SoundTestRec;
    r.h.show = 0;
    r.h.active = 0;
    ScreenEffectRec.h.show = 0;
    MenuHintsOn = 0;
    r.helpOn = 0;
}

// The category is stored from 1, while the array starts at 0: category 3 reads entry 2. Before a
// choice is made it is 0, which falls back to the first list.
SoundTestTrackList& ChosenList() {
    const s32 c =
        SoundTestCategory >= 1 && SoundTestCategory <= SOUND_TEST_CATEGORIES ? SoundTestCategory : 1;
    return SoundTestRec.categories[c - 1];
}

void Categories(u32 press) {
    SoundTestRecord& r = SoundTestRec;
    if (press & MENU_UP) {
        MenuCursorBack(r.categoryCursor);
    } else if (press & MENU_DOWN) {
        MenuCursorOn(r.categoryCursor, r.categoryCount - 1);
    } else if (press & MENU_BACK) {
        SoundTestClose();
        MenuStep = 8;
        MenuSe(0x8009);
    } else if (press & MENU_CONFIRM) {
        const s32 c = r.categoryCursor;
        // An empty category is refused, so the song list opened from here has at least one entry
        // and its last cursor index, count - 1, is not negative.
        if (c >= 0 && c < SOUND_TEST_CATEGORIES && r.categories[c].count) {
            SoundTestCategory = c + 1;
            r.categoryListOn = 0;
            r.helpOn = 0;
            MenuStep = 4;
            MenuSe(0x8001);
        } else {
            MenuSe(0x800A);
        }
    }
}

void Songs(u32 press) {
    SoundTestRecord& r = SoundTestRec;
    SoundTestTrackList& list = ChosenList();
    if (press & MENU_UP) {
        MenuCursorBack(list.cursor);
    } else if (press & MENU_DOWN) {
        MenuCursorOn(list.cursor, list.count - 1);
    } else if (press & MENU_CONFIRM) {
        const char* file = SoundTestTrackFile(SoundTestCategory, list.cursor);
        // Without a file the press is ignored silently and the step stays at song choice.
        if (!file) return;
        MusicTestOn = 1;
        MusicSelect(file);
        MusicStart();
        SoundTestPlaying = 1;
        r.playing = 1;
        MenuStep = 7;
    } else if (press & MENU_BACK) {
        list.on = 0;
        r.helpOn = 0;
        // Goes back to an opening step, which the handler's switch has no case for.
        // MenuFlowOpening takes it and its ready callback shows the category list again, which
        // choosing a category had turned off.
        MenuStep = 1;
        MenuSe(0x8009);
    }
}
} // namespace

void GardenPlayStart(u8 entryMode) {
    StorySequenceClear();
    // Must come before the next line, which overwrites the stage being left.
    PrevStageNumber = StageNumber;
    StageNumber = GARDEN_STAGE;
    Player1Char = 0;
    GardenEntryMode = entryMode;
    OnePlayerSessionNext();
}

void EmblemResultEnter() {
    static const s32 kRows[] = {ROW_EMBLEMS, ROW_SCREEN_EFFECT, ROW_SHARE};
    MenuEnter(kRows, 3, "advsng_3.adx", 0);
    EmblemResultBuild();
    ScreenEffectRec.h.show = 1;
    ScreenEffectLoad(4);
}

s32 EmblemResultHandler() {
    EmblemResultRecord& r = EmblemResultRec;
    const u32 press = MenuInput();
    const auto shown = [&r] {
        r.h.active = 1;
        // Turns on five of the six panels; panel 2 stays off.
        for (s32 i = 0; i < 6; i++)
            r.panels[i].on = i != 2;
        for (u8& f : r.gridFlags)
            f = 0;
        r.help = -1;
    };
    if (MenuFlowOpening(r.h, shown, [] { VoiceByCharacter(19); })) return 0;
    switch (MenuStep) {
    case 2:
        EmblemGrid(press);
        break;
    case 3:
        // Each exit step checks busy first and simply tries again on the next call, so the new
        // menu does not start while this screen is still closing.
        if (r.h.busy) break;
        MainMenuBack(2);
        break;
    // Enters the same menu as step 7, but also clears the story sequence and returns 1 where step
    // 7 returns 0.
    case 5:
        if (r.h.busy) break;
        BossAttackEnter();
        StorySequenceClear();
        MenuId = MENU_BOSS_ATTACK;
        return 1;
    case 6:
        if (r.h.busy) break;
        KartMenuEnter();
        MenuId = MENU_KART;
        break;
    case 7:
        if (r.h.busy) break;
        BossAttackEnter();
        MenuId = MENU_BOSS_ATTACK;
        break;
    case 8: {
        if (r.h.busy) break;
        // Pages 0 to 2 stand for stories 1 to 3, and other pages fall back to story 1. Page 1
        // reads save byte 12 for the position reached and starts story 2.
        const s32 story = r.page >= 0 && r.page <= 2 ? r.page : 0;
        StoryStartAt(SaveImageBuf[STORY_REACHED + story], story + 1);
        Mission = 0;
        NextGameModeState = GM_STORY_NEXT;
        return 1;
    }
    case 9:
    case 10:
        if (r.h.busy) break;
        GardenPlayStart(0);
        return 1;
    default:
        break;
    }
    return 0;
}

// Without a music state it reports 0, so playback with no state can be left just by the back
// button.
s32 MusicFinished() {
    return MusicStatePtr && MusicStatus() == 5 ? 1 : 0;
}

void SoundTestEnter() {
    static const s32 kRows[] = {ROW_SOUND_TEST, ROW_SCREEN_EFFECT, ROW_SHARE};
    MenuScreensLoad(kRows, 3);
    SoundTestBuildLists();
    ScreenEffectRec.h.show = 1;
    MenuHintsOn = 1;
}

s32 SoundTestHandler() {
    SoundTestRecord& r = SoundTestRec;
    const u32 press = MenuInput();
    const auto shown = [&r] {
        r.h.active = 1;
        r.backdropOn = r.backdropFull = 1;
        MusicStop();
        VoiceByCharacter(10);
    };
    // Runs on first opening and again on return from a song list, so it must stay harmless when
    // repeated.
    const auto ready = [&r] {
        r.discOn = 1;
        r.categoryListOn = 1;
    };
    if (MenuFlowOpening(r.h, shown, ready)) return 0;
    switch (MenuStep) {
    case 2:
        if (r.h.busy) break;
        MenuStep = 3;
        r.helpOn = 1;
        break;
    case 3:
        Categories(press);
        break;
    // The song list is switched on once the screen is no longer busy; step 5 then waits again
    // before songs can be chosen.
    case 4:
        if (r.h.busy) break;
        ChosenList().on = 1;
        MenuStep = 5;
        break;
    case 5:
        if (r.h.busy) break;
        SoundTestPlaying = 0;
        r.playing = 0;
        MenuStep = 6;
        r.helpOn = 1;
        break;
    case 6:
        Songs(press);
        break;
    case 7:
        // A song that ends by itself takes the same path as the back button. Both return to step 6
        // with the list cursor untouched, so the same song can be started again.
        if ((press & MENU_BACK) || MusicFinished()) {
            SoundTestPlaying = 0;
            r.playing = 0;
            MusicStop();
            MusicTestOn = 0;
            MenuStep = 6;
        }
        break;
    case 8:
        if (r.h.busy) break;
        MainMenuBack(2);
        break;
    default:
        break;
    }
    return 0;
}
