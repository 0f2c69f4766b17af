// Walker mech module: creation of the four variants, their files, upgrades, life and collision
// shapes, and the destructor (see ewalker.h).
#include "src/figure/ewalker/ewalker.h"

#include "port/texture_file.h"
#include "src/Kzutil/kztexture.h"
#include "src/a_window.h"
#include "src/c_colli.h"
#include "src/figure/figure_common.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/menu/frontend.h"
#include "src/player_file.h"
#include "src/player_local.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/texture.h"

namespace {

// Builds the four walker variants through one shared Create, fed by constant records of files, ids
// and display routines, and later refills their life, places their collision shapes and frees
// their files. The public creators pick the record; the two main ones pass over to an alternate
// walker when FigureAltCharacter says so. Create registers the task, loads the files, hooks up the
// displays and destructor, sets upgrade bits where the mode or stage dictates them, and ends in
// WalkerSetParam, which reads those bits. WalkerDestroy gives back what Create loaded. WalkerWork
// begins with the common PlayerWork, so pointers to the two are cast into each other.
const char* const kSource = "..\\..\\src\\figure\\ewalker\\ewalker";

// What tells the four variants apart at creation.
struct Variant : FigureVariant {
    // Null for a variant without a second costume; Create tests this name before it uses either
    // costume file, so model1 must be set whenever tex1 is.
    const char* tex1; // costume-1 files, or null
    const char* model1;
    TaskRoutine display;
    TaskRoutine glow; // the translucent pass
};

// clang-format off
const Variant kDru = {{PLBASE_VILLAIN_WALKER, DRU_WALKER_ID, 1270, "EWALKTEX", "EWALKMDL.PRS",
    "EWALKMTN.PRS"}, "EWALK2TEX", "EWALK2MDL.PRS", WalkerDisplayE, WalkerGlowE};
const Variant kCorvin = {{PLBASE_FOX_WALKER, CORVIN_WALKER_ID, 1418, "TWALKTEX", "TWALKMDL.PRS",
    "TWALKMTN.PRS"}, "TWALK1TEX", "TWALK1MDL.PRS", WalkerDisplayT, WalkerGlowT};
const Variant kC = {{PLBASE_FOX_WALKER, C_WALKER_ID, 1547, "CWALKTEX", "CWALKMDL.PRS", "CWALKMTN.PRS"},
    nullptr, nullptr, WalkerDisplayC, WalkerGlowC};
const Variant kD = {{PLBASE_VILLAIN_WALKER, D_WALKER_ID, 1743, "DWALKTEX", "DWALKMDL.PRS", "DWALKMTN.PRS"},
    nullptr, nullptr, WalkerDisplayD, WalkerGlowD};
// clang-format on

// The lives-icon lists of the four character ids.
KZS_TEXTURE_NAME IconNamesDru[2] = {{"zanki_dru1", 0, nullptr}, {"zanki_dru2", 0, nullptr}};
KZS_TEXTURE_NAME IconNamesOther[3] = {
    {"zanki_pibbo", 0, nullptr}, {"zanki_pemu", 0, nullptr}, {"zanki_dpemu", 0, nullptr}};
KZS_TEXTURE_LIST IconLists[4] = {
    {IconNamesDru, 2}, {&IconNamesOther[0], 1}, {&IconNamesOther[1], 1}, {&IconNamesOther[2], 1}};
// Runs parallel to IconLists: the id at position i belongs to the list at position i, so both
// arrays must keep the same order.
constexpr s8 kIconIds[4] = {DRU_WALKER_ID, CORVIN_WALKER_ID, C_WALKER_ID, D_WALKER_ID};

KZS_TEXTURE_LIST* IconListOf(s32 charId) {
    return FigureOfCharId(IconLists, kIconIds, charId);
}

// An id of no walker gives null; Create passes the result straight to FigureRegister, so a new
// variant needs its case here.
const PlayerMotionEntry* TableOf(s32 charId) {
    switch (charId) {
    case DRU_WALKER_ID:
        return EWalkMotionTable;
    case CORVIN_WALKER_ID:
        return TWalkMotionTable;
    case C_WALKER_ID:
        return CWalkMotionTable;
    case D_WALKER_ID:
        return DWalkMotionTable;
    default:
        return nullptr;
    }
}

// Body, upper body, body core, punch (tag 7) and a sphere that is never switched on.
constexpr ColliShape WalkerShapes[5] = {
    {0, COLLI_FORM_BODY, 7, 0xE0, 0x800420, {0.0f, 1.0f, 0.0f}, 8.0f, 10.0f, 4.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x7E, 0xE0, 0x800420, {0.0f, 0.0f, 0.0f}, 7.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x7E, 0xE0, 0x800420, {0.0f, 0.0f, 0.0f}, 7.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {7, COLLI_FORM_SPHERE, 0x7E, 0xEF, 0x800430, {0.0f, 0.0f, 0.0f}, 15.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x70, 0x08, 0x800430, {0.0f, 0.0f, 0.0f}, 12.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
};

WalkerWork* Create(const Variant& v, s32 player, bool alternate) {
    Task* task = FigureVariantTask(v, player, PLAYER_MAX - 1, "Walker", WalkerExec, "DruWalker",
                                   sizeof(WalkerWork), kSource);
    // Nothing has been loaded yet at this point, so a failed task needs no cleanup.
    if (!task) return nullptr;
    WalkerWork* ww = reinterpret_cast<WalkerWork*>(PlayerWorkOfTask(task));
    PlayerWork* pw = &ww->head;
    pw->walkerWord = 0;
    FigureRegister(task, player, TableOf(v.charId), WalkerShapes, 5);
    // The second costume needs two-player mode and a player index below 2, tested before
    // PlayerAltCostume is indexed. Walkers C and D are created with alternate set and keep their
    // one costume.
    const bool costume = !alternate && v.tex1 && TwoPlayerMode && player < 2 && PlayerAltCostume[player] == 1;
    ww->texList = TexArchiveLoadNew(costume ? v.tex1 : v.tex);
    ww->modelFile = PlayerModelFileLoad(costume ? v.model1 : v.model);
    if (costume) pw->costume = 1;
    FigureIconsLoad(IconListOf(v.charId));
    ww->walkTex = TexArchiveLoadNew("WALKTEX");
    ww->motionFile = PlayerMotionFileLoad(v.motion);
    PlayerMotionStep(&pw->motion);
    PlayerOverlayAttach(player);
    task->dest = WalkerDestroy;
    task->disp = v.display;
    task->disp2 = v.glow;
    task->disp5 = WalkerScreenDisplay;
    task->dispExtra = WalkerSilhouetteDraw;
    // Stands for no recorded hover height; the hover from a fall writes the same value.
    ww->hoverBaseY = -1000000.0f;
    const bool villain = v.baseChar == PLBASE_VILLAIN_WALKER;
    if (TwoPlayerMode || DemoKind) {
        // These are the bits Hover tests, 0x100000 for the villain kind and 0x40 for the fox kind,
        // so both kinds can hover in two-player play and demos.
        pw->upgrades = villain ? 0x100000u : 0x40u;
    } else if (StageNumber == 29 && player == 1) {
        // 0x900000 is the hover bit 0x100000 plus 0x800000, the bit that raises a villain walker's
        // life from 10 to 12 in WalkerSetParam.
        pw->upgrades = villain ? 0x900000u : 0x140u;
    } else if (StageNumber == 20 && player == 1) {
        pw->upgrades = 0;
    }
    // Must come after the upgrade bits are set, because the villain kind's life depends on them.
    return WalkerSetParam(ww);
}

} // namespace

WalkerWork* CreateDruWalker(s32 player) {
    if (FigureAltCharacter(player))
        return CreateDWalker(player);
    return Create(kDru, player, false);
}

WalkerWork* CreateCorvinWalker(s32 player) {
    if (FigureAltCharacter(player))
        return CreateCWalker(player);
    return Create(kCorvin, player, false);
}

WalkerWork* CreateCWalker(s32 player) {
    return Create(kC, player, true);
}

WalkerWork* CreateDWalker(s32 player) {
    return Create(kD, player, true);
}

// The stage cases come first and override the upgrade: player index 1 gets 12 on stage 29 and 10
// on stage 20. Elsewhere a villain walker with upgrades 0x100000 gets 10, with 0x900000 it gets
// 12. A body of another base character keeps its life.
WalkerWork* WalkerSetParam(WalkerWork* work) {
    if (!work) return work;
    PlayerWork* pw = &work->head;
    if (StageNumber == 29 && pw->pl == 1) {
        pw->life = 12.0f;
    } else if (StageNumber == 20 && pw->pl == 1) {
        pw->life = 10.0f;
    } else if (pw->baseChar == PLBASE_VILLAIN_WALKER) {
        pw->life = (pw->upgrades & 0x800000) ? 12.0f : 10.0f;
    } else if (pw->baseChar == PLBASE_FOX_WALKER) {
        pw->life = 10.0f;
    }
    return work;
}

// The player core resets a player's life through this entry when it respawns it in two-player
// play: a walker's gauge is full again for its variant and stage; other bodies keep theirs.
PlayerWork* WalkerSetParam(PlayerWork* pw) {
    // The base character is checked before the cast, since only a walker's record has the fields
    // that follow the common head.
    if (pw && (pw->baseChar == PLBASE_VILLAIN_WALKER || pw->baseChar == PLBASE_FOX_WALKER))
        WalkerSetParam(reinterpret_cast<WalkerWork*>(pw));
    return pw;
}

void WalkerDestroy(Task* task) {
    WalkerWork* ww = reinterpret_cast<WalkerWork*>(PlayerWorkOfTask(task));
    if (!ww) return;
    WalkerMarkedForget(task, ww);
    FigureUnregister(task, &ww->head);
    FigureTexListFree(ww->texList, kSource, 3555);
    FigureTexListFree(ww->walkTex, kSource, 3558);
    // Looks the list up by the same character id as Create did, so the load and the release refer
    // to the same icons.
    FigureIconsRelease(IconListOf(ww->head.charId));
    FigureFilesFree(ww->modelFile, ww->motionFile);
    // The marks are children of this task and end after it: they find no walker from here on.
    ww->markChain = nullptr;
    ww->turretTarget = nullptr;
}

// Puts the body and the body core at the same body point. The upper body is left to
// WalkerShapesUpdate, which needs the cockpit node.
void WalkerShapesPlace(TaskData1* data1, WalkerWork* work) {
    if (!data1 || !work || !data1->colli || !data1->colli->shapes || data1->colli->shapeCount < 3) return;
    const KZS_VECTOR c = FigureBodyPoint(data1, work->head.phys.centerHeight);
    data1->colli->shapes[0].centre = c;
    data1->colli->shapes[2].centre = c;
}

void WalkerShapesUpdate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    WalkerWork* ww = reinterpret_cast<WalkerWork*>(PlayerWorkOfTask(task));
    if (!d || !ww || !d->colli || !d->colli->shapes || d->colli->shapeCount < 5) return;
    ColliShape* s = d->colli->shapes;
    // Shapes 2 to 4 are switched off first and then enabled as needed, so a punch sphere from the
    // last frame does not linger once the action has changed.
    for (s32 i = 2; i <= 4; i++)
        s[i].attr |= COLLI_ATTR_DISABLED;
    // Only the low four bits of the state change: 0xE0 becomes 0xEF while invincible and goes back
    // to 0xE0 afterwards.
    const u8 guard = (ww->head.status & PLWS_INVINCIBLE) ? 0xF : 0;
    for (s32 i = 0; i <= 1; i++)
        s[i].state = (u8)((s[i].state & 0xF0) | guard);
    // Halfway up between the walker's position and its cockpit: with the position at height 2 and
    // the cockpit at 18 the centre lies at 10.
    s[1].centre = {d->pos.x, (ww->head.nodePos[WALKER_BODY].y + d->pos.y) * 0.5f, d->pos.z};
    s[2].attr &= ~COLLI_ATTR_DISABLED;
    s[0].tag = (d->action == WALKER_ACT_SPECIAL3 && d->kind == 3) ? 13 : 0;
    if (d->action == WALKER_ACT_PUNCH_E || d->action == WALKER_ACT_PUNCH) {
        s[3].attr &= ~COLLI_ATTR_DISABLED;
        // The fist point is written by the node callbacks when the body is drawn, so the sphere
        // follows the last drawn pose.
        s[3].centre = ww->head.nodePos[WALKER_FIST];
    }
    d->colli->radius = 50.0f;
}
