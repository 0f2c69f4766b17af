// Villain on foot: creation with its files, lives icons and collision shapes, the destructor and
// the placement of the body shapes (see drumlow.h).
#include "src/figure/drumlow/drumlow.h"

#include "port/texture_file.h"
#include "src/Kzutil/kztexture.h"
#include "src/a_window.h"
#include "src/c_colli.h"
#include "src/figure/figure_common.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/player_file.h"
#include "src/player_local.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/texture.h"

namespace {

const char* const kSource = "..\\..\\src\\figure\\drumlow\\drumlow.c";

KZS_TEXTURE_NAME IconNames[2] = {{"zanki_dru1", 0, nullptr}, {"zanki_dru2", 0, nullptr}};
// The count must match IconNames; the same list is used for loading and for release through
// kFiles.
KZS_TEXTURE_LIST IconList = {IconNames, 2};

// Body, centre and head, then the punch and kick spheres (off until action 60 needs them).
constexpr ColliShape kShapes[5] = {
    {0, 7, 7, 0xE0, 0x420, {0.0f, 1.0f, 0.0f}, 4.0f, 4.0f, 0.78f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 119, 0xE0, 0x420, {0.0f, 0.0f, 0.0f}, 3.5f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 119, 0xE0, 0x420, {0.0f, 0.0f, 0.0f}, 1.5f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 119, 0xE5, 0x420, {0.0f, 0.0f, 0.0f}, 3.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 119, 0xE5, 0x420, {0.0f, 0.0f, 0.0f}, 3.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
};

// What a module's files and drawing are, for the shared creation and destruction.
const FootFiles kFiles = {"DRUTEX", "DRUMDL.PRS", "DRUMTN.PRS", &IconList, kSource, 2079};

} // namespace

// Returns null for a bad player number or when no task could be made, in both cases before
// anything is registered or loaded. On success the caller does its own setup and then calls
// FootFinish.
PlayerWork* FootCreate(s32 player, const FootCreation& c) {
    if (player < 0 || player > 1) {
        GameLogWarn("On-foot creation (%s): player %d out of range", c.name, player);
        return nullptr;
    }
    Task* task =
        FigureTaskCreate(player, c.exec, c.name, c.size, c.files->source, c.line, c.baseChar, c.baseChar);
    if (!task) return nullptr;
    PlayerWork* pw = PlayerWorkOfTask(task);
    FigureRegister(task, player, c.table, c.shapes, c.shapeCount);
    // The file pointers lie beyond the common head, at places that differ per character, so the
    // character's own function supplies their addresses.
    FootFileSlots slots = c.slots(pw);
    *slots.texList = TexArchiveLoadNew(c.files->tex);
    FigureIconsLoad(c.files->icons);
    *slots.modelFile = PlayerModelFileLoad(c.files->model);
    *slots.motionFile = PlayerMotionFileLoad(c.files->motion);
    // Comes after the motion file is loaded, so the first step does not run ahead of its data.
    PlayerMotionStep(&pw->motion);
    return pw;
}

// Sets the destructor and draw routines last, so a character's extra parts, such as the fox's tail
// copies, are made before its draw routine is attached.
void FootFinish(s32 player, Task* task, TaskRoutine dest, TaskRoutine disp, TaskRoutine silhouette) {
    PlayerOverlayAttach(player);
    task->dest = dest;
    task->disp = disp;
    task->dispExtra = silhouette;
}

// The slots point into the player record, so that memory must still be there after
// FigureUnregister. A character with extra allocations frees them before calling this.
void FootDestroy(Task* task, PlayerWork* pw, const FootFiles& files, const FootFileSlots& slots) {
    FigureUnregister(task, pw);
    FigureTexListFree(*slots.texList, files.source, files.texFreeLine);
    FigureIconsRelease(files.icons);
    FigureFilesFree(*slots.modelFile, *slots.motionFile);
}

namespace {
// Gives addresses inside the record, not copies, so FootCreate can store the loaded files through
// them.
FootFileSlots DrumlowSlots(PlayerWork* pw) {
    DrumlowWork* dw = reinterpret_cast<DrumlowWork*>(pw);
    return {&dw->texList, &dw->modelFile, &dw->motionFile};
}
} // namespace

void CreateDrumlow(s32 player) {
    const FootCreation c = {
        DrumlowExec, "Drumlow", sizeof(DrumlowWork), 434, PLBASE_VILLAIN, DrumlowMotionTable, kShapes,
        5,           &kFiles,   DrumlowSlots};
    PlayerWork* pw = FootCreate(player, c);
    if (!pw) return;
    // Reached only after FootCreate succeeded, as the task is taken from PlayerTaskTbl.
    FootFinish(player, PlayerTaskTbl[player], DrumlowDestroy, DrumlowDisplay, DrumlowSilhouetteDraw);
}

void DrumlowDestroy(Task* task) {
    PlayerWork* pw = PlayerWorkOfTask(task);
    if (pw) FootDestroy(task, pw, kFiles, DrumlowSlots(pw));
}

// Moves just the first three shapes and does nothing if fewer exist; the punch and kick spheres
// are not touched here.
void DrumlowShapesPlace(TaskData1* data1, PlayerWork* pw) {
    if (!data1 || !data1->colli || !data1->colli->shapes || data1->colli->shapeCount < 3) return;
    // The order must match kShapes: body, centre, head. The body height is fixed, while the other
    // two come from the physics values.
    const f32 heights[3] = {4.0f, pw->phys.centerHeight, pw->phys.headHeight};
    for (s32 i = 0; i < 3; ++i)
        data1->colli->shapes[i].centre = FigureBodyPoint(data1, heights[i]);
}
