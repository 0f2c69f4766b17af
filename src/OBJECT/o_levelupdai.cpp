// Upgrade stand: the table of upgrades, the touch that grants one (progress flag, the player's
// upgrade bit, jingle, the circling camera and the explaining window with play stopped), the
// resumption when the window closes, and the stand's display.
#include "src/OBJECT/o_levelupdai.h"

#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_work.h"
#include "src/OBJECT/ef_glow.h"
#include "src/OBJECT/ef_message.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/msg_file.h"
#include "src/OBJECT/o_messenger.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/figure/grotha/grotha.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/c_colli.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/random.h"
#include "src/uvanim.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/texture.h"

const UpgradeRow UpgradeTable[UPGRADE_ROWS] = {
    {0, 4, UPGRADE_DRAW_MODEL, 0},       {0, 0, UPGRADE_DRAW_MODEL_BOB2, 0}, {0, 3, UPGRADE_DRAW_GLOW, 0},
    {1, 16, UPGRADE_DRAW_MODEL_BOB2, 0}, {1, 18, UPGRADE_DRAW_GLOW, 0},      {6, 6, UPGRADE_DRAW_GLOW, 0},
    {6, 7, UPGRADE_DRAW_GLOW, 0},        {6, 8, UPGRADE_DRAW_GLOW, 0},       {7, 20, UPGRADE_DRAW_GLOW, 0},
    {7, 23, UPGRADE_DRAW_GLOW, 0},       {7, 21, UPGRADE_DRAW_GLOW, 0},      {7, 22, UPGRADE_DRAW_GLOW, 0},
    {4, 10, UPGRADE_DRAW_GLOW, 0},       {4, 12, UPGRADE_DRAW_GLOW, 0},      {4, 13, UPGRADE_DRAW_GLOW, 0},
    {5, 26, UPGRADE_DRAW_GLOW, 0},       {5, 25, UPGRADE_DRAW_GLOW, 0},      {5, 27, UPGRADE_DRAW_GLOW, 0},
    {0, 5, UPGRADE_DRAW_NOTES, 0},       {1, 19, UPGRADE_DRAW_NOTES, 0},     {6, 9, UPGRADE_DRAW_NOTES, 0},
    {7, 24, UPGRADE_DRAW_NOTES, 0},      {4, 14, UPGRADE_DRAW_NOTES, 0},     {5, 28, UPGRADE_DRAW_NOTES, 0},
    {0, 1, UPGRADE_DRAW_SPARKLES, 0},    {0, 2, UPGRADE_DRAW_GLOW, 0},       {4, 11, UPGRADE_DRAW_GLOW, 0},
    {1, 17, UPGRADE_DRAW_SPARKLES, 0}};

namespace {
const char kFile[] = "o_levelupdai";
const ColliShape kShape = {0, COLLI_FORM_CYLINDER, 0, 0, 0, {0, 15.0f, 0}, 15.0f, 15.0f, 0, 0, {0, 0, 0}};
const u16 kHeldStill = 0x8000; // the first player's status bit the stand holds during its window

// A note kind: its cell of the stand's effect textures, held for 60 frames while it drifts up
// and sways, then faded out.
constexpr ParticleKind NoteKind(u32 cell) {
    ParticleKind k =
        ParticleKindMake(1, nullptr, cell + 1, 1.0f / 60.0f, 0.98f, 0.004f, 0.0f, ParticleMoveFade);
    k.initFrame = cell;
    return k;
}

// ---- Drawing ----
// The stand's models, its item models (one per row) and its effect sprites come from the data
// module by these names; a missing one is logged once and not drawn.
DataExportCache g_baseModel, g_coverModel, g_auraModel, g_auraScroll, g_standTex, g_effectTex;
DataExportCache g_itemModels[UPGRADE_ROWS];
const char* const kItemNames[UPGRADE_ROWS] = {
    "object_levelupdai_item00", "object_levelupdai_item01", "object_levelupdai_item02", "object_levelupdai_item03",
    "object_levelupdai_item04", "object_levelupdai_item05", "object_levelupdai_item06", "object_levelupdai_item07",
    "object_levelupdai_item08", "object_levelupdai_item09", "object_levelupdai_item10", "object_levelupdai_item11",
    "object_levelupdai_item12", "object_levelupdai_item13", "object_levelupdai_item14", "object_levelupdai_item15",
    "object_levelupdai_item16", "object_levelupdai_item17", "object_levelupdai_item18", "object_levelupdai_item19",
    "object_levelupdai_item20", "object_levelupdai_item21", "object_levelupdai_item22", "object_levelupdai_item23",
    "object_levelupdai_item24", "object_levelupdai_item25", "object_levelupdai_item26", "object_levelupdai_item27"};

KZS_OBJECT* Model(DataExportCache* cache, const char* name) {
    return static_cast<KZS_OBJECT*>(DataExportOnce(cache, name, "upgrade stand"));
}
// The stand's lists of the data module, only while they hold their textures (their archive
// loaded): the parts drawn with them, and the notes, are left out otherwise.
KZS_TEXTURE_LIST* StandTex() {
    return DataTextureListLoaded(&g_standTex, "texlist_levelupdai", "upgrade stand");
}
KZS_TEXTURE_LIST* EffectTex() {
    return DataTextureListLoaded(&g_effectTex, "texlist_levelupdai_effect", "upgrade stand");
}

// The stand's matrix: its place, turned about z, x, then y.
bool StandMatrixPush(const TaskData1* d) {
    if (!kzPushMatrix()) return false;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(m, d->ang[2]);
    kzRotateX(m, d->ang[0]);
    kzRotateY(m, d->ang[1]);
    return true;
}

// The base, and the item's cover until the upgrade is taken.
// Both draw only with the stand's own list.
void BaseAndCover(const TaskData1* d) {
    KZS_TEXTURE_LIST* tex = StandTex();
    KZS_OBJECT* base = Model(&g_baseModel, "object_levelupdai_base");
    KZS_OBJECT* cover = d->action <= UPGRADE_MESSAGE ? Model(&g_coverModel, "object_levelupdai_cover") : nullptr;
    if (!tex || !StandMatrixPush(d)) return;
    kzSetTextureList(tex);
    if (base) kzDrawObject(base);
    if (cover) kzDrawObject(cover);
    kzPopMatrix();
}

// A model drawn with every material colour replaced by an ARGB colour.
void DrawColoured(KZS_OBJECT* model, u32 argb) {
    const u32 flags = DrawCtrlFlags;
    const KzColourF colour = ConstMaterialColour;
    ConstMaterialColour = {(f32)(argb >> 24) / 255.0f, (f32)((argb >> 16) & 0xFF) / 255.0f,
                           (f32)((argb >> 8) & 0xFF) / 255.0f, (f32)(argb & 0xFF) / 255.0f};
    DrawCtrlFlags |= DRAWCTRL_CONST_MATERIAL;
    kzDrawObject(model);
    DrawCtrlFlags = flags;
    ConstMaterialColour = colour;
}

f32 Wave(s32 step) {
    return (kzSin((KZS_ANGLE)(GameFrameCount * step)) + 1.0f) * 0.5f;
}

// Fog off and additive blending (source alpha onto the destination) around the effect sprites;
// the fog and the ordinary blending come back after them.
void EffectFog(bool off) {
    static u8 fog = 0;
    if (off) {
        fog = KzFogEnable;
        KzFogEnable = 0;
        AdditiveBlendBegin();
    } else {
        AdditiveBlendEnd();
        KzFogEnable = fog;
    }
    kzUpdateFog();
}

// The item above the stand, turning: its model (bobbing), the model with its glow part, the music
// notes or the sparkles, by the row. Nothing without the item's texture list.
void ItemDraw(const TaskData1* d, const UpgradeStandWork* w) {
    if (!TexListHoldsTexture(w->texList)) return;
    const UpgradeRow& row = UpgradeTable[w->row];
    const KZS_ANGLE spin = (KZS_ANGLE)(GameFrameCount * 384);
    const KZS_VECTOR at = {d->pos.x, d->pos.y + 20.0f, d->pos.z};
    switch (row.draw) {
    case UPGRADE_DRAW_MODEL:
    case UPGRADE_DRAW_MODEL_BOB2:
    case UPGRADE_DRAW_GLOW: {
        KZS_OBJECT* item = Model(&g_itemModels[w->row], kItemNames[w->row]);
        // The item takes its character's textures: nothing without them.
        if (!item || !TexListHoldsTexture(w->texList) || !kzPushMatrix()) return;
        const f32 bob = row.draw == UPGRADE_DRAW_MODEL_BOB2 ? kzSin((KZS_ANGLE)(GameFrameCount * 288)) + 1.0f
                                                          : Wave(464);
        kzTranslate(kzMatrixStack.current, at.x, at.y + bob, at.z);
        kzRotateY(kzMatrixStack.current, spin);
        kzSetTextureList(w->texList);
        if (row.draw != UPGRADE_DRAW_GLOW) {
            kzDrawObject(item);
        } else {
            // The model node at its own placement, then its glow part pulsing in alpha.
            if (kzPushMatrix()) {
                kzTranslate(kzMatrixStack.current, item->pos[0], item->pos[1], item->pos[2]);
                if (item->model) kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(item->model));
                kzPopMatrix();
            }
            if (item->child) DrawColoured(item->child, ArgbLerp(0x30FFFFFFu, 0xFFFFFFFFu, Wave(1280)));
        }
        kzPopMatrix();
        return;
    }
    case UPGRADE_DRAW_NOTES: {
        KZS_TEXTURE_LIST* tex = EffectTex();
        if (!tex) return;
        kzSetTextureList(tex);
        EffectFog(true);
        const KZS_VECTOR note = {at.x, at.y + kzSin((KZS_ANGLE)(GameFrameCount * 256)) * 1.5f, at.z};
        BillboardDrawIndexed(ClockStep(GameFrameCount, 3, 4), &note, 4.0f, 4.0f,
                             (KZS_ANGLE)(GameFrameCount * 128), 0xFFFFFFFFu, 0, 0.0f);
        EffectFog(false);
        return;
    }
    case UPGRADE_DRAW_SPARKLES: {
        KZS_TEXTURE_LIST* tex = EffectTex();
        if (!tex) return;
        kzSetTextureList(tex);
        EffectFog(true);
        BillboardDrawIndexed(4, &at, 6.0f, 6.0f, (KZS_ANGLE)(GameFrameCount * 128), 0xFFFFFFFFu, 0, 0.0f);
        const u32 c = (u32)(kzFloatToInt((kzSin((KZS_ANGLE)GameFrameCount) + 1.0f) * 127.5f) & 0xFF);
        const u32 colour = 0xFF000000u | c << 16 | c << 8 | c;
        for (s32 k = 0; k < 10; k++) {
            KZS_ANGLE ax = (KZS_ANGLE)(200 * GameFrameCount + k * 0x1999);
            KZS_ANGLE ay = (KZS_ANGLE)(300 * GameFrameCount + k * 0x1999);
            if (k & 1) ax = -ax;
            if (k & 2) ay = -ay;
            KZS_MATRIX m = ComObjIdentity;
            kzRotateY(&m, ay);
            kzRotateX(&m, ax);
            const KZS_VECTOR out = {0.0f, 0.0f, 6.0f};
            KZS_VECTOR dir;
            kzCalcVector(&out, &dir, &m);
            const KZS_VECTOR p = {at.x + dir.x, at.y + dir.y, at.z + dir.z};
            BillboardDrawIndexed(8 + (ClockStep(GameFrameCount, 3, 8) + k) % 8, &p, 1.5f, 1.5f, 0, colour, 0,
                                 0.0f);
        }
        EffectFog(false);
        return;
    }
    default:
        return;
    }
}

void StandDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const UpgradeStandWork* w = UpgradeStandWorkOf(task);
    if (!d || !w) return;
    BaseAndCover(d);
    if (d->action == UPGRADE_OFFERED) ItemDraw(d, w);
}

// The third pass: base and cover, then the translucent aura, twice (the second turning), pulsing
// in colour and shrinking away in 30 frames once the upgrade is taken.
void StandAuraDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const UpgradeStandWork* w = UpgradeStandWorkOf(task);
    if (!d || !w) return;
    BaseAndCover(d);
    KZS_OBJECT* aura = Model(&g_auraModel, "object_levelupdai_aura");
    KZS_TEXTURE_LIST* tex = StandTex(); // the aura draws only with the stand's list
    if (aura && tex && d->timer < 35 && StandMatrixPush(d)) {
        const u32 colour = d->action == UPGRADE_MESSAGE ? ArgbLerp(0x60FFFFC0u, 0xB0A0E0FFu, Wave(3 * 256))
                                                        : ArgbLerp(0xE0FFFFFFu, 0x80FFFFFFu, Wave(512));
        f32 h = (kzSin((KZS_ANGLE)(GameFrameCount * 384)) * 0.2f + 1.7f) * 0.61f;
        if (d->action != UPGRADE_OFFERED) h *= (f32)(30 - d->timer) / 30.0f;
        const u8 fog = KzFogEnable;
        KzFogEnable = 0;
        kzUpdateFog();
        kzSetTextureList(tex);
        const auto* scroll = static_cast<const UvAnim*>(
            DataExportOnce(&g_auraScroll, "levelupdai_aura_uvcinfo", "upgrade stand"));
        if (scroll && aura->model)
            UvAnimApply(scroll, static_cast<KZS_CHUNK_MODEL*>(aura->model), GameFrameCount);
        for (s32 copy = 0; copy < 2; copy++) {
            if (!kzPushMatrix()) break;
            if (copy) kzRotateY(kzMatrixStack.current, (KZS_ANGLE)(GameFrameCount * 128));
            kzScale(-0.7f, h, 0.72f);
            DrawColoured(aura, colour);
            kzPopMatrix();
        }
        KzFogEnable = fog;
        kzUpdateFog();
        kzPopMatrix();
    }
    if (d->action == UPGRADE_OFFERED) ItemDraw(d, w);
}

void StandFree(Task* task) {
    UpgradeStandWork* w = UpgradeStandWorkOf(task);
    if (!w) return;
    if (w->window) TaskRelease(w->window);
    MemFreeG(w, kFile, 902);
    task->work64 = nullptr;
}

f32 NoteRandom() {
    return (f32)(GameRandom() & 0x7FFF) / 32768.0f;
}

// The melody rows' item exec: notes from the point the note sprite bobs at, drifting a little.
void NotesEmit(const TaskData1* d) {
    KZS_TEXTURE_LIST* tex = EffectTex();
    if (!tex) return;
    const u32 f = GameFrameCount;
    const KZS_VECTOR at = {d->pos.x, d->pos.y + 20.0f + kzSin((KZS_ANGLE)(f * 256)) * 1.5f, d->pos.z};
    auto emit = [&](s32 kind, u32 colour) {
        ParticleKind* k = &UpgradeNoteKinds[kind];
        k->texList = tex;
        const KZS_VECTOR drift = {(NoteRandom() - 0.5f) * 0.2f, 0.05f + NoteRandom() * 0.05f,
                                  (NoteRandom() - 0.5f) * 0.2f};
        if (Particle* p = EffectSpawn(k, &at, &drift, 3.0f, {0.0f, 0.0f, 16.0f, false, 0.0f}, 0.0f))
            p->colour = colour;
    };
    if (f % 15 == 0) emit(0, 0xFFFFFFFFu);
    if (f % 40 == 0) emit(1, 0xFFFFFFFFu);
    if (f % 50 == 0) {
        const s32 kind = 2 + (s32)(GameRandom() & 1);
        const u32 a = (u32)kzFloatToInt((0.7f + 0.3f * NoteRandom()) * 255.0f);
        const u32 r = GameRandom() & 0xFF, g = GameRandom() & 0xFF, b = GameRandom() & 0xFF;
        emit(kind, a << 24 | r << 16 | g << 8 | b);
    }
}

// The texture list from player 0, else player 1.
KZS_TEXTURE_LIST* TexlistForRow(s32 row) {
    KZS_TEXTURE_LIST* t = UpgradeTexlistFor(UpgradeTable[row].character, 0);
    return t ? t : UpgradeTexlistFor(UpgradeTable[row].character, 1);
}

void Take(TaskData1* d, UpgradeStandWork* w, s32 finder) {
    const UpgradeRow& row = UpgradeTable[w->row];
    Progress.upgrades[row.number] = 1;
    if (PlayerWorkTbl[finder]) PlayerWorkTbl[finder]->upgrades |= 1u << row.number;
    d->action = UPGRADE_MESSAGE;
    d->timer = 0;
    SeKeepOwned(SE_UPGRADE, d, &d->pos, 1, -10, 30);
    if (w->window) TaskRelease(w->window);
    w->window = nullptr;
    const char* text = MessengerSysCount >= UPGRADE_SYS_LINES
                           ? MsgTableText(MessengerSysTable, MessengerSysCount, UPGRADE_SYS_LINE + w->row)
                           : nullptr;
    if (text) MsgWinOpenEx(1, text, finder == 0 ? -1 : -2, TextLanguage, &w->window, 1);
    const KZS_VECTOR puff = {d->pos.x, d->pos.y + 10.0f, d->pos.z};
    const KZS_VECTOR up = {0.0f, 0.5f, 0.0f};
    DustSpawn(&puff, &up, 10.0f);
    PlayerWork* first = PlayerWorkTbl[0];
    d->byte3 = 0;
    if (first && !(first->status & kHeldStill)) {
        first->status |= kHeldStill;
        d->byte3 = 1;
    }
    PlayerRequest(0, PLREQ_POSE, 86);
    PlayerSetPosition(0, d->pos.x, d->pos.y, d->pos.z);
    PlayerSetAngles(0, d->ang[0], d->ang[1], d->ang[2]);
    MusicPlayNow("ITEM_GET.ADX");
    CameraPushMode(0, CAMERA_EASYSET);
    w->cameraLevel = CameraGetLevel(0);
    CameraSetAdjust(0, w->cameraLevel, 0);
    CameraWorkRec& cam = CameraEasySet[0];
    cam = {};
    cam.resolve = 3;
    // A damaged parameter (not a number) would leave the circling view nowhere: it reads as 0.
    cam.dist = SetParamFloat(d->scale.y) + 20.0f;
    if (const TaskData1* p = PlayerData1Tbl[0]) {
        cam.target = p->pos;
        if (first) cam.target.y += first->phys.centerHeight;
        cam.ang[1] = 0x4000 - p->ang[1];
    }
    cam.ang[0] = (s32)(s16)0xF800;
    PlayEnded = 1;
    PlayerPadOn[0] = 0;
    ClockStopped = 1;
    SaveUpgradesCommit();
}

void Resume(TaskData1* d, UpgradeStandWork* w) {
    d->action = UPGRADE_TAKEN;
    if (d->byte3 && PlayerWorkTbl[0]) PlayerWorkTbl[0]->status &= (u16)~kHeldStill;
    d->byte3 = 0;
    PlayerRequest(0, PLREQ_RELEASE, 0);
    if (w->cameraLevel >= 0) CameraReleaseLevel(0, w->cameraLevel);
    w->cameraLevel = -1;
    MusicStart();
    PlayEnded = 0;
    PlayerPadOn[0] = 1;
    ClockStopped = 0;
}

void StandExec(Task* task) {
    TaskData1* d = task->data1;
    UpgradeStandWork* w = UpgradeStandWorkOf(task);
    if (!d || !w || ComObjCull(task)) return;
    switch (d->action) {
    case UPGRADE_OFFERED:
        if (UpgradeTable[w->row].draw == UPGRADE_DRAW_NOTES) NotesEmit(d);
        if (Task* toucher = ComObjFirstPlayerHit(task)) Take(d, w, toucher == PlayerTaskTbl[0] ? 0 : 1);
        break;
    case UPGRADE_MESSAGE:
        if (w->window)
            CameraEasySet[0].ang[1] += 128;
        else
            Resume(d, w);
        break;
    default:
        if (d->timer < 1000) d->timer++;
        break;
    }
    ColliEnlist(task);
    if (!w->texList) w->texList = TexlistForRow(w->row);
}
} // namespace

ParticleKind UpgradeNoteKinds[UPGRADE_NOTE_KINDS] = {NoteKind(0), NoteKind(1), NoteKind(2), NoteKind(3)};

UpgradeStandWork* UpgradeStandWorkOf(const Task* task) {
    return SlotAs<UpgradeStandWork*>(task->work64);
}

KZS_TEXTURE_LIST* UpgradeTexlistFor(s32 character, s32 player) {
    const PlayerWork* pw = player >= 0 && player < PLAYER_MAX ? PlayerWorkTbl[player] : nullptr;
    const Task* body = pw ? PlayerTaskTbl[player] : nullptr;
    if (!body || pw->baseChar != character) return nullptr;
    // The list lives in the body module's own record: read it only from a body that module made.
    switch (character) {
    case PLBASE_HERO:
    case PLBASE_RIVAL:
        return body->exec == TarvoExec ? TarvoWorkOf(player)->texList : nullptr;
    case PLBASE_HUNTER:
    case PLBASE_HEROINE:
        return body->exec == GrothaExec ? GrothaWorkOf(player)->texList : nullptr;
    case PLBASE_FOX_WALKER:
    case PLBASE_VILLAIN_WALKER:
        return body->exec == WalkerExec ? WalkerWorkOf(player)->texList : nullptr;
    default:
        return nullptr;
    }
}

void UpgradeStandCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    UpgradeStandWork* w =
        ComObjWorkNew<UpgradeStandWork>(task, kFile, 862, StandDisplay, StandExec, StandFree);
    if (!w) return;
    task->disp3 = StandAuraDisplay;
    d->action = UPGRADE_OFFERED;
    w->row = (s32)((u8)SetParamInt(d->scale.x) % UPGRADE_ROWS);
    w->cameraLevel = -1;
    d->index = (u8)w->row;
    w->texList = TexlistForRow(w->row);
    if (Progress.upgrades[UpgradeTable[w->row].number]) {
        d->action = UPGRADE_TAKEN;
        d->timer = 1000;
    }
    if (ColliAttach(task, &kShape, 1, 4)) ColliCalcRadius(task);
}
