// Two-player battle select (menu id 16): player 2 joins with Start, the players pick a battle
// game, their characters, a level and stage (or random) and the battle settings, and the battle
// starts as a stage play; the garden battles start the garden and the kart game hands over to the
// kart menu. Back from a battle the menu reopens where it was left (return reasons 9 and 10).
#include "port/controller_manager.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/menu/menu.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player_start.h"
#include "src/random.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/uvanim.h"

s32 BattlePick[2] = {0, 0};
s32& BattleLevel = BattleBRec.stageRow;
s8& BattleStage = BattleBRec.stageColumn;
s32& BattleSettingsRow = BattleBRec.buttonSelected;
s32 BattleWait = 0;
const s8 BattleRosterIds[BATTLE_SLOTS] = {0, 1, 6, 7, 4, 5, 8, 12, 15, 16, 13, 14, -1, -1, -1};

namespace {
enum : s32 { GAMES = 7, SLOT_COUNT = 12, STAGE_WAIT = 181, JOIN_WAIT = 30 };
enum : u32 { STORY_CLEARED = 13459 };

// The roster slots of each game (-1 empty).
const s8 kGameSlots[GAMES][SLOT_COUNT] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},           {6, 0, 1, 7, -1, -1, -1, -1, -1, -1, -1, -1},
    {4, 8, 9, 5, -1, -1, -1, -1, -1, -1, -1, -1},     {2, 10, 11, 3, -1, -1, -1, -1, -1, -1, -1, -1},
    {12, 13, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1}, {12, 13, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 1, 2, 3, 4, 5, -1, -1, -1, -1, -1, -1},
};
const s16 kGameMessages[GAMES] = {550, 551, 552, 553, 555, 554, 556};

BattleAState& A() {
    return BattleARec;
}
BattleBState& B() {
    return BattleBRec;
}

bool ScreensBusy() {
    return A().h.busy || B().h.busy;
}

s32 Game() {
    return A().battleKind >= 0 && A().battleKind < GAMES ? A().battleKind : 0;
}

// The roster slot of a player's pick, -1 none.
s32 RosterOf(s32 player) {
    const s32 pick = BattlePick[player];
    return pick >= 0 && pick < SLOT_COUNT ? kGameSlots[Game()][pick] : -1;
}

// A roster slot's character and alternative form (ids 8 and 12-16 are the alternative forms).
// The base character, whether it is the alternate character of that body, and whether the
// alternative costume is chosen (slots 0-5).
void CharacterOf(s32 roster, u8* character, u8* alternate, u8* costume) {
    const s32 id = roster >= 0 && roster < BATTLE_SLOTS ? BattleRosterIds[roster] : 0;
    static const s8 kBase[17] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 1, 6, 7, 4, 5};
    *character = static_cast<u8>(id >= 0 && id <= 16 ? kBase[id] : 0);
    *alternate = id == 8 || id >= 12 ? 1 : 0;
    *costume = roster >= 0 && roster < 6 && BattleARec.slots[roster].alternate ? 1 : 0;
}

void SlotsMark() {
    for (BattleSlot& s : A().slots)
        s.shown = 0;
    for (s8 roster : kGameSlots[Game()])
        if (roster >= 0) A().slots[roster].shown = 1;
}

void CursorsSet() {
    for (s32 p = 0; p < 2; p++)
        A().cursor[p] = static_cast<s8>(RosterOf(p));
}

// The settings as the play bytes want them.
void SettingsApply() {
    const u8* s = B().settings;
    HandicapOption = static_cast<u8>(s[0] == 1 ? 0 : s[1] + 1);
    TwoPlayerTimeLimitOn = s[2] == 0 ? 1 : 0;
    TwoPlayerMode = s[3] == 0 ? 2 : 1;
}

// A character of either player other than in the previous battle starts the win record afresh.
void PicksCompare() {
    const BattleAState& a = A();
    if (a.lastPick[0] != Player1Char || a.lastPick[1] != Player2Char) RoundWinnerChar = 0xFF;
}

// The play bytes of a battle of a game (1-3) at a level (0-3), the characters and stage chosen.
void BattlePlaySet(s32 game, s32 level) {
    PicksCompare();
    SplitScreen = game == 3 ? 0 : 1;
    BattleKind = static_cast<u8>(level + 1);
    SettingsApply();
    DemoKind = 0;
    Mission = 0;
    StorySequenceClear();
}

void Confirm(s32 player) {
    A().confirmed[player] = 1;
    MenuSe(0x8001);
    BattlePickVoice(player);
}

// The character pick opens (camera in, the info panel up, the battle-kind row away) or closes
// again, with neither player's choice confirmed.
void CharacterPickShown(BattleAState& a, bool shown) {
    a.confirmed[0] = a.confirmed[1] = 0;
    a.menuLayerOn = shown ? 0 : 1;
    a.cameraIn = shown ? 1 : 0;
    a.infoPanelOn = shown ? 1 : 0;
}

void GameChoice(u32 press) {
    BattleAState& a = A();
    JoinCount = 0;
    a.messageId = kGameMessages[Game()];
    if (press & MENU_RIGHT) {
        if (a.battleKind < GAMES - 1) {
            a.battleKind++;
            MenuSe(0x8000);
        } else {
            MenuSe(0x800A);
        }
    } else if (press & MENU_LEFT) {
        if (a.battleKind > 0) {
            a.battleKind--;
            MenuSe(0x8000);
        } else {
            MenuSe(0x800A);
        }
    } else if (press & MENU_BACK) {
        BattleScreensClose();
        MenuStep = 6;
        MenuSe(0x8009);
    } else if (press & MENU_CONFIRM) {
        const s32 game = Game();
        if (!a.kindAvailable[game]) {
            MenuSe(0x800A);
            return;
        }
        MenuSe(0x8001);
        if (game == 0 || game == 4 || game == 5) {
            BattleScreensClose();
            MenuStep = 7;
        } else if (game == 6) {
            BattleScreensClose();
            MenuStep = 12;
        } else {
            BattlePick[0] = game == 1 ? 1 : 0;
            BattlePick[1] = game == 1 ? 2 : 3;
            CharacterPickShown(a, true);
            MenuStep = 3;
            VoiceByCharacter(2);
        }
    }
}

void CharacterChoice() {
    BattleAState& a = A();
    a.messageId = 557;
    for (s32 p = 0; p < 2; p++) {
        const u32 press = PadPress[p];
        if (press & MENU_BACK) {
            if (a.confirmed[p]) {
                a.confirmed[p] = 0;
                MenuSe(0x8009);
                continue;
            }
            CharacterPickShown(a, false);
            MenuStep = 2;
            MenuSe(0x8009);
            return;
        }
        if (a.confirmed[p]) continue;
        if (press & MENU_RIGHT) {
            BattlePickMove(p, 1);
        } else if (press & MENU_LEFT) {
            BattlePickMove(p, -1);
        } else if (press & MENU_UP) {
            const s32 roster = RosterOf(p);
            if (roster >= 0 && roster < BATTLE_SLOTS && a.slots[roster].alternateAvailable) {
                a.slots[roster].alternate ^= 1;
                MenuSe(0x8000);
            }
        } else if (press & MENU_CONFIRM) {
            Confirm(p);
        }
    }
    CursorsSet();
    if (a.confirmed[0] && a.confirmed[1]) {
        BattleWait = 0;
        MenuStep = 4;
    }
}

void StageOpen() {
    BattleBState& b = B();
    b.h.show = 1;
    b.stageListOn = 1;
    b.buttonOn = 1;
    b.slideLeft = 0;
    A().infoPanelOn = 0;
}

void StageChoice(u32 press) {
    BattleBState& b = B();
    const s32 game = Game();
    if (BattleSettingsRow)
        A().messageId = 634;
    else
        A().messageId = BattleStage == 0 ? 630 + BattleLevel : 628;
    if (press & MENU_UP) {
        if (BattleSettingsRow) return;
        if (BattleLevel == 0) {
            BattleSettingsRow = 1;
        } else {
            BattleLevel--;
        }
        MenuSe(0x8000);
    } else if (press & MENU_DOWN) {
        b.rowCount = 4;
        if (BattleSettingsRow) {
            BattleSettingsRow = 0;
        } else if (BattleLevel < 3) {
            BattleLevel++;
        }
        MenuSe(0x8000);
    } else if (!BattleSettingsRow && (press & MENU_LEFT)) {
        if (BattleStage > 0) {
            BattleStage--;
            MenuSe(0x8000);
        }
    } else if (!BattleSettingsRow && (press & MENU_RIGHT)) {
        if (BattleStage < 3 && BattleBStageNumber(game, BattleLevel, BattleStage + 1) >= 0) {
            BattleStage++;
            MenuSe(0x8000);
        }
    } else if (press & MENU_BACK) {
        b.h.show = 0;
        A().infoPanelOn = 1;
        MenuStep = 9;
        MenuSe(0x8009);
    } else if (press & MENU_CONFIRM) {
        if (BattleSettingsRow) {
            b.slideLeft = 1;
            b.stageListOn = 0;
            b.settingsOn = 1;
            b.settingsCursor = 0;
            b.onReturn = 0;
            MenuStep = 10;
            MenuSe(0x8001);
        } else if (BattleStageAvailable()) {
            BattleSaveAndLeave(10);
            FadeRecord.request = 1;
            MenuStep = 11;
            MenuSe(0x8001);
        } else {
            MenuSe(0x800A);
        }
    }
    // After a level change the column steps back to the level's last stage.
    if (BattleStage > 0 && BattleBStageNumber(game, BattleLevel, BattleStage) < 0) BattleStage--;
}

void SettingsClose() {
    BattleBState& b = B();
    b.settingsOn = 0;
    b.stageListOn = 1;
    MenuStep = 8;
    MenuSe(0x8001);
}

void Settings(u32 press) {
    BattleBState& b = B();
    const s32 line = b.onReturn ? 4 : b.settingsCursor;
    A().messageId = line == 4 ? 635 : 636 + line;
    if (press & MENU_UP) {
        if (b.onReturn) {
            b.onReturn = 0;
        } else if (b.settingsCursor > 0) {
            b.settingsCursor--;
        }
        MenuSe(0x8000);
    } else if (press & MENU_DOWN) {
        if (b.settingsCursor < 3)
            b.settingsCursor++;
        else
            b.onReturn = 1;
        MenuSe(0x8000);
    } else if ((press & (MENU_LEFT | MENU_RIGHT)) && line < 4) {
        const u8 value = press & MENU_LEFT ? 0 : 1;
        if (line == 1 && b.settings[0] != 0) return; // the handicap setting waits for auto handicap on
        if (b.settings[line] == value) return;
        b.settings[line] = value;
        SettingsApply();
        MenuSe(0x8001);
    } else if ((press & MENU_BACK) || ((press & MENU_CONFIRM) && line == 4)) {
        SettingsClose();
    }
}

void BattleStart() {
    BattlePicksApply();
    const s32 game = Game();
    s32 column = BattleStage;
    if (column == 0) {
        column = GameFrameCount & 0x7F;
        do
            column = column % 3 + 1;
        while (BattleBStageNumber(game, BattleLevel, column) < 0);
    }
    StageNumberSet(static_cast<s16>(BattleBStageNumber(game, BattleLevel, column)));
    BattlePlaySet(game, BattleLevel);
    NextGameModeState = GM_SESSION_NEW;
}

void GardenBattleStart(s32 game) {
    BattleSaveAndLeave(9);
    GardenPlayStart(static_cast<u8>(game == 4 ? 1 : 2)); // the race or the karate
    GardenTwoPlayer = 1;
}

void JoinStep() {
    BattleAState& a = A();
    a.messageId = 708;
    JoinBlink = JoinBlink >= 29 ? 0 : JoinBlink + 1;
    if (PadPress[1] & MENU_START) {
        if (ControllerManager* m = ControllerManager::Instance())
            m->startController = m->StartPressedController();
        TwoPlayerMode = 1;
        JoinCount = 2;
        JoinReady[0] = JoinReady[1] = 0;
        MenuStep = 14;
        MenuSe(0x8001);
    } else if (PadPress[0] & MENU_BACK) {
        BattleScreensClose();
        MenuStep = 6;
        MenuSe(0x8009);
    }
}

void ReadyStep() {
    A().messageId = 709;
    for (s32 p = 0; p < 2; p++) {
        const u32 press = PadPress[p];
        if (press & MENU_A) {
            if (!JoinReady[p]) {
                JoinReady[p] = 1;
                MenuSe(0x8001);
            }
        } else if (press & MENU_BACK) {
            MenuSe(0x8009);
            if (JoinReady[p]) {
                JoinReady[p] = 0;
            } else {
                if (ControllerManager* m = ControllerManager::Instance()) m->startController = -1;
                JoinCount = 1;
                MenuStep = 13;
                return;
            }
        }
    }
    if (JoinReady[0] && JoinReady[1]) {
        BattleWait = 0;
        MenuStep = 15;
    }
}
} // namespace

void BattleSelectEnter() {
    static const s32 kRows[] = {ROW_BATTLE_A, ROW_BATTLE_B, ROW_SCREEN_EFFECT, ROW_SHARE};
    MenuEnter(kRows, 4, "btl_sel.adx", 0);
    BattleAState& a = A();
    a.confirmed[0] = a.confirmed[1] = 0;
    a.lastPick[0] = Player1Char; // the characters of the previous battle
    a.lastPick[1] = Player2Char;
    for (s32 g = 0; g < GAMES; g++)
        a.kindAvailable[g] = 1;
    const SaveImage& s = SaveImageBuf;
    a.kindAvailable[4] = s[12854] != 0 ? 1 : 0;
    a.kindAvailable[5] = s[12853] != 0 ? 1 : 0;
    a.kindAvailable[6] = s[11816] != 0 && s[12012] != 0 ? 1 : 0;
    B().level4Open[0] = B().level4Open[1] = 1;
    MenuHintsOn = 1;
}

void BattleScreensClose() {
    BattleAState& a = A();
    a.h.show = 0;
    a.h.active = 0;
    a.infoPanelOn = 0;
    B().h.show = 0;
    MenuHintsOn = 0;
}

s32 BattleStageAvailable() {
    if (BattleSettingsRow || BattleLevel < 3) return 1;
    const u8* open = B().level4Open;
    if (BattleStage == 0) return open[0] && open[1];
    return BattleStage >= 1 && BattleStage <= 2 && open[BattleStage - 1];
}

void BattlePickMove(s32 player, s32 direction) {
    const s32 game = Game();
    const s32 other = BattlePick[player ^ 1];
    s32 i = BattlePick[player];
    for (;;) {
        i += direction;
        if (i < 0 || i >= SLOT_COUNT || kGameSlots[game][i] < 0) {
            MenuSe(0x800A);
            return;
        }
        if (i != other) break; //! the other player's pick is passed over
    }
    BattlePick[player] = i;
    MenuSe(0x8000);
}

s32 BattlePickVoice(s32 player) {
    // The name voice of each roster slot 0-11.
    static const s16 kSlotVoice[SLOT_COUNT] = {1585, 1576, 1695, 1692, 1322, 1323,
                                               2683, 2714, 2724, 2688, 2699, 2710};
    const s32 roster = RosterOf(player & 1);
    if (roster < 0 || roster >= SLOT_COUNT) return -1;
    return VoiceStart(2, kSlotVoice[roster]);
}

void BattlePicksApply() {
    u8 c1, a1, k1, c2, a2, k2;
    CharacterOf(RosterOf(0), &c1, &a1, &k1);
    CharacterOf(RosterOf(1), &c2, &a2, &k2);
    Player1Char = c1;
    Player2Char = c2;
    PlayerFormSet(0, a1, k1);
    PlayerFormSet(1, a2, k2);
    A().chosen[0] = c1;
    A().chosen[1] = c2;
}

s32 BattleDirectSetup(s32 stage, u8 character1, u8 character2) {
    s32 game = 0, level = 0;
    if (!BattleBStageFind(stage, &game, &level)) return 0;
    Player1Char = character1;
    Player2Char = character2;
    PlayerFormSet(0, 0, 0);
    PlayerFormSet(1, 0, 0);
    StageNumberSet(static_cast<s16>(stage));
    BattlePlaySet(game, level);
    return 1;
}

void BattleRandomSetup() {
    GameRandomSeed(static_cast<u32>(GameFrameCount));
    s32 game, level, stage;
    for (;;) {
        s32 index = GameRandom() % 3;
        level = GameRandom() % 4;
        game = GameRandom() % 3 + 1;
        if (level == 3) {
            index = GameRandom() % 2;
            if (!SaveImageBuf[STORY_CLEARED + index]) continue;
        }
        stage = BattleBStageNumber(game, level, index + 1);
        if (stage >= 0) break;
    }
    s32 picks[2];
    picks[0] = kGameSlots[game][GameRandom() % 4];
    do
        picks[1] = kGameSlots[game][GameRandom() % 4];
    while (picks[1] == picks[0] || picks[1] < 0);
    StageNumberSet(static_cast<s16>(stage));
    u8 c, alt, costume;
    CharacterOf(picks[0], &c, &alt, &costume);
    Player1Char = c;
    PlayerFormSet(0, alt, costume);
    CharacterOf(picks[1], &c, &alt, &costume);
    Player2Char = c;
    PlayerFormSet(1, alt, costume);
    PicksCompare();
    SplitScreen = game == 3 ? 0 : 1;
    BattleKind = static_cast<u8>(level + 1);
    TwoPlayerMode = B().settings[3] == 0 ? 2 : 1;
    Mission = 0;
    DemoKind = 0;
    StorySequenceClear();
}

void BattleSaveAndLeave(s32 reason) {
    A().savedPick[0] = static_cast<s8>(BattlePick[0]);
    A().savedPick[1] = static_cast<s8>(BattlePick[1]);
    MenuRecordsSave();
    MenuReturnReason = reason;
}

void BattleReturn(s32 reason) {
    MenuRecordsRestore();
    BattleSelectEnter();
    MenuStep = 0;
    MenuId = MENU_BATTLE;
    if (reason != 10) return;
    BattlePick[0] = A().savedPick[0];
    BattlePick[1] = A().savedPick[1];
    A().confirmed[0] = A().confirmed[1] = 1;
    MenuStep = 8;
}

s32 BattleHandler() {
    BattleAState& a = A();
    const u32 press = PadPress[0] | PadPress[1];
    if (MenuStep == 2 || MenuStep == 13) SlotsMark();
    if (MenuStep == 3 || MenuStep == 8) BattlePicksApply();
    switch (MenuStep) {
    case 0:
        a.battleKind = 0;
        BattlePick[0] = BattlePick[1] = 0;
        a.h.show = a.h.active = 1;
        a.backdropOn = 1;
        a.modelsOn = 1;
        a.menuLayerOn = 1;
        VoiceByCharacter(7);
        MenuStep = 1;
        break;
    case 1:
        if (ScreensBusy()) break;
        if (ControllerManager::Instance() && ControllerManager::Instance()->startController >= 0) {
            MenuSe(0x8009);
            MenuStep = 2;
        } else {
            MenuSe(0x8001);
            JoinCount = 1;
            MenuStep = 13;
        }
        break;
    case 2:
        GameChoice(press);
        break;
    case 3:
        CharacterChoice();
        break;
    case 4:
        if (++BattleWait > STAGE_WAIT) {
            StageOpen(); // 182 frames after both confirmed
            MenuStep = 5;
        }
        break;
    case 5:
        VoiceByCharacter(3);
        MenuStep = 8;
        break;
    case 6:
        if (ScreensBusy()) break;
        if (ControllerManager* m = ControllerManager::Instance()) m->startController = -1;
        JoinCount = 0;
        TwoPlayerMode = 0;
        MainMenuBack(3);
        break;
    case 7: {
        if (ScreensBusy()) break;
        const s32 game = Game();
        if (game == 0) {
            BattleRandomSetup();
            BattleSaveAndLeave(9);
        } else {
            GardenBattleStart(game);
        }
        NextGameModeState = GM_SESSION_NEW;
        return 1;
    }
    case 8:
        StageChoice(press);
        break;
    case 9:
        if (ScreensBusy()) break;
        a.confirmed[0] = a.confirmed[1] = 0;
        MenuStep = 3;
        break;
    case 10:
        Settings(press);
        break;
    case 11:
        if (FadeRecord.alpha < 255) break;
        BattleStart();
        return 1;
    case 12:
        if (ScreensBusy()) break;
        KartMenuEnter();
        KartRaceRec.returnMenu = 2;
        KartRaceRec.twoPlayerRace = 1;
        MenuId = MENU_KART;
        break;
    case 13:
        JoinStep();
        break;
    case 14:
        ReadyStep();
        break;
    case 15:
        if (++BattleWait >= JOIN_WAIT) {
            JoinCount = 0;
            MenuStep = 2;
        }
        break;
    default:
        break;
    }
    return 0;
}
