// Traffic cars (see o_car.h).
#include "src/stg13_brisvale/o_car.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzvec.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_flash.h"
#include "src/OBJECT/ef_shakerad.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stg13_brisvale/ef_wreck.h"
#include "src/stg13_brisvale/o_carcrash.h"
#include "src/stg13_brisvale/o_roadobj.h"
#include "src/stg13_brisvale/o_truck.h"
#include "src/stg13_brisvale/road_path.h"
#include "src/task.h"
#include "src/task_disp.h"

namespace {
// ---- Models: from the data module by name ------------------------------------------------------
// A car's looks: kinds 0 and 1 (random small car) and 2 to 5 (the large cars) have one look each,
// 6 to 11 one each that 12 to 17 share, 18 to 29 detailed looks of their own (the second six
// sharing the first six's) and the far looks of 6 to 11. Each detailed look has its object (the
// body, its first child and that child's next sibling the wheels), its see-through object and its
// texture list; each far look its object and texture list.
enum : s32 { CAR_DETAIL_LOOKS = 14, CAR_FAR_LOOKS = 8 };
// The first three are offsets within a detailed look's triple, NAME_FAR (42) is where the far
// pairs begin. Kind 8 has detailed look 4 and far look 4, so it uses names 12, 13 and 14 and names
// 50 and 51.
enum : s32 { NAME_DETAIL = 0, NAME_NEAR = 1, NAME_DETAIL_LIST = 2, NAME_FAR = 3 * CAR_DETAIL_LOOKS };
const char* const kCarModelNames[3 * CAR_DETAIL_LOOKS + 2 * CAR_FAR_LOOKS] = {
    "meshobject_stg13_car_rnd",      "meshobject_stg13_car_rnd_near",      "texlist_stg13_car_rnd",
    "meshobject_stg13_car_cc",       "meshobject_stg13_car_cc_near",       "texlist_stg13_car_cc",
    "meshobject_stg13_car_taxi",     "meshobject_stg13_car_taxi_near",     "texlist_stg13_car_taxi",
    "meshobject_stg13_car_white",    "meshobject_stg13_car_white_near",    "texlist_stg13_car_white",
    "meshobject_stg13_car_black",    "meshobject_stg13_car_black_near",    "texlist_stg13_car_black",
    "meshobject_stg13_car_blue",     "meshobject_stg13_car_blue_near",     "texlist_stg13_car_blue",
    "meshobject_stg13_car_red",      "meshobject_stg13_car_red_near",      "texlist_stg13_car_red",
    "meshobject_stg13_car_civic",    "meshobject_stg13_car_civic_near",    "texlist_stg13_car_civic",
    "meshobject_stg13_car_cs_taxi",  "meshobject_stg13_car_cs_taxi_near",  "texlist_stg13_car_cs_taxi",
    "meshobject_stg13_car_cs_white", "meshobject_stg13_car_cs_white_near", "texlist_stg13_car_cs_white",
    "meshobject_stg13_car_cs_black", "meshobject_stg13_car_cs_black_near", "texlist_stg13_car_cs_black",
    "meshobject_stg13_car_cs_blue",  "meshobject_stg13_car_cs_blue_near",  "texlist_stg13_car_cs_blue",
    "meshobject_stg13_car_cs_red",   "meshobject_stg13_car_cs_red_near",   "texlist_stg13_car_cs_red",
    "meshobject_stg13_car_cs_civic", "meshobject_stg13_car_cs_civic_near", "texlist_stg13_car_cs_civic",
    "meshobject_stg13_car_rnd_far",   "texlist_stg13_car_rnd_far",
    "meshobject_stg13_car_cc_far",    "texlist_stg13_car_cc_far",
    "meshobject_stg13_car_taxi_far",  "texlist_stg13_car_taxi_far",
    "meshobject_stg13_car_white_far", "texlist_stg13_car_white_far",
    "meshobject_stg13_car_black_far", "texlist_stg13_car_black_far",
    "meshobject_stg13_car_blue_far",  "texlist_stg13_car_blue_far",
    "meshobject_stg13_car_red_far",   "texlist_stg13_car_red_far",
    "meshobject_stg13_car_civic_far", "texlist_stg13_car_civic_far",
};
DataExportTable<3 * CAR_DETAIL_LOOKS + 2 * CAR_FAR_LOOKS> g_carModels = {kCarModelNames, "traffic car"};

// The remainder by 6 folds the repeated groups of six: kinds 8 and 14 both give look 4, kinds 20
// and 26 both give look 10. The result indexes the name triples, so it must stay below
// CAR_DETAIL_LOOKS.
s32 DetailLook(s32 kind) {
    if (kind < 2) return 0;
    if (kind < 6) return 1;
    return (kind < 18 ? 2 : 8) + (kind - 6) % 6;
}
s32 FarLook(s32 kind) {
    return kind < 2 ? 0 : kind < 6 ? 1 : 2 + (kind - 6) % 6;
}

// ---- Collision shapes: boxes in world space (their centres follow the car) --------------------
constexpr u32 kShapeAttr = COLLI_ATTR_WORLD | COLLI_ATTR_VULNERABLE;
// The centres are in the car's own frame with x at 0; CarShapesUpdate carries them into world
// space from the kind's table each time, so errors do not add up.
#define CAR_BOX(y, z, w, h, l) {0, COLLI_FORM_BOX, 0x70, 0x00, kShapeAttr, {0.0f, y, z}, w, h, l, 0, {0, 0, 0}}
const ColliShape kSmallShapes[2] = {CAR_BOX(8.0f, 13.0f, 13.0f, 8.0f, 13.0f), CAR_BOX(8.0f, -13.0f, 13.0f, 8.0f, 13.0f)};
const ColliShape kWideShapes[2] = {CAR_BOX(8.0f, 14.0f, 15.0f, 11.0f, 15.0f), CAR_BOX(8.0f, -14.0f, 15.0f, 11.0f, 15.0f)};
const ColliShape kLargeShapes[3] = {CAR_BOX(15.0f, 30.0f, 16.0f, 15.0f, 15.0f), CAR_BOX(15.0f, 0.0f, 16.0f, 15.0f, 15.0f),
                                    CAR_BOX(15.0f, -30.0f, 16.0f, 15.0f, 15.0f)};
#undef CAR_BOX

// The models are looked up by name when the kind is used (CarKindOf).
#define CAR_KIND(name, shapes, n, w, h, l, f, r, flags)                                                    \
    {name, 200.0f, nullptr, nullptr, nullptr, nullptr, 9, shapes, n, {15.0f, 100.0f, 30.0f}, w, h, l, f, r, flags, \
     nullptr, 0}
// The order of the six must match the order of the model names, because DetailLook and FarLook
// pick a look by (kind - 6) % 6 alone.
#define SMALL6(prefix, suffix, flags)                                                                       \
    CAR_KIND(prefix "TAXI" suffix, kSmallShapes, 2, 13.0f, 8.0f, 27.0f, 26.0f, -26.0f, flags), \
    CAR_KIND(prefix "WHITE" suffix, kSmallShapes, 2, 13.0f, 7.0f, 27.0f, 26.0f, -26.0f, flags), \
    CAR_KIND(prefix "BLACK" suffix, kSmallShapes, 2, 13.0f, 7.0f, 27.0f, 26.0f, -26.0f, flags), \
    CAR_KIND(prefix "BLUE" suffix, kSmallShapes, 2, 13.5f, 8.5f, 28.0f, 27.0f, -27.0f, flags), \
    CAR_KIND(prefix "RED" suffix, kSmallShapes, 2, 13.5f, 8.5f, 28.0f, 27.0f, -27.0f, flags), \
    CAR_KIND(prefix "CIVIC" suffix, kSmallShapes, 2, 13.0f, 7.0f, 25.0f, 24.0f, -24.0f, flags)

// Wheel owners of the knock sounds cycle through six values.
u8 g_knockOwners[6];
s32 g_knockOwnerNext = 0;

// For 15-bit random values the result runs from 0 up to, but not including, 1.
f32 Rand01() {
    return (f32)GameRandom() / 32768.0f;
}

using kzvec::Add;
using kzvec::Len;
using kzvec::Scale;
using kzvec::Sub;

// The road template placed: translate(offset) . rotate Y(yaw) . translate(-centre).
KZS_VECTOR RoadToWorld(const CarWork* w, const KZS_VECTOR& p) {
    // The last call acts first on the point: it is moved relative to the centre, turned, then
    // moved to the offset. With the offset equal to the centre and a yaw of 0, the road keeps its
    // own coordinates.
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, w->pathOffset.x, w->pathOffset.y, w->pathOffset.z);
    kzRotateY(&m, w->pathYaw);
    kzTranslate(&m, -w->pathCentre.x, -w->pathCentre.y, -w->pathCentre.z);
    KZS_VECTOR out;
    kzCalcPoint(&m, &out, &p, 0);
    return out;
}

// The car's transform: its position, then Y, X and Z by its angles.
void CarMatrix(const TaskData1* d, KZS_MATRIX* m) {
    *m = kzUnitMatrix;
    // Bounce, roll lift and wobble are left out: they are added in TrafficCarDisplay only, so the
    // shapes and the push box do not shake with the body.
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, d->ang[1]);
    kzRotateX(m, d->ang[0]);
    kzRotateZ(m, d->ang[2]);
}

bool IsManaged(const TaskData1* d) {
    return (d->index & CAR_MANAGED) != 0;
}
bool IsParked(const TaskData1* d) {
    return (d->index & CAR_PARKED) != 0;
}
// The kind is kept as a number in scale.y. The pointer leads into CarKindOf's static table, so it
// must not be freed.
const CarKind* KindOf(const TaskData1* d) {
    return CarKindOf(CarKindIndex(d->scale.y));
}

// Start step 3: random kinds take a new kind; a parked car not of kind 2 or 3 its far variant.
void ChooseKind(TaskData1* d, s32 originalKind) {
    // The random kinds are 0 to 5, or 6 to 11 for the second flag. The parked shift comes after
    // the draw: a placed kind 7 becomes 19, the same colour in the other detailed set.
    if (d->index & CAR_RANDOM) d->scale.y = (f32)CarRandomKind();
    if (d->index & CAR_RANDOM_TAXI) d->scale.y = (f32)(CarRandomKind() + 6);
    if (IsParked(d) && originalKind != 2 && originalKind != 3) d->scale.y += 12.0f;
}

// Start step 6: the kind's shapes, in list 5 for a turn-around kind that does not keep list 4 (and
// is not parked), else in list 4.
void ColliOfKind(Task* task, const TaskData1* d, const CarKind* kind) {
    const s32 list = ((kind->flags & CAR_KIND_TURN) && !(kind->flags & CAR_KIND_LIST4) && !IsParked(d)) ? 5 : 4;
    ColliAttach(task, kind->shapes, kind->shapeCount, list);
}

// Wrapping to 16 bits gives the shorter turn: from 65500 to 100 the plain difference is -65400,
// which wraps to 136.
s16 Diff16(s32 target, s32 current) {
    return (s16)(u16)(u32)(target - current);
}

} // namespace

// Replaces the target with the angle one limited step from the current one; the caller stores it.
// With divisor 3 and limit 1456, a gap of 6000 gives 2000, cut to 1456. The division is whole, so
// a gap smaller than the divisor gives no step.
void VehicleAngleStep(const KZS_ANGLE* current, KZS_ANGLE* target, const s32 (&div)[3], const s32 (&limit)[3]) {
    for (s32 k = 0; k < 3; k++) {
        s32 step = Diff16(target[k], current[k]) / div[k];
        if (step > limit[k]) step = limit[k];
        if (step < -limit[k]) step = -limit[k];
        target[k] = current[k] + step;
    }
}

namespace {

// The player index an object belongs to: a player task (kind 1-4) gives its number, an object of
// kind 5 its index byte; other objects are looked at through their parent.
s32 PlayerOfObject(const Task* t) {
    // The walk up the parents stops after eight tasks, so a long or circular chain cannot hold it.
    // A task without data is skipped, not taken as the end.
    for (s32 depth = 0; t && depth < 8; depth++, t = t->parent) {
        const TaskData1* d = t->data1;
        if (!d) continue;
        if (d->kind >= 1 && d->kind <= 4) {
            for (s32 p = 0; p < PLAYER_MAX; p++)
                if (PlayerTaskTbl[p] == t) return p;
            return d->index;
        }
        if (d->kind == 5) return d->index;
    }
    return -1;
}

// The knock-away: the knocked-away car takes over and this car ends for good.
void KnockAway(Task* task, TaskData1* d, CarWork* w, const CarKind* kind, s32 player, s32 hitKind, bool truck,
               const KZS_VECTOR& truckVel, const KZS_VECTOR& correction) {
    // The launch starts mostly upward (2.3) in the car's frame, turned by its heading and half its
    // pitch. Roll is ignored.
    KZS_MATRIX m = kzUnitMatrix;
    kzRotateY(&m, d->ang[1]);
    kzRotateX(&m, d->ang[0] / 2);
    const KZS_VECTOR base = {-0.5f, 2.3f, -0.01f};
    KZS_VECTOR launch;
    kzCalcPoint(&m, &launch, &base, 1);
    const CameraView* view = CameraViewPtr[0];
    if (truck) {
        const f32 truckSpeed = Len(truckVel);
        if (GameRandom() % 2 == 0) {
            // Wreck pieces: two tries, a piece from the three groups by their weights.
            for (s32 k = 0; k < 2; k++) {
                // The remainder runs from 0 to 33: 0 to 16 pick the first group, 17 to 24 the
                // signs, 25 to 33 the debris. A pick of 20 is sign 3. Out of 100 equal values this
                // gives 51, 24 and 25.
                const s32 pick = (GameRandom() % 100) % 34;
                const RoadObjKind* piece = RoadObjKindModels(pick < 17   ? &RoadObjKinds[pick]
                                                             : pick < 25 ? &RoadSignKinds[pick - 17]
                                                                         : &RoadDebrisKinds[pick - 25]);
                if (!piece->object || !piece->texList) continue; // a piece without its list is not thrown
                KZS_VECTOR to = view ? Sub(view->pos, d->pos) : KZS_VECTOR{0.0f, 0.0f, 0.0f};
                const f32 l = Len(to);
                // Aims the piece at the first camera with a random share of half the truck's speed
                // plus 1. The length test avoids dividing by zero when camera and car coincide.
                if (l > 0.0f) to = Scale(to, (truckSpeed * 0.5f + 1.0f) * Rand01() / l);
                KZS_VECTOR v = Add(to, truckVel);
                v = Add(v, {(Rand01() - 0.5f) * 2.0f, Rand01() * 2.0f, (Rand01() - 0.5f) * 2.0f});
                const KZS_VECTOR at = Add(d->pos, {(Rand01() - 0.5f) * 10.0f, 10.0f, (Rand01() - 0.5f) * 10.0f});
                const KZS_VECTOR half = {10.0f, WRECK_HALF_HEIGHT, 10.0f};
                WreckSpawn(piece->texList, piece->object, &half, &at, d->ang, &v, 120);
            }
        }
        // One time in five, given a camera, the car itself is also thrown toward the viewer.
        if (Rand01() < 0.2f && view) {
            KZS_VECTOR to = Sub(view->pos, d->pos);
            const f32 l = Len(to);
            if (l > 0.0f) launch = Add(launch, Scale(to, (truckSpeed * 0.2f + 2.0f) * Rand01() / l));
        }
        // Usually the car takes 0.92 of the truck's velocity, one time in five between 0.9 and
        // 1.4. Adding the correction further down carries the push out of the truck's box into the
        // launch as well.
        launch = Add(launch, Scale(truckVel, Rand01() < 0.2f ? 0.9f + Rand01() * 0.5f : 0.92f));
        launch.y += Rand01() < 0.2f ? 1.2f : 0.2f + Rand01();
        launch = Add(launch, {Rand01() * 2.0f - 1.0f, Rand01() * 2.0f - 1.0f, Rand01() * 2.0f - 1.0f});
        launch = Add(launch, correction);
    } else {
        // Without a truck the first recorded hit decides: an object with work data passes on 0.9
        // of its velocity and 0.38 of lift, anything else gives 0.63 of lift. For a level car and
        // hit kind 0 the latter ends as (2.3 + 0.63) x 0.7 = 2.051 upward.
        const ColliInfo* info = d->colli;
        const Task* first = info && info->hitCount > 0 ? info->hits[0].other : nullptr;
        if (first && first->work64) {
            launch = Add(launch, Scale(PlayerMove(first->work64)->velocity, 0.9f));
            launch.y += 0.38f;
        } else {
            launch.y += 0.63f;
        }
        if (hitKind == 0) launch.y *= 0.7f;
    }
    // Score, flash and recoil belong to a player's hit. The truck passes player -1 and skips them.
    if (player >= 0 && player < 2 && PlayerData1Tbl[player]) {
        ScoreAdd(20);
        const TaskData1* pd = PlayerData1Tbl[player];
        KZS_VECTOR c = pd->pos;
        f32 r = 0.0f;
        if (pd->colli && pd->colli->shapes && pd->colli->shapeCount > 0) {
            ColliShapeWorldCenter(pd, &pd->colli->shapes[0], &c);
            r = pd->colli->shapes[0].a;
        }
        // Places the flash on the line from the player's first shape to the car, 5 units beyond
        // the shape's size. Without shapes it starts from the player's position with size 0.
        KZS_VECTOR to = Sub(d->pos, c);
        const f32 l = Len(to);
        if (l > 0.0f) c = Add(c, Scale(to, (r + 5.0f) / l));
        FlashStartPlain(c.x, c.y, c.z, 6.0f, 0);
        if (const TaskWork64* pm = PlayerWork64Tbl[player]) {
            const KZS_VECTOR v = PlayerMove(const_cast<TaskWork64*>(pm))->velocity;
            // The player keeps 0.8 of his velocity and gains 0.6 upward: a vertical speed of 1
            // becomes 1.4.
            PlayerSetVelocity(player, v.x * 0.8f, v.y * 0.8f + 0.6f, v.z * 0.8f);
        }
    }
    CarCrashStart(kind, &d->pos, d->ang, &launch, &d->pos, d->ang, (s8)hitKind, truck ? 100 : 0);
    // The address of the slot is the owner, its content is not used. The car's task is being
    // retired, so the sound is tied to something that outlives it; the seventh knock takes the
    // first slot again.
    void* owner = &g_knockOwners[g_knockOwnerNext];
    g_knockOwnerNext = (g_knockOwnerNext + 1) % 6;
    SeKeepOwned(GameRandom() % 2 == 0 ? 3 : 4, owner, &d->pos, 0, 60, 80);
    // The draw routines are cleared before the retirement so that this car is not drawn together
    // with the knocked-away one that has replaced it.
    task->disp = nullptr;
    task->disp3 = nullptr;
    SetObjectRetireOrRelease(task);
    ShakeRadStart(&d->pos, 300.0f, 0.3f);
    (void)w;
}

const WobbleTerm kWobbleX[3] = {{24, 0.2f}, {14, 0.3f}, {3, 0.2f}};
const WobbleTerm kWobbleY[3] = {{30, 0.09f}, {14, 0.08f}, {1, 0.05f}};
const WobbleTerm kWobbleZ[3] = {{29, 0.3f}, {9, 0.2f}, {2, 0.02f}};

// The 13 roads (point form 0), from the data module's "pathlist_stg13_road" while stage 13 or its
// two-player twin runs; empty (no points) otherwise.
RoadPath g_roads[CAR_ROAD_COUNT];
u32 g_roadMissingSaid = 0; // bit r: road r's lack of points (or, r past the table, its absence)
                           // has been logged since the last load
} // namespace

const CarKind CarKinds[CAR_KIND_COUNT] = {
    CAR_KIND("C RND", kSmallShapes, 2, 15.0f, 11.0f, 30.0f, 15.0f, -15.0f, 0),
    CAR_KIND("C RND(NOPUSH)", kSmallShapes, 2, 20.0f, 11.0f, 30.0f, 15.0f, -15.0f, 2),
    CAR_KIND("CC", kLargeShapes, 3, 16.0f, 15.0f, 45.0f, 50.0f, -50.0f, 12),
    CAR_KIND("CC(REV)", kLargeShapes, 3, 20.0f, 15.0f, 50.0f, 50.0f, -50.0f, 5),
    CAR_KIND("CC", kLargeShapes, 3, 16.0f, 15.0f, 45.0f, 50.0f, -50.0f, 6),
    CAR_KIND("CCC(REV-NOPUSH)", kLargeShapes, 3, 20.0f, 15.0f, 50.0f, 50.0f, -50.0f, 7),
    SMALL6("C'", "", 0),
    SMALL6("C'", "'", 2),
    SMALL6("CS'", "", 0),
    SMALL6("CS'", "'", 2),
};
#undef SMALL6
#undef CAR_KIND

// Points at fixed entries that CarRoadsLoad fills and CarRoadsFree empties in place, so these
// pointers hold across loads; only the point data behind them changes.
const RoadPath* const CarRoadTable[CAR_ROAD_COUNT] = {
    &g_roads[0], &g_roads[1], &g_roads[2], &g_roads[3], &g_roads[4],  &g_roads[5], &g_roads[6],
    &g_roads[7], &g_roads[8], &g_roads[9], &g_roads[10], &g_roads[11], &g_roads[12]};

void CarRoadsLoad() {
    g_roadMissingSaid = 0;
    RoadPathsLoad("pathlist_stg13_road", g_roads, CAR_ROAD_COUNT);
}

// Empties the entries without releasing anything itself. With a count of 0, CarRoadFor then
// refuses each road.
void CarRoadsFree() {
    for (RoadPath& r : g_roads)
        r = {0, 0, 0.0f, nullptr};
}

// Copies the constant entry into a static one and looks its models up again on each call, so
// models loaded later are picked up. The same index gives the same address each time, and an index
// out of range reads as kind 0.
const CarKind* CarKindOf(s32 index) {
    static CarKind kinds[CAR_KIND_COUNT];
    if (index < 0 || index >= CAR_KIND_COUNT) index = 0;
    CarKind& k = kinds[index];
    k = CarKinds[index];
    const s32 detail = 3 * DetailLook(index), far = NAME_FAR + 2 * FarLook(index);
    k.detailObject = g_carModels.Object(detail + NAME_DETAIL);
    k.nearObject = g_carModels.Object(detail + NAME_NEAR);
    k.detailTexlist = g_carModels.List(detail + NAME_DETAIL_LIST);
    k.simpleObject = g_carModels.Object(far);
    k.simpleTexlist = g_carModels.List(far + 1);
    return &k;
}

CarWork* CarWorkOf(const Task* task) {
    return task ? reinterpret_cast<CarWork*>(task->work64) : nullptr;
}

// The added 0.1 absorbs small errors just below a whole number: 2.95 gives 3. Other values wrap
// into the table, so -1 gives 29.
s32 CarKindIndex(f32 parameter) {
    const s32 k = kzFloatToInt(std::floor(parameter + 0.1f));
    const s32 r = k % CAR_KIND_COUNT;
    return r < 0 ? r + CAR_KIND_COUNT : r;
}

// Wraps like CarKindIndex, but the shift by CAR_ROAD_FIRST comes after the wrap, so the highest
// parameters can land past the table. These return -1, which CarRoadFor turns into null.
s32 CarRoadIndex(f32 parameter) {
    const s32 k = kzFloatToInt(std::floor(parameter + 0.1f));
    s32 r = k % CAR_ROAD_COUNT;
    if (r < 0) r += CAR_ROAD_COUNT;
    const s32 entry = r + CAR_ROAD_FIRST;
    if (entry >= CAR_ROAD_COUNT) {
        // A manager without a road is placed again on every frame it stays in range: said once.
        if (!(g_roadMissingSaid & (1u << entry)))
            GameLogWarn("car: road parameter %d selects road %d beyond the %d roads", (int)k, (int)entry,
                        (int)CAR_ROAD_COUNT);
        g_roadMissingSaid |= 1u << entry;
        return -1;
    }
    return entry;
}

// A road needs two points to have a segment to drive on. TrafficCarStart ends the task when it
// gets null.
const RoadPath* CarRoadFor(f32 parameter) {
    const s32 entry = CarRoadIndex(parameter);
    if (entry < 0) return nullptr;
    const RoadPath* road = CarRoadTable[entry];
    if (road->count < 2 || !road->points) {
        // Managers keep asking for cars on the road: said once per road.
        if (!(g_roadMissingSaid & (1u << entry)))
            GameLogWarn("car: road %d has no points (stage data); no car drives on it", (int)entry);
        g_roadMissingSaid |= 1u << entry;
        return nullptr;
    }
    return road;
}

// Of 100 equal values, results 0 to 3 come from 17 each and 4 and 5 from 16 each.
s32 CarRandomKind() {
    return (GameRandom() % 100) % 6;
}

// Uses the road pose with distance 0, so the car does not advance. The kind, road, offset, centre,
// segment and fraction must be set before. The previous position is set equal to the new one so
// that Drive does not take the jump for vertical motion.
void CarPlaceOnRoad(Task* task) {
    TaskData1* d = task->data1;
    CarWork* w = CarWorkOf(task);
    if (!d || !w || !w->road) return;
    KZS_VECTOR p;
    CarRoadPose(&w->fraction, w->road, &w->segment, KindOf(d), 0.0f, &p, d->ang);
    d->pos = RoadToWorld(w, p);
    d->ang[1] += w->pathYaw;
    w->prevPos = d->pos;
}

void CarAngleStepGround(const KZS_ANGLE* current, KZS_ANGLE* target) {
    VehicleAngleStep(current, target, {3, 5, 8}, {1456, 546, 364});
}

void CarAngleStepAir(const KZS_ANGLE* current, KZS_ANGLE* target) {
    VehicleAngleStep(current, target, {10, 10, 18}, {109, 91, 36});
}

// With withTransform 0 the top of the matrix stack is taken, if there is one. The smaller of the
// two counts is used because the attached shapes and the kind may differ. The radius comes last,
// as it depends on the moved centres.
void CarShapesUpdate(Task* task, s32 withTransform, const CarKind* kind) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || !d->colli || !d->colli->shapes || !kind) return;
    KZS_MATRIX m;
    if (withTransform || !kzMatrixStack.current)
        CarMatrix(d, &m);
    else
        m = *kzMatrixStack.current;
    const s32 n = d->colli->shapeCount < kind->shapeCount ? d->colli->shapeCount : kind->shapeCount;
    for (s32 k = 0; k < n; k++) {
        kzCalcPoint(&m, &d->colli->shapes[k].centre, &kind->shapes[k].centre, 0);
        d->colli->shapes[k].angle[1] = d->ang[1];
    }
    ColliCalcRadius(task);
}

// Returns the player, or -1, and through kind the sort of hit, -1 meaning a mere touch. A player's
// hit is judged by his action first and by tag 7 only if that fails; attacks without a player come
// last. The cursor is reset before each search so that it starts from the first hit.
s32 CarHitClassify(Task* task, s32* kind) {
    *kind = -1;
    ColliHitCursorReset();
    if (const ColliHit* hit = ColliHitByPlayer(task); hit && hit->other) {
        const s32 p = PlayerOfObject(hit->other);
        const PlayerWork* pw = p >= 0 && p < PLAYER_MAX ? PlayerWorkTbl[p] : nullptr;
        const TaskData1* pd = p >= 0 && p < PLAYER_MAX ? PlayerData1Tbl[p] : nullptr;
        if (pw && pd && (pw->baseChar == 0 || pw->baseChar == 1) && pd->action >= 61 && pd->action <= 68) {
            *kind = (pw->upgrades & 0x40008u) ? 2 : 1;
        } else if (pw && pd && (pw->baseChar == 0 || pw->baseChar == 1) && pd->action == 4) {
            *kind = 0;
        } else {
            ColliHitCursorReset();
            const ColliHit* tagged = ColliHitByTag(task, 7);
            if (tagged && tagged->other) *kind = 1;
        }
        return p;
    }
    ColliHitCursorReset();
    if (const ColliHit* hit = ColliHitByAttack(task); hit && hit->other)
        *kind = 0;
    else if (task->data1 && (task->data1->status & 0x4))
        *kind = 1;
    return -1;
}

void TrafficCarStart(Task* task) {
    TaskData1* d = task->data1;
    if (!d) {
        task->exec = TaskRelease;
        return;
    }
    if (!IsManaged(d) && SetObjectCullFarSet(task)) return;
    // The speed every later step drives by: a damaged one reads as none, as the truck's does.
    d->scale.x = SetParamFloat(d->scale.x);
    // For a managed car this word holds the bits of its start fraction. It is read before being
    // cleared below, since Drive later uses the same word as its braking flag.
    const u32 handed = task->userWord;
    CarWork* w = static_cast<CarWork*>(MEM_CALLOC(1, sizeof(CarWork)));
    if (!w) {
        task->exec = TaskRelease;
        return;
    }
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    // Set as soon as the block exists, so that the early end for a missing road still frees it.
    task->dest = TrafficCarFree;
    task->userWord = 0;
    // The placed number is kept because ChooseKind overwrites scale.y; the flags recorded from it
    // let a car draw a new random kind at the road's end.
    const s32 original = kzFloatToInt(std::floor(d->scale.y + 0.1f));
    if (original == 0) d->index |= CAR_RANDOM;
    if (original == 1) d->index |= CAR_RANDOM_TAXI;
    ChooseKind(d, original);
    const CarKind* kind = KindOf(d);
    if (kind->flags & CAR_KIND_NOPUSH) d->index |= CAR_NOPUSH;
    if (IsParked(d)) {
        // A parked car has no use for scale.x as speed: a value that rounds to anything but 0
        // marks it as not pushing players. 0.4 does not, 0.6 does.
        if (kzFloatToInt(std::floor(d->scale.x + 0.5f)) != 0) d->index |= CAR_NOPUSH;
        w->rollLift = -1.5f;
        w->prevPos = d->pos;
    } else {
        w->road = CarRoadFor(d->scale.z);
        if (!w->road) {
            task->exec = TaskRelease;
            return;
        }
        RoadPathCentre(w->road, &w->pathCentre);
        // A managed car without CAR_EVEN follows the road shape laid at its manager's position and
        // heading. Others use the road where its own points put it.
        if (IsManaged(d) && !(d->index & CAR_EVEN) && task->parent && task->parent->data1) {
            w->pathOffset = task->parent->data1->pos;
            w->pathYaw = task->parent->data1->ang[1];
        } else {
            w->pathOffset = w->pathCentre;
            w->pathYaw = 0;
        }
        if (IsManaged(d)) {
            // The manager hands the segment over in timer, which becomes the wheel angle from here
            // on and so has to be cleared.
            w->segment = d->timer;
            f32 f;
            static_assert(sizeof(f) == sizeof(handed));
            __builtin_memcpy(&f, &handed, sizeof(f));
            w->fraction = f;
            d->timer = 0;
        }
        CarPlaceOnRoad(task);
    }
    // The shapes are attached only after the kind and position are final; the update that follows
    // needs them attached to place them.
    ColliOfKind(task, d, kind);
    CarShapesUpdate(task, 1, kind);
    w->speed = d->action == 1 ? -d->scale.x : d->scale.x;
    task->exec = TrafficCarExec;
    task->disp = TrafficCarDisplay;
}

void TrafficCarFree(Task* task) {
    if (task->work64) MEM_FREE(task->work64);
    task->work64 = nullptr;
}

namespace {
// Advances the car along its road, eases its angles, moves the body on its springs and handles the
// road's end. It runs only for cars with a road that are neither parked nor held back, as
// TrafficCarExec checks.
void Drive(Task* task, TaskData1* d, CarWork* w, const CarKind* kind) {
    const bool braking = task->userWord != 0;
    // Braking starts at a bounce of 8 and lasts until it falls below 1: a bounce of 5 keeps it
    // going but does not start it. The gap stops the car from switching to and fro.
    if (w->bounce >= 1.0f && d->byte3 > 2 && (braking || w->bounce >= 8.0f)) {
        w->speed *= 0.985f;
        task->userWord = 1;
    } else {
        const f32 target = d->action == 1 ? -d->scale.x : d->scale.x;
        // Closes 1.2 percent of the gap per frame: from 0 toward 5 the first step is 0.06. Turning
        // round therefore slows the car through 0 instead of flipping its speed.
        w->speed += (target - w->speed) * 0.012f;
        task->userWord = 0;
    }
    KZS_VECTOR roadPos;
    KZS_ANGLE target[3];
    const s32 offRoad = CarRoadPose(&w->fraction, w->road, &w->segment, kind, w->speed, &roadPos, target);
    target[1] += w->pathYaw;
    const u32 everyScreen = TaskScreensDrawnMask();
    // The full motion is worked out if at least one drawn screen showed the car; the other branch
    // only keeps it moving along the road.
    if ((w->hiddenMask & everyScreen) != everyScreen) {
        const KZS_VECTOR pos = RoadToWorld(w, roadPos);
        const KZS_ANGLE oldHeading = d->ang[1];
        // For the first frames after a placement the angles are taken as they are, since easing
        // from the old ones would swing the car round visibly.
        if (d->byte3 > 2) {
            // A body more than 1 above its rest turns with the smaller air limits: heading changes
            // by at most 91 per frame instead of 546.
            if (w->bounce <= 1.0f)
                CarAngleStepGround(d->ang, target);
            else
                CarAngleStepAir(d->ang, target);
            d->ang[0] = target[0];
            d->ang[1] = target[1];
            // Leans by twice the heading change of this frame: a turn of 100 units gives 200 of
            // roll. The old heading had to be saved before the new one was stored.
            d->ang[2] = 2 * (s32)Diff16(d->ang[1], oldHeading);
        } else {
            d->ang[0] = target[0];
            d->ang[1] = target[1];
            d->ang[2] = 0;
        }
        const f32 moved = Len(Sub(pos, d->pos));
        // The wheel angle grows with distance: 182.04445 units are one degree, so at a rate of 9,
        // 2 units of travel turn the wheel 18 degrees. Wrapping at 16 bits is a full turn and does
        // no harm.
        d->timer = (s16)(d->timer + kzFloatToInt(moved * (f32)kind->wheelRate * 182.04445f));
        // Raises a leaning car so that its lower side does not sink, less 1 unit of tolerance. A
        // half width of 16 at 10 degrees gives 2.78 - 1 = 1.78.
        const f32 lift = std::fabs(kind->pushHalfWidth * kzSin(d->ang[2])) - 1.0f;
        w->rollLift = lift > 0.0f ? lift : 0.0f;
        // The wobble is driven by the wheel angle, not by time, so it stops when the car stops.
        const s32 phase = d->timer / 60;
        w->wobble[0] = kzFloatToInt(WobbleSum(phase, kWobbleX) * 182.04445f);
        w->wobble[1] = kzFloatToInt(WobbleSum(phase, kWobbleY) * 182.04445f);
        w->wobble[2] = kzFloatToInt(WobbleSum(phase, kWobbleZ) * 182.04445f);
        // Compares this frame's climb with the last one. If the car rose by 1 before and by 0.2
        // now, the rise is -0.8 and the body is thrown up by 0.8. This needs the old position, so
        // it is replaced only at the end.
        const f32 rise = (pos.y - d->pos.y) - (d->pos.y - w->prevPos.y);
        if (rise < 0.0f && d->byte3 > 2) w->velocity.y -= rise;
        w->velocity.y -= 0.052f;
        // Below rest the body is pushed back in proportion: at -4 by 0.14 per frame, more than the
        // 0.052 of gravity. Deeper than -2, a falling body also rebounds with 0.3 of its speed.
        if (w->bounce < 0.0f) w->velocity.y += -w->bounce * 0.035f;
        if (w->bounce < -2.0f && w->velocity.y < 0.0f) w->velocity.y *= -0.3f;
        w->velocity.y *= 0.99f;
        w->bounce += w->velocity.y;
        w->prevPos = d->pos;
        d->pos = pos;
    } else {
        // Unseen, the car takes the road's angles directly and its bounce fades by 2 percent per
        // frame, so it comes back into view without a stale jolt.
        w->prevPos = d->pos;
        d->pos = RoadToWorld(w, roadPos);
        d->ang[0] = target[0];
        d->ang[1] = target[1];
        d->ang[2] = 0;
        w->rollLift = 0.0f;
        w->velocity.y *= 0.98f;
        w->bounce *= 0.98f;
    }
    if (PlayerInSphere(&d->pos, 300.0f)) SeKeepOwned(9, task, &d->pos, 1, -20, 10);
    if (offRoad) {
        // Restarting the count makes the next frames take the angles without easing and keeps hits
        // from knocking the car away until it passes 20 again.
        d->byte3 = 0;
        if (kind->flags & CAR_KIND_TURN) {
            d->action = 1;
        } else {
            ChooseKind(d, (d->index & (CAR_RANDOM | CAR_RANDOM_TAXI)) ? (d->index & CAR_RANDOM ? 0 : 1)
                                                                       : CarKindIndex(d->scale.y));
            // A new kind of another size takes its own shapes: the old ones would leave a box
            // behind at the road's end (or a large car with a small car's two).
            const CarKind* next = KindOf(d);
            if (next->shapes != kind->shapes || next->shapeCount != kind->shapeCount) ColliOfKind(task, d, next);
            // Cars that do not turn round start again at the beginning of the road. The segment
            // and fraction must be set before CarPlaceOnRoad reads them.
            w->segment = 0;
            w->fraction = 0.01f;
            CarPlaceOnRoad(task);
        }
    }
    // A reversing car back on the first segment drives forward again; its speed then eases over in
    // Drive.
    if (d->action == 1 && w->segment < 1) d->action = 0;
}

// Moves a player found inside the car's push box out of it; true when one was inside.
bool PushPlayers(const TaskData1* d, const CarKind* kind, const KZS_MATRIX& m, const KZS_MATRIX& inv) {
    bool touched = false;
    for (s32 p = 0; p < 2; p++) {
        KZS_VECTOR c, vel, local;
        if (!CarPlayerLocal(p, inv, &c, &vel, &local)) continue;
        const f32 hw = kind->pushHalfWidth, hh = kind->pushHalfHeight + 10.0f, hl = kind->pushHalfLength;
        if (!(std::fabs(local.x) < hw && std::fabs(local.y) < hh && std::fabs(local.z) < hl)) continue;
        touched = true;
        // Such a car still reports the touch but does not move the player; TrafficCarExec uses the
        // report to knock the car away instead.
        if (d->index & CAR_NOPUSH) continue;
        // A player ahead of a driving car is moved to the side, not along in front of it.
        // Otherwise the nearest face wins: with half width 13 and half length 27, a player at x 2,
        // z -20 is 11 from the side and 7 from the end, so z becomes -27.
        if (local.z > 0.0f && !IsParked(d)) {
            local.x = local.x >= 0.0f ? hw : -hw;
        } else if (hl - std::fabs(local.z) < hw - std::fabs(local.x)) {
            local.z = local.z >= 0.0f ? hl : -hl;
        } else {
            local.x = local.x >= 0.0f ? hw : -hw;
        }
        CarPushTo(p, m, local, c, vel);
    }
    return touched;
}
} // namespace

// Tests where the player will be after this frame's velocity, so he is stopped before he enters.
// When it returns false, local has not been written.
bool CarPlayerLocal(s32 p, const KZS_MATRIX& inv, KZS_VECTOR* c, KZS_VECTOR* vel, KZS_VECTOR* local) {
    const TaskData1* pd = PlayerData1Tbl[p];
    const PlayerWork* pw = PlayerWorkTbl[p];
    if (!pd || !pw || !pd->colli || !pd->colli->shapes || pd->colli->shapeCount == 0) return false;
    ColliShapeWorldCenter(pd, &pd->colli->shapes[0], c);
    *vel = PlayerWork64Tbl[p] ? PlayerMove(PlayerWork64Tbl[p])->velocity : KZS_VECTOR{0, 0, 0};
    const KZS_VECTOR world = Add(*c, *vel);
    kzCalcPoint(&inv, local, &world, 0);
    return true;
}

void CarPushTo(s32 p, const KZS_MATRIX& m, const KZS_VECTOR& local, const KZS_VECTOR& c, const KZS_VECTOR& vel) {
    KZS_VECTOR back;
    kzCalcPoint(&m, &back, &local, 0);
    // The velocity is taken off because the player will still move by it; only the remainder is
    // pushed. A downward part is dropped so that he is not pressed into the ground.
    KZS_VECTOR push = Sub(Sub(back, c), vel);
    if (push.y < 0.0f) push.y = 0.0f;
    if (PlayerWork* pw = PlayerWorkTbl[p]) pw->carriedMove = push;
}

void TrafficCarExec(Task* task) {
    TaskData1* d = task->data1;
    CarWork* w = CarWorkOf(task);
    if (!d || !w) return;
    if (!IsManaged(d) && SetObjectCullFarSet(task)) return;
    const CarKind* kind = KindOf(d);
    // A manager with a nonzero action halts the driving only; pushing, the truck and hits are
    // still handled below.
    const bool managerWaits = IsManaged(d) && task->parent && task->parent->data1 && task->parent->data1->action != 0;
    if (TimeStopMask == 0 && !IsParked(d) && !managerWaits && w->road) {
        Drive(task, d, w, kind);
        // Drive may have given the car a new kind at the road's end, and the shapes and push box
        // below must be those of the new one.
        kind = KindOf(d);
    }
    // The tests look for more than 2 and more than 20 frames, so stopping at 125 loses nothing and
    // keeps the byte from wrapping back to a fresh start.
    if (d->byte3 < 125) d->byte3++;
    ColliInfo* info = d->colli;
    const u32 everyScreen = TaskScreensDrawnMask();
    // A car that no drawn screen showed neither pushes nor gets hit: its shapes are switched off,
    // yet it stays enlisted. TrafficCarDisplay keeps the mask, so this reflects the latest
    // drawing.
    if ((w->hiddenMask & everyScreen) == everyScreen) {
        if (info)
            for (s32 k = 0; k < info->shapeCount; k++)
                info->shapes[k].attr |= COLLI_ATTR_DISABLED;
        ColliEnlist(task);
        return;
    }
    if (info)
        for (s32 k = 0; k < info->shapeCount; k++)
            info->shapes[k].attr &= ~COLLI_ATTR_DISABLED;
    KZS_MATRIX m, inv;
    CarMatrix(d, &m);
    CarShapesUpdate(task, 1, kind);
    kzInvertMatrix(&m, &inv);
    const bool pushed = PushPlayers(d, kind, m, inv);

    // The truck: a car inside its body box is moved out and rammed.
    bool truck = false;
    KZS_VECTOR truckVel = {0.0f, 0.0f, 0.0f}, correction = {0.0f, 0.0f, 0.0f};
    const KZS_MATRIX *body = nullptr, *bodyInv = nullptr;
    if (TruckContactGet(&body, &bodyInv, &truckVel) && body && bodyInv) {
        KZS_VECTOR local;
        kzCalcPoint(bodyInv, &local, &d->pos, 0);
        if (std::fabs(local.x) < 250.0f && std::fabs(local.y) < 45.0f && std::fabs(local.z) < 210.0f) {
            // Moves the car to the top of the box or to its +z end, whichever is nearer, and to
            // the end if it is below the middle. At y 40, z 100 it is 5 from the top and 110 from
            // the end, so it is lifted to y 45; at y -5 it goes to z 210.
            if (45.0f - std::fabs(local.y) > 210.0f - std::fabs(local.z) || local.y < 0.0f)
                local.z = 210.0f;
            else
                local.y = 45.0f;
            KZS_VECTOR moved;
            kzCalcPoint(body, &moved, &local, 0);
            correction = Sub(moved, d->pos);
            d->pos = moved;
            truck = true;
        }
    }

    if (truck) {
        KnockAway(task, d, w, kind, -1, 2, true, truckVel, correction);
        return;
    }
    // For about 20 frames after a placement hits are ignored, which spares a car that appears in
    // the middle of something.
    if (d->byte3 > 20 && info && (info->flags & COLLI_HIT)) {
        ColliHitCursorReset();
        const bool playerBody = ColliHitByPlayer(task) != nullptr;
        // A player's body counts only if he was also inside the push box; hits by anything else
        // count at once.
        if (pushed || !playerBody) {
            s32 hitKind = -1;
            const s32 player = CarHitClassify(task, &hitKind);
            if (hitKind != -1) {
                KnockAway(task, d, w, kind, player, hitKind, false, truckVel, correction);
                return;
            }
            // No attack was recognised: the car still flies off if no player was involved or if it
            // does not push. A player merely touching a pushing car leaves it on the road.
            if (player < 0 || (d->index & CAR_NOPUSH)) {
                KnockAway(task, d, w, kind, player, 2, false, truckVel, correction);
                return;
            }
        }
    }
    ColliEnlist(task);
}

void CarWheelsDraw(KZS_OBJECT* wheel, KZS_ANGLE angle) {
    // Visits the given node and its next sibling, then stops, even if more siblings follow. A node
    // without a model is skipped.
    for (KZS_OBJECT* n = wheel; n; n = n == wheel ? wheel->sibling : nullptr) {
        if (!n->model || !kzPushMatrix()) continue;
        kzTranslate(kzMatrixStack.current, n->pos[0], n->pos[1], n->pos[2]);
        kzRotateX(kzMatrixStack.current, angle);
        LateDrawModel(static_cast<KZS_MESH_MODEL*>(n->model));
        kzPopMatrix();
    }
}

void TrafficCarDisplay(Task* task) {
    TaskData1* d = task->data1;
    CarWork* w = CarWorkOf(task);
    if (!d || !w) return;
    const CarKind* kind = KindOf(d);
    const KZS_MESH_MODEL* detail = kind->detailObject ? static_cast<KZS_MESH_MODEL*>(kind->detailObject->model) : nullptr;
    const f32 radius = detail ? detail->radius : 0.0f;
    const s32 screen = CameraCurScreen >= 0 && CameraCurScreen < 32 ? CameraCurScreen : 0;
    f32 depth = 0.0f;
    // Beyond a depth of 700 or out of view the screen's bit is set. Drive and TrafficCarExec read
    // these bits to choose the reduced motion and switch the shapes off, so each return before
    // drawing has to leave the bit right.
    if (!ViewDepthGet(&d->pos, radius + 30.0f, &depth) || depth > 700.0f) {
        w->hiddenMask |= 1u << screen;
        return;
    }
    w->hiddenMask &= ~(1u << screen);
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    // The springs and the wobble enter here only, on top of the position used for collision.
    kzTranslate(m, d->pos.x, d->pos.y + w->bounce + w->rollLift + 1.0f, d->pos.z);
    kzRotateY(m, d->ang[1] + w->wobble[1]);
    kzRotateX(m, d->ang[0] + w->wobble[0]);
    kzRotateZ(m, d->ang[2] + w->wobble[2]);
    const bool inside = depth < radius;
    // Each look draws only with its own list of the data module holding its textures: nothing
    // without it.
    if (depth < kind->lodDistance && kind->simpleObject && !IsParked(d)) {
        if (DataTextureListSetIfLoaded(kind->detailTexlist, "traffic car")) {
            if (inside && kind->nearObject && kind->nearObject->model)
                LateDrawModelParam(static_cast<KZS_MESH_MODEL*>(kind->nearObject->model), 0x80FFFFFFu);
            else if (detail)
                LateDrawModel(const_cast<KZS_MESH_MODEL*>(detail));
            if (kind->detailObject) CarWheelsDraw(kind->detailObject->child, d->timer);
        }
    } else if (inside && !IsParked(d) && kind->nearObject && kind->nearObject->model) {
        if (DataTextureListSetIfLoaded(kind->detailTexlist, "traffic car")) {
            LateDrawModelParam(static_cast<KZS_MESH_MODEL*>(kind->nearObject->model), 0x80FFFFFFu);
            if (kind->detailObject) CarWheelsDraw(kind->detailObject->child, d->timer);
        }
    } else if (kind->simpleObject && kind->simpleObject->model &&
               DataTextureListSetIfLoaded(kind->simpleTexlist, "traffic car")) {
        LateDrawModel(static_cast<KZS_MESH_MODEL*>(kind->simpleObject->model));
    }
    kzPopMatrix();
}
