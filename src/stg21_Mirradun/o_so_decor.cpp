// Stage 21's pot, box, grave, flags, flag stand and ruined columns (see o_so_decor.h). Their
// models, texture lists and the pot's and the box's piece trees come from the data module (a
// missing model is not drawn, a missing piece tree throws no pieces), and so does the walkable
// column's land template.
#include "src/stg21_Mirradun/o_so_decor.h"

#include <cstdlib>

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/BossGolemE/golem_e.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_models.h"
#include "src/stg23_Ulmaro/o_ul_objects.h"
#include "src/stg09_pibboprison/o_pi_props.h"
#include "src/OBJECT/o_modmod.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
// In the pot's index field this value means that no action is requested; any other value is taken
// over as the new action by the pot's exec.
constexpr u8 kNone = 255;
// Shared by every pot and refilled at each burst. The 5 here has to agree with the count PotParts
// and Stg21TsuboBurst pass, as the 4 of the box's list does with BoxParts and HakoBreak.
CrashPart g_potParts[5] = {};
CrashPart g_boxParts[4] = {};

// Row numbers into kDecorNames, so both must keep the same order. The pairs STAND0/STAND1 and
// FENCE0/FENCE1, and their _TEX pairs, must stay adjacent, because the draws reach the second look
// by adding 1 to the first row.
enum : s32 {
    D_TSUBO, D_TSUBO_TEX, D_HAKO, D_HAKO_TEX, D_HAKO_BROKEN, D_HAKO_BROKEN_TEX, D_GRAVE, D_GRAVE_TEX, D_HATADAI,
    D_HATADAI_TEX, D_PILLAR2, D_PILLAR2_TEX, D_PILLAR3, D_PILLAR3_TEX, D_PILLAR4, D_PILLAR4_TEX, D_CLOTH, D_POLE, D_POLE_TEX, D_STAND0, D_STAND1, D_STAND0_TEX, D_STAND1_TEX, D_TSUBO_PARTS, D_HAKO_PARTS,
    D_CORNER, D_CORNER_TEX, D_FENCE0, D_FENCE1, D_FENCE0_TEX, D_FENCE1_TEX, D_COUNT
};
// One export name per enum row, in the enum's order. A name put in the wrong place would draw one
// object's model or textures for another.
const char* const kDecorNames[D_COUNT] = {
    "object_stg21_tsubo",        "texlist_stg21_tsubo",        "object_stg21_hako",
    "texlist_stg21_hako",        "object_stg21_hako_broken",   "texlist_stg21_hako_broken",
    "object_stg21_grave",        "texlist_stg21_grave",        "object_stg21_hatadai",
    "texlist_stg21_hatadai",     "object_stg21_pillar2",       "texlist_stg21_pillar2",
    "object_stg21_pillar3",      "texlist_stg21_pillar3",      "object_stg21_pillar4",
    "texlist_stg21_pillar4",     "object_stg21_hata_cloth",
    "object_stg21_hata_pole",    "texlist_stg21_hata_pole",    "object_stg21_hata2_stand0",
    "object_stg21_hata2_stand1", "texlist_stg21_hata2_stand0", "texlist_stg21_hata2_stand1",
    "object_stg21_tsubo_parts",  "object_stg21_hako_parts",    "object_stg21_corner",
    "texlist_stg21_corner",      "object_stg21_fence0",        "object_stg21_fence1",
    "texlist_stg21_fence0",      "texlist_stg21_fence1"};
DataExportTable<D_COUNT> g_decor = {kDecorNames, "stage 21 decor"};

// Each of the cloth's 90 frames has a texture list of its own (the frame's name in the data
// module); a frame whose list is missing is not drawn, said once per loaded module.
const char* const kClothLists[HATA_FRAMES] = {
    "texlist_stg21_hata_cloth00", "texlist_stg21_hata_cloth01", "texlist_stg21_hata_cloth02", "texlist_stg21_hata_cloth03", "texlist_stg21_hata_cloth04", "texlist_stg21_hata_cloth05",
    "texlist_stg21_hata_cloth06", "texlist_stg21_hata_cloth07", "texlist_stg21_hata_cloth08", "texlist_stg21_hata_cloth09", "texlist_stg21_hata_cloth10", "texlist_stg21_hata_cloth11",
    "texlist_stg21_hata_cloth12", "texlist_stg21_hata_cloth13", "texlist_stg21_hata_cloth14", "texlist_stg21_hata_cloth15", "texlist_stg21_hata_cloth16", "texlist_stg21_hata_cloth17",
    "texlist_stg21_hata_cloth18", "texlist_stg21_hata_cloth19", "texlist_stg21_hata_cloth20", "texlist_stg21_hata_cloth21", "texlist_stg21_hata_cloth22", "texlist_stg21_hata_cloth23",
    "texlist_stg21_hata_cloth24", "texlist_stg21_hata_cloth25", "texlist_stg21_hata_cloth26", "texlist_stg21_hata_cloth27", "texlist_stg21_hata_cloth28", "texlist_stg21_hata_cloth29",
    "texlist_stg21_hata_cloth30", "texlist_stg21_hata_cloth31", "texlist_stg21_hata_cloth32", "texlist_stg21_hata_cloth33", "texlist_stg21_hata_cloth34", "texlist_stg21_hata_cloth35",
    "texlist_stg21_hata_cloth36", "texlist_stg21_hata_cloth37", "texlist_stg21_hata_cloth38", "texlist_stg21_hata_cloth39", "texlist_stg21_hata_cloth40", "texlist_stg21_hata_cloth41",
    "texlist_stg21_hata_cloth42", "texlist_stg21_hata_cloth43", "texlist_stg21_hata_cloth44", "texlist_stg21_hata_cloth45", "texlist_stg21_hata_cloth46", "texlist_stg21_hata_cloth47",
    "texlist_stg21_hata_cloth48", "texlist_stg21_hata_cloth49", "texlist_stg21_hata_cloth50", "texlist_stg21_hata_cloth51", "texlist_stg21_hata_cloth52", "texlist_stg21_hata_cloth53",
    "texlist_stg21_hata_cloth54", "texlist_stg21_hata_cloth55", "texlist_stg21_hata_cloth56", "texlist_stg21_hata_cloth57", "texlist_stg21_hata_cloth58", "texlist_stg21_hata_cloth59",
    "texlist_stg21_hata_cloth60", "texlist_stg21_hata_cloth61", "texlist_stg21_hata_cloth62", "texlist_stg21_hata_cloth63", "texlist_stg21_hata_cloth64", "texlist_stg21_hata_cloth65",
    "texlist_stg21_hata_cloth66", "texlist_stg21_hata_cloth67", "texlist_stg21_hata_cloth68", "texlist_stg21_hata_cloth69", "texlist_stg21_hata_cloth70", "texlist_stg21_hata_cloth71",
    "texlist_stg21_hata_cloth72", "texlist_stg21_hata_cloth73", "texlist_stg21_hata_cloth74", "texlist_stg21_hata_cloth75", "texlist_stg21_hata_cloth76", "texlist_stg21_hata_cloth77",
    "texlist_stg21_hata_cloth78", "texlist_stg21_hata_cloth79", "texlist_stg21_hata_cloth80", "texlist_stg21_hata_cloth81", "texlist_stg21_hata_cloth82", "texlist_stg21_hata_cloth83",
    "texlist_stg21_hata_cloth84", "texlist_stg21_hata_cloth85", "texlist_stg21_hata_cloth86", "texlist_stg21_hata_cloth87", "texlist_stg21_hata_cloth88", "texlist_stg21_hata_cloth89",
};
// One lookup result per cloth frame, each stamped with the module generation it was made for.
DataExportCache g_clothLists[HATA_FRAMES] = {};
u32 g_clothWarned = 0; // the module generation whose missing frame lists were said

// Gives the texture list of cloth frame f, or null when f is outside 0 to 89 or the module lacks
// the list. The export is looked up again only when the module generation has changed, so a
// pointer from a previously loaded module is not reused; a failed lookup is remembered as well and
// is not repeated each time the frame comes round.
KZS_TEXTURE_LIST* ClothList(s32 f) {
    if (f < 0 || f >= HATA_FRAMES) return nullptr;
    DataExportCache& c = g_clothLists[f];
    if (c.generation != DataLibraryGeneration) {
        c.generation = DataLibraryGeneration;
        c.object = GetDataExport(kClothLists[f]);
        // All frames share one warning stamp, so with several lists missing only the first one met
        // is named in the log for that generation.
        if (!c.object && g_clothWarned != DataLibraryGeneration) {
            g_clothWarned = DataLibraryGeneration;
            GameLogWarn("stage 21 flag: cloth frame list \"%s\" is not in the data module; such frames are "
                        "not drawn",
                        kClothLists[f]);
        }
    }
    // The frame's list binds by name to the stage's loaded texture tables, as every texture list
    // looked up through its cache does.
    auto* list = static_cast<KZS_TEXTURE_LIST*>(c.object);
    // Binding is done on every call, not just after a fresh lookup, since the stage's texture
    // tables can change while the cached list stays the same.
    TexTableListBind(list);
    return list;
}

// The piece lists of the pot and the box from their piece trees (with the object's texture list
// when it holds its textures; without, the pieces fly unseen).
const CrashPart* PotParts() {
    // The array is rebuilt on each call, so it follows the module and the texture state at the
    // moment of the burst.
    StagePartsFromTree(g_potParts, 5, g_decor.Object(D_TSUBO_PARTS), g_decor.ListLoaded(D_TSUBO_TEX));
    return g_potParts;
}
const CrashPart* BoxParts() {
    StagePartsFromTree(g_boxParts, 4, g_decor.Object(D_HAKO_PARTS), g_decor.ListLoaded(D_HAKO_TEX));
    return g_boxParts;
}

// Push, translate to the object and (with turn) rotate Y by its facing; false when the stack is full.
bool Place(const TaskData1* d, bool turn = true) {
    // A false return leaves nothing pushed, so callers pop only after a true one; popping after a
    // failure would remove someone else's matrix.
    if (!kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (turn && d->ang[1]) kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    return true;
}

// A box by its centre and half sizes. Box(0, 7.5, 0, 10, 7.5, 10) stands on the object's origin
// and reaches y 15, with sides of 20.
ColliShape Box(f32 cx, f32 cy, f32 cz, f32 hx, f32 hy, f32 hz) {
    return {0, COLLI_FORM_BOX, 0x77, 0x0C, 0x2000, {cx, cy, cz}, hx, hy, hz, 0, {0, 0, 0}};
}
// An upright shape by centre, radius and half height, so a centre y equal to h puts its foot on
// the origin. The form is a parameter because one column uses the segment form with the same
// numbers.
ColliShape Cylinder(u8 form, f32 cx, f32 cy, f32 cz, f32 r, f32 h) {
    return {0, form, 0x77, 0x0C, 0x2000, {cx, cy, cz}, r, h, 0.0f, 0, {0, 0, 0}};
}
// The size parameter as a SET number: one that is no number or infinite is the plain size 1.
f32 SizeOf(const TaskData1* d) {
    // The SET entry stores the size as an offset from 1: 0 gives the plain size, 0.5 gives 1.5.
    return SetParamFloat(d->scale.x) + 1.0f;
}
// The box's next action, kept in the task's user word as a signed number; negative means none. The
// flags use the same word for their starting frame, so this is for box tasks only.
s32& Pending(Task* t) {
    return *reinterpret_cast<s32*>(&t->userWord);
}
// Shapes with every centre and size times s, attached with list kind 4.
void AttachScaled(Task* task, ColliShape* shapes, s32 count, f32 s) {
    // The caller's array is changed in place, so it must be a writable copy used once. At size 2 a
    // column with centre y 50, radius 10 and half height 50 becomes 100, 20 and 100, and its foot
    // stays at 0.
    for (s32 i = 0; i < count; i++) {
        ColliShape& c = shapes[i];
        c.centre = {c.centre.x * s, c.centre.y * s, c.centre.z * s};
        c.a *= s;
        c.b *= s;
        c.c *= s;
    }
    ColliAttach(task, shapes, count, 4);
}
// Common start of the creators. On false no routine has been set and the creator must return at
// once. On true the display and destroy routines are empty ones, so a creator only overrides those
// it needs.
bool Start(Task* task, TaskRoutine exec) {
    if (!task->data1 || ComObjCull(task)) return false;
    task->exec = exec;
    task->disp = NullRoutine;
    task->dest = NullRoutine;
    return true;
}
void Pieces(Task* task, const CrashPart* parts, s32 count, f32 raise) {
    const TaskData1* d = task->data1;
    // A missing piece tree shows as an empty first entry, and then nothing is thrown.
    if (!parts || !parts[0].model) return;
    // The ground is searched from 1 above the point where the pieces start, so the height found
    // belongs to the floor under the burst and not to one under the object's base alone.
    const f32 h = LandGetGroundHeight(d->pos.x, d->pos.y + raise + 1.0f, d->pos.z, nullptr);
    const KZS_VECTOR at = {d->pos.x, d->pos.y + raise, d->pos.z};
    const KZS_VECTOR up = {0.0f, 0.25f, 0.0f};
    CrashPiecesFromList(&at, (KZS_ANGLE)d->ang[1], parts, count, 0.7f, 0.35f, &up, h, 0x50);
}
// The lookup is kept in a static cache shared by all columns of this kind.
const KZS_OBJECT* ColumnTemplate() {
    static DataExportCache column;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&column, "object_stg21_cl_pillar4", "PILLAR4"));
}
} // namespace

void Stg21TsuboCreate(Task* task) {
    if (!Start(task, Stg21TsuboExec)) return;
    task->disp = Stg21TsuboDraw;
    // Radius 5, from the origin up to y 15. The pot ignores the size parameter, both here and in
    // its draw.
    const ColliShape shape = {0, COLLI_FORM_CYLINDER, 0x77, 0x04, 0x4400, {0.0f, 7.5f, 0.0f}, 5.0f, 7.5f, 0.0f,
                              0, {0, 0, 0}};
    ColliAttach(task, &shape, 1, 4);
    task->data1->action = 0;
    // Must be set before the first exec, which would otherwise take whatever index holds as a
    // requested action.
    task->data1->index = kNone;
}

// Runs an intact pot: it either bursts when struck or enlists its shape for this frame's
// collision. With a nonzero action it does neither, so such a pot is neither solid nor breakable.
void Stg21TsuboExec(Task* task) {
    TaskData1* d = task->data1;
    if (ComObjCull(task)) return;
    // A request is consumed once: it moves into action and index goes back to empty.
    if (d->index != kNone) {
        d->action = d->index;
        d->index = kNone;
    }
    if (d->action != 0) return;
    if (GolemEStruckBy(task))
        Stg21TsuboBurst(task);
    else
        ColliEnlist(task);
}

// Throws the pieces and retires the pot. Both SET flags are cleared so that the entry no longer
// counts as alive or allowed to spawn; a pot without a SET entry skips that.
void Stg21TsuboBurst(Task* task) {
    TaskData1* d = task->data1;
    Pieces(task, PotParts(), 5, 2.0f);
    SeStartAt(4, &d->pos, nullptr, 0, 50);
    if (task->setStatus) task->setStatus->flags &= (u16)~(SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE);
    // The task is not released here but by its next exec, and the nonzero action keeps the draw
    // from showing the pot until then.
    d->action = 1;
    task->exec = TaskRelease;
}

void HakoCreate(Task* task) {
    if (!Start(task, HakoExec)) return;
    task->disp = HakoDraw;
    TaskData1* d = task->data1;
    // A nonzero user byte was left by HakoBreak, so a respawned box starts broken with the low
    // shape, 15 high instead of 30.
    const bool broken = task->setStatus && task->setStatus->userByte;
    const ColliShape shape = broken ? Box(0, 7.5f, 0, 10, 7.5f, 10) : Box(0, 15, 0, 10, 15, 10);
    ColliAttach(task, &shape, 1, 4);
    d->action = broken ? HAKO_BROKEN : HAKO_WHOLE;
    Pending(task) = -1;
}

// Breaking takes two execs: the one that sees the hit throws the pieces and swaps the shape, and
// the next one changes the action. Until then the draw still picks the whole model.
void HakoExec(Task* task) {
    TaskData1* d = task->data1;
    if (ComObjCull(task)) return;
    if (Pending(task) >= 0) {
        d->action = (u8)Pending(task);
        Pending(task) = -1;
    }
    if (d->action == HAKO_WHOLE) {
        // Tested only while whole, so the stump cannot break again; it just stays solid.
        if (Task* by = GolemEStruckBy(task)) {
            HakoBreak(task);
            Pending(task) = HAKO_BROKEN;
            by->data1->status |= 0x4;
            // Leaves without enlisting, so the new stump first enters collision on the following
            // exec.
            return;
        }
    }
    ColliEnlist(task);
}

// Does the effects, the shape swap and the SET record, but leaves the action alone; the caller
// must queue HAKO_BROKEN, or the box would stay whole and break again.
void HakoBreak(Task* task) {
    TaskData1* d = task->data1;
    Pieces(task, BoxParts(), 4, 16.0f);
    SeStartAt(5, &d->pos, nullptr, 0, 50);
    // The tall shape has to go before the stump is attached in its place.
    ColliDetach(task);
    const ColliShape stump = Box(0, 7.5f, 0, 10, 7.5f, 10);
    ColliAttach(task, &stump, 1, 4);
    if (task->setStatus) task->setStatus->userByte = 1;
}

void GraveCreate(Task* task) {
    if (!Start(task, SetObjExecCullEnlist)) return;
    task->disp = GraveDraw;
    // The block reaches y 55. The remaining six entries start zeroed and are filled below before
    // anything is attached.
    ColliShape shapes[7] = {Box(0, 27.5f, 0, 25, 27.5f, 50)};
    const f32 xs[2] = {20.0f, -20.0f}, zs[3] = {45.0f, 0.0f, -45.0f};
    // Two rows of three posts standing on the block, from y 55 to 80. i / 3 picks the row and i %
    // 3 the place in it: i = 4 gives x -20, z 0.
    for (s32 i = 0; i < 6; i++) shapes[1 + i] = Cylinder(COLLI_FORM_CYLINDER, xs[i / 3], 67.5f, zs[i % 3], 5, 12.5f);
    AttachScaled(task, shapes, 7, SizeOf(task->data1));
}

void Stg21HataCreate(Task* task) {
    if (!Start(task, ObjectDeleteOutOfRange)) return;
    task->disp = Stg21HataDraw;
    // A random starting frame, so that neighbouring flags do not wave in step. A random value of
    // 16384 gives 45.
    task->userWord = (u32)((f32)GameRandom() / 32768.0f * (f32)HATA_FRAMES);
}

void Stg21Hata2Create(Task* task) {
    Stg21HataCreate(task);
    // The display routine tells whether the shared creation succeeded; after a failed start it is
    // left untouched.
    if (task->disp == Stg21HataDraw) task->disp = Stg21Hata2Draw;
}

s32 Stg21HataFrame(const Task* task, u32 n) {
    // The flag's own start plus the running count, wrapped to the 90 frames: start 80 and count 15
    // give frame 5.
    return (s32)((task->userWord + n) % HATA_FRAMES);
}

void HatadaiCreate(Task* task) {
    if (!Start(task, SetObjExecCullEnlist)) return;
    task->disp = HatadaiDraw;
    ColliShape shape = Cylinder(COLLI_FORM_CYLINDER, 0, 50, 0, 10, 50);
    AttachScaled(task, &shape, 1, SizeOf(task->data1));
}

void Pillar2Create(Task* task) {
    if (!Start(task, SetObjExecCullEnlist)) return;
    task->disp = Pillar2Draw;
    // The segment form goes with a column that can lean: its draw turns it about Z and X instead
    // of by heading.
    ColliShape shape = Cylinder(COLLI_FORM_SEGMENT, 0, 80, 0, 15, 80);
    AttachScaled(task, &shape, 1, SizeOf(task->data1));
}

void Pillar3Create(Task* task) {
    if (!Start(task, SetObjExecCullEnlist)) return;
    task->disp = Pillar3Draw;
    // A beam from y 120 to 155 lying along z on three columns, each 120 high, at z 0, 85 and -85.
    ColliShape shapes[4] = {Box(0, 137.5f, 0, 14, 17.5f, 100), Cylinder(COLLI_FORM_CYLINDER, 0, 60, 0, 15, 60),
                            Cylinder(COLLI_FORM_CYLINDER, 0, 60, 85, 15, 60),
                            Cylinder(COLLI_FORM_CYLINDER, 0, 60, -85, 15, 60)};
    AttachScaled(task, shapes, 4, SizeOf(task->data1));
}

// This column can be walked on, so it takes a dynamic land object built from the template instead
// of attaching collision shapes. The land gets the same size and heading as the drawn model.
void Pillar4Create(Task* task) {
    if (!Start(task, Pillar4Exec)) return;
    task->disp = Pillar4Draw;
    // Gives the land back when the task ends; without it the land would outlast the column.
    task->dest = DynLandRelease;
    const TaskData1* d = task->data1;
    const f32 s = SizeOf(d);
    const KZS_VECTOR scale = {s, s, s};
    const KZS_ANGLE ang[3] = {0, (KZS_ANGLE)d->ang[1], 0};
    DynLandTake(task, ColumnTemplate(), 7u, &scale, ang, 1u);
}

void Pillar4Exec(Task* task) {
    TaskData1* d = task->data1;
    if (ComObjCull(task)) return;
    const KZS_OBJECT* node = DynLandSlot(task);
    // The land object's own position is used when there is one; a column that got none falls back
    // to the task's position.
    const KZS_VECTOR at = node ? KZS_VECTOR{node->pos[0], node->pos[1], node->pos[2]} : d->pos;
    // The radius grows with the column but the margin of 15 does not: size 1 gives 168, size 2
    // gives 321.
    ComObjNearBit(d, &at, 153.0f * SizeOf(d) + 15.0f);
}

// ---- Displays -----------------------------------------------------------------------------------
namespace {
// The row's texture list and its model drawn at the uniform size s (DrawModelUniform).
void UniformDraw(const TaskData1* d, s32 model, s32 list, bool turn = true) {
    KZS_CHUNK_MODEL* m = g_decor.RootModel(model);
    if (!m || !Place(d, turn)) return;
    // Without turn the heading is ignored and the object leans instead, about Z first and then X;
    // swapping the two would change the lean.
    if (!turn) {
        kzRotateZ(kzMatrixStack.current, (KZS_ANGLE)d->ang[2]);
        kzRotateX(kzMatrixStack.current, (KZS_ANGLE)d->ang[0]);
    }
    // A list that cannot be set skips only the model, and the pop below still runs.
    if (g_decor.SetList(list)) DrawModelUniform(m, SizeOf(d));
    kzPopMatrix();
}

// The cloth's frame f of its 90-frame set under frame f's own texture list, at size s; nothing
// without that list.
void ClothDraw(const Task* task, f32 s) {
    // The global frame count drives the cloth, so no exec has to advance it. The caller has
    // already placed the matrix.
    const s32 f = Stg21HataFrame(task, (u32)GameFrameCount);
    KZS_CHUNK_MODEL* cloth = StageChainFrameModel(g_decor.Object(D_CLOTH), f, HATA_FRAMES);
    KZS_TEXTURE_LIST* list = ClothList(f);
    if (!cloth || !DataTextureListHolds(list, "stage 21 flag")) return;
    kzSetTextureList(list);
    DrawModelUniform(cloth, s);
}
} // namespace

void Stg21TsuboDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (d->action != 0) return;
    KZS_CHUNK_MODEL* m = g_decor.RootModel(D_TSUBO);
    if (!m || !Place(d)) return;
    if (g_decor.SetList(D_TSUBO_TEX)) kzDrawModel(m);
    kzPopMatrix();
}

void HakoDraw(Task* task) {
    const TaskData1* d = task->data1;
    // Every action other than whole counts as broken.
    const bool broken = d->action != HAKO_WHOLE;
    KZS_CHUNK_MODEL* m = g_decor.RootModel(broken ? D_HAKO_BROKEN : D_HAKO);
    if (!m || !Place(d)) return;
    // The draw control bits are set for the broken model alone and cleared under the same
    // condition, so they do not leak into later draws.
    if (broken) DrawCtrlSet(0x2400);
    if (g_decor.SetList(broken ? D_HAKO_BROKEN_TEX : D_HAKO_TEX)) kzDrawModel(m);
    if (broken) DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void GraveDraw(Task* task) {
    UniformDraw(task->data1, D_GRAVE, D_GRAVE_TEX);
}

void HatadaiDraw(Task* task) {
    UniformDraw(task->data1, D_HATADAI, D_HATADAI_TEX);
}

void Pillar2Draw(Task* task) {
    UniformDraw(task->data1, D_PILLAR2, D_PILLAR2_TEX, false);
}

void Pillar3Draw(Task* task) {
    UniformDraw(task->data1, D_PILLAR3, D_PILLAR3_TEX);
}

void Pillar4Draw(Task* task) {
    // Set and cleared outside UniformDraw, so its early returns cannot leave the bits on.
    DrawCtrlSet(0x2400);
    UniformDraw(task->data1, D_PILLAR4, D_PILLAR4_TEX);
    DrawCtrlClear(0x2400);
}

void Stg21HataDraw(Task* task) {
    const TaskData1* d = task->data1;
    const f32 s = SizeOf(d);
    if (!Place(d)) return;
    // The cloth is drawn inside its own matrix level, so the pole below starts from the flag's
    // placement whatever the cloth's draw did to the matrix.
    if (kzPushMatrix()) {
        ClothDraw(task, s);
        kzPopMatrix();
    }
    if (KZS_CHUNK_MODEL* pole = g_decor.RootModel(D_POLE); pole && g_decor.SetList(D_POLE_TEX)) DrawModelUniform(pole, s);
    kzPopMatrix();
}

void Stg21Hata2Draw(Task* task) {
    const TaskData1* d = task->data1;
    const f32 s = SizeOf(d);
    // The SET entry's third scale value chooses between the two stands, and the same offset
    // selects model and texture list together.
    const s32 look = SetParamMod(d->scale.z, 2);
    if (!Place(d)) return;
    if (kzPushMatrix()) {
        if (KZS_CHUNK_MODEL* stand = g_decor.RootModel(D_STAND0 + look); stand && g_decor.SetList(D_STAND0_TEX + look))
            DrawModelUniform(stand, s);
        kzPopMatrix();
    }
    // Applied after the stand's level is popped, so only the cloth is tilted.
    kzRotateX(kzMatrixStack.current, 0x31C7);
    ClothDraw(task, s);
    kzPopMatrix();
}

// The corner and the fence keep stage 23's rules and shapes and draw stage 21's own models.
void Stg21CornerCreate(Task* task) {
    CornerCreate(task);
    // Only the display is replaced, and only when the shared creator installed its own; a corner
    // that failed to start is left as it is.
    if (task->disp == CornerDraw) task->disp = Stg21CornerDraw;
}

void Stg21CornerDraw(Task* task) {
    CornerModelDraw(task->data1, g_decor.RootModel(D_CORNER), g_decor.List(D_CORNER_TEX));
}

void Stg21FenceCreate(Task* task) {
    Stg23FenceCreate(task);
    if (task->disp == Stg23FenceDraw) task->disp = Stg21FenceDraw;
}

void Stg21FenceDraw(Task* task) {
    // The lowest bit of the third angle picks the look, so 4 draws the first fence and 5 the
    // second.
    const s32 look = task->data1->ang[2] & 1;
    FenceSegmentsDraw(task->data1, g_decor.RootModel(D_FENCE0 + look), g_decor.List(D_FENCE0_TEX + look));
}
