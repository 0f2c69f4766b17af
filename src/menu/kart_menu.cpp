// Kart menu (menu id 10): one or two drivers and a course, a course of the three or one read from
// a download file, then the kart race (stage 71). Opened from the main menu (one driver), the
// two-player battle select (two drivers) or the emblem results; leaving goes back to the opener.
#include <cstdio>
#include <cstring>

#include "src/Cart/ModeMain/cart_mode.h"
#include "src/Kzutil/kzfile.h"
#include "src/card.h"
#include "src/gamelog.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/menu/menu.h"
#include "src/menu/menu_cursor.h"
#include "src/pad.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/uvanim.h"

s32 KartConfirmed[2] = {0, 0};
s32 KartReturnWait = 0;
s32 KartPad2Lost = 0;
u8 KartExChoice[2] = {0, 0};
s32 KartDownloadSlots[KART_DOWNLOAD_SLOTS];
u32 KartDownloadCourse[KART_DOWNLOAD_WORDS];

u8 KartCharacter = 0;
s32 KartMenuCourse = 0;

namespace {
enum : s32 { DOWNLOAD_COURSE = KART_DOWNLOADED_COURSE, KART_STAGE = 71, RETURN_FRAMES = 60 };
constexpr s32 COURSE_BYTES = KART_DOWNLOAD_WORDS * 4;


void CostumesRefresh() {
    for (KartDriverChoice& c : KartRaceRec.players) {
        c.alternateAvailable = c.kart >= 0 && c.kart <= 5 && KartCostumeUnlocked(c.kart) ? 1 : 0;
        if (!c.alternateAvailable) c.alternate = 0;
    }
}

// A player's move over karts 0-5, passing over the other driver's kart; true when it moved. The
// costume choice goes with the player: the next refresh drops it where the new kart has none.
bool KartMove(KartDriverChoice& c, s32 other, s32 direction) {
    s32 k = c.kart + direction;
    if (k == other) k += direction;
    if (k < 0 || k > 5) return false;
    c.kart = static_cast<s8>(k);
    return true;
}

// One driver's input in the driver choice; 1 when the player leaves the menu.
s32 DriverInput(s32 player, u32 press) {
    KartDriverChoice& c = KartRaceRec.players[player];
    const s32 other = KartRaceRec.players[player ^ 1].kart;
    if (KartConfirmed[player]) {
        if (press & MENU_BACK) KartConfirmed[player] = 0;
        return 0;
    }
    if (press & MENU_LEFT) {
        if (KartMove(c, other, -1)) MenuSe(0x8000);
    } else if (press & MENU_RIGHT) {
        if (KartMove(c, other, 1)) MenuSe(0x8000);
    } else if (press & MENU_UP) {
        if (c.alternateAvailable) {
            c.alternate ^= 1;
            MenuSe(0x8000);
        }
    } else if (press & MENU_CONFIRM) {
        KartConfirmed[player] = 1;
        MenuSe(0x8001);
    } else if (press & MENU_BACK) {
        MenuSe(0x8009);
        return 1;
    }
    return 0;
}

void DriverChoice() {
    KartRaceState& r = KartRaceRec;
    CostumesRefresh();
    if (DriverInput(0, PadPress[0]) || (r.twoPlayers && DriverInput(1, PadPress[1]))) {
        ListScreenClose();
        MenuStep = 10;
        return;
    }
    if (!r.twoPlayers) KartConfirmed[1] = 1;
    if (KartConfirmed[0] && KartConfirmed[1]) {
        r.driversOn = 0;
        r.helpOn = 0;
        r.courseOn = 1;
        MenuStep = 4;
    }
}

void RaceChosen() {
    MenuRecordsSave();
    MenuReturnReason = 4;
    ListScreenClose();
    ScreenEffectRec.h.show = 0;
    MenuStep = 11;
}

void CourseChoice() {
    KartRaceState& r = KartRaceRec;
    const u32 press = PadPress[0] | (r.twoPlayers ? PadPress[1] : 0u);
    if (press & MENU_UP) {
        MenuCursorBack(r.courseCursor);
    } else if (press & MENU_DOWN) {
        MenuCursorOn(r.courseCursor, DOWNLOAD_COURSE);
    } else if (press & MENU_BACK) {
        r.driversOn = 1;
        r.courseOn = 0;
        MenuStep = 2;
        MenuSe(0x8009);
    } else if (press & MENU_CONFIRM) {
        if (r.courseCursor < DOWNLOAD_COURSE) {
            MenuSe(6);
            RaceChosen();
        } else {
            MenuSe(0x8001);
            r.courseOn = 0;
            r.modelsOn = 0;
            MenuStep = 6;
            VoiceByCharacter(25);
        }
    }
}

void DownloadClose() {
    KartRaceState& r = KartRaceRec;
    r.downloadPanel = 0;
    r.noCoursePanel = 0;
    r.courseOn = 1;
    r.modelsOn = 1;
    MenuStep = 4;
}

void DownloadChoice() {
    KartRaceState& r = KartRaceRec;
    const u32 press = MenuInput();
    if ((press & MENU_BACK) || CardSlotsMarkUnread()) {
        DownloadClose();
        MenuSe(0x8009);
    } else if (press & MENU_UP) {
        MenuCursorBack(r.downloadCursor);
    } else if (press & MENU_DOWN) {
        MenuCursorOn(r.downloadCursor, r.downloadCount - 1);
    } else if (press & MENU_CONFIRM) {
        MenuSe(6);
        // Closed as back closes it, before the records are saved: the race's return comes back to
        // the course choice with its panel and the karts shown.
        DownloadClose();
        RaceChosen();
    }
}

// Whether the record read from download slot `slot` is a course (one log line when not).
bool DownloadIsCourse(const void* record, s32 got, s32 slot) {
    char who[48];
    std::snprintf(who, sizeof who, "kart menu: downloaded course %d", (int)slot);
    return KartDownloadBase(static_cast<const u8*>(record), got, who) >= 0;
}

// Reads the chosen downloaded course into the race's buffer; false (the buffer cleared, the read's
// failure logged) when it no longer reads as a course.
bool DownloadCourseRead(s32 slot) {
    SavePathSlotD(slot);
    s32 got = 0;
    if (kzReadFileCount(SavePathD, KartDownloadCourse, COURSE_BYTES, &got, nullptr) != KZ_FILE_OK ||
        !DownloadIsCourse(KartDownloadCourse, got, slot)) {
        std::memset(KartDownloadCourse, 0, sizeof(KartDownloadCourse));
        return false;
    }
    return true;
}

void RaceStart() {
    const KartRaceState& r = KartRaceRec;
    PrevStageNumber = StageNumber;
    StageNumber = KART_STAGE;
    const KartDriverChoice& p1 = r.players[0];
    const KartDriverChoice& p2 = r.players[1];
    const s32 kart1 = p1.kart >= 0 && p1.kart <= 5 ? p1.kart : 0;
    Player1Char = KartCharacters[kart1];
    KartCharacter = Player1Char;
    KartExChoice[0] = static_cast<u8>(KartCharacters[kart1] | (p1.alternate ? 0x80 : 0));
    KartExChoice[1] = 0;
    if (r.twoPlayers && p2.kart >= 0 && p2.kart <= 5) {
        Player2Char = KartCharacters[p2.kart];
        KartExChoice[1] = static_cast<u8>(KartCharacters[p2.kart] | (p2.alternate ? 0x80 : 0));
        SplitScreen = 1;
        TwoPlayerMode = 1;
    } else {
        SplitScreen = 0;
        TwoPlayerMode = 0;
    }
    DemoKind = 0;
    Mission = 0;
    NextGameModeState = GM_SESSION_NEW;
    KartMenuCourse = r.courseCursor;
    if (r.courseCursor == DOWNLOAD_COURSE) {
        const s32 i = r.downloadCursor >= 0 && r.downloadCursor < KART_DOWNLOAD_SLOTS ? r.downloadCursor : 0;
        if (!DownloadCourseRead(KartDownloadSlots[i])) KartMenuCourse = 0; // course 0 is raced
    }
    StorySequenceClear();
}
} // namespace

// The list screen's close (the kart screen is the list screen): opened from the emblem results,
// the screen effect stays up for them.
void ListScreenClose() {
    KartRaceRec.h.show = 0;
    KartRaceRec.h.active = 0;
    MenuHintsOn = 0;
    if (KartRaceRec.returnMenu != 1) ScreenEffectRec.h.show = 0;
}

s32 KartCostumeUnlocked(s32 kart) {
    //! the six sets of perfect results open the six karts' alternate costumes
    return kart >= 0 && kart <= 5 && SaveImageBuf.completion[kart] != 0 ? 1 : 0;
}

s32 KartDownloadList() {
    s32 count = 0;
    for (s32 slot = 0; slot < KART_DOWNLOAD_SLOTS; slot++) {
        SavePathSlotD(slot);
        if (kzFileCheck(SavePathD) != KZ_FILE_OK) continue;
        static u32 probe[KART_DOWNLOAD_WORDS];
        s32 got = 0;
        if (kzReadFileCount(SavePathD, probe, COURSE_BYTES, &got, nullptr) != KZ_FILE_OK ||
            !DownloadIsCourse(probe, got, slot))
            continue;
        KartDownloadSlots[count++] = slot;
    }
    return count;
}

void KartMenuEnter() {
    MenuKartScreensEnter();
    KartPad2Lost = 0;
    ScreenEffectRec.h.show = 1;
    ScreenEffectLoad(3);
}

void KartMenuBack() {
    KartRaceState& r = KartRaceRec;
    switch (r.returnMenu) {
    case 1:
        EmblemResultEnter();
        MenuId = MENU_EMBLEMS;
        r.returnMenu = 0;
        break;
    case 2:
        BattleSelectEnter();
        MenuId = MENU_BATTLE;
        r.returnMenu = 0;
        break;
    default:
        MainMenuBack(0);
        break;
    }
}

s32 KartHandler() {
    KartRaceState& r = KartRaceRec;
    // The opener's choice: the race's own flag is copied from it only once the screen is up, and
    // until then still holds the race before (a two-player one would send a one-driver entry back).
    if (r.twoPlayerRace && PlayerPort[1] == -1 && !KartPad2Lost) {
        KartPad2Lost = 1;
        ListScreenClose();
        MenuStep = 10;
        MenuSe(0x8009);
    }
    const u32 press = MenuInput();
    const auto ready = [&r] {
        r.driversOn = 1;
        r.twoPlayers = r.twoPlayerRace;
        r.players[0].kart = 0;
        r.players[1].kart = static_cast<s8>(r.twoPlayers ? 3 : -1);
        CostumesRefresh();
        VoiceByCharacter(20);
    };
    if (MenuFlowOpening(r.h, [&r] { r.titleOn = 1; }, ready)) return 0;
    switch (MenuStep) {
    case 2:
        if (r.h.busy) break;
        r.modelsOn = 1;
        r.helpOn = 1;
        KartConfirmed[0] = KartConfirmed[1] = 0;
        MenuStep = 3;
        break;
    case 3:
        DriverChoice();
        break;
    case 4:
        if (!r.h.busy) {
            r.helpOn = 1;
            MenuStep = 5;
        }
        break;
    case 5:
        CourseChoice();
        break;
    case 6:
        if (r.h.busy) break;
        r.downloadCount = KartDownloadList();
        r.downloadCursor = 0;
        if (r.downloadCount > 0) {
            r.downloadPanel = 1;
            MenuStep = 7;
        } else {
            r.noCoursePanel = 1;
            r.noCourseMsg = 1;
            MenuStep = 9;
            MenuSe(5);
        }
        break;
    case 7:
        if (!r.h.busy) {
            CardSlotsMarkUnread();
            MenuStep = 8;
        }
        break;
    case 8:
        DownloadChoice();
        break;
    case 9:
        if (press & (MENU_CONFIRM | MENU_BACK)) {
            DownloadClose();
            r.noCourseMsg = 0;
            MenuSe(0x8009);
        }
        break;
    case 10:
        if (!r.h.busy) KartMenuBack();
        break;
    case 11:
        if (!r.h.busy) {
            RaceStart();
            return 1;
        }
        break;
    case 12:
        if (--KartReturnWait < 0) MenuStep = 4;
        break;
    default:
        break;
    }
    return 0;
}
