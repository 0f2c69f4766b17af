// Two-player versus menu (menu id 4): the players choose a side, then a game type (a pairing on a
// stage picked by the frame count, a random one of all nine, or a battle stage from the list),
// and the battle starts as a stage play. The screen itself (row 4) is driven through its record.
#include "src/card.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/menu/menu.h"
#include "src/menu/menu_cursor.h"
#include "src/pad.h"
#include "src/player_start.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/Text.h"
#include "src/uvanim.h"

namespace {
// Runs the versus menu as a state machine on MenuStep: VersusScreensLoad prepares the screen
// record, then VersusFlowStep reads both pads and hands them to the function of the current
// choice. The WAIT steps hold until the record's busy flag drops, so no choice is taken during a
// transition. The chosen side and the cursors stay in TwoPVSRec, where the start steps read them
// again. Those steps write the play globals and make VersusFlowStep return 1; in every other step
// it returns 0.
enum : s32 {
    OPEN = 0,
    GROUP_WAIT = 1,
    GROUP = 2,
    TYPE_WAIT = 3,
    TYPE = 4,
    PAIRING_START = 5,
    STAGES_WAIT = 6,
    STAGES = 7,
    STAGE_START = 8,
    LEAVE = 9,
};
enum : s32 { TYPE_ROWS = 5, RANDOM_ROW = 3, STAGE_ROW = 4, LAST_STAGE = 8, TENTH_STAGE = 9 };

// The pairings' battles: stage, player 1's character, player 2's character, split screen.
struct VersusBattle {
    s16 stage;
    u8 character1, character2, split;
};
// Grouped in threes by game type row: entries 0-2 belong to row 0, 3-5 to row 1 and 6-8 to row 2.
// VersusStartPairing indexes by row * 3, so the order matters.
const VersusBattle kBattles[9] = {{3, 0, 1, 1},  {14, 0, 1, 1}, {6, 0, 1, 1}, {15, 6, 7, 0}, {45, 6, 7, 0},
                                  {39, 6, 7, 0}, {41, 4, 5, 1}, {5, 4, 5, 1}, {32, 4, 5, 1}};
// The battle stages of the stage list and their split-screen flags.
const s16 kStageNumbers[10] = {3, 14, 6, 41, 5, 32, 39, 45, 15, 31};
// Runs parallel to kStageNumbers: index 7 is stage 45 with no split. Both tables must change
// together.
const u8 kStageSplit[10] = {1, 1, 1, 1, 1, 1, 0, 0, 0, 1};

TwoPVSState& R() {
    return TwoPVSRec;
}

// A versus character number as a character id (the walkers 2 and 3 are ids 6 and 7).
u8 CharacterId(u8 number) {
    return number == 2 || number == 3 ? static_cast<u8>(number + 4) : number;
}

// The old stage number has to be saved before StageNumberSet replaces it. The mode is 1 for a
// pairing and 2 for a stage from the list.
void PlayBytesSet(s16 stage, u8 character1, u8 character2, u8 split, u8 mode) {
    PrevStageNumber = StageNumber;
    StageNumberSet(stage);
    Player1Char = character1;
    Player2Char = character2;
    PlayerFormSet(0, 0, 0); // the versus characters are never the other forms
    PlayerFormSet(1, 0, 0);
    SplitScreen = split;
    TwoPlayerMode = mode;
    DemoKind = 0;
    NextGameModeState = GM_SESSION_NEW;
}

void Close() {
    TwoPVSState& r = R();
    r.h.show = 0;
    r.h.active = 0;
    MenuHintsOn = 0;
}

// Also reached from the start steps when the second player's port is lost, hence the clearing of
// the return reason and the fade request that a confirmed choice had set.
void ToMainMenu() {
    Close();
    MenuReturnReason = 0; // a start not yet made is dropped
    FadeRecord.request = 0;
    MenuStep = LEAVE;
    MenuSe(0x8009);
}

// The group is 0 or 1 and either direction flips it. Confirm counts from both pads, but going back
// is read from the first pad alone.
void GroupChoice(u32 press) {
    TwoPVSState& r = R();
    if (press & (MENU_LEFT | MENU_RIGHT)) {
        r.group ^= 1;
        MenuSe(0x8000);
    } else if (press & MENU_CONFIRM) {
        r.cardsOn = 0;
        r.groupArrows = r.groupHelp = 0;
        r.gameTypeOn = 1;
        MenuStep = TYPE_WAIT;
        MenuSe(0x8001);
    } else if (PadPress[0] & MENU_BACK) {
        ToMainMenu();
    }
}

void GameTypeChoice(u32 press) {
    TwoPVSState& r = R();
    if (press & MENU_UP) {
        MenuCursorBack(r.gameTypeCursor);
    } else if (press & MENU_DOWN) {
        MenuCursorOn(r.gameTypeCursor, TYPE_ROWS - 1);
    } else if (press & MENU_BACK) {
        // GROUP_WAIT turns the arrows and the help of the side choice on again, so just the cards
        // are restored here.
        r.gameTypeOn = 0;
        r.gameTypeHelp = 0;
        r.cardsOn = 1;
        MenuStep = GROUP_WAIT;
        MenuSe(0x8009);
    } else if (press & MENU_CONFIRM) {
        MenuSe(0x8001);
        // The stage row opens the list over the game types, which stay on; the other rows close
        // the screen and start a pairing.
        if (r.gameTypeCursor == STAGE_ROW) {
            r.stageListOn = 1;
            r.gameTypeHelp = 0;
            MenuStep = STAGES_WAIT;
            return;
        }
        MenuReturnReason = 1;
        MenuRecordsSave();
        Close();
        MenuStep = PAIRING_START;
    }
}

void StageChoice(u32 press) {
    TwoPVSState& r = R();
    if (press & MENU_UP) {
        MenuCursorBack(r.stageCursor);
    } else if (press & MENU_DOWN) {
        MenuCursorOn(r.stageCursor, LAST_STAGE);
    } else if (press & MENU_BACK) {
        // TYPE_WAIT brings the game type help back, which was turned off when the list opened.
        r.stageListOn = 0;
        r.stageListShown = 0;
        MenuStep = TYPE_WAIT;
        MenuSe(0x8009);
    } else if (press & MENU_CONFIRM) {
        if (r.stageCursor == TENTH_STAGE && !r.lastStageOpen) {
            MenuSe(0x800A);
            return;
        }
        MenuReturnReason = 2;
        MenuRecordsSave();
        // Unlike a pairing, this start leaves the screen open and lets the fade cover it;
        // STAGE_START waits for full alpha.
        FadeRecord.request = 1;
        MenuStep = STAGE_START;
        MenuSe(0x8001);
    }
}
} // namespace

void VersusScreensLoad() {
    static const s32 kRows[] = {ROW_TWO_PVS, ROW_SCREEN_EFFECT, ROW_SHARE};
    MenuEnter(kRows, 3, "advsng_2.adx", 0);
    TwoPVSState& r = R();
    r.nonJapanese = TextLanguage != 0 ? 1 : 0;
    r.lastStageOpen = SaveImageEmblemCount() == EMBLEM_MAX ? 1 : 0;
    MenuHintsOn = 1;
}

void VersusStartPairing(s32 row, s32 group) {
    // Rows 0-2 pick one of their own three battles, other values one of all nine. With a frame
    // count of 100, row 1 gives 3 + 1 = entry 4 (stage 45), while row 3 gives 100 % 9 = entry 1
    // (stage 14).
    const s32 entry = row >= 0 && row < RANDOM_ROW ? row * 3 + static_cast<s32>(RealFrameCount % 3)
                                                   : static_cast<s32>(RealFrameCount % 9);
    const VersusBattle& b = kBattles[entry];
    // The second side swaps the two characters: entry 4 gives player 1 character 7 and player 2
    // character 6.
    const u8 c1 = group ? b.character2 : b.character1;
    const u8 c2 = group ? b.character1 : b.character2;
    PlayBytesSet(b.stage, c1, c2, b.split, 1);
}

void VersusStartStage(s32 index, u8 number1, u8 number2) {
    if (index < 0 || index > TENTH_STAGE) index = 0;
    PlayBytesSet(kStageNumbers[index], CharacterId(number1), CharacterId(number2), kStageSplit[index], 2);
}

s32 VersusFlowStep() {
    TwoPVSState& r = R();
    // Runs before the switch, so a lost second port cancels whatever step is current. LEAVE is
    // excepted, or the closing and its sound would repeat on each call while the screen is busy.
    if (PlayerPort[1] == -1 && MenuStep != LEAVE) ToMainMenu();
    const u32 press = PadPress[0] | PadPress[1];
    switch (MenuStep) {
    case OPEN:
        r.h.show = r.h.active = 1;
        r.backdropOn = 1;
        r.cardsOn = 1;
        VoiceByCharacter(6);
        MenuStep = GROUP_WAIT;
        break;
    case GROUP_WAIT:
        if (r.h.busy) break;
        r.groupArrows = r.groupHelp = 1;
        MenuStep = GROUP;
        break;
    case GROUP:
        GroupChoice(press);
        break;
    case TYPE_WAIT:
        if (r.h.busy) break;
        r.gameTypeHelp = 1;
        VoiceByCharacter(7);
        MenuStep = TYPE;
        break;
    case TYPE:
        GameTypeChoice(press);
        break;
    case PAIRING_START:
        if (r.h.busy) break;
        VersusStartPairing(r.gameTypeCursor, r.group);
        return 1;
    case STAGES_WAIT:
        if (r.h.busy) break;
        r.stageListShown = 1;
        VoiceByCharacter(3);
        MenuStep = STAGES;
        break;
    case STAGES:
        StageChoice(press);
        break;
    case STAGE_START: {
        // The globals are written once the fade is opaque; until then the step is simply repeated.
        if (FadeRecord.alpha < 255) break;
        const s32 s = r.stageCursor >= 0 && r.stageCursor <= TENTH_STAGE ? r.stageCursor : 0;
        const u8* pair = r.stagePairs[s];
        VersusStartStage(s, r.group ? pair[1] : pair[0], r.group ? pair[0] : pair[1]);
        return 1;
    }
    case LEAVE:
        if (r.h.busy) break;
        MainMenuBack(3);
        break;
    default:
        break;
    }
    return 0;
}
