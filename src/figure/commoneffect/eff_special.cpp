// The visible parts of the hero-type two-player special moves: whirling wind-cutter blades
// ("EffectWindCutterExecutor"), rising hearts ("EffectGeneratorStormingHeartExecutor" making
// "EffectStormingHeartExecutor"), the blown kiss ("EffectKissHeartExecutor") and converging
// spears ("EffectVendraSpearExecutor"). Model effects that fade through the material-colour
// offset; visual only. A negative count is a start delay.
#include <cmath>

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/deform.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/utility.h"

namespace {
// Shared by the shrinking blades and the ring: BladeStep1 and BladeStep2 or RingStep advance it,
// and BladeDisplay draws both. pos is taken once at the spawn, so a blade stays where the player
// was. texOwner selects the textures, pl the player whose point is used.
struct BladeRecord {
    u8 texOwner;
    u8 pl;
    s16 count;
    f32 fade;
    u32 word0;
    KZS_ANGLE angle;
    u32 word1;
    f32 scale;
    KZS_VECTOR pos;
    u32 spare;
};
static_assert(sizeof(BladeRecord) == 40);

struct StormHeartRecord {
    u8 texOwner;
    u8 pl;
    s16 count;
    f32 fade;
    KZS_ANGLE angle;
    f32 scale;
    KZS_VECTOR pos;
    f32 height; // added to pos.y
    u32 spare;
};
static_assert(sizeof(StormHeartRecord) == 36);

struct StormGenRecord {
    u8 texOwner;
    u8 pl;
    s16 count;
    f32 rate; // hearts per frame
    f32 acc;
    KZS_ANGLE angle;
};
static_assert(sizeof(StormGenRecord) == 16);

// Keeps no player number beyond the texture owner, as the kiss flies on from its start without
// looking at the player again.
struct KissRecord {
    u8 texOwner;
    u8 pad;
    s16 count;
    KZS_ANGLE angle;
    f32 fade;
    KZS_VECTOR vel;
    KZS_VECTOR pos;
    u32 spare;
};
static_assert(sizeof(KissRecord) == 40);

struct SpearRecord {
    u8 texOwner;
    u8 pl;
    s16 count;
    f32 fade;
    KZS_ANGLE ang[3];
    KZS_VECTOR pos;
    KZS_VECTOR offset;
    KZS_VECTOR dir;
    u32 spare;
};
static_assert(sizeof(SpearRecord) == 60);

template <class R> R* SpecialNew(s32 level, TaskRoutine exec, const char* name, Task** out) {
    *out = EffTaskWithRecord(level, exec, name, sizeof(R));
    return *out ? EffRecordOf<R>(*out) : nullptr;
}

KZS_VECTOR EffectPointOf(s32 pl) {
    // The zero start gives a defined point even if PlayerEffectPoint writes nothing.
    KZS_VECTOR p = {0.0f, 0.0f, 0.0f};
    PlayerEffectPoint(pl, &p);
    return p;
}

// Draws shared model n at the current matrix with the texture owner's body textures and the
// material-colour offset, fog off; the offset is cleared after and the fog given back as found.
void FadedModel(s32 texOwner, s32 model, f32 a, f32 r, f32 g, f32 b) {
    const TarvoWork* tw = TarvoWorkOf(texOwner);
    if (tw && tw->texList) kzSetTextureList(tw->texList);
    const u32 flags = DrawCtrlFlags;
    DrawCtrlFlags |= DRAWCTRL_ADD_MATERIAL;
    ConstMaterialSet(a, r, g, b);
    EffFogOff();
    EffDrawModel(EffModel(model));
    EffFogRestore();
    ConstMaterialSet(0.0f, 0.0f, 0.0f, 0.0f);
    // Put back whole, so a material flag that was already set before the call stays set.
    DrawCtrlFlags = flags;
}

void PlaceAt(const KZS_VECTOR& p, KZS_ANGLE ay) {
    kzTranslate(kzMatrixStack.current, p.x, p.y, p.z);
    kzRotateY(kzMatrixStack.current, ay);
}

// ---- Blades ----
void BladeStep2(Task* task);
// Tests the old count but moves on the new one. A blade starting at -5 stays still and hidden
// until its fifth step brings count to 0. From then on each step turns it a sixteenth of a turn,
// and the step that finds 20 hands over to BladeStep2.
void BladeStep1(Task* task) {
    BladeRecord* r = EffRecordOf<BladeRecord>(task);
    if (r->count++ >= 20) task->exec = BladeStep2;
    if (r->count >= 0) {
        r->scale = FloatApproach(r->scale, 0.1f, 0.02f);
        r->angle += 4096;
    }
}

void BladeStep2(Task* task) {
    BladeRecord* r = EffRecordOf<BladeRecord>(task);
    // Tested before fading, so the task ends on the call after fade has arrived at -1.
    if (r->fade <= -1.0f) {
        EffEnd(task);
        return;
    }
    if (r->count++ >= 0) {
        r->fade = FloatApproach(r->fade, -1.0f, 0.16f);
        r->scale = FloatApproach(r->scale, 0.05f, 0.02f);
        r->angle += 4096;
    }
}

// Runs for 120 steps: fade goes towards 0 while the old count is 0 to 38, holds, then goes towards
// -1 once the new count is 80. The call that finds 120 ends it, whatever fade is.
void RingStep(Task* task) {
    BladeRecord* r = EffRecordOf<BladeRecord>(task);
    const s16 old = r->count++;
    if (old == 120) {
        EffEnd(task);
        return;
    }
    if (r->count >= 80 || old <= 38) r->fade = FloatApproach(r->fade, r->count >= 80 ? -1.0f : 0.0f, 0.025f);
    r->angle += 4096;
}

void BladeDisplay(Task* task) {
    BladeRecord* r = EffRecordOf<BladeRecord>(task);
    if (r->count < 0 || !kzPushMatrix()) return;
    PlaceAt(r->pos, r->angle);
    kzScale(r->scale, r->scale, r->scale);
    FadedModel(r->texOwner, 28, r->fade, 0.0f, 0.0f, 0.0f);
    kzPopMatrix();
}

// ---- Hearts ----
void HeartStep2(Task* task);
void HeartStep1(Task* task) {
    StormHeartRecord* r = EffRecordOf<StormHeartRecord>(task);
    // The raised count is tested here, so a heart changes over with count at 20, where a blade
    // does so at 21.
    if (++r->count >= 20) task->exec = HeartStep2;
    if (r->count >= 0) {
        r->scale = FloatApproach(r->scale, 0.05f, 0.01f);
        r->angle += 4096;
        r->height = FloatApproach(r->height, 600.0f, 0.8f);
    }
}

void HeartStep2(Task* task) {
    StormHeartRecord* r = EffRecordOf<StormHeartRecord>(task);
    if (r->fade <= -1.0f) {
        EffEnd(task);
        return;
    }
    if (r->count++ >= 0) {
        r->fade = FloatApproach(r->fade, -1.0f, 0.05f);
        r->scale = FloatApproach(r->scale, 4.0f, 0.008f);
    }
    r->angle += 4096;
    r->height = FloatApproach(r->height, 600.0f, 0.8f);
}

void HeartDisplay(Task* task) {
    StormHeartRecord* r = EffRecordOf<StormHeartRecord>(task);
    if (r->count < 0 || !kzPushMatrix()) return;
    PlaceAt({r->pos.x, r->pos.y + r->height, r->pos.z}, r->angle);
    kzScale(r->scale, r->scale, r->scale);
    FadedModel(r->texOwner, 504, r->fade, 0.0f, 0.0f, 0.0f);
    kzPopMatrix();
}

void GeneratorStep(Task* task) {
    StormGenRecord* g = EffRecordOf<StormGenRecord>(task);
    if (g->count++ == 120) {
        EffEnd(task);
        return;
    }
    const f32 before = g->acc;
    g->acc += g->rate;
    // The hearts due are the whole numbers the sum has passed in this step, so fractional rates
    // work: 0.5 makes one every second step, 2.5 makes 2 and then 3. acc has already moved on, so
    // hearts lost to a failed record are not made up later.
    const s32 n = (s32)std::floor(g->acc) - (s32)std::floor(before);
    for (s32 i = 0; i < n; i++) {
        Task* heart;
        StormHeartRecord* r =
            SpecialNew<StormHeartRecord>(3, HeartStep1, "EffectStormingHeartExecutor", &heart);
        if (!r) return;
        heart->disp2 = HeartDisplay;
        r->texOwner = g->texOwner;
        r->pl = g->pl;
        r->pos = EffectPointOf(g->pl);
        // Turns each heart 8192 to 12288 past the one before, an eighth to three sixteenths of a
        // turn.
        g->angle += (KZS_ANGLE)(8192.0f + 4096.0f * EffRandom());
        r->angle = g->angle;
        r->count = (s16)(EffRandom() * -10.0f);
        r->scale = 0.15f + 0.08f * EffRandom();
        r->fade = 0.9f;
    }
}

// ---- Kiss ----
void KissStep2(Task* task);
void KissMove(KissRecord* r) {
    // Lowered before the move, so the path bends downwards from the first visible step, towards a
    // fall of 0.2 a step.
    r->vel.y = FloatApproach(r->vel.y, -0.2f, 0.002f);
    r->pos.x += r->vel.x;
    r->pos.y += r->vel.y;
    r->pos.z += r->vel.z;
}

void KissStep1(Task* task) {
    KissRecord* r = EffRecordOf<KissRecord>(task);
    if (++r->count >= 20) task->exec = KissStep2;
    if (r->count >= 0) {
        KissMove(r);
        r->angle += 4096;
    }
}

void KissStep2(Task* task) {
    KissRecord* r = EffRecordOf<KissRecord>(task);
    if (r->fade <= -1.0f) {
        EffEnd(task);
        return;
    }
    if (r->count++ >= 0) {
        r->fade = FloatApproach(r->fade, -1.0f, 0.16f);
        r->angle += 4096;
        KissMove(r);
    }
}

void KissDisplay(Task* task) {
    KissRecord* r = EffRecordOf<KissRecord>(task);
    if (r->count < 0 || !kzPushMatrix()) return;
    PlaceAt(r->pos, r->angle);
    kzScale(0.25f, 0.25f, 0.25f);
    FadedModel(r->texOwner, 505, r->fade, 0.0f, 0.0f, 0.0f);
    kzPopMatrix();
}

// ---- Spears ----
void SpearStep2(Task* task) {
    SpearRecord* r = EffRecordOf<SpearRecord>(task);
    if (r->fade <= -1.0f)
        EffEnd(task);
    else
        r->fade = FloatApproach(r->fade, -1.0f, 0.16f);
}

void SpearStep1(Task* task) {
    SpearRecord* r = EffRecordOf<SpearRecord>(task);
    // The closing-in steps go by the count this step reached, not by the 0 it is set back to when
    // the fade starts (which would push the spear a step past the player).
    const s16 now = ++r->count;
    // True from count 25, so the spear rests from count 8 until then. count goes back to 0 and not
    // below, because SpearDisplay hides negative counts.
    if (now - 1 > 23) {
        r->count = 0;
        task->exec = SpearStep2;
    }
    if (now >= 0 && now <= 7) {
        // offset begins at -8 times dir, so a spear that starts below 0 cancels it in eight moves,
        // at counts 0 to 7. The player's point is read again for each move; after the last one the
        // spear no longer follows.
        r->offset = {r->offset.x + r->dir.x, r->offset.y + r->dir.y, r->offset.z + r->dir.z};
        const KZS_VECTOR p = EffectPointOf(r->pl);
        r->pos = {p.x + r->offset.x, p.y + r->offset.y, p.z + r->offset.z};
    }
}

void SpearDisplay(Task* task) {
    SpearRecord* r = EffRecordOf<SpearRecord>(task);
    if (r->count < 0 || !kzPushMatrix()) return;
    // Only ang[1] and ang[0] turn the model, while SpearDir takes ang[2] as well; VendraSpearFan
    // passes 0 for it.
    PlaceAt(r->pos, r->ang[1]);
    kzRotateX(kzMatrixStack.current, r->ang[0]);
    FadedModel(r->texOwner, 101, r->fade, -0.5f, -0.5f, -0.5f);
    kzPopMatrix();
}

// (0, 0, -6) turned about Z, Y and X by the angles.
KZS_VECTOR SpearDir(const KZS_ANGLE* a) {
    KZS_MATRIX m = kzUnitMatrix;
    kzRotateZ(&m, a[2]);
    kzRotateY(&m, a[1]);
    kzRotateX(&m, a[0]);
    const KZS_VECTOR v = {0.0f, 0.0f, -6.0f};
    KZS_VECTOR out;
    kzCalcVector(&v, &out, &m);
    return out;
}
} // namespace

void WindCutterBlade(s32 player, s32 texOwner, KZS_ANGLE angle) {
    Task* task;
    BladeRecord* r = SpecialNew<BladeRecord>(3, BladeStep1, "EffectWindCutterExecutor", &task);
    if (!r) return;
    task->disp2 = BladeDisplay;
    r->texOwner = (u8)texOwner;
    r->pl = (u8)player;
    r->pos = EffectPointOf(player);
    r->angle = angle;
    // Delays of 0 to 14 steps stagger the blades.
    r->count = (s16)(EffRandom() * -15.0f);
    r->scale = 0.8f + 0.2f * EffRandom();
    r->fade = 1.3f;
}

// Makes six shrinking blades a sixth of a turn apart, then four ring blades a quarter apart. 6 x
// 10922 is 65532, so the ring starts 4 units short of the first angle. Ring records get no count
// here, so RingStep needs the new record to be zeroed.
void WindCutterSpawn(s32 player, s32 texOwner) {
    KZS_ANGLE a = (KZS_ANGLE)(EffRandom() * 65536.0f);
    for (s32 i = 0; i < 6; i++, a += 10922)
        WindCutterBlade(player, texOwner, a);
    for (s32 i = 0; i < 4; i++, a += 0x4000) {
        Task* task;
        BladeRecord* r = SpecialNew<BladeRecord>(3, RingStep, "EffectWindCutterExecutor", &task);
        if (!r) return;
        task->disp2 = BladeDisplay;
        r->texOwner = (u8)texOwner;
        r->pl = (u8)player;
        r->pos = EffectPointOf(player);
        r->angle = a;
        r->scale = 1.0f;
        r->fade = -0.95f;
    }
}

// Takes texOwner before player, the reverse of WindCutterSpawn; both are s32, so a swap still
// compiles.
void StormHeartGenerator(s32 texOwner, s32 player, f32 rate) {
    Task* task;
    StormGenRecord* g =
        SpecialNew<StormGenRecord>(2, GeneratorStep, "EffectGeneratorStormingHeartExecutor", &task);
    if (!g) return;
    g->texOwner = (u8)texOwner;
    g->pl = (u8)player;
    g->rate = rate;
    g->angle = (KZS_ANGLE)(EffRandom() * 65536.0f);
}

void KissHeartSpawn(s32 player) {
    const PlayerWork* pw = EffPlayerWork(player);
    if (!pw) return;
    Task* task;
    KissRecord* r = SpecialNew<KissRecord>(0, KissStep1, "EffectKissHeartExecutor", &task);
    if (!r) return;
    task->disp2 = KissDisplay;
    r->texOwner = (u8)player;
    // Starts 0.2 from node 5 along this direction and moves 0.1 a step along it, plus 0.05
    // upwards. Place and direction are read now, and the eighth step is the first to move, so a
    // player turning during the delay does not change the path.
    const KZS_VECTOR& n = pw->nodeDir[7];
    r->pos = {pw->nodePos[5].x + 0.2f * n.x, pw->nodePos[5].y + 0.2f * n.y, pw->nodePos[5].z + 0.2f * n.z};
    r->vel = {0.1f * n.x, 0.1f * n.y + 0.05f, 0.1f * n.z};
    r->count = -8;
    r->fade = 1.3f;
}

void VendraSpearSpawn(const KZS_ANGLE* angles, s32 texOwner, s32 player, s32 index) {
    Task* task;
    SpearRecord* r = SpecialNew<SpearRecord>(3, SpearStep1, "EffectVendraSpearExecutor", &task);
    if (!r) return;
    task->disp = SpearDisplay;
    r->texOwner = (u8)texOwner;
    r->pl = (u8)player;
    for (s32 i = 0; i < 3; i++)
        r->ang[i] = angles[i];
    r->dir = SpearDir(angles);
    r->offset = {-8.0f * r->dir.x, -8.0f * r->dir.y, -8.0f * r->dir.z};
    const KZS_VECTOR p = EffectPointOf(player);
    r->pos = {p.x + r->offset.x, p.y + r->offset.y, p.z + r->offset.z};
    r->fade = 0.0f;
    // Indices 0 to 4 wait 0, 3, 6, 9 and 12 steps, index 5 waits 27 and index 11 waits 45. The
    // spears so come in two groups.
    r->count = (s16)(index < 5 ? -3 * index : -3 * index - 12);
}

void VendraSpearFan(s32 texOwner, s32 player) {
    KZS_ANGLE d = (KZS_ANGLE)(EffRandom() * 65536.0f);
    // Twelve headings 5461 apart make 65532, almost a full turn. The index runs down, so the spear
    // made last has index 0 and no delay.
    for (s32 n = 11; n >= 0; n--, d += 5461) {
        const KZS_ANGLE angles[3] = {(KZS_ANGLE)(EffRandom() * 32768.0f - 16384.0f), d, 0};
        VendraSpearSpawn(angles, texOwner, player, n);
    }
}
