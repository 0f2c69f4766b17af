// Stage 23's weed WEED, fence FENCE, pot TSUBO and breakable wall WALL (see o_ul_objects.h).
#include <cmath>

#include "src/BossCommon/boss_draw.h"
#include "src/BossGolemE/golem_e.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/set.h"
#include "src/set_state.h"
#include "src/sound.h"
#include "src/stage_models.h"
#include "src/stg09_pibboprison/o_pi_props.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stg23_Ulmaro/o_ul_objects.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
// Held in data1's index while no state change is asked for. It lies outside the states 0 to 3, so
// a request for state 0 could still be told from no request.
constexpr u8 kNone = 255;
// The numbers double as column indices into the wall's model and texture tables, so their order
// has to match whole, cracked, broken there. Column 3 of those tables is the foot, not a picture
// of WALL_GONE, which is why the draw routine tests for a state below WALL_GONE before it indexes
// by state.
enum : s32 { WALL_WHOLE = 0, WALL_CRACKED = 1, WALL_BROKEN = 2, WALL_GONE = 3 };

// The parts lists of each look, made from the data module's piece trees.
CrashPart g_potParts[2][5] = {};
// WallCollapse passes this row length to StagePartsFromTree as a plain 9, as TsuboBurst passes 5
// for the pot's rows, so a change of size has to be made in both places.
CrashPart g_wallParts[2][9] = {};
DataExportCache g_potPieces[2], g_wallPieces[2];
const char* const kPotPieces[2] = {"object_stg23_tsubo0_pieces", "object_stg23_tsubo1_pieces"};
const char* const kWallPieces[2] = {"object_stg23_wall0_pieces", "object_stg23_wall1_pieces"};

// The two looks of each object, their texture lists and the wall's four models a look (whole,
// cracked, broken, foot), from the data module.
DataExportCache g_weed[2], g_weedTex[2], g_fence[2], g_fenceTex[2], g_pot[2], g_potTex[2], g_wall[2][4], g_wallTex[2];
const char* const kWeed[2] = {"object_stg23_weed0", "object_stg23_weed1"};
const char* const kWeedTex[2] = {"texlist_stg23_weed0", "texlist_stg23_weed1"};
const char* const kFence[2] = {"object_stg23_fence0", "object_stg23_fence1"};
const char* const kFenceTex[2] = {"texlist_stg23_fence0", "texlist_stg23_fence1"};
const char* const kPot[2] = {"object_stg23_tsubo0", "object_stg23_tsubo1"};
const char* const kPotTex[2] = {"texlist_stg23_tsubo0", "texlist_stg23_tsubo1"};
// Rows are looks and columns follow the wall's states, with the foot last. kWallModelTex has the
// same layout, and one pair of indices serves both.
const char* const kWall[2][4] = {
    {"object_stg23_wall0_whole", "object_stg23_wall0_cracked", "object_stg23_wall0_broken", "object_stg23_wall0_foot"},
    {"object_stg23_wall1_whole", "object_stg23_wall1_cracked", "object_stg23_wall1_broken", "object_stg23_wall1_foot"}};
const char* const kWallTex[2] = {"texlist_stg23_wall0", "texlist_stg23_wall1"};
// Each of a look's four models (whole, cracked, broken, foot) has a texture list of its own (the
// pieces take the look's list).
DataExportCache g_wallModelTex[2][4];
const char* const kWallModelTex[2][4] = {
    {"texlist_stg23_wall0_whole", "texlist_stg23_wall0_cracked", "texlist_stg23_wall0_broken",
     "texlist_stg23_wall0_foot"},
    {"texlist_stg23_wall1_whole", "texlist_stg23_wall1_cracked", "texlist_stg23_wall1_broken",
     "texlist_stg23_wall1_foot"}};

KZS_CHUNK_MODEL* Model(DataExportCache* cache, const char* name, const char* user) {
    return static_cast<KZS_CHUNK_MODEL*>(StageObjectModel(cache, name, user));
}
// At the position raised by raise, turned by the facing.
void Place(const TaskData1* d, f32 raise) {
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + raise, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
}

// The wall's land model, from the data module.
const KZS_OBJECT* WallTemplate() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_stg23_cl_wall", "WALL"));
}

// The wall's frames since its last accepted hit, kept in the task's own user word. It returns a
// reference, so callers reset it and count it up in place.
s32& Counter(Task* t) {
    return *reinterpret_cast<s32*>(&t->userWord);
}
// Folds a SET number into one of the two looks. The result indexes the two-entry tables directly,
// so the modulus has to stay equal to their row count.
u32 Look(f32 value) {
    return (u32)SetParamMod(value, 2);
}

// Asks what struck the object and, if dust is wanted, leaves twelve motionless puffs at the
// striker's position rather than at the object's own. The wall asks for dust and the pot does not.
bool Struck(Task* task, bool dust) {
    const Task* by = GolemEStruckBy(task);
    if (!by) return false;
    if (dust) {
        const KZS_VECTOR still = {0.0f, 0.0f, 0.0f};
        for (s32 i = 0; i < 12; i++) DustSpawn(&by->data1->pos, &still, 2.0f);
    }
    return true;
}

// Throws the parts from the object's place, turned by its facing. A count of zero, as when no
// piece could be made from the tree, throws nothing and leaves the rest of the caller's work
// unaffected. The ground is looked up from 10 above the position, so an object standing exactly on
// the floor still starts its search above it.
void Burst(Task* task, const CrashPart* parts, s32 count) {
    TaskData1* d = task->data1;
    if (count <= 0) return;
    const f32 ground = LandGetGroundHeight(d->pos.x, d->pos.y + 10.0f, d->pos.z, nullptr);
    const KZS_VECTOR up = {0.0f, 0.25f, 0.0f};
    CrashPiecesFromList(&d->pos, (KZS_ANGLE)d->ang[1], parts, count, 1.0f, 0.5f, &up, ground, 0x50);
}

// Moves a requested state from index to action and clears the request, so that each request is
// applied once.
void Pend(Task* task) {
    TaskData1* d = task->data1;
    if (d->index == kNone) return;
    d->action = d->index;
    d->index = kNone;
}

// A state the wall's last hit asked for in the frame before it was culled still reaches the SET
// status, so that it comes back in it (a collapsed wall stays gone).
void WallFree(Task* task) {
    SetStateKeep(task);
    DynLandRelease(task);
}
} // namespace

// The weed gets no collision shape, so it is only drawn. Its size is read here once, and the draw
// routine relies on that reading having been made.
void WeedCreate(Task* task) {
    if (!task->data1 || ComObjCull(task)) return;
    // The size is a SET number: one that is no number or infinite draws the plain tuft.
    SetParamScaleRead(task->data1, SET_X);
    task->disp = WeedDraw;
    task->exec = ObjectDeleteOutOfRange;
    task->dest = NullRoutine;
}

void WeedDraw(Task* task) {
    const TaskData1* d = task->data1;
    const u32 look = Look(d->scale.z);
    KZS_CHUNK_MODEL* model = Model(&g_weed[look], kWeed[look], "WEED");
    // The matrix push comes last in the test, so a missing model or texture list returns with
    // nothing pushed and the single pop below stays balanced. The pot's display is built the same
    // way.
    if (!model || !DataTextureListSetOnce(&g_weedTex[look], kWeedTex[look], "WEED") || !kzPushMatrix())
        return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    // The order Z, X, Y is part of the pose: a weed with more than one angle set would lean
    // another way if these calls were swapped.
    kzRotateZ(m, (KZS_ANGLE)d->ang[2]);
    kzRotateX(m, (KZS_ANGLE)d->ang[0]);
    kzRotateY(m, (KZS_ANGLE)d->ang[1]);
    // The SET value is an addition to the normal size: 0 draws at 1.0, 0.5 at 1.5 and -0.5 at half
    // size.
    DrawModelUniform(model, d->scale.x + 1.0f);
    kzPopMatrix();
}

namespace {
// Whether the count's whole part passes the cap (tested on the float, so that a value beyond any
// integer is capped too before it is made one).
bool FenceOverCap(f32 param) {
    // The limit is 101 and not 100, because a value such as 100.9 still has the whole part 100 and
    // needs no capping. From 101 up, or -101 down, the count is capped.
    const f32 over = (f32)(FENCE_MAX_SEGMENTS + 1);
    return param >= over || param <= -over;
}
} // namespace

// Quiet: the displays ask for the count every frame; the creation says a capped count.
s32 FenceSegments(f32 param) {
    // The sign survives the cap since it gives the direction the fence runs in: -250 becomes -100,
    // not 100.
    if (FenceOverCap(param)) return param < 0.0f ? -FENCE_MAX_SEGMENTS : FENCE_MAX_SEGMENTS;
    return SetParamInt(param);
}

// Works out the box that covers what FenceSegmentsDraw draws, with segments 50 wide and the first
// one centred on the object. For 3 the half width is 75 and the centre 50, which spans -25 to 125;
// for -3 the centre is -50 and the span -125 to 25. Spacing changed in one of the two functions
// must be changed in the other.
void FenceBox(s32 d, f32* centreX, f32* halfWidth) {
    const s32 n = std::abs(d);
    *centreX = 0.0f;
    *halfWidth = 25.0f;
    // Counts of 0, 1 and -1 all keep the single-segment box, as the display also draws one segment
    // for 0.
    if (n <= 1) return;
    *halfWidth = 25.0f * (f32)n;
    *centreX = (f32)(n - 1) * 25.0f * (d > 0 ? 1.0f : -1.0f);
}

void Stg23FenceCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    task->disp = Stg23FenceDraw;
    task->exec = SetObjExecCullEnlist;
    task->dest = NullRoutine;
    if (FenceOverCap(d->scale.y))
        GameLogWarn("fence: %g segments capped at %d", (double)d->scale.y, FENCE_MAX_SEGMENTS);
    f32 cx, hw;
    FenceBox(FenceSegments(d->scale.y), &cx, &hw);
    // The centre height equals the half height, so the box stands on the object's own level and
    // reaches 40 above it. Only the centre x and the half width depend on the segment count.
    const ColliShape box = {0, COLLI_FORM_BOX, 0x77, 0x0C, 0x2000, {cx, 20.0f, 0.0f}, hw, 20.0f, 5.0f, 0, {0, 0, 0}};
    ColliAttach(task, &box, 1, 4);
}

void Stg23FenceDraw(Task* task) {
    // The fence takes its look from the lowest bit of its Z angle, unlike the weed, pot and wall,
    // which use scale z. That angle is therefore not a tilt here, and Place turns the fence by its
    // Y angle alone.
    const s32 look = task->data1->ang[2] & 1;
    FenceSegmentsDraw(task->data1, Model(&g_fence[look], kFence[look], "FENCE"),
                      static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_fenceTex[look], kFenceTex[look], "FENCE")));
}

void FenceSegmentsDraw(const TaskData1* d, KZS_CHUNK_MODEL* model, KZS_TEXTURE_LIST* list) {
    // Without its texture list, or its textures, the fence would draw with whatever list an earlier
    // display left current, or untextured.
    if (!d || !model || !DataTextureListHolds(list, "FENCE") || !kzPushMatrix()) return;
    const s32 n = FenceSegments(d->scale.y);
    // Set after the last early return, so the matching clear at the end is reached whenever this
    // has run.
    DrawCtrlSet(0x2400);
    Place(d, 0.0f);
    kzSetTextureList(list);
    // A count of 0 also gets the negative step, which does no harm because its one segment is
    // drawn before the first move.
    const f32 step = n > 0 ? 50.0f : -50.0f;
    const s32 count = n == 0 ? 1 : std::abs(n);
    // Each move adds to the matrix already turned by Place, so the row follows the fence's facing.
    // With -3 the segments stand at 0, -50 and -100. The move after the last segment is dropped by
    // the pop.
    for (s32 i = 0; i < count; i++) {
        kzDrawModel(model);
        kzTranslate(kzMatrixStack.current, step, 0.0f, 0.0f);
    }
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void TsuboCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    task->disp = TsuboDraw;
    task->exec = TsuboExec;
    task->dest = NullRoutine;
    const ColliShape shape = {0, COLLI_FORM_CYLINDER, 0x77, 0x04, 0x4400, {0.0f, 10.0f, 0.0f}, 7.0f, 10.0f, 0.0f,
                              0, {0, 0, 0}};
    ColliAttach(task, &shape, 1, 4);
    d->action = 0;
    d->index = kNone;
}

// A whole pot is either burst or entered for collision in a given frame, so the frame that breaks
// it no longer enlists it.
void TsuboExec(Task* task) {
    TaskData1* d = task->data1;
    if (ComObjCull(task)) return;
    Pend(task);
    if (d->action != 0) return;
    if (Struck(task, false))
        TsuboBurst(task);
    else
        ColliEnlist(task);
}

// Throws the pieces, then marks the SET entry, and only then gives up the task. The set status is
// tested because a pot may have none. The release waits for the next exec, and action 1 keeps
// TsuboDraw from showing the whole pot beside its pieces until then.
void TsuboBurst(Task* task) {
    TaskData1* d = task->data1;
    const u32 look = Look(d->scale.z);
    KZS_TEXTURE_LIST* tex = DataTextureListLoaded(&g_potTex[look], kPotTex[look], "TSUBO"); // none: unseen
    const auto* pieces = static_cast<const KZS_OBJECT*>(DataExportOnce(&g_potPieces[look], kPotPieces[look], "TSUBO"));
    Burst(task, g_potParts[look], StagePartsFromTree(g_potParts[look], 5, pieces, tex));
    SeStartAt(0x01, &d->pos, nullptr, 0, 127);
    if (task->setStatus) task->setStatus->flags &= (u16)~(SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE);
    d->action = 1;
    task->exec = TaskRelease;
}

void TsuboDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (d->action != 0) return;
    const u32 look = Look(d->scale.z);
    KZS_CHUNK_MODEL* model = Model(&g_pot[look], kPot[look], "TSUBO");
    if (!model || !DataTextureListSetOnce(&g_potTex[look], kPotTex[look], "TSUBO") || !kzPushMatrix()) return;
    // The slight lift keeps the underside off the plane of the floor, where equal depths would
    // flicker.
    Place(d, 0.01f);
    kzDrawModel(model);
    kzPopMatrix();
}

void Stg23WallCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    task->disp = Stg23WallDraw;
    task->exec = Stg23WallExec;
    task->dest = WallFree;
    const u8 user = task->setStatus ? task->setStatus->userByte : 0;
    // A saved byte of 7 becomes 3. Left as it was, it would pass the test below and give land and
    // a hit box to a wall that is drawn as gone.
    d->action = user > WALL_GONE ? (u8)WALL_GONE : user;
    // A standing wall needs both the land, which makes it solid, and the collision box, which lets
    // it be struck. A wall that comes back gone takes neither and shows only its foot.
    if (d->action != WALL_GONE) {
        const KZS_VECTOR one = {1.0f, 1.0f, 1.0f};
        const KZS_ANGLE ang[3] = {0, (KZS_ANGLE)d->ang[1], 0};
        DynLandTake(task, WallTemplate(), 0u, &one, ang, 0x40000001u);
        const ColliShape box = {0, COLLI_FORM_BOX, 0x77, 0x04, 0x400, {0.0f, 25.0f, 0.0f}, 25.1f, 25.1f, 7.0f,
                                0, {0, 0, 0}};
        ColliAttach(task, &box, 1, 4);
    }
    d->index = kNone;
    Counter(task) = 0;
}

void Stg23WallExec(Task* task) {
    TaskData1* d = task->data1;
    if (ComObjCull(task)) return;
    // A hit writes only index, and the state in action follows through this call in a later frame.
    // The wall is thus still drawn in its old state during the frame of the hit.
    SetStateTake(task);
    switch (d->action) {
    case WALL_WHOLE:
        if (Struck(task, true)) {
            SeStartAt(0x02, &d->pos, nullptr, 0, 127);
            d->index = WALL_CRACKED;
            Counter(task) = 0;
        } else {
            ColliEnlist(task);
        }
        break;
    case WALL_CRACKED:
    case WALL_BROKEN:
        // The counter keeps one blow from breaking several stages at once. It starts at 0 on a
        // hit, rises by one in each of the next ten frames, and only in the eleventh, when it
        // reads 10, is a new hit looked for.
        if (Counter(task) > WALL_STEP_FRAMES - 1) {
            if (Struck(task, true)) {
                if (d->action == WALL_CRACKED) {
                    SeStartAt(0x02, &d->pos, nullptr, 0, 127);
                    d->index = WALL_BROKEN;
                } else {
                    WallCollapse(task);
                    d->index = WALL_GONE;
                    // The land goes in the same frame as the collapse, before the state itself has
                    // changed, so nothing is held up by a wall already in pieces.
                    DynLandRelease(task);
                }
                Counter(task) = 0;
            }
        } else {
            Counter(task)++;
        }
        // Reached on waiting frames and on hit frames alike, whereas a whole wall skips it in the
        // frame it is struck.
        ColliEnlist(task);
        break;
    default:
        break;
    }
}

// Only throws the pieces and plays the sound. The caller has to ask for WALL_GONE and release the
// land.
void WallCollapse(Task* task) {
    const TaskData1* d = task->data1;
    const u32 look = Look(d->scale.z);
    KZS_TEXTURE_LIST* tex = DataTextureListLoaded(&g_wallTex[look], kWallTex[look], "WALL"); // none: unseen
    const auto* pieces = static_cast<const KZS_OBJECT*>(DataExportOnce(&g_wallPieces[look], kWallPieces[look], "WALL"));
    Burst(task, g_wallParts[look], StagePartsFromTree(g_wallParts[look], 9, pieces, tex));
    SeStartAt(0x03, &d->pos, nullptr, 0, 127);
}

void Stg23WallDraw(Task* task) {
    const TaskData1* d = task->data1;
    const u32 look = Look(d->scale.z);
    // The push comes before the models are fetched here, so a missing model must skip its own draw
    // and not return, or the pop would be missed.
    if (!kzPushMatrix()) return;
    Place(d, 0.01f);
    if (d->action < WALL_GONE) {
        KZS_CHUNK_MODEL* model = Model(&g_wall[look][d->action], kWall[look][d->action], "WALL");
        if (model &&
            DataTextureListSetOnce(&g_wallModelTex[look][d->action], kWallModelTex[look][d->action], "WALL"))
            kzDrawModel(model);
    }
    // The foot is drawn in every state, so it is all that remains of a collapsed wall.
    KZS_CHUNK_MODEL* foot = Model(&g_wall[look][3], kWall[look][3], "WALL");
    if (foot && DataTextureListSetOnce(&g_wallModelTex[look][3], kWallModelTex[look][3], "WALL"))
        kzDrawModel(foot);
    kzPopMatrix();
}
