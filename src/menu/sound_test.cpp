// Sound test screen (row 10): six music categories and, for the chosen one, the list of its
// tracks the player has heard, with a disc that slides in and spins while a track plays. The
// sound test flow (menu id 8) builds the lists on entry, moves the cursors, plays the music and
// writes the state record; the screen animates and draws it.
#include <cstdio>
#include <cstring>

#include "port/launch_config.h"
#include "port/texture_file.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/datalib.h"
#include "src/menu/menu.h"
#include "src/move.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

// Turns on/off requests into motion. The flags and cursors in SoundTestRec are targets:
// SoundTestExec steps the values in SoundTestWork toward them and reports in h.busy whether a step
// was still moving. The two display callbacks read the stepped values, so a part that has been
// switched off is still drawn while it fades or slides away. SoundTestBuildLists fills
// SoundTestLists with indices into SoundTracks, which the drawing code and SoundTestTrackFile look
// up again. Sprites appear only between SoundTestLoad and SoundTestUnload, and the track counts
// mean something only after the lists are built.
SoundTestRecord SoundTestRec;
SoundTestWorkRecord SoundTestWork;
SoundTestListSet SoundTestLists;
s32 SoundTestDiscDrawn = 0;

//! item_get.adx is in the jingle category but has no track record, so it is never listed
const SoundTrack SoundTracks[] = {
    {"BOSS_07.ADX", 106, 106, 96},       {"t1_tarvo.adx", 121, 121, 201},
    {"T9_CORVIN.ADX", 122, 122, 202},    {"T9_GROTH.ADX", 123, 123, 203},
    {"t1_dravi.adx", 124, 124, 204},     {"T9_DRUML.ADX", 125, 125, 205},
    {"T9_VIREEN.ADX", 126, 126, 206},    {"t9_lirra.adx", 127, 127, 207},
    {"boss_01.adx", 128, 128, 208},      {"BOSS_02B.ADX", 129, 129, 209},
    {"BOSS_02A.ADX", 130, 130, 210},     {"boss_03.adx", 131, 131, 211},
    {"boss_04.adx", 132, 132, 212},      {"boss_05.adx", 133, 133, 213},
    {"boss_06.adx", 134, 134, 214},      {"a_mine.adx", 135, 135, 215},
    {"w_drel_1.adx", 136, 136, 216},     {"w_drel_2.adx", 137, 137, 217},
    {"w_drel_5.adx", 138, 138, 218},     {"C_CORE_6.ADX", 139, 139, 219},
    {"c_escap1.adx", 140, 140, 220},     {"c_escap2.adx", 141, 141, 221},
    {"c_escap3.adx", 142, 142, 222},     {"f_nick.adx", 143, 143, 223},
    {"f_errun.adx", 144, 144, 224},      {"y_yorrik.adx", 145, 145, 225},
    {"t_skara.adx", 146, 146, 226},      {"q_essar.adx", 147, 147, 227},
    {"p_alvane.adx", 148, 148, 228},     {"t_olask.adx", 149, 149, 229},
    {"d_revan.adx", 150, 150, 230},      {"g_fores.adx", 151, 151, 231},
    {"l_mora.adx", 152, 152, 232},       {"u_maro.adx", 153, 153, 233},
    {"i_gate.adx", 154, 154, 234},       {"n_nimbrel.adx", 155, 155, 235},
    {"j_uvaro1.adx", 156, 156, 236},     {"m_harb2.adx", 157, 157, 237},
    {"c_stiv.adx", 158, 158, 238},       {"z_intar.adx", 159, 159, 239},
    {"m_street.adx", 160, 160, 240},     {"h_obbrin.adx", 161, 161, 241},
    {"p_hill.adx", 162, 162, 242},       {"morrath.adx", 163, 163, 243},
    {"r_hwy.adx", 164, 164, 244},        {"s_hall.adx", 165, 165, 245},
    {"s_ocean.adx", 166, 166, 246},      {"s_rail.adx", 167, 167, 247},
    {"w_bed.adx", 168, 168, 248},        {"k_runa.adx", 169, 169, 249},
    {"w_jungl.adx", 170, 170, 250},      {"kart.adx", 171, 171, 251},
    {"btl_ce.adx", 172, 172, 252},       {"btl_hb.adx", 173, 173, 253},
    {"btl_mh.adx", 174, 174, 254},       {"btl_pc.adx", 175, 175, 255},
    {"pemu_hall.adx", 70, 70, 137},      {"PEMU_K_M.ADX", 177, 177, 257},
    {"pemu_g_bgm_n.adx", 178, 178, 258}, {"pemu_g_bgm_h.adx", 179, 179, 259},
    {"pemu_g_bgm_d.adx", 180, 180, 260}, {"pemu_g_dance.adx", 181, 181, 261},
    {"PEMU_R_E.ADX", 182, 182, 262},     {"pemu_l_m.adx", 183, 183, 263},
    {"c_btl_cv.adx", 184, 184, 264},     {"pemu_r_b.adx", 185, 185, 265},
    {"pemu_r_j.adx", 186, 186, 266},     {"pemu_r_c.adx", 187, 187, 267},
    {"pemu_r_d.adx", 188, 188, 268},     {"pemu_r_h.adx", 189, 189, 269},
    {"pemu_r_a.adx", 190, 190, 270},     {"pemu_r_item_get.adx", 191, 191, 271},
    {"c_btl_sl.adx", 192, 192, 272},     {"c_btl_gm.adx", 193, 193, 273},
    {"c_btl_wn.adx", 194, 194, 274},     {"c_btl_dr.adx", 195, 195, 275},
    {"c_btl_ls.adx", 196, 196, 276},     {"c_btl_ch.adx", 197, 197, 277},
    {"e000_sng.adx", 198, 198, 278},     {"E006_SNG.ADX", 199, 199, 279},
    {"E021_SNG.ADX", 200, 200, 280},     {"E027_SNG.ADX", 201, 201, 281},
    {"E028_SNG.ADX", 202, 202, 282},     {"E101_SNG.ADX", 203, 203, 283},
    {"E111_SNG.ADX", 204, 204, 284},     {"E112_SNG.ADX", 205, 205, 285},
    {"E119_SNG.ADX", 206, 206, 286},     {"E205_SNG.ADX", 207, 207, 287},
    {"e207_sng.adx", 208, 208, 288},     {"E208_SNG.ADX", 209, 209, 289},
    {"E210_SN2.ADX", 210, 210, 290},     {"rndclear.adx", 211, 211, 291},
    {"speedup.adx", 212, 212, 292},      {"invncibl.adx", 213, 213, 293},
    {"timer.adx", 214, 214, 294},        {"continue.adx", 215, 215, 295},
    {"btl_opng.adx", 216, 216, 296},     {"title.adx", 217, 217, 297},
    {"advsng_1.adx", 218, 218, 298},     {"advsng_2.adx", 219, 219, 299},
    {"advsng_3.adx", 220, 220, 300},     {"advsng_4.adx", 221, 221, 301},
    {"btl_sel.adx", 222, 222, 302},      {"advsng_5.adx", 104, 104, 162},
};
// Upper bound for each stored track index; an index outside 0 to this count minus one counts as no
// track.
const s32 SoundTrackCount = static_cast<s32>(sizeof(SoundTracks) / sizeof(SoundTracks[0]));

namespace {
enum : s32 { FRAMES = 230, CATEGORY_ROWS = 6 };
// A fade from 0 to 1 takes about thirty SoundTestExec calls, one to half strength about fifteen.
constexpr f32 FADE_STEP = 1.0f / 30.0f;
// Height offset at which the disc is parked out of view. It moves one unit per SoundTestExec call,
// so sliding in or out takes about thirty calls.
constexpr f32 DISC_OUT = 30.0f;

// The order of names in these category arrays is the order of the rows on screen. Each name has to
// match a SoundTracks entry through MusicNameEqual, otherwise SoundTestBuildLists passes over it.
const char* const kCat0[] = {"BOSS_07.ADX",  "t1_tarvo.adx",  "T9_CORVIN.ADX", "T9_GROTH.ADX", "t1_dravi.adx",
                             "T9_DRUML.ADX", "T9_VIREEN.ADX", "t9_lirra.adx",  "boss_01.adx",  "BOSS_02B.ADX",
                             "BOSS_02A.ADX", "boss_03.adx",   "boss_04.adx",   "boss_05.adx",  "boss_06.adx"};
const char* const kCat1[] = {
    "a_mine.adx",   "w_drel_1.adx", "w_drel_2.adx",  "w_drel_5.adx", "C_CORE_6.ADX", "c_escap1.adx",
    "c_escap2.adx", "c_escap3.adx", "f_nick.adx",    "f_errun.adx",  "y_yorrik.adx", "t_skara.adx",
    "q_essar.adx",  "p_alvane.adx", "t_olask.adx",   "d_revan.adx",  "g_fores.adx",  "l_mora.adx",
    "u_maro.adx",   "i_gate.adx",   "n_nimbrel.adx", "j_uvaro1.adx", "m_harb2.adx",  "c_stiv.adx",
    "z_intar.adx",  "m_street.adx", "h_obbrin.adx",  "p_hill.adx",   "morrath.adx",  "r_hwy.adx",
    "s_hall.adx",   "s_ocean.adx",  "s_rail.adx",    "w_bed.adx",    "k_runa.adx",   "w_jungl.adx",
    "kart.adx",     "btl_ce.adx",   "btl_hb.adx",    "btl_mh.adx",   "btl_pc.adx"};
const char* const kCat2[] = {
    "pemu_hall.adx",       "PEMU_K_M.ADX", "pemu_g_bgm_n.adx", "pemu_g_bgm_h.adx", "pemu_g_bgm_d.adx",
    "pemu_g_dance.adx",    "PEMU_R_E.ADX", "pemu_l_m.adx",     "c_btl_cv.adx",     "pemu_r_b.adx",
    "pemu_r_j.adx",        "pemu_r_c.adx", "pemu_r_d.adx",     "pemu_r_h.adx",     "pemu_r_a.adx",
    "pemu_r_item_get.adx", "c_btl_sl.adx", "c_btl_gm.adx",     "c_btl_wn.adx",     "c_btl_dr.adx",
    "c_btl_ls.adx",        "c_btl_ch.adx"};
const char* const kCat3[] = {"e000_sng.adx", "E006_SNG.ADX", "E021_SNG.ADX", "E027_SNG.ADX", "E028_SNG.ADX",
                             "E101_SNG.ADX", "E111_SNG.ADX", "E112_SNG.ADX", "E119_SNG.ADX", "E205_SNG.ADX",
                             "e207_sng.adx", "E208_SNG.ADX", "E210_SN2.ADX"};
const char* const kCat4[] = {"rndclear.adx", "speedup.adx",  "invncibl.adx",
                             "timer.adx",    "item_get.adx", "continue.adx"};
const char* const kCat5[] = {"btl_opng.adx", "title.adx",    "advsng_1.adx", "advsng_2.adx",
                             "advsng_3.adx", "advsng_4.adx", "btl_sel.adx",  "advsng_5.adx"};
// Keeps the length beside the pointer because the arrays differ in size, from 6 names in kCat4 to
// 41 in kCat1.
struct CategoryDef {
    const char* const* files;
    s32 count;
};
// The count comes from sizeof, so the argument must be a real array; a pointer would give a wrong
// count without an error.
#define CATEGORY(list)                                                                                       \
    { list, static_cast<s32>(sizeof(list) / sizeof(list[0])) }
// The position here is the category index used in SoundTestRec.categories, SoundTestLists and the
// alpha, top and row arrays of SoundTestWork, so reordering these entries changes what each of
// them refers to.
const CategoryDef kCategories[SOUND_TEST_CATEGORIES] = {CATEGORY(kCat0), CATEGORY(kCat1), CATEGORY(kCat2),
                                                        CATEGORY(kCat3), CATEGORY(kCat4), CATEGORY(kCat5)};
#undef CATEGORY

KZS_TEXTURE_NAME g_names[64];
KZS_TEXTURE_LIST g_list = {g_names, 64};
KZS_SPRITE_FRAME g_frames[FRAMES];
TextureBinding* g_title = nullptr;
TextureBinding* g_pictures[4] = {}; // the language pictures of text languages 2 and above

// Languages 0 and 1 take the title and category names from sprite frames; from 2 up they come from
// separate pictures. Track names are sprites in both cases.
bool LanguagePictures() {
    return TextLanguage >= 2;
}

// The height test comes first so that a window of height zero is never divided by; it then counts
// as not narrow. A 4:3 window gives 1.33 and is narrow, 16:9 gives 1.78 and is not.
bool Narrow() {
    return WindowHeight > 0.0f && WindowWidth / WindowHeight < 1.6f;
}

// Linear search that returns the first matching index, or -1 when the file has no track record.
s32 TrackOf(const char* file) {
    for (s32 i = 0; i < SoundTrackCount; i++)
        if (MusicNameEqual(SoundTracks[i].file, file)) return i;
    return -1;
}

// White in the upper three bytes, opacity in the lowest: 0.5 gives 127, so 0xFFFFFF7F. Alpha has
// to stay within 0 to 1, because the mask wraps instead of clamping: 1.01 would give 257 and end
// up as 1, almost invisible.
u32 Colour(f32 alpha) {
    return 0xFFFFFF00u | (static_cast<u32>(alpha * 255.0f) & 0xFF);
}

// Common gate for the sprites of this screen. Nothing is drawn before the texture list is loaded,
// and a frame number outside the table, such as -1, is dropped here, so callers need not check it.
void Sprite(s32 frame, f32 x, f32 y, f32 scale, f32 alpha, u32 flags = 0x22) {
    if (!SoundTestRec.h.loaded || frame < 0 || frame >= FRAMES) return;
    MenuFrameDraw(&g_list, g_frames, frame, x, y, -100.0f, scale, scale, alpha, flags);
}

f32 g_listAlpha = 0.0f; // the fade of the list being drawn

// Callback handed to MenuListDraw. Its parameters carry no opacity, so it reads the one ListDraw
// left in g_listAlpha.
void ListFrame(s32 frame, const f32* point, f32 scale, u32 flags) {
    Sprite(frame, point[0], point[1], scale, g_listAlpha, flags);
}

// A list window of rows from (x, y), 36 apart, its selected row at 1.1.
void ListDraw(const MenuListItem* items, s32 count, s32* top, s32* row, s32 rows, f32 x, f32 y, f32 alpha) {
    const MenuListCursor cursor = {top, row, 0, rows};
    MenuListDesc list = {};
    list.items = items;
    list.count = count;
    // No overlay frames; -1 is also a number that Sprite refuses.
    list.selectedOverlay = list.normalOverlay = -1;
    list.first[0] = x, list.first[1] = y, list.first[2] = -100.0f;
    // Only the vertical step is set and the others stay zero from the initialiser, so rows run
    // straight down: a list starting at 140 has its next rows at 176 and 212.
    list.step[1] = 36.0f;
    list.draw = ListFrame;
    // Has to be set before MenuListDraw, since ListFrame reads it during that call.
    g_listAlpha = alpha;
    MenuListDraw(&cursor, &list, 1.1f);
}

void CategoriesDraw(f32 a) {
    const SoundTestRecord& r = SoundTestRec;
    SoundTestWorkRecord& w = SoundTestWork;
    if (LanguagePictures()) {
        // Four pictures serve six rows, each picture holding two names one above the other. Rows 0
        // to 3 use the upper halves of pictures 0 to 3, rows 4 and 5 the lower halves of pictures
        // 0 and 1. For k = 5, k % 4 is 1 and the integer division k / 4 is 1, so v0 is 0.5.
        for (s32 k = 0; k < CATEGORY_ROWS; k++) {
            TextureBinding* p = SoundTestPicture(k % 4);
            if (!p) continue;
            const f32 v0 = (k / 4) * 0.5f;
            MenuRectQueue(p, 80.0f, 120.0f + 36.0f * k, 256.0f, 32.0f, -100.0f, 0.0f, v0, 1.0f, v0 + 0.5f,
                          Colour(k == r.categoryCursor ? a : a * 0.6f));
        }
    } else {
        // Each item is a selected frame and a normal frame. Category 2 gets {2, 8} when it has
        // tracks and {8, 8} when it is empty, so the cursor resting on it does not change its
        // picture.
        MenuListItem items[SOUND_TEST_CATEGORIES];
        for (s32 i = 0; i < SOUND_TEST_CATEGORIES; i++) // a category without tracks is never lit
            items[i] = {r.categories[i].count ? i : 6 + i, 6 + i};
        ListDraw(items, SOUND_TEST_CATEGORIES, &w.categoryTop, &w.categoryRow, CATEGORY_ROWS, 200.0f, 140.0f, a);
    }
    if (r.helpOn) {
        const f32 p[2] = {0.0f, 400.0f};
        KeepMessageShow(48, p, 1.0f);
    }
}

// Draws one category's list with c counted from 0. During a change of category two lists can be
// fading at once, so the index and opacity are passed in instead of being read from the category
// cursor.
void TracksDraw(s32 c, f32 a) {
    const SoundTestRecord& r = SoundTestRec;
    SoundTestWorkRecord& w = SoundTestWork;
    const SoundTestTrackList& list = r.categories[c];
    // All slots are copied, but ListDraw receives list.count, so the zeroed slots behind the last
    // track are not shown as rows.
    MenuListItem items[SOUND_TEST_LIST];
    for (s32 i = 0; i < SOUND_TEST_LIST; i++)
        items[i] = {SoundTestLists.entries[c][i].selected, SoundTestLists.entries[c][i].normal};
    ListDraw(items, list.count, &w.top[c], &w.row[c], SOUND_TEST_WINDOW, 240.0f, 140.0f, a);
    // Frame 30 marks that the list goes on beyond the window, above it when the first visible row
    // is not row 0 and below it while rows remain. A list shorter than the window makes the
    // difference negative, so the lower mark stays off.
    if (w.top[c] > 0) Sprite(30, 240.0f, 110.0f, 1.0f, a, 0x26);
    if (w.top[c] < list.count - SOUND_TEST_WINDOW) Sprite(30, 240.0f, 330.0f, 1.0f, a);
    // The cursor is checked against the count before it is used as an index, which also covers an
    // empty list, where no cursor value passes.
    if (r.helpOn && list.cursor >= 0 && list.cursor < list.count) {
        const s32 t = SoundTestLists.tracks[c][list.cursor];
        if (t >= 0 && t < SoundTrackCount) {
            const f32 p[2] = {0.0f, 400.0f};
            KeepMessageShow(SoundTracks[t].text, p, 1.0f);
        }
    }
}
} // namespace

namespace {
// The disc: a model of the data module, seen from the screen's fixed view under two lights.
DataExportCache g_disc = {};
// The lookup goes through the g_disc cache. SoundTestLoad calls this and ignores the result, so
// the lookup is made ahead of the first draw; SoundTestDiscDisplay still has to handle null.
KZS_OBJECT* DiscModel() {
    return static_cast<KZS_OBJECT*>(DataExportOnce(&g_disc, "object_soundTest_disc", "sound test"));
}
const KZS_CAMERA kDiscCamera = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, 0, 10922, -1.0f, -60000.0f};
const StageLightRecord kDiscLights[2] = {{{-0.4f, -0.6f, -0.7f}, 1.0f, 0.5f, {1.0f, 1.0f, 1.0f}},
                                         {{0.5f, 0.2f, -0.8f}, 0.6f, 0.0f, {0.8f, 0.8f, 1.0f}}};
} // namespace

// Registers the callbacks, with SoundTestUnload as the task's clean-up, then puts the state at
// rest. No textures are loaded here.
void SoundTestCreate() {
    Task* task = MenuScreenTaskCreate("soundTestExec", SoundTestExec, SoundTestDisplay,
                                      [](Task*) { SoundTestUnload(); });
    // The disc is a 3D model with its own camera and lights, so it has a separate display callback
    // from the flat sprites.
    if (task) task->disp4 = SoundTestDiscDisplay;
    MenuRecordClear(SoundTestRec);
    SoundTestWork = {};
    // Zero would mean fully slid in, and the disc would be seen leaving the screen at the start,
    // so the parked offset must be restored after the work record is cleared.
    SoundTestWork.disc[1] = DISC_OUT;
    SoundTestRec.categoryCount = SOUND_TEST_CATEGORIES;
    for (s32 i = 0; i < FRAMES; i++) {
        // The modulo keeps the texture number within the 64 entries of g_list: frame 100 uses
        // texture 36.
        g_frames[i] = {192, 32, 0, 0, 0, 0, 256, 256, static_cast<s16>(i % 64), 0};
        g_frames[i].centreX = static_cast<s16>(g_frames[i].width / 2);
        g_frames[i].centreY = static_cast<s16>(g_frames[i].height / 2);
    }
}

// Repeated calls do nothing until SoundTestUnload clears the flag.
void SoundTestLoad() {
    if (SoundTestRec.h.loaded) return;
    DiscModel();
    // Needed in every language, since the track names are drawn from this list and the disc is
    // drawn only when it is loaded.
    TexArchiveLoad(TextLanguage == 0 ? "soundTest_DLC" : "soundTest_e_DLC", &g_list);
    if (LanguagePictures()) {
        const int lang = TextLanguage;
        char path[80];
        MenuTitlePictureLoad(&g_title);
        // The language is a single digit after a fixed zero: language 3 opens soundtest_03.pak,
        // and its first member is soundtest_03\soundtest_03.dds.
        std::snprintf(path, sizeof(path), "\\QEL\\soundtest_0%d.pak", lang);
        PakOpen(path);
        static const char* const kMembers[4] = {
            "soundtest_0%d\\soundtest_0%d.dds", "soundtest_0%d\\stest_others_0%d.dds",
            "soundtest_0%d\\stest_stage_0%d.dds", "soundtest_0%d\\stest_tuika_0%d.dds"};
        for (s32 i = 0; i < 4; i++) {
            std::snprintf(path, sizeof(path), kMembers[i], lang, lang);
            // Fills empty slots only, so a picture already held is not overwritten and lost.
            if (!g_pictures[i]) g_pictures[i] = PakTextureLoad(path);
        }
        PakCurrentRelease();
    }
    // Set last, because Sprite takes this flag as leave to draw from g_list.
    SoundTestRec.h.loaded = 1;
}

// Frees the pictures without asking for the current language, so a language change since loading
// does not leave them behind. The cached disc model is not touched.
void SoundTestUnload() {
    if (!SoundTestRec.h.loaded) return;
    for (TextureBinding*& p : g_pictures)
        MenuPictureFree(&p);
    MenuPictureFree(&g_title);
    kzReleaseTextureList(&g_list);
    SoundTestRec.h.loaded = 0;
}

TextureBinding* SoundTestPicture(s32 n) {
    return n >= 0 && n < 4 ? g_pictures[n] : nullptr;
}

// Rebuilds the lists from nothing, keeping the tracks that have a record and have been heard.
// Skipped files leave no gap: if only the first and third files of kCat0 were heard, its row of
// tracks becomes 0, 2, -1 and so on, with a count of 2.
void SoundTestBuildLists() {
    SoundTestListSet& l = SoundTestLists;
    std::memset(l.entries, 0, sizeof(l.entries));
    // Empty slots need -1, because 0 is a real index, the first entry of SoundTracks.
    for (auto& row : l.tracks)
        for (s32& t : row)
            t = -1;
    for (s32 c = 0; c < SOUND_TEST_CATEGORIES; c++) {
        s32 n = 0;
        for (s32 i = 0; i < kCategories[c].count && n < SOUND_TEST_LIST; i++) {
            const char* file = kCategories[c].files[i];
            const s32 t = TrackOf(file);
            if (t < 0 || !MusicHeard(file)) continue;
            l.tracks[c][n] = t;
            l.entries[c][n] = {SoundTracks[t].selected, SoundTracks[t].normal};
            n++;
        }
        // The narrowing loses nothing: n cannot exceed the 41 names of the longest category.
        SoundTestRec.categories[c].count = static_cast<u8>(n);
    }
}

// The category counts from 1 here, unlike the arrays, while the track counts from 0. Category 1,
// track 0 reads tracks[0][0]. An out-of-range argument or an unfilled slot gives null, which the
// caller must expect.
const char* SoundTestTrackFile(s32 category, s32 track) {
    if (category < 1 || category > SOUND_TEST_CATEGORIES || track < 0 || track >= SOUND_TEST_LIST)
        return nullptr;
    const s32 t = SoundTestLists.tracks[category - 1][track];
    return t >= 0 && t < SoundTrackCount ? SoundTracks[t].file : nullptr;
}

void SoundTestExec(Task*) {
    SoundTestRecord& r = SoundTestRec;
    SoundTestWorkRecord& w = SoundTestWork;
    // Hiding the screen clears only the targets, so the parts fade and slide out through the steps
    // below. They stay off when show returns, until their flags are set again.
    if (!r.h.show) {
        r.backdropOn = r.discOn = r.categoryListOn = 0;
        for (SoundTestTrackList& c : r.categories)
            c.on = 0;
        r.helpOn = 0;
    }
    // The backdrop rests at half strength unless backdropFull is set; the title is drawn with the
    // same value.
    const f32 backdrop = !r.backdropOn ? 0.0f : (r.backdropFull ? 1.0f : 0.5f);
    r.backdropMoving = FloatStepToward(&w.backdropAlpha, backdrop, FADE_STEP) ? 1 : 0;
    r.discMoving = FloatStepToward(&w.disc[1], r.discOn ? 0.0f : DISC_OUT, 1.0f) ? 1 : 0;
    // The spins are kept within one turn: the disc may turn for hours while music plays.
    if (r.discOn && r.playing) {
        w.discAngle[0] = AngleApproach(w.discAngle[0], 0xD000, 0x6EE);
        const bool noWider = WindowHeight > 0.0f && WindowWidth / WindowHeight <= 1.6f;
        w.discAngle[1] = AngleApproach(w.discAngle[1], noWider ? 0x10300 : 0x10455, 0x6EE);
        // The mask wraps at one turn of 0x10000: 0xFA00 plus 0x71C is 0x1011C and becomes 0x11C.
        // At this step a turn takes about 36 calls.
        w.discAngle[2] = (w.discAngle[2] + 0x71C) & 0xFFFF;
    } else if (r.discOn) {
        // While nothing plays, the disc levels out on the first axis and turns slowly on the
        // others, in about 180 and 120 calls a turn. With discOn clear neither branch runs, so the
        // angles hold still as it slides out.
        w.discAngle[0] = AngleApproach(w.discAngle[0], 0, 0x6EE);
        w.discAngle[1] = (w.discAngle[1] + 0x16C) & 0xFFFF;
        w.discAngle[2] = (w.discAngle[2] + 546) & 0xFFFF;
    }
    r.categoryListMoving =
        FloatStepToward(&w.categoryAlpha, r.categoryListOn ? 1.0f : 0.0f, FADE_STEP) ? 1 : 0;
    // The cursor holds pointers into SoundTestWork, so the scroll position is kept between calls
    // and is the one the drawing code uses.
    MenuListCursor categories = {&w.categoryTop, &w.categoryRow, r.categoryCursor, CATEGORY_ROWS};
    MenuListScroll(&categories);
    s32 moved = 0;
    for (s32 c = 0; c < SOUND_TEST_CATEGORIES; c++) {
        SoundTestTrackList& list = r.categories[c];
        list.moving = FloatStepToward(&w.alpha[c], list.on ? 1.0f : 0.0f, FADE_STEP) ? 1 : 0;
        // Collects the lists of all categories, so one that is still fading out keeps the screen
        // busy even after another has been chosen.
        moved |= list.moving;
        MenuListCursor window = {&w.top[c], &w.row[c], list.cursor, SOUND_TEST_WINDOW};
        MenuListScroll(&window);
    }
    // The spin is left out on purpose of this sum: a playing disc turns without end and would
    // otherwise keep the screen busy for good.
    r.h.busy = r.backdropMoving | r.discMoving | r.categoryListMoving | moved;
}

void SoundTestDisplay(Task*) {
    const SoundTestWorkRecord& w = SoundTestWork;
    if (w.backdropAlpha > 0.0f) {
        if (LanguagePictures()) {
            if (g_title)
                MenuRectQueue(g_title, 59.0f, 35.0f, 468.0f, 32.0f, -20.0f, 0.0f, 0.0f, 1.0f, 0.0703125f,
                              Colour(w.backdropAlpha));
        } else {
            f32 x = Narrow() ? 120.0f : 100.0f;
            // Three frames form the title, each placed by the width of the one before: with frames
            // 192 wide and a start of 100 they stand at 100, 292 and 484.
            for (s32 i = 27; i <= 29; i++) {
                Sprite(i, x, 50.0f, 1.0f, w.backdropAlpha, 0x32);
                x += g_frames[i].width;
            }
        }
    }
    if (w.categoryAlpha > 0.0f) CategoriesDraw(w.categoryAlpha);
    for (s32 c = 0; c < SOUND_TEST_CATEGORIES; c++)
        if (w.alpha[c] > 0.0f) TracksDraw(c, w.alpha[c]);
}

void SoundTestDiscDisplay(Task*) {
    // Parked at 30 the disc is skipped, and the first step in, to 29, still does not draw it; 28
    // does. The flag is set before the checks below, so it tells that the disc is within range,
    // not that a model was drawn.
    SoundTestDiscDrawn = SoundTestWork.disc[1] < 29.0f ? 1 : 0;
    if (!SoundTestDiscDrawn) return;
    KZS_OBJECT* disc = DiscModel();
    if (!disc) return;
    kzSetCamera(&kDiscCamera);
    // The order matters: the matrix is pushed only once the textures are set, so neither early
    // return leaves a pushed matrix behind. Past this point the kzPopMatrix at the end must be
    // reached.
    if (!TexListSetIfLoaded(&g_list) || !kzPushMatrix()) return; // the disc only with the menu's textures
    StageLightRecordSet(0, &kDiscLights[0]);
    StageLightRecordSet(1, &kDiscLights[1]);
    StageLightSet(0);
    const SoundTestWorkRecord& w = SoundTestWork;
    const bool wide = WindowHeight > 0.0f && WindowWidth / WindowHeight > 1.6f;
    // Translation and rotations do not commute, so changing the order of these four calls would
    // change the disc's path or its tilt.
    kzTranslate(kzMatrixStack.current, wide ? -10.0f : -7.0f, w.disc[1], -30.0f);
    kzRotateX(kzMatrixStack.current, w.discAngle[0]);
    kzRotateY(kzMatrixStack.current, w.discAngle[1]);
    kzRotateZ(kzMatrixStack.current, w.discAngle[2]);
    kzDrawObject(disc);
    kzPopMatrix();
}
