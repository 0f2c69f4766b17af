// Hero-type module: creation of the four variants, their files and collision shapes, and the
// destructor (see tarvo.h).
#include "src/figure/figure_model.h"
#include "src/figure/tarvo/tarvo.h"

#include "port/texture_file.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/a_window.h"
#include "src/c_colli.h"
#include "src/deform.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/figure_common.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/menu/frontend.h"
#include "src/player_file.h"
#include "src/player_local.h"
#include "src/playersub.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/texture.h"

u8 PlayerAltCharacter[2];
// Create compares the entry with 1, so a player with any other value keeps the standard files.
u8 PlayerAltCostume[2];

namespace {

// Passed to the task creation and to the free calls below as the source name of this module.
const char* const kSource = "..\\..\\src\\figure\\tarvo\\tarvo";

// What tells the four variants apart at creation.
struct Variant : FigureVariant {
    // Null for Lirra and MetalTarvo, which rules the costume out for them whatever
    // PlayerAltCostume holds.
    const char* tex1; // costume-1 files, or null
    const char* model1;
    void (*effTexLoad)();
    s16 look[3];      // head and eye models handed to the look-at task
    s16 deformParent; // model whose child is the deformable head node; -1 none
    u8 deformMode;
    bool bubble;      // has the water-bubble object
    // Also given in two-player play to a player who is not an alternate.
    u32 demoUpgrades; // upgrades in demo playback
};

// clang-format off
const Variant kTarvo = {{PLBASE_HERO, TARVO_ID, 1611, "TARVOTEX", "TARVOMDL.PRS", "TARVOMTN.PRS"},
    "TARVO1TEX", "TARVO1MDL.PRS", EffTexLoadTarvo, {3, 4, 5}, 21, 18, true, 0x1};
const Variant kLirra = {{PLBASE_HERO, LIRRA_ID, 1779, "LIRRATEX", "LIRRAMDL.PRS", "LIRRAMTN.PRS"},
    nullptr, nullptr, EffTexLoadLirra, {398, 399, 400}, 414, 18, true, 0x1};
const Variant kDravik = {{PLBASE_RIVAL, DRAVIK_ID, 1916, "DRAVIKTEX", "DRAVIKMDL.PRS", "DRAVIKMTN.PRS"},
    "DRAVIK1TEX", "DRAVIK1MDL.PRS", EffTexLoadDravik, {68, 69, 70}, 86, 19, true, 0x10000};
const Variant kMetal = {{PLBASE_RIVAL, METALTARVO_ID, 2077, "METALTARVOTEX", "METALTARVOMDL.PRS",
    "METALTARVOMTN.PRS"}, nullptr, nullptr, EffTexLoadMetalTarvo, {421, 422, 423}, -1, 0, false, 0x10000};
// clang-format on

// The lives-icon lists of the four character ids.
KZS_TEXTURE_NAME IconNames[4] = {
    {"zanki_tarvo", 0, nullptr},
    {"zanki_dravik", 0, nullptr},
    {"zanki_lirra", 0, nullptr},
    {"zanki_metal", 0, nullptr},
};
KZS_TEXTURE_LIST IconLists[4] = {
    {&IconNames[0], 1}, {&IconNames[1], 1}, {&IconNames[2], 1}, {&IconNames[3], 1}};
// Same order as IconLists, since the position found here picks the list: id 8 is at index 2, which
// is zanki_lirra.
constexpr s8 kIconIds[4] = {TARVO_ID, DRAVIK_ID, LIRRA_ID, METALTARVO_ID};

KZS_TEXTURE_LIST* IconListOf(s32 charId) {
    return FigureOfCharId(IconLists, kIconIds, charId);
}

// The body and the attack sphere (which starts disabled).
constexpr ColliShape kShapes[2] = {
    {0, 7, 7, 0xE0, 0x420, {0.0f, 1.0f, 0.0f}, 4.0f, 4.0f, 0.65f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 114, 0xEE, 0x430, {0.0f, 0.0f, 0.0f}, 7.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
};

// Builds one player from its variant row. The files come before the steps that look models up by
// number, and the callbacks are set once the work record is filled.
void Create(const Variant& v, s32 player, bool alternate) {
    Task* task = FigureVariantTask(v, player, 1, "Hero-type", TarvoExec, "TarvoTheMarrick", sizeof(TarvoWork),
                                   kSource);
    // Without a task there is nothing to undo: nothing has been registered or loaded yet.
    if (!task) return;
    TarvoWork* tw = reinterpret_cast<TarvoWork*>(PlayerWorkOfTask(task));
    PlayerWork* pw = &tw->head;
    TaskData1* d = task->data1;
    pw->actCount = 0;
    FigureRegister(task, player, TarvoMotionTableOf(v.charId), kShapes, 2);
    // Two-player costume files for the hero and the rival only.
    const bool costume = !alternate && v.tex1 && TwoPlayerMode && PlayerAltCostume[player] == 1;
    // The costume replaces the textures and the model only; the motion file is the same for both
    // looks.
    tw->texList = TexArchiveLoadNew(costume ? v.tex1 : v.tex);
    tw->modelFile = PlayerModelFileLoad(costume ? v.model1 : v.model);
    if (costume) pw->costume = 1;
    FigureIconsLoad(IconListOf(v.charId));
    tw->motionFile = PlayerMotionFileLoad(v.motion);
    PlayerMotionStep(&pw->motion);
    PlayerLookCreate(player, FigureModel(v.look[0]), FigureModel(v.look[1]), FigureModel(v.look[2]));
    // A negative number skips the lookup, so MetalTarvo gets no deformable head.
    KZS_OBJECT* parent = v.deformParent >= 0 ? FigureModel(v.deformParent) : nullptr;
    if (parent && parent->child) {
        tw->deform = ModelDeformCreate(parent->child);
        if (tw->deform) {
            tw->deform->mode = v.deformMode;
            tw->deform->amplitude = 0.4f;
            tw->deform->phase = 0;
            tw->deform->speed = 1024;
            tw->deform->target1 = nullptr;
        }
    }
    // Starts at the spawn position, so the first frame has a sensible previous point instead of
    // the world origin.
    tw->headPrev = d->pos;
    PlayerOverlayAttach(player);
    if (v.bubble) ObjectMizuikiCreate(player);
    task->dest = TarvoDestroy;
    task->disp = TarvoDisplay;
    // Both rival variants share one base character, so the character id is tested too: Dravik gets
    // the shoe flames, and MetalTarvo takes the jet display like the heroes.
    task->disp2 =
        v.baseChar == PLBASE_RIVAL && v.charId == DRAVIK_ID ? DravikShoeFlameDisplay : TarvoJetDisplay;
    task->dispExtra = TarvoSilhouetteDraw;
    v.effTexLoad();
    // The cases exclude each other and demo playback wins. In ordinary one-player play the
    // upgrades stay as they are, except that player 1 loses them on stages 19 and 42.
    if (DemoKind) {
        pw->upgrades = v.demoUpgrades;
    } else if (TwoPlayerMode) {
        pw->upgrades = alternate ? 0 : v.demoUpgrades;
        PosBarCreate();
    } else if (player == 1 && (StageNumber == 19 || StageNumber == 42)) {
        pw->upgrades = 0;
    }
}

} // namespace

void CreateTarvo(s32 player) {
    // The alternate is built through its own function, which passes alternate as true; in
    // two-player play that player therefore starts with no upgrades.
    if (FigureAltCharacter(player)) {
        CreateLirra(player);
        return;
    }
    Create(kTarvo, player, false);
}

void CreateDravik(s32 player) {
    if (FigureAltCharacter(player)) {
        CreateMetalTarvo(player);
        return;
    }
    Create(kDravik, player, false);
}

void CreateLirra(s32 player) {
    Create(kLirra, player, true);
}

void CreateMetalTarvo(s32 player) {
    Create(kMetal, player, true);
}

// Undoes Create. The work record must still be readable throughout, as the lists, files and
// character id are taken from it.
void TarvoDestroy(Task* task) {
    TarvoWork* tw = reinterpret_cast<TarvoWork*>(PlayerWorkOfTask(task));
    if (!tw) return;
    if (tw->deform) {
        // The deform record is passed to its own release first, because the block holding it goes
        // back to the heap on the next line.
        ModelDeformFree(tw->deform);
        MemFreeG(tw->deform, kSource, 6270);
        tw->deform = nullptr;
    }
    FigureUnregister(task, &tw->head);
    FigureTexListFree(tw->texList, kSource, 6272);
    //! Stage 3 shows the hero's textures on its own objects: they stay loaded after the hero.
    if (StageNumber == 3 && StageLoopState == 16) tw->texList = TexArchiveLoadNew("TARVOTEX");
    // Must name the same list that Create loaded, hence the lookup by the character id kept in the
    // head.
    FigureIconsRelease(IconListOf(tw->head.charId));
    FigureFilesFree(tw->modelFile, tw->motionFile);
}

void TarvoShapesPlace(TaskData1* data1, TarvoWork* work) {
    // Both shapes are written below, so a collision record with fewer than two is left alone.
    if (!data1 || !data1->colli || !data1->colli->shapes || data1->colli->shapeCount < 2) return;
    const f32 h = work->head.phys.centerHeight;
    // Under a rail (action 72) the height changes sign: a centre height of 5 is passed as -5,
    // which puts the centre on the other side of the player's position.
    const KZS_VECTOR c = FigureBodyPoint(data1, data1->action == 72 ? -h : h);
    data1->colli->shapes[0].centre = c;
    data1->colli->shapes[1].centre = c;
}
