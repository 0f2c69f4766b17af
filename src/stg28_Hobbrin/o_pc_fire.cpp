// The stone halls' fire burners (see o_pc_fire.h).
#include "src/stg28_Hobbrin/o_pc_fire.h"

#include <cmath>

#include "src/BossCommon/boss_draw.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stg28_Hobbrin/stg28_draw.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
// Flame: capsule with the damage attribute and attack state; solid shapes block only.
ColliShape Flame(f32 x, f32 y, f32 z, f32 a, f32 b) {
    return {0, COLLI_FORM_CAPSULE, 0, 0x22, 0x400, {x, y, z}, a, b, 0.0f, 0, {0, 0, 0}};
}
// The tilt goes into the third angle, so the segments lean within the object's x-y plane. Mirrored
// pairs use opposite signs, such as -13288 and 13288.
ColliShape Solid(u8 form, f32 x, f32 y, f32 z, f32 a, f32 b, KZS_ANGLE tilt) {
    return {0, form, 0, 0, 0x2000, {x, y, z}, a, b, 0.0f, 0, {0, 0, tilt}};
}

// The bowl's shapes: the flame, the bowl and the snakes' bodies, then the two legs.
const ColliShape kDish[10] = {
    Flame(0.0f, 108.664f, 0.0f, 25.0f, 30.0f),
    Solid(COLLI_FORM_CYLINDER, 0.0f, 56.34f, 0.0f, 35.0f, 7.5f, 0),
    Solid(COLLI_FORM_SEGMENT, 73.2643f, 90.7332f, 0.0f, 12.0f, 31.5f, (KZS_ANGLE)-13288),
    Solid(COLLI_FORM_SEGMENT, -73.2643f, 90.7332f, 0.0f, 12.0f, 31.5f, 13288),
    Solid(COLLI_FORM_SEGMENT, 129.74f, 69.4049f, 0.0f, 12.0f, 43.25f, 8829),
    Solid(COLLI_FORM_SEGMENT, -129.74f, 69.4049f, 0.0f, 12.0f, 43.25f, (KZS_ANGLE)-8829),
    Solid(COLLI_FORM_SEGMENT, 124.129f, -0.3042f, 0.0f, 12.0f, 53.0f, (KZS_ANGLE)-6863),
    Solid(COLLI_FORM_SEGMENT, -124.129f, -0.3042f, 0.0f, 12.0f, 53.0f, 6863),
    Solid(COLLI_FORM_CYLINDER, 89.8929f, -286.273f, 0.0f, 15.0f, 250.0f, 0),
    Solid(COLLI_FORM_CYLINDER, -89.8929f, -286.273f, 0.0f, 15.0f, 250.0f, 0),
};

// The six bodies, the flame, their texture lists and the collision-model nodes of the three
// types that stand as land are the data module's.
DataExportCache g_body[6], g_flame, g_bodyTex[6], g_flameTex;
const char* const kBodyNames[6] = {"object_stg28_fire0", "object_stg28_fire1", "object_stg28_fire2", "object_stg28_fire3", "object_stg28_fire4", "object_stg28_fire5"};
const char* const kBodyListNames[6] = {"texlist_stg28_fire0", "texlist_stg28_fire1", "texlist_stg28_fire2",
                                       "texlist_stg28_fire3", "texlist_stg28_fire4", "texlist_stg28_fire5"};

// The kind is kept in the index byte. Create must store it before anything calls RulesOf or Scale,
// which both read it.
s32 Kind(const Task* t) {
    return t->data1->index;
}

f32 S1(const Task* t) {
    return SetParamFloat(t->data1->scale.x) + 1.0f;
}
f32 S2(const Task* t) {
    return SetParamFloat(t->data1->scale.y) + 1.0f;
}

// The object frame turned by the heading: local (x, y, z) to world.
KZS_VECTOR ToWorld(const TaskData1* d, f32 x, f32 y, f32 z) {
    // Turns about y alone, which is enough because Create clears the other two rotations. With a
    // quarter turn (sine 1, cosine 0) the local point (70, 15, 0) lands at x + 0, y + 15, z - 70.
    const f32 sn = kzSin(d->ang[1]), cs = kzCos(d->ang[1]);
    return {d->pos.x + x * cs + z * sn, d->pos.y + y, d->pos.z + z * cs - x * sn};
}

// How the body and flames are scaled.
enum FireScale : u8 { SCALE_NONE, SCALE_UNIFORM, SCALE_POT };

// A flame drawn, in the object's frame before scaling, with its texture-frame offset.
struct FlameAt {
    // The offset is multiplied by the burner's scale when drawn, so it is given for size 1.
    KZS_VECTOR at;
    s32 frame;
};
// A hum point in the object's frame; its height is multiplied by the scale's y.
struct HumAt {
    f32 x, y, z;
};

// What sets the six burners apart; the create, exec and displays are one for all.
struct FireBurnerRules {
    FireScale scale;
    // Must not exceed the three entries of the array below; the flame display loops up to this
    // count.
    s32 flameCount;
    FlameAt flames[3];
    // At most two, the size of the array below. FireBurnerExec has room for three world points.
    s32 humCount;
    HumAt hums[2];
    // Compared with the distance from player 1 to each hum point, not to the object's origin.
    f32 humRange;
    // Null also decides that no land is taken, that no near bit is kept and that the destructor
    // does nothing.
    const char* landNode; // the collision-model node standing as land, or null
    u32 landFlags;
};
// The rows are picked by the kind number, so their order must match the FIRE_ constants and the
// two body name tables.
const FireBurnerRules kRules[6] = {
    // SNAKEDISH
    {SCALE_NONE, 1, {{{0.0f, 108.268f, 0.0f}, 0}}, 1, {{0.0f, 110.0f, 0.0f}}, 120.0f, nullptr, 0},
    // SNAKEDISH2
    {SCALE_UNIFORM, 1, {{{0.0f, 108.268f, 0.0f}, 0}}, 1, {{0.0f, 110.0f, 0.0f}}, 120.0f, nullptr, 0},
    // SNEAKHEAD: a hum at each flame, owned by the task and the task's address plus one
    {SCALE_NONE,
     2,
     {{{-68.5973f, 12.7058f, 0.0f}, 0}, {{68.5973f, 12.7058f, 0.0f}, 0}},
     2,
     {{70.0f, 15.0f, 0.0f}, {-70.0f, 15.0f, 0.0f}},
     120.0f,
     "object_stg28_cl_sneakhead",
     0x00000001u},
    // TORCHCUP
    {SCALE_UNIFORM, 1, {{{0.0f, 69.2788f, 0.0f}, 0}}, 1, {{0.0f, 75.0f, 0.0f}}, 100.0f, nullptr, 0},
    // FIREPOT
    {SCALE_POT, 1, {{{0.0f, 58.2466f, 0.0f}, 0}}, 1, {{0.0f, 8.0f, 0.0f}}, 100.0f, "object_stg28_cl_firepot", 0x20000001u},
    // AWNING: three flames a third of the flame loop apart
    {SCALE_NONE,
     3,
     {{{0.0f, 16.2601f, 20.4154f}, 0}, {{-20.3932f, 17.2136f, 13.0681f}, 5}, {{20.3932f, 17.2136f, 13.0681f}, 10}},
     1,
     {{0.0f, 20.0f, 20.0f}},
     120.0f,
     "object_stg28_cl_awning",
     0x00000001u},
};

// A kind outside the table falls back to the first row, the same choice FireBurnerDisplay makes
// for the body.
const FireBurnerRules& RulesOf(const Task* t) {
    return kRules[Kind(t) < 6 ? Kind(t) : 0];
}

// Call this for a kind with a land node name; Create checks HasLand first. The cache is per kind,
// so the three nodes do not overwrite one another.
const KZS_OBJECT* LandTemplate(s32 kind) {
    static DataExportCache nodes[6];
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&nodes[kind], kRules[kind].landNode, "stage 28 fire"));
}

// A fire pot with parameters 1 and 2 gets (2, 3, 2): the first sets the width and depth, the
// second the height. Kinds without scaling ignore both parameters.
KZS_VECTOR Scale(const Task* t) {
    switch (RulesOf(t).scale) {
    case SCALE_UNIFORM: {
        const f32 s = S1(t);
        return {s, s, s};
    }
    case SCALE_POT:
        return {S1(t), S2(t), S1(t)};
    default:
        return {1.0f, 1.0f, 1.0f};
    }
}

// For the pot the larger size counts: sizes 2 and 3 give 3 x 70.58 + 10 = 221.74. The fixed 310
// serves the other two kinds that stand as land.
f32 ActiveRange(const Task* t) {
    if (RulesOf(t).scale == SCALE_POT) return std::fmax(S1(t), S2(t)) * 70.58f + 10.0f;
    return 310.0f;
}

bool HasLand(s32 kind) {
    return kRules[kind].landNode != nullptr;
}

// The shared creation of the six kinds: it stores the kind, installs the routines, builds the
// collision shapes at the burner's size, then takes the land where the kind has some.
void Create(Task* task, s32 kind) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    d->index = (u8)kind;
    task->exec = FireBurnerExec;
    task->disp = FireBurnerDisplay;
    task->disp2 = FireBurnerFlameDisplay;
    task->dest = HasLand(kind) ? DynLandRelease : NullRoutine;
    // The x and z rotations are dropped because the displays, ToWorld and the land use the heading
    // alone; a leftover tilt would serve none of them.
    d->ang[0] = 0;
    d->ang[2] = 0;
    const f32 s1 = S1(task), s2 = S2(task);
    // Ten is the largest set, the full bowl. A kind with more shapes needs a larger array.
    ColliShape shapes[10];
    s32 n = 0;
    switch (kind) {
    case FIRE_SNAKEDISH:
        for (const ColliShape& c : kDish) shapes[n++] = c;
        break;
    case FIRE_SNAKEDISH2:
        // Only the first eight shapes are used, which leaves out the two leg cylinders at the end
        // of kDish. Centres are scaled along with the sizes so that the shapes stay in place on
        // the larger bowl.
        for (s32 i = 0; i < 8; i++) {
            ColliShape c = kDish[i];
            c.centre = {c.centre.x * s1, c.centre.y * s1, c.centre.z * s1};
            c.a *= s1;
            c.b *= s1;
            shapes[n++] = c;
        }
        break;
    case FIRE_SNAKEHEAD:
        // Two flames and no blocking shape: the body of this kind is solid through its land node.
        shapes[n++] = Flame(-68.5973f, 12.7058f, 0.0f, 4.0f, 13.0f);
        shapes[n++] = Flame(68.5973f, 12.7058f, 0.0f, 4.0f, 13.0f);
        break;
    case FIRE_TORCHCUP:
        shapes[n++] = Flame(0.0f, 65.0f * s1, 0.0f, 25.0f * s1, 35.0f);
        shapes[n++] = Solid(COLLI_FORM_CYLINDER, 0.0f, 15.0f * s1, 0.0f, 30.0f * s1, 15.0f * s1, 0);
        break;
    case FIRE_FIREPOT:
        // Heights follow the second parameter and radii the first, matching the pot's drawn scale.
        shapes[n++] = Flame(0.0f, 55.0f * s2, 0.0f, 20.0f * s1, 25.0f * s2);
        shapes[n++] = Solid(COLLI_FORM_CYLINDER, 0.0f, 10.0f * s2, 0.0f, 30.0f * s1, 10.0f * s2, 0);
        break;
    // This branch serves the awning, whose three flames sit at the same points as in its kRules
    // row.
    default:
        shapes[n++] = Flame(0.0f, 16.2601f, 20.4154f, 3.5f, 5.0f);
        shapes[n++] = Flame(-20.3932f, 17.2136f, 13.0681f, 3.0f, 3.0f);
        shapes[n++] = Flame(20.3932f, 17.2136f, 13.0681f, 3.0f, 3.0f);
        break;
    }
    ColliAttach(task, shapes, n, 4);
    // The land gets the same scale and heading as the drawn body. The release was chosen above by
    // the same HasLand test, so taking and releasing stay paired.
    if (HasLand(kind)) {
        const KZS_VECTOR scale = Scale(task);
        const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
        DynLandTake(task, LandTemplate(kind), 7u, &scale, ang, kRules[kind].landFlags);
    }
    // A random first frame from 0 to 15, so that neighbouring burners do not flicker in step. A
    // random value of 20000 gives 9.77, cut to 9.
    task->userWord = (u32)(s32)((f32)GameRandom() / 32768.0f * 16.0f) & 15u;
}
} // namespace

void SnakeDishCreate(Task* task) {
    Create(task, FIRE_SNAKEDISH);
}
void SnakeDish2Create(Task* task) {
    Create(task, FIRE_SNAKEDISH2);
}
void SnakeHeadCreate(Task* task) {
    Create(task, FIRE_SNAKEHEAD);
}
void TorchCupCreate(Task* task) {
    Create(task, FIRE_TORCHCUP);
}
void FirePotCreate(Task* task) {
    Create(task, FIRE_FIREPOT);
}
void AwningCreate(Task* task) {
    Create(task, FIRE_AWNING);
}

// Writes the world position of each hum and returns how many. Only the height is scaled: a pot of
// height 3 hums at 8 x 3 = 24 above its origin.
s32 FireBurnerHumPoints(const Task* task, KZS_VECTOR out[3]) {
    const FireBurnerRules& r = RulesOf(task);
    const f32 sy = Scale(task).y;
    for (s32 i = 0; i < r.humCount; i++) out[i] = ToWorld(task->data1, r.hums[i].x, r.hums[i].y * sy, r.hums[i].z);
    return r.humCount;
}

void FireBurnerExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    const s32 kind = Kind(task);
    if (HasLand(kind)) {
        ComObjNearBit(d, &d->pos, ActiveRange(task));
    }
    ColliEnlist(task);
    const f32 range = RulesOf(task).humRange;
    KZS_VECTOR hum[3];
    const s32 n = FireBurnerHumPoints(task, hum);
    // Without player 1 the hums are skipped, but the flame animation below still advances.
    if (const TaskData1* p = PlayerData1Tbl[0])
        for (s32 i = 0; i < n; i++) {
            const f32 dx = p->pos.x - hum[i].x, dy = p->pos.y - hum[i].y, dz = p->pos.z - hum[i].z;
            // The address plus i serves as an owner key, so the two hums of one burner count as
            // separate owners. Squared distances are compared, which needs no root.
            if (dx * dx + dy * dy + dz * dz < range * range) SeKeepOwned(5, reinterpret_cast<u8*>(task) + i, &hum[i], 1, 25, 15);
        }
    // The flame frame runs 0 to 15 and wraps. It moves here in the exec, so drawing for several
    // screens does not speed it up.
    task->userWord = (task->userWord + 1) & 15u;
}

void FireBurnerDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    const s32 k = Kind(task) < 6 ? Kind(task) : 0;
    const bool listed = DataTextureListSetOnce(&g_bodyTex[k], kBodyListNames[k], "FIRE");
    KZS_CHUNK_MODEL* body = DataChunkModelOnce(&g_body[k], kBodyNames[k], "FIRE");
    const KZS_VECTOR s = Scale(task);
    DrawModelScaled(&s, listed ? body : nullptr);
    kzPopMatrix();
}

void FireBurnerFlameDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const s32 screen = CameraCurScreen;
    // An invalid screen number or an empty view slot leaves no view, and the flames then face
    // heading 0.
    const CameraView* v = (screen >= 0 && screen < 4) ? CameraViewPtr[screen] : nullptr;
    // The flames are drawn inside the frame already turned by the heading, so the heading is taken
    // off here. With the camera at 0x3000 and a heading of 0x1000 this is 0x2000, and the two
    // turns add up to the camera's 0x3000.
    const KZS_ANGLE face = (KZS_ANGLE)((v ? v->ang[1] : 0) - d->ang[1]);
    const KZS_VECTOR s = Scale(task);
    const FireBurnerRules& r = RulesOf(task);
    const s32 n = r.flameCount;
    const FlameAt* flames = r.flames;
    KZS_CHUNK_MODEL* flame = DataChunkModelOnce(&g_flame, "object_stg28_fire_flame", "FIRE");
    // Leaves before the fog is switched, so there is nothing to give back on this path.
    if (!flame || !DataTextureListSetOnce(&g_flameTex, "texlist_stg28_fire_flame", "FIRE")) return;
    const u8 fog = KzFogEnable; // given back as found after the flames
    StageFogSwitch(0);
    for (s32 i = 0; i < n; i++) {
        // Leaves the loop and not the function, because the fog still has to be restored below.
        if (!kzPushMatrix()) break;
        // All flames share one model, so its texture frame has to be set again before each draw.
        // The offset keeps the awning's three flames out of step.
        ModelTextureNumberSet(flame, (s32)task->userWord + flames[i].frame);
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        kzRotateY(kzMatrixStack.current, d->ang[1]);
        // The offset is scaled by hand because the matrix itself is unscaled here. A torch cup of
        // size 2 has its flame at 69.2788 x 2 = 138.5576.
        kzTranslate(kzMatrixStack.current, flames[i].at.x * s.x, flames[i].at.y * s.y, flames[i].at.z * s.z);
        kzRotateY(kzMatrixStack.current, face);
        // Additive: the flames glow.
        DrawModelAdditiveScaled(flame, s.x, s.y, s.z, 0xFFFFFFFFu);
        kzPopMatrix();
    }
    StageFogSwitch(fog);
}
