// Dynamite charges: the group table, the blast on a player's attack or explosive shot, the flash
// and the blinking screen marker.
#include "src/OBJECT/o_dynamite.h"
#include "src/OBJECT/common_textures.h"

#include <cstring>

#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_blast.h"
#include "src/OBJECT/ef_glow.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/sound.h"
#include "src/task.h"
#include "src/vibration.h"
#include "src/texture.h"

// Keeps a charge standing until a player strikes it, then explodes it once and removes it.
// DynamiteCreate lists the charge in DynamiteTable and hooks up its routines; DynamiteExec asks
// DynamiteStruck whether it was hit, and Blast starts the effects and the fade that ends in
// retirement. These routines share byte3: 0 while the charge stands, then the frame count of the
// flash. The table is keyed by SET entry and not by task, so DynamiteCountGroup can count a charge
// whose task was culled on creation.
DynamiteEntry DynamiteTable[DYNAMITE_MAX];
u8 DynamiteTableReady = 0;
s32 DynamiteBlownCount = 0;

namespace {
const ColliShape kShape = {0, COLLI_FORM_SPHERE, 0, 0, 0, {0, 0, 0}, 7.0f, 0, 0, 0, {0, 0, 0}};

// A charge without a set status or entry has no key: it is neither listed nor counted, though it
// can still explode.
SetFileEntry* KeyOf(const Task* t) {
    return t->setStatus ? t->setStatus->entry : nullptr;
}

// The charge's texture list, the charge, its fuse and the blast's flash are the data module's.
const char* const kChargeNames[4] = {"texlist_dynamite", "object_dynamite", "object_dynamite_fuse",
                                     "object_dynamite_flash"};
DataExportTable<4> g_charge = {kChargeNames, "dynamite"};
// The screen marker: one 30 x 30 frame of "sikake_52_32", centred.
KZS_TEXTURE_NAME g_markName[1] = {{"sikake_52_32", 0, nullptr}};
KZS_TEXTURE_LIST g_markList = {g_markName, 1};
const KZS_SPRITE_FRAME kMarkFrame[1] = {{30, 30, 15, 15, 0, 0, 255, 255, 0, 0}};

// Translate, then turn about z, y and x (the high byte of rotation x).
void ChargeFrame(const TaskData1* d) {
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(m, d->ang[2]);
    kzRotateY(m, d->ang[1]);
    // The low byte of ang[0] holds the group number, so it is masked out of the rotation: 0x4003
    // means group 3 and a quarter turn of 0x4000.
    kzRotateX(m, (KZS_ANGLE)(d->ang[0] & ~0xFF));
}

// While in place: the charge, then without fog its fuse blinking from dark grey to white.
void DynamiteDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // The charge disappears with the blast; DynamiteDisplay3 draws the flash from then on.
    if (d->byte3) return;
    if (!g_charge.SetList(0)) return; // nothing without its own list
    auto* charge = static_cast<KZS_OBJECT*>(g_charge.Get(1));
    auto* fuse = static_cast<KZS_OBJECT*>(g_charge.Get(2));
    if (!kzPushMatrix()) return;
    ChargeFrame(d);
    if (charge) kzDrawObject(charge);
    if (fuse) {
        // The fog switch is global, so its old value is kept and put back, with kzUpdateFog after
        // each change.
        const u8 fog = KzFogEnable;
        KzFogEnable = 0;
        kzUpdateFog();
        ObjectDrawColour(fuse, ArgbLerp(0xFF202020u, 0xFFFFFFFFu, FrameBlinkFactor(6, 18, 5)));
        KzFogEnable = fog;
        kzUpdateFog();
    }
    kzPopMatrix();
}

// For 20 frames after the blast its flash fades from white to red; then the screen marker above
// the charge, added to the picture without fog, blinking from red to white and bobbing by 6.
void DynamiteDisplay3(Task* task) {
    const TaskData1* d = task->data1;
    const bool listed = g_charge.SetList(0); // the flash only with the charge's list
    auto* flash = static_cast<KZS_OBJECT*>(g_charge.Get(3));
    if (!kzPushMatrix()) return;
    ChargeFrame(d);
    const u8 fog = KzFogEnable;
    if (listed && d->byte3 > 0 && d->byte3 <= DYNAMITE_FADE && flash) {
        // Red stays at 1 while green and blue fall to 0 and alpha falls from nearly 1.5 to 0.5.
        // Half way, alpha is 1.0 and green and blue are 0.5.
        const f32 t = (f32)d->byte3 / (f32)DYNAMITE_FADE;
        const u32 flags = DrawCtrlFlags;
        const KzColourF kept = ConstMaterialColour;
        ConstMaterialColour = {1.5f - t, 1.0f, 1.0f - t, 1.0f - t};
        DrawCtrlFlags = (flags & ~DRAWCTRL_ADD_MATERIAL) | DRAWCTRL_CONST_MATERIAL;
        kzDrawObject(flash);
        DrawCtrlFlags = flags;
        ConstMaterialColour = kept;
    }
    const KZS_VECTOR above = {0.0f, 10.0f, 5.0f};
    KZS_VECTOR screen;
    // The point is given in the charge's own frame, so this has to run before the matrix is
    // popped. The marker has its own texture list and appears even when the charge's list is
    // absent.
    if (WorldToScreen(&above, &screen) && TexListSetIfLoaded(&g_markList)) {
        KzFogEnable = 0;
        kzUpdateFog();
        AdditiveBlendBegin();

        const f32 blink = FrameBlinkFactor(8, 22, 5);
        const u32 colour = ArgbLerp(0xFFFF0000u, 0xFFFFFFFFu, blink);
        const KzColourF kept = ConstMaterialColour;
        // Splits the ARGB word into alpha, red, green and blue from 0 to 1: 0xFFFF0000 becomes 1,
        // 1, 0, 0.
        ConstMaterialColour = {(f32)(colour >> 24) / 255.0f, (f32)((colour >> 16) & 0xFF) / 255.0f,
                               (f32)((colour >> 8) & 0xFF) / 255.0f, (f32)(colour & 0xFF) / 255.0f};
        // The bob is a jump between two places, switching where the blink passes one half.
        const f32 bob = blink < 0.5f ? 6.0f : -6.0f;
        const KZS_SPRITE mark = {{screen.x, screen.y + bob, 1.0f}, 1.0f, 1.0f, 0, &g_markList, kMarkFrame};
        kzDrawSprite2D(0, &mark, 1.0f, SPRITE_BLEND_2D | SPRITE_TINT);
        ConstMaterialColour = kept;
        AdditiveBlendEnd();
        KzFogEnable = fog;
        kzUpdateFog();
    }
    kzPopMatrix();
}

void DynamiteFree(Task* task) {
    EnemyTaskDestructor(task);
    const TaskData1* d = task->data1;
    SetStatus* s = task->setStatus;
    // Covers a charge retired for good without its own blast: byte3 is still 0 but both status
    // flags are gone. After Blast byte3 is above 0, so the 100 points are not given twice. A
    // charge that ends with either flag still set keeps its row.
    if (d && s && d->byte3 == 0 && !(s->flags & (SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE))) {
        ScoreAdd(100);
        DynamiteUnregister(task);
    }
}

// Runs once for a charge, since byte3 then sends DynamiteExec into the fade. The row is removed
// here and not after the fade, so the group's count drops at once, and the status flags are
// cleared so that the charge does not come back.
void Blast(Task* task, s32 holder) {
    TaskData1* d = task->data1;
    d->action = 1;
    d->byte3 = 1;
    ScoreAdd(100);
    ExplosionAdd(&d->pos, 100.0f);
    CreateExplosion(&d->pos, 6);
    SeStartAt(SE_DYNAMITE_BLAST, &d->pos, nullptr, 0, 127);
    DynamiteUnregister(task);
    DynamiteBlownCount++;
    // An explosive shot can set off the blast with a holder of 255, and then no player's
    // controller shakes.
    if (holder == 0 || holder == 1) VibStart(holder, 20, 0, 2);
    if (task->setStatus) task->setStatus->flags &= (u16) ~(SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE);
}

void DynamiteExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    if (d->byte3 > 0) {
        // The count starts at 1 from Blast. A fading charge is no longer enlisted for collision.
        if (++d->byte3 > DYNAMITE_FADE) {
            SetObjectRetireOrRelease(task);
        }
        return;
    }
    s32 holder;
    if (DynamiteStruck(task, &holder)) {
        Blast(task, holder);
        return;
    }
    ColliEnlist(task);
}
} // namespace

// The first call after a reset wipes the table. A charge already listed keeps its row, so creating
// it again does not count it twice; when the table is full, the charge stays unlisted but
// otherwise works.
void DynamiteRegister(Task* task) {
    if (!DynamiteTableReady) {
        std::memset(DynamiteTable, 0, sizeof(DynamiteTable));
        DynamiteTableReady = 1;
    }
    SetFileEntry* key = KeyOf(task);
    if (!key || !task->data1) return;
    for (const DynamiteEntry& e : DynamiteTable)
        if (e.key == key) return;
    for (DynamiteEntry& e : DynamiteTable) {
        if (e.key) continue;
        e = {key, (u32)(task->data1->ang[0] & 0xFF), task->data1->pos.x, task->data1->pos.y,
             task->data1->pos.z};
        return;
    }
}

// Clearing the key alone frees the row. The other fields keep old values until the row is reused,
// so test the key before reading them.
void DynamiteUnregister(Task* task) {
    SetFileEntry* key = KeyOf(task);
    if (!key) return;
    for (DynamiteEntry& e : DynamiteTable)
        if (e.key == key) e.key = nullptr;
}

// Counts the listed charges of a group that have not blown up. It answers 0 until the first
// registration after DynamiteTableReset, because that reset leaves the old rows in place and
// lowers only the ready flag.
s32 DynamiteCountGroup(u32 group) {
    if (!DynamiteTableReady) return 0;
    s32 n = 0;
    for (const DynamiteEntry& e : DynamiteTable)
        if (e.key && e.group == group) n++;
    return n;
}

void DynamiteTableReset() {
    DynamiteTableReady = 0;
    DynamiteBlownCount = 0;
}

void DynamiteCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    ExplosionTexLoad();
    // Comes before the cull test so that a charge out of range still counts in its group.
    DynamiteRegister(task);
    if (ComObjCull(task)) return;
    task->disp = DynamiteDisplay;
    task->disp3 = DynamiteDisplay3;
    task->exec = DynamiteExec;
    task->dest = DynamiteFree;
    DynamiteBodyAttach(task, &kShape);
}

// The enemy work is requested even when the collider fails; DynamiteStruck reads the holder from
// it.
void DynamiteBodyAttach(Task* task, const ColliShape* shape) {
    if (ColliAttach(task, shape, 1, 2)) ColliCalcRadius(task);
    EnemyWorkNew(task);
}

namespace {
// Touched this step by a player's explosive shot (an object of DYNAMITE_SHOT_KIND).
bool DynamiteShotTouched(const Task* task) {
    const ColliInfo* info = task->data1->colli;
    if (!info || !(info->flags & COLLI_HIT)) return false;
    // An otherShape of 255 ends the hit list early.
    for (s32 i = 0; i < COLLI_HIT_MAX && info->hits[i].otherShape != 255; i++) {
        const Task* other = info->hits[i].other;
        if (other && other->data1 && other->data1->kind == DYNAMITE_SHOT_KIND) return true;
    }
    return false;
}
} // namespace

// The holder is written whatever the result, as 255 when there is no enemy work. An attack counts
// only with player 0 or 1 as holder, while a shot counts with any holder.
bool DynamiteStruck(const Task* task, s32* holder) {
    const EnemyWork* ew = EnemyWorkOf(task);
    const s32 h = ew ? ew->holder : 255;
    if (holder) *holder = h;
    return ((task->data1->status & 0x4) && (h == 0 || h == 1)) || DynamiteShotTouched(task);
}

// The box reaches 15 to each side of the point: x 100 gives 85 to 115. It uses the same blink
// values as the marker in DynamiteDisplay3, so their colours change in step.
void DynamiteTargetBoxDraw(const KZS_VECTOR& screen) {
    const u32 c = ArgbLerp(0xFFFF0000u, 0xFFFFFFFFu, FrameBlinkFactor(8, 22, 5));
    const KzColourF kept = ConstMaterialColour;
    ConstMaterialColour = {(f32)(c >> 24) / 255.0f, (f32)((c >> 16) & 0xFF) / 255.0f,
                           (f32)((c >> 8) & 0xFF) / 255.0f, (f32)(c & 0xFF) / 255.0f};
    const KzRect box = {screen.x - 15.0f, screen.y - 15.0f, screen.x + 15.0f, screen.y + 15.0f};
    kzDrawBox2D(&box, screen.z);
    ConstMaterialColour = kept;
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonDynamiteTextureLists[] = {&g_markList, nullptr};
