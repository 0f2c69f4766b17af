// File select screen (row 12): the progress save files as a scrolling list of three rows with a
// new-file row after them, a header bar, a prompt, a pop-up dialog of two or three choices and
// the turning model of the save device with its trail. The screen reads no input: the save-file
// flow fills the list, moves the cursor, opens the dialog and sets the prompt.
#include <cstring>

#include "port/render_glue.h"
#include "port/texture_file.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/Text.h"
#include "src/datalib.h"
#include "src/menu/menu.h"
#include "src/move.h"
#include "src/task.h"
#include "src/texture.h"

FileSelectRecord FileSelectRec;
s32 FileSelectPanelAngle = 0;
f32 FileSelectDialogPoint[2] = {320.0f, 260.0f};
s32 FileSelectListX = 0;
s32 FileSelectListTop = 0;
s32 FileSelectListRow = 0;
f32 FileSelectCardsFade = 0.0f;
s32 FileSelectCardAngle = 0;

namespace {
enum : s32 {
    FRAME_COUNT = 114,
    PANEL_MAX = 180,
    PANEL_STEP = 6,
    LIST_GOAL = 480,
    LIST_START = 1120, // off the right edge
    LIST_STEP = 21,
    TRAIL = 10,
    CARD_TURN = 546,
    CARD_ROOTS = 4,
    HIDDEN = 0x100, // root flag: not drawn
};

TextureBinding* g_picture = nullptr; // the words of French, Spanish, German and Italian
f32 g_trail[TRAIL][2];
s32 g_trailIndex = 0;

// Resting points of the device model: out of view and shown.
constexpr f32 kCardOut[2] = {800.0f, 240.0f};
constexpr f32 kCardIn[2] = {120.0f, 240.0f};

constexpr s8 kCharacterFrames[11] = {32, 29, 33, 30, 34, 31, 33, 30, 32, 32, 29};
constexpr s8 kStageFrames[46] = {-1, -1, -1, 45, 65, 46, 67, 48, 64, 43, 44, 57, 63, 41, 60, -1,
                                 42, 47, 58, -1, -1, 59, 55, 50, 53, 52, 61, 62, 51, -1, 56, 72,
                                 54, -1, 71, 71, 71, 71, 71, -1, 70, -1, -1, 69, 68, -1};

const f32 kPromptPoint[2] = {0.0f, 400.0f};
// The dialog flies in on a circle to its place at (320, 260) as the panel angle runs to 180.
const MenuItemLayout kDialogLayout = {320.0f, 260.0f, 50.0f, 0, 400.0f, 200.0f};

KZS_TEXTURE_LIST* List() {
    return static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_fileSelect"));
}
// The frame table and the device models' roots; a missing one is said once and nothing of it drawn.
DataExportCache g_framesExport = {}, g_cardsExport = {};
// Both are read at their full counts: a table that does not lie whole within the data module's
// data reads as absent.
KZS_SPRITE_FRAME* Frames() {
    void* p = DataExportOnce(&g_framesExport, "_fileSelectPvr", "file select");
    return DataRecordWithin(p, FRAME_COUNT * sizeof(KZS_SPRITE_FRAME), "file select")
               ? static_cast<KZS_SPRITE_FRAME*>(p)
               : nullptr;
}
KZS_OBJECT** CardRoots() {
    void* p = DataExportOnce(&g_cardsExport, "cardObj", "file select");
    return DataRecordWithin(p, CARD_ROOTS * sizeof(KZS_OBJECT*), "file select") ? static_cast<KZS_OBJECT**>(p)
                                                                                : nullptr;
}
// Card model i of the table, only where the table may lead (the module's data, or the program's
// own); null otherwise, said once a second.
KZS_OBJECT* CardRoot(KZS_OBJECT** roots, s32 i) {
    KZS_OBJECT* n = roots ? roots[i] : nullptr;
    return n && kzTreeNodeHeld(roots, n, "file select") ? n : nullptr;
}

bool Japanese() {
    return TextLanguage == 0;
}
bool PictureLanguage() {
    return TextLanguage >= 2 && TextLanguage <= 5;
}

void Sprite(s32 frame, f32 x, f32 y, f32 scale, f32 brightness) {
    if (!FileSelectRec.h.loaded || frame < 0 || frame >= FRAME_COUNT || scale <= 0.0f) return;
    MenuFrameDraw(List(), Frames(), frame, x, y, -50.0f, scale, scale, brightness, 0x22);
}

// A word of the screen: a list frame (Japanese n, English n - 13) or a rectangle of the
// language picture (one 256 x 32 band a word).
void Word(s32 japaneseFrame, f32 x, f32 y, f32 scale, f32 brightness) {
    if (PictureLanguage()) {
        if (!g_picture || !FileSelectRec.h.loaded) return;
        const s32 band = japaneseFrame - 14;
        const u32 alpha = static_cast<u32>(brightness * 255.0f) & 0xFF;
        MenuRectQueue(g_picture, x - 128.0f * scale, y - 16.0f * scale, 256.0f * scale, 32.0f * scale, 0.0f,
                      0.0f, band / 16.0f, 1.0f, (band + 1) / 16.0f, 0xFFFFFF00u | alpha);
        return;
    }
    Sprite(Japanese() ? japaneseFrame : japaneseFrame - 13, x, y, scale, brightness);
}

bool Step(s32* v, s32 goal, s32 step) {
    if (*v == goal) return false;
    if (*v < goal)
        *v = *v + step > goal ? goal : *v + step;
    else
        *v = *v - step < goal ? goal : *v - step;
    return true;
}

void RowParts(const FileEntry& e, f32 left, f32 y, f32 brightness) {
    Word(14, left + 160.0f, y, 1.0f, brightness);
    f32 p[2] = {left + 50.0f, y};
    ShareNumberDraw(-2, p, e.slot, 0.75f);
    if (e.damaged) return;
    if (e.character < 11) Sprite(kCharacterFrames[e.character], left + 120.0f, y, 1.0f, brightness);
    const s32 stage = FileSelectStageFrame(e.lastStage, e.character);
    if (stage >= 0) Sprite(Japanese() ? stage : stage + 33, left + 200.0f, y, 1.0f, brightness);
    const f32 time[2] = {left + 300.0f, y};
    MenuPlayTimeDraw(time, e.hours, e.minutes, e.seconds, 1.0f);
    const f32 mark[2] = {left + 430.0f, y};
    ShareSpriteDraw(13, mark, 1.0f);
    f32 count[2] = {left + 455.0f, y};
    ShareNumberDraw(0, count, e.emblems, 1.0f);
}

// A file's row; its shared digits and emblem mark at the row's brightness.
void RowDraw(const FileEntry& e, f32 left, f32 y, f32 brightness) {
    const KzColourF keep = MenuFadeSet(brightness);
    RowParts(e, left, y, brightness);
    MenuFadeRestore(keep);
}

void ListDraw() {
    const FileSelectRecord& r = FileSelectRec;
    const f32 left = static_cast<f32>(FileSelectListX) - 320.0f;
    Sprite(38, left + 62.5f, 96.0f, 1.0f, 1.0f);
    for (s32 i = 0; i < 3; i++)
        Sprite(39, left + 125.0f + 62.5f * i, 96.0f, 1.0f, 1.0f);
    Sprite(40, left + 312.5f, 96.0f, 1.0f, 1.0f);
    const s32 top = FileSelectListTop;
    for (s32 i = 0; i < 3; i++) {
        const s32 index = top + i;
        if (index < 0 || index >= r.count || index >= FILE_LIST_ENTRIES) continue;
        const bool lit = r.listFocus && !r.onNewRow && index == r.cursor;
        RowDraw(r.entries[index], left, 100.0f * i + 142.0f, lit ? 1.0f : 0.5f);
    }
    if (FileSelectNewRowShown(r.count, top)) {
        const s32 row = r.count - top < 0 ? 0 : r.count - top;
        const f32 y = 100.0f * (row > 2 ? 2 : row) + 142.0f;
        const f32 lit = r.listFocus && r.onNewRow ? 1.0f : 0.5f;
        if (r.canCreate) Word(21, left + 160.0f, y, 1.0f, lit);
        if (r.allUsed) Word(22, left + 160.0f, y, 1.0f, lit);
    }
}

void DialogDraw() {
    const FileSelectRecord& r = FileSelectRec;
    const f32 scale = static_cast<f32>(FileSelectPanelAngle) / static_cast<f32>(PANEL_MAX);
    const f32 x = FileSelectDialogPoint[0], y = FileSelectDialogPoint[1];
    Sprite(109, x, y, scale > 0.0f ? scale : 1.0f, 1.0f);
    if (r.twoChoices) {
        static const s32 kWords[2] = {15, 16}; // yes, no
        for (s32 i = 0; i < 2; i++)
            Word(kWords[i], x - 70.0f + 140.0f * i, y + 20.0f, 1.0f, r.choice == i ? 1.0f : 0.5f);
    } else {
        static const s32 kWords[3] = {19, 16, 20}; // load, cancel, delete
        for (s32 i = 0; i < 3; i++)
            Word(kWords[i], x - 120.0f + 120.0f * i, y + 20.0f, 1.0f, r.choice == i ? 1.0f : 0.5f);
    }
}
} // namespace

void FileSelectItemsPlace() {
    MenuItemFlyPosition(&kDialogLayout, FileSelectDialogPoint, FileSelectPanelAngle);
}

s32 FileSelectNewRowShown(s32 count, s32 top) {
    if (count >= 10) return top >= 8 ? 1 : 0;
    return count == 0 || count - top == 2 || (count == 1 && count - top == 1) ? 1 : 0;
}

s32 FileSelectStageFrame(s32 stage, s32 character) {
    if (stage == 70) return character == 5 ? 66 : 49;
    if (stage < 0 || stage >= 60) return -1;
    if (stage >= 46) return 0;
    return kStageFrames[stage];
}

void FileSelectCreate() {
    MenuScreenTaskCreate("fileSelectExec", FileSelectExec, FileSelectDisplay,
                         [](Task*) { FileSelectUnload(); });
    std::memset(&FileSelectRec, 0, sizeof(FileSelectRec));
    if (KZS_SPRITE_FRAME* frames = Frames())
        for (s32 i = 0; i < FRAME_COUNT; i++) {
            frames[i].centreX = static_cast<s16>(frames[i].width / 2);
            frames[i].centreY = static_cast<s16>(frames[i].height / 2);
        }
    if (KZS_OBJECT** roots = CardRoots())
        for (s32 i = 0; i < CARD_ROOTS; i++)
            if (KZS_OBJECT* root = CardRoot(roots, i)) root->evalFlags &= ~0x4u;
    for (f32* t : g_trail) {
        t[0] = kCardOut[0];
        t[1] = kCardOut[1];
    }
    g_trailIndex = 0;
    FileSelectPanelAngle = 0;
    FileSelectItemsPlace();
    FileSelectListX = LIST_START;
    FileSelectListTop = FileSelectListRow = 0;
    FileSelectCardsFade = 0.0f;
    FileSelectCardAngle = 0;
    FileSelectRec.prompt = -1;
}

void FileSelectLoad() {
    if (FileSelectRec.h.loaded) return;
    if (KZS_TEXTURE_LIST* list = List())
        TexArchiveLoad(TextLanguage == 0 ? "fileSelect" : "fileSelect_e", list);
    if (PictureLanguage() && !g_picture) {
        char path[48];
        const char digit = static_cast<char>('0' + TextLanguage);
        std::strcpy(path, "\\QEL\\filesave_0?\\filesave_0?.dds");
        path[15] = path[27] = digit;
        g_picture = TextureFileLoad(path);
    }
    FileSelectRec.h.loaded = 1;
}

void FileSelectUnload() {
    if (!FileSelectRec.h.loaded) return;
    if (KZS_TEXTURE_LIST* list = List()) kzReleaseTextureList(list);
    MenuPictureFree(&g_picture);
    FileSelectRec.h.loaded = 0;
}

void FileSelectExec(Task*) {
    FileSelectRecord& r = FileSelectRec;
    r.h.busy = 0;
    if (!r.h.show) {
        r.panel.target = 0;
        r.listShown = 0;
        r.dialogShown = 0;
        r.cardsShown = 0;
    }
    r.panel.moving = Step(&FileSelectPanelAngle, r.panel.target ? PANEL_MAX : 0, PANEL_STEP) ? 1 : 0;
    FileSelectItemsPlace();
    r.listMoving = 0;
    if (r.listShown) {
        r.listMoving = Step(&FileSelectListX, LIST_GOAL, LIST_STEP) ? 1 : 0;
        MenuListCursor c = {&FileSelectListTop, &FileSelectListRow, r.cursor, 2};
        MenuListScroll(&c);
    } else {
        FileSelectListX = LIST_START;
    }
    const f32 fadeBefore = FileSelectCardsFade;
    FloatStepToward(&FileSelectCardsFade, r.cardsShown ? 1.0f : 0.0f, 0.05f);
    r.cardsMoving = FileSelectCardsFade != fadeBefore ? 1 : 0;
    if (KZS_OBJECT** roots = CardRoots()) {
        for (s32 device = 0; device < 2; device++) {
            const s32 shown = device * 2 + (Japanese() ? 0 : 1);
            const s32 hidden = device * 2 + (Japanese() ? 1 : 0);
            if (KZS_OBJECT* root = CardRoot(roots, hidden)) root->evalFlags |= HIDDEN;
            if (KZS_OBJECT* root = CardRoot(roots, shown)) {
                if (r.cardsShown && r.devicePresent[device])
                    root->evalFlags &= ~static_cast<u32>(HIDDEN);
                else
                    root->evalFlags |= HIDDEN;
            }
        }
    }
    if (r.cardsShown) {
        FileSelectCardAngle = (FileSelectCardAngle + CARD_TURN) & 0xFFFF;
        // The selected device's model turns about y.
        KZS_OBJECT** roots = CardRoots();
        const s32 selected = (r.device == 1 ? 2 : 0) + (Japanese() ? 0 : 1);
        if (KZS_OBJECT* root = CardRoot(roots, selected)) root->ang[1] = FileSelectCardAngle;
    }
    const f32 k = FileSelectCardsFade;
    g_trailIndex = g_trailIndex >= TRAIL - 1 ? 0 : g_trailIndex + 1;
    g_trail[g_trailIndex][0] = kCardOut[0] + (kCardIn[0] - kCardOut[0]) * k;
    g_trail[g_trailIndex][1] = kCardOut[1] + (kCardIn[1] - kCardOut[1]) * k;
    r.h.busy = r.panel.moving | r.listMoving | r.dialogMoving | r.cardsMoving;
}

void FileSelectDisplay(Task*) {
    const FileSelectRecord& r = FileSelectRec;
    if (!r.h.show && !r.listShown && !r.dialogShown) return;
    if (r.listShown) ListDraw();
    if (r.prompt >= 0) KeepMessageShow(r.prompt, kPromptPoint, 1.0f);
    if (r.dialogShown) DialogDraw();
}
