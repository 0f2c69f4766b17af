// Treasure-hunter module: creation of the four variants, their files, collision shapes and
// deformable nodes, and the destructor (see grotha.h).
#include "src/figure/grotha/grotha.h"

#include <cstdio>

#include "port/texture_file.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/a_window.h"
#include "src/c_colli.h"
#include "src/deform.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/figure_common.h"
#include "src/figure/grotha/grotha_local.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/menu/frontend.h"
#include "src/player_file.h"
#include "src/player_hunt.h"
#include "src/playersub.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/texture.h"

namespace {

// Builds a player's character task from one of four constant variant records and takes it apart
// again. The public creators only choose a record, and Create does the work in a fixed order: task
// and registration, then textures, models and motions, then whatever looks up nodes of the loaded
// models, and finally the draw routines and starting upgrades. GrothaDestroy runs through the same
// record and gives back the deformations, registration, textures, icons and files that Create put
// there. The icon list is found from the character id on both sides, so the list released is the
// one that was loaded.
const char* const kSource = "..\\..\\src\\figure\\grotha\\grotha.c";

// One deformable node of a variant.
struct DeformSpec {
    s16 model;     // model of the shared table whose node is copied
    bool child;    // copy the model's first child instead of the model itself
    u8 mode;       // deformation mode
    s32 phaseStep; // stored in the deformation's phase
    s16 follow;    // model whose node drives the deformation
    bool followChild;
};

// What tells the four variants apart at creation.
struct Variant : FigureVariant {
    // Indexed with costume - 1, so a non-null string needs at least three letters.
    const char* costumeLetter; // prefix letters of the costume files, or null
    const char* effTex;
    // Address of the table pointer rather than its value: the pointer is defined in another source
    // file, and Create reads it only at run time, so these records do not depend on initialization
    // order.
    const PlayerMotionEntry* const* table;
    s16 look[3]; // look-at nodes; 0 none
    TaskRoutine disp;
    TaskRoutine dispExtra;
    TaskRoutine disp2;
};

// clang-format off
const Variant kGrotha = {{PLBASE_HUNTER, GROTHA_ID, 1809, "GROTHTEX", "GROTHMDL.PRS", "GROTHMTN.PRS"},
    "BHX", "K_EFFTEX", &GrothaMotionTable, {145, 146, 147}, GrothaDisplay, GrothaSilhouetteDraw, nullptr};
const Variant kVireen = {{PLBASE_HEROINE, VIREEN_ID, 1969, "VIREENTEX", "VIREENMDL.PRS", "VIREENMTN.PRS"},
    "BHX", "R_EFFTEX", &VireenMotionTable, {175, 176, 177}, VireenDisplay, VireenSilhouetteDraw, nullptr};
const Variant kOressa = {{PLBASE_HUNTER, ORESSA_ID, 2145, "ORESSATEX", "ORESSAMDL.PRS", "ORESSAMTN.PRS"},
    nullptr, "K_EFFTEX", &OressaMotionTable, {486, 487, 488}, OressaDisplay, GrothaSilhouetteDraw, nullptr};
const Variant kVendra0 = {{PLBASE_HEROINE, VENDRA0_ID, 2275, "VENDRA0TEX", "VENDRA0MDL.PRS",
    "VENDRA0MTN.PRS"}, nullptr, "C0_EFFTEX", &Vendra0MotionTable, {0, 0, 0}, Vendra0Display,
    GrothaSilhouetteDraw, Vendra0DisplayLate};
// clang-format on

// The lives-icon lists: of the base character for Grotha and Vireen, of the character id for
// Oressa. Vendra0 has none of its own.
KZS_TEXTURE_NAME IconNames[3] = {
    {"zanki_grotha", 0, nullptr},
    {"zanki_vireen", 0, nullptr},
    {"zanki_oressa", 0, nullptr},
};
KZS_TEXTURE_LIST IconLists[3] = {{&IconNames[0], 1}, {&IconNames[1], 1}, {&IconNames[2], 1}};
// Entry i is the id that owns IconLists[i], so both arrays must keep the same order.
constexpr s8 kIconIds[3] = {GROTHA_ID, VIREEN_ID, ORESSA_ID};

KZS_TEXTURE_LIST* IconListOf(s32 charId) {
    return FigureOfCharId(IconLists, kIconIds, charId);
}

// The body and four attack spheres, shared by all variants (spheres 1-4 start switched off by
// the first frame's attack step).
constexpr ColliShape kShapes[5] = {
    {0, COLLI_FORM_BODY, 7, 0xE0, 0x420, {0.0f, 1.0f, 0.0f}, 4.0f, 4.0f, 0.65f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x72, 0xE9, 0x430, {0.0f, 0.0f, 0.0f}, 8.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x72, 0xE9, 0x430, {0.0f, 0.0f, 0.0f}, 4.5f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x72, 0xE0, 0x430, {0.0f, 0.0f, 0.0f}, 2.75f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x72, 0xED, 0x430, {0.0f, 0.0f, 0.0f}, 30.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
};

// A missing model gives null, and so does a model without a child when the child is asked for.
KZS_OBJECT* NodeOf(s16 model, bool child) {
    KZS_OBJECT* o = gro::Model(model);
    return o && child ? o->child : o;
}

// Returns null when the node is missing or the deformation cannot be made; the caller stores that
// as it is, since DeformRelease skips null.
ModelDeform* DeformMake(const DeformSpec& s) {
    KZS_OBJECT* node = NodeOf(s.model, s.child);
    if (!node) return nullptr;
    ModelDeform* d = ModelDeformCreate(node);
    if (!d) return nullptr;
    d->mode = s.mode;
    d->amplitude = 0.4f;
    d->speed = 1024;
    d->phase = s.phaseStep;
    d->target1 = NodeOf(s.follow, s.followChild);
    return d;
}

// Needs the model file loaded and the costume already set. Vendra0 falls to the default and gets
// no deformation.
void DeformsCreate(GrothaWork* gw, s32 player) {
    switch (gw->head.charId) {
    case GROTHA_ID:
        gw->deform1 = DeformMake({156, true, 15, 0, 166, false});
        break;
    case ORESSA_ID:
        gw->deform1 = DeformMake({496, true, 15, 0, 501, false});
        break;
    case VIREEN_ID:
        // The mask keeps the index at 0 or 1 for higher player numbers. This tests the raw
        // setting, which also counts in one-player play, where CostumeOf gives 0.
        if (PlayerAltCostume[player & 1] == 0) gw->deform3 = DeformMake({174, true, 14, 0x3000, 174, true});
        gw->deform2 = DeformMake({174, false, 13, 0x3000, 174, false});
        // Tests the costume in the record, so only the H costume goes without this one.
        if (gw->head.costume != 2) gw->deform1 = DeformMake({186, true, 17, 0, 186, true});
        break;
    default:
        break;
    }
}

// Takes the pointer by reference and clears it, so a second call does nothing. The deformation's
// contents are released before its own block.
void DeformRelease(ModelDeform*& d, s32 line) {
    if (!d) return;
    ModelDeformFree(d);
    MemFreeG(d, kSource, line);
    d = nullptr;
}

// The costume of a player in two-player play: 0 none, 1 B, 2 H, 3 X (any value above 2).
s32 CostumeOf(s32 player) {
    // The range test also keeps the table index valid, as player numbers can go up to 7. A stored
    // 2 stays 2, while 5 becomes 3.
    if (!TwoPlayerMode || player < 0 || player > 1) return 0;
    const u8 c = PlayerAltCostume[player];
    return c > 2 ? 3 : c;
}

void Create(const Variant& v, s32 player, bool alternate) {
    SearchEmeraldsGameCreate();
    Task* task = FigureVariantTask(v, player, PLAYER_MAX - 1, "Treasure-hunter", GrothaExec,
                                   "GrothaTheTessik", sizeof(GrothaWork), kSource);
    // Nothing has been loaded or registered by this function yet, so leaving here needs no
    // cleanup.
    if (!task) return;
    GrothaWork* gw = reinterpret_cast<GrothaWork*>(PlayerWorkOfTask(task));
    PlayerWork* pw = &gw->head;
    TaskData1* d = task->data1;
    pw->actCount = 0;
    FigureRegister(task, player, *v.table, kShapes, 5);
    const s32 costume = alternate || !v.costumeLetter ? 0 : CostumeOf(player);
    if (costume) {
        char tex[32], model[32];
        // Costume 2 of Grotha picks H, giving HGROTHTEX and HGROTHMDL.PRS. The motion file below
        // has no lettered form and is shared by all costumes.
        const char letter = v.costumeLetter[costume - 1];
        snprintf(tex, sizeof(tex), "%c%s", letter, v.tex);
        snprintf(model, sizeof(model), "%c%s", letter, v.model);
        gw->texList = TexArchiveLoadNew(tex);
        gw->modelFile = PlayerModelFileLoad(model);
        pw->costume = (s8)costume;
    } else {
        gw->texList = TexArchiveLoadNew(v.tex);
        gw->modelFile = PlayerModelFileLoad(v.model);
    }
    gw->effTexList = TexArchiveLoadNew(v.effTex);
    FigureIconsLoad(IconListOf(v.charId));
    gw->motionFile = PlayerMotionFileLoad(v.motion);
    PlayerMotionStep(&pw->motion);
    // A zero first node skips the look-at setup, as for Vendra0.
    if (v.look[0])
        PlayerLookCreate(player, gro::Model(v.look[0]), gro::Model(v.look[1]), gro::Model(v.look[2]));
    DeformsCreate(gw, player);
    // Starts both previous positions at the body, so the first movement measured from them does
    // not begin at an unrelated point.
    gw->deformPos1 = gw->deformPos2 = d->pos;
    PlayerOverlayAttach(player);
    ObjectMizuikiCreate(player);
    task->dest = GrothaDestroy;
    task->disp = v.disp;
    task->dispExtra = v.dispExtra;
    task->disp2 = v.disp2;
    if (v.charId == VIREEN_ID) {
        gw->faceState = 3;
        gw->faceMotion = costume == 1 ? 209 : 207;
        gw->faceFrame = 0.0f;
    } else if (v.charId == VENDRA0_ID) {
        // For this variant the field is the water skin frame, so the skin starts at frame 3 of
        // 0-13.
        gw->faceState = 3;
        gw->faceMotion = 0;
        gw->faceFrame = 0.0f;
    }
    gw->digOutPos = {0.0f, 0.0f, 0.0f};
    // The bits follow the base character, not the id, so Oressa uses the hunter's pair and Vendra0
    // the heroine's.
    const u32 dig = v.baseChar == PLBASE_HUNTER ? 0x400u : 0x2000000u;
    const u32 breaking = v.baseChar == PLBASE_HUNTER ? 0x1000u : 0x8000000u;
    // Demo play is tested first and wins over two-player play. Each branch replaces the whole
    // upgrade set: a hunter in two-player play on stage 44 gets 0x1400, on other stages 0x400.
    // When no branch applies, the upgrades stay as they were.
    if (DemoKind) {
        pw->upgrades = dig;
    } else if (TwoPlayerMode) {
        pw->upgrades = dig | (StageNumber == 44 ? breaking : 0u);
    } else if (StageNumber == 33 && player == 1) {
        pw->upgrades = 0;
    }
}

} // namespace

void CreateGrotha(s32 player) {
    if (FigureAltCharacter(player)) {
        CreateOressa(player);
        return;
    }
    Create(kGrotha, player, false);
}

void CreateVireen(s32 player) {
    if (FigureAltCharacter(player)) {
        CreateVendra0(player);
        return;
    }
    Create(kVireen, player, false);
}

// Does not test the alternate flag, so a direct call always makes this variant, and always in
// costume 0.
void CreateOressa(s32 player) {
    Create(kOressa, player, true);
}

void CreateVendra0(s32 player) {
    Create(kVendra0, player, true);
}

void GrothaDestroy(Task* task) {
    GrothaWork* gw = reinterpret_cast<GrothaWork*>(PlayerWorkOfTask(task));
    if (!gw) return;
    DeformRelease(gw->deform1, 6250);
    DeformRelease(gw->deform2, 6251);
    DeformRelease(gw->deform3, 6252);
    // The record must still be readable after this call, because the texture lists, character id
    // and file blocks are taken from it below.
    FigureUnregister(task, &gw->head);
    FigureTexListFree(gw->texList, kSource, 6260);
    FigureTexListFree(gw->effTexList, kSource, 6260);
    FigureIconsRelease(IconListOf(gw->head.charId));
    FigureFilesFree(gw->modelFile, gw->motionFile);
}
