// Two-player character select screen (row 19): a scrolling backdrop with the title and both
// players' win counts, the row of battle kinds, the press-start overlay while player 2 joins, and
// a small 3-D stage of fifteen characters seen by a camera that flies in for the character
// choice, with the players' 3-D cursors, labels and character panels. The battle flow (menu id
// 16) writes the state record; the screen animates and draws it.
#include <cstdio>
#include <cstring>

#include "engine/render_device.h"
#include "port/launch_config.h"
#include "port/render_glue.h"
#include "port/texture_file.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/Text.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "src/move.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/texture.h"

BattleAState BattleARec;
BattleAWorkRecord BattleAWork;
Task* BattleATask = nullptr;
s32 JoinCount = 0;
s32 JoinBlink = 0;
u8 JoinReady[2] = {0, 0};
s32 BattleCursorDrawn[2] = {0, 0};

namespace {
enum : s32 { FRAMES = 90, WIN_MAX = 999, SCROLL_SIZE = 1024, SPIN_STEP = 1092, CURSOR_TURN = 1820 };
constexpr f32 FADE_STEP = 1.0f / 30.0f;

// Place of each slot on the stage and its label offset and scale.
struct SlotPlace {
    f32 x, z;
    f32 labelX, labelY; // the label's offset from the slot
    f32 labelScale;
};
const SlotPlace kPlaces[BATTLE_SLOTS] = {
    {-18.5f, -4.5f, -3.0f, 11.0f, 0.05f},  {-14.5f, 3.0f, -3.0f, 11.0f, 0.05f},
    {12.0f, -17.0f, -30.0f, 24.0f, 0.09f}, {11.0f, 17.0f, -30.0f, 22.0f, 0.09f},
    {-12.0f, -12.0f, -6.0f, 11.0f, 0.05f}, {-14.0f, 12.0f, -3.0f, 11.0f, 0.05f},
    {3.0f, -8.0f, -3.0f, 11.0f, 0.05f},    {4.0f, 8.0f, -3.0f, 11.0f, 0.05f},
    {-2.0f, -2.0f, -3.0f, 11.0f, 0.05f},   {24.5f, 1.5f, -3.0f, 11.0f, 0.05f},
    {34.5f, -8.5f, -30.0f, 22.0f, 0.09f},  {42.0f, 6.0f, -30.0f, 22.0f, 0.09f},
    {-5.0f, 0.0f, -3.0f, 11.0f, 0.05f},    {-5.0f, -18.0f, -3.0f, 11.0f, 0.05f},
    {-5.0f, 18.0f, -3.0f, 11.0f, 0.05f},
};
const s32 kDrawOrder[BATTLE_SLOTS] = {0, 1, 4, 5, 7, 8, 12, 13, 14, 6, 2, 3, 10, 11, 9};
const s32 kNameFrames[12][2] = {{5, 19},  {6, 20},  {9, 23},  {10, 24}, {7, 21},  {8, 22},
                                {11, 25}, {12, 26}, {13, 27}, {14, 28}, {16, 30}, {15, 29}};

bool Walker(s32 slot) {
    return slot == 2 || slot == 3 || slot == 10 || slot == 11;
}
f32 Speed(s32 slot, s32 state) {
    if (Walker(slot)) return 0.4f;
    return state == 1 ? 0.4f : 0.2f;
}

KZS_TEXTURE_LIST* List() {
    return static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_batadvPlayer"));
}
KZS_TEXTURE_LIST* CharaList() {
    return static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_batadvPlayerChara"));
}
// The tables below are read at their full counts: one that does not lie whole within the data
// module's data reads as absent.
template <typename T> T* Whole(const char* name, u32 count) {
    void* p = GetDataExport(name);
    return DataRecordWithin(p, count * static_cast<u32>(sizeof(T)), "battle select") ? static_cast<T*>(p)
                                                                                     : nullptr;
}
KZS_SPRITE_FRAME* Frames() {
    return Whole<KZS_SPRITE_FRAME>("battleAPvrs", FRAMES);
}
const BattleCharaRecord* Charas() {
    return Whole<const BattleCharaRecord>("_charaObject", BATTLE_SLOTS);
}
KZS_OBJECT** Cursors() {
    return Whole<KZS_OBJECT*>("cursorObj", 2);
}
const KZS_MOTION* CameraMotions() {
    return Whole<const KZS_MOTION>("cameraMoion", BATTLE_KINDS);
}

// A motion or model tree that a record of the data module names, only where the record may lead
// (the module's data, or the program's own); null otherwise, said once a second.
const KZS_MOTION* HeldMotion(const void* motion, const void* holder) {
    return motion && ConvertCountWithin(motion, 1, sizeof(KZS_MOTION), "battle select", holder) == 1
               ? static_cast<const KZS_MOTION*>(motion)
               : nullptr;
}
KZS_OBJECT* HeldTree(const void* node, const void* holder) {
    auto* n = static_cast<KZS_OBJECT*>(const_cast<void*>(node));
    return n && kzTreeNodeHeld(holder, n, "battle select") ? n : nullptr;
}
// Player p's cursor model, and its first child.
KZS_OBJECT* CursorRoot(KZS_OBJECT** cursors, s32 p) {
    return cursors ? HeldTree(cursors[p], cursors) : nullptr;
}
KZS_OBJECT* CursorRing(KZS_OBJECT* root) {
    return root ? HeldTree(root->child, root) : nullptr;
}

TextureBinding* g_pressStart = nullptr;
KZS_CAMERA g_camera;

// Carried objects of the model pass: the matrix of the carrying node, drawn after the models.
struct CarriedDraw {
    KZS_MATRIX matrix;
    KZS_OBJECT* object;
    s32 light;
};
CarriedDraw g_carried[BATTLE_SLOTS];
s32 g_carriedCount = 0;
const BattleCharaRecord* g_carrier = nullptr; // the character being drawn
s32 g_carrierLight = 0;

s32 KeepCarryNode(KZS_OBJECT* node) {
    if (g_carrier && g_carrier->carried && node == g_carrier->carryNode && g_carriedCount < BATTLE_SLOTS) {
        CarriedDraw& c = g_carried[g_carriedCount++];
        kzGetMatrix(&c.matrix);
        c.object = HeldTree(g_carrier->carried, g_carrier);
        c.light = g_carrierLight;
    }
    return 0;
}

u32 MotionFrames(const void* motion) {
    return motion ? static_cast<const KZS_MOTION*>(motion)->frameCount : 0;
}

// Steps a frame over a motion's length: wrapped by truncating division, untouched for a motion
// with no frames.
f32 Wrap(f32 frame, u32 count) {
    if (count == 0) return frame;
    const f32 n = static_cast<f32>(count);
    return frame - static_cast<f32>(static_cast<s32>(frame / n)) * n;
}

void Sprite(s32 frame, f32 x, f32 y, f32 depth, f32 sx, f32 sy, f32 alpha, u32 flags = 34) {
    if (!BattleARec.h.loaded || frame < 0 || frame >= FRAMES) return;
    MenuFrameDraw(List(), Frames(), frame, x, y, depth, sx, sy, alpha, flags);
}

// Digits of a win count without leading zeros (three, two or one digits laid out apart).
void WinsDraw(s32 wins, f32 x3, f32 x2, f32 x1) {
    if (wins < 0) wins = 0;
    if (wins > WIN_MAX) wins = WIN_MAX;
    if (wins >= 100) {
        const s32 d[3] = {wins / 100, wins / 10 % 10, wins % 10};
        for (s32 i = 0; i < 3; i++)
            Sprite(41 + d[i], x3 + 50.0f * i, 160.0f, -2000.0f, 0.7f, 2.0f, 1.0f);
    } else if (wins >= 10) {
        const s32 d[2] = {wins / 10, wins % 10};
        for (s32 i = 0; i < 2; i++)
            Sprite(41 + d[i], x2 + 90.0f * i, 160.0f, -2000.0f, 1.0f, 2.0f, 1.0f);
    } else {
        Sprite(41 + wins, x1, 160.0f, -2000.0f, 2.0f, 2.0f, 1.0f);
    }
}

void BackdropDraw() {
    const BattleAWorkRecord& w = BattleAWork;
    const f32 a = WindowHeight > 0.0f ? WindowWidth / WindowHeight : 4.0f / 3.0f;
    const f32 x = (a / (4.0f / 3.0f) - 1.0f) * -320.0f;
    Sprite(0, x, static_cast<f32>((w.scroll + 1024) % 1024 - 512), -5000.0f, a, 1.0f, w.backdropFade);
    Sprite(1, x, static_cast<f32>((w.scroll + 1536) % 1024 - 512), -5000.0f, a, 1.0f, w.backdropFade);
    const f32 title[3] = {100.0f, 66.0f, -3000.0f};
    if (BattleARec.h.loaded) SpriteRowDraw(List(), Frames(), 2, 3, title, 0.5f);
    WinsDraw(TwoPlayerWins[0], 50.0f, 50.0f, 100.0f);
    WinsDraw(TwoPlayerWins[1], 470.0f, 490.0f, 540.0f);
}

struct PressRect {
    f32 x, y, w, h;
};
const PressRect kPressEnglish[7] = {{295, 315, 46, 27}, {289, 345, 58, 27}, {170, 345, 293, 27},
                                    {478, 315, 96, 27}, {478, 345, 96, 27}, {478, 315, 123, 27},
                                    {478, 345, 123, 27}};

void PressRectDraw(s32 i) {
    if (!g_pressStart) return;
    const PressRect& r = kPressEnglish[i];
    const f32 v0 = i / 7.0f;
    const u32 alpha = static_cast<u32>(BattleAWork.backdropFade * 255.0f) & 0xFFu; // the layer's fade
    TextureRectDraw(g_pressStart, r.x, r.y, r.w, r.h, 0.011f, 0.0f, v0, 1.0f, v0 + 1.0f / 7.0f,
                    0xFFFFFF00u | alpha);
}

// The press-start picture's pieces, alpha-tested (alpha above 64), drawn at once.
void PressStartDraw() {
    if (!g_pressStart) return;
    if (Orvex::RenderCore::RenderDevice* dev = CurrentRenderDevice()) {
        using namespace Orvex::RenderCore;
        dev->SetRenderState(RS_ALPHATESTENABLE, 1);
        dev->SetRenderState(RS_ALPHAFUNC, CMP_GREATER);
        dev->SetRenderState(RS_ALPHAREF, 64);
    }
    PressRectDraw(0);
    if (JoinCount == 1) {
        if (JoinBlink <= 14) PressRectDraw(2);
    } else {
        PressRectDraw(1);
        PressRectDraw(JoinReady[0] ? 3 : 5);
        PressRectDraw(JoinReady[1] ? 4 : 6);
    }
    KzDrawMode = KZ_DRAWMODE_STALE; // the next draw sends its own alpha states again
}

void MenuLayerDraw() {
    const BattleAState& r = BattleARec;
    const f32 fade = BattleAWork.backdropFade;
    if (JoinCount == 0) {
        for (s32 k = 0; k < BATTLE_KINDS; k++) {
            const bool on = k == r.battleKind;
            const f32 s = on ? 1.2f : 0.9f;
            Sprite(33 + k, 77.0f + 80.0f * k, 344.0f, on ? -91.0f : -90.0f, s, s,
                   r.kindAvailable[k] ? fade : fade * 0.3f);
        }
    } else {
        PressStartDraw();
    }
    Sprite(40, 280.0f, 341.0f, -100.0f, 80.0f, 11.4f, fade * 0.5f);
    Sprite(55, 32.0f, 370.0f, -90.0f, 1.0f, 0.999f, fade * 0.5f);
    Sprite(55, 607.0f, 370.0f, -90.0f, 1.0f, 0.999f, fade * 0.5f, 34 | 4);
}

bool CursorsShown() {
    const BattleAState& r = BattleARec;
    return r.cameraIn && !r.menuLayerOn && BattleAWork.cameraFrame >= 2.0f;
}

void CursorDraw(s32 player) {
    const BattleAState& r = BattleARec;
    const s32 slot = r.cursor[player];
    if (slot < 0 || slot >= BATTLE_SLOTS || !CursorsShown()) return;
    if (r.confirmed[player] && !(GameFrameCount & 0x10)) return;
    BattleCursorDrawn[player] = 1;
    KZS_OBJECT* cursor = CursorRoot(Cursors(), player);
    const BattleCharaRecord* charas = Charas();
    if (!cursor) return;
    if (!kzPushMatrix()) return;
    kzTranslate(nullptr, kPlaces[slot].x, -1.0f, kPlaces[slot].z);
    const f32 s = charas ? charas[slot].cursorScale : 1.0f;
    kzScale(s, s, s);
    kzDrawObject(cursor);
    kzPopMatrix();
}

void LabelDraw(s32 player) {
    const BattleAState& r = BattleARec;
    const s32 slot = r.cursor[player];
    if (slot < 0 || slot >= BATTLE_SLOTS || !CursorsShown()) return;
    const BattleSlot& s = r.slots[slot];
    s32 frame = (s.alternate ? 53 : 51) + player;
    if (TextLanguage >= 2 && TextLanguage <= 5)
        frame = 74 + 4 * (TextLanguage - 2) + (s.alternate ? 2 : 0) + player;
    const SlotPlace& p = kPlaces[slot];
    KZS_SPRITE sprite = {};
    sprite.pos = {p.x + p.labelX, p.labelY, p.z};
    sprite.scaleX = sprite.scaleY = p.labelScale;
    sprite.texlist = List();
    sprite.frames = Frames();
    // Without the screen's sprite list the label would take whatever list is current.
    if (!sprite.texlist || !sprite.frames || !BattleARec.h.loaded) return;
    kzDrawSprite3D(frame, &sprite, 0x20);
    if (!s.alternateAvailable) return;
    sprite.pos.y += 2.0f;
    kzDrawSprite3D(72, &sprite, 0x20);
    sprite.pos.y += 2.0f;
    sprite.angle = BattleAWork.spin;
    kzDrawSprite3D(73, &sprite, 0x21);
}

// The screen's two lights: 1 for the characters of the battle kind, 0 (dimmed) for the others.
const StageLightRecord kSceneLights[2] = {{{-0.4f, -0.8f, -0.45f}, 0.45f, 0.25f, {0.7f, 0.7f, 0.8f}},
                                          {{-0.4f, -0.8f, -0.45f}, 1.0f, 0.5f, {1.0f, 1.0f, 1.0f}}};

void SceneDraw() {
    const BattleAState& r = BattleARec;
    for (s32 i = 0; i < 2; i++)
        StageLightRecordSet(i, &kSceneLights[i]);
    if (MotionFrames(BattleAWork.cameraMotion))
        kzSetCameraMotion(&g_camera, static_cast<const KZS_MOTION*>(BattleAWork.cameraMotion),
                          BattleAWork.cameraFrame);
    CursorDraw(0);
    CursorDraw(1);
    const BattleCharaRecord* charas = Charas();
    // The characters draw only with their own list (another list would texture them).
    KZS_TEXTURE_LIST* const charaList = CharaList();
    if (charas && charaList) {
        g_carriedCount = 0;
        kzSetNodeHook(KeepCarryNode);
        for (s32 slot : kDrawOrder) {
            const BattleCharaRecord& c = charas[slot];
            KZS_OBJECT* model = HeldTree(c.model, &c);
            if (!model) continue;
            kzSetTextureList(charaList);
            g_carrierLight = r.slots[slot].shown ? 1 : 0;
            g_carrier = &c;
            StageLightSet(g_carrierLight);
            if (!kzPushMatrix()) break;
            kzTranslate(nullptr, kPlaces[slot].x, 0.0f, kPlaces[slot].z);
            const f32 s = BattleAWork.slotScale[slot];
            kzScale(s, s, s);
            const void* motions[3] = {c.idle, c.chosen, c.looped};
            const s32 state = BattleAWork.motionState[slot] & 3;
            const KZS_MOTION* motion = HeldMotion(motions[state < 3 ? state : 0], &c);
            if (motion && MotionFrames(motion))
                kzDrawMotion(motion, model, BattleAWork.motionFrame[slot]);
            else
                kzDrawObject(model);
            kzPopMatrix();
        }
        kzSetNodeHook(nullptr);
        g_carrier = nullptr;
        for (s32 i = 0; i < g_carriedCount; i++) {
            StageLightSet(g_carried[i].light);
            if (!kzPushMatrix()) break;
            *kzMatrixStack.current = g_carried[i].matrix;
            kzDrawObject(g_carried[i].object);
            kzPopMatrix();
        }
    }
    LabelDraw(0);
    LabelDraw(1);
}

void PanelsDraw() {
    const BattleAState& r = BattleARec;
    const BattleCharaRecord* charas = Charas();
    for (s32 p = 0; p < 2; p++) {
        const s32 slot = r.cursor[p];
        if (slot < 0 || slot >= BATTLE_SLOTS) continue;
        const f32 px = p == 0 ? 18.0f : 332.0f;
        if (charas) Sprite(charas[slot].panelFrame, px, 236.0f, -100.0f, 1.0f, 1.0f, 0.5f);
        if (slot < 12)
            Sprite(kNameFrames[slot][TextLanguage == 0 ? 0 : 1], p == 0 ? 28.0f : 345.0f, 242.0f, -90.0f,
                   1.0f, 1.0f, 1.0f);
        const s32 stars = charas ? charas[slot].stars : 0;
        for (s32 i = 0; i < 5; i++)
            Sprite(i < stars ? 56 : 57, (p == 0 ? 31.0f : 350.0f) + 25.0f * i, 278.0f, -80.0f, 0.6f, 0.6f,
                   1.0f);
        if (!charas) continue;
        for (s32 i = 0; i < 4; i++) {
            const f32 point[2] = {p == 0 ? 34.0f : 351.0f, 299.0f + 22.0f * i};
            KeepMessageShow(charas[slot].messageBase + 1 + i, point, 0.8f);
        }
    }
}
// The presentation values of the data's default record brought into the ranges the screen steps
// and draws them in: fades and scales held within 0..1 (NaN 0), frames outside 0..65535 and states
// outside 0..2 made 0, the scroll wrapped into 0..1023. A NaN or huge frame or fade would be cast
// to an integer undefined and hold the camera or a character at such a frame. Said once a reset.
void PresentationBound(BattleAWorkRecord& w) {
    bool changed = false;
    auto unit = [&changed](f32& v) {
        const f32 b = v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f; // NaN: 0
        if (!(b == v)) changed = true;
        v = b;
    };
    auto frame = [&changed](f32& v) {
        if (v >= 0.0f && v < 65536.0f) return;
        v = 0.0f;
        changed = true;
    };
    unit(w.backdropFade);
    unit(w.menuLayerAlpha);
    frame(w.cameraFrame);
    for (s32 i = 0; i < BATTLE_SLOTS; i++) {
        frame(w.motionFrame[i]);
        unit(w.slotScale[i]);
        if (w.motionState[i] < 0 || w.motionState[i] > 2) {
            w.motionState[i] = 0;
            changed = true;
        }
    }
    if (w.scroll < 0 || w.scroll >= SCROLL_SIZE) {
        w.scroll = (s32)((u32)w.scroll % SCROLL_SIZE);
        changed = true;
    }
    if (changed) GameLogWarn("battle select: the default record's presentation values lie out of range; brought within");
}
} // namespace

void BattleAReset() {
    MenuRecordClear(BattleARec);
    BattleARec.messageId = -1;
    for (s32 i = 0; i < 6; i++)
        BattleARec.slots[i].alternateAvailable = 1;
    if (const auto* d = Whole<const BattleAWorkRecord>("battleADefault", 1)) {
        std::memcpy(&BattleAWork, d, sizeof(BattleAWork));
        // The camera motion the record names is followed only where the record may lead.
        BattleAWork.cameraMotion = HeldMotion(d->cameraMotion, d);
        PresentationBound(BattleAWork);
    } else {
        BattleAWork = {};
    }
    g_camera = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, 0, 10922, -1.0f, -60000.0f};
    // Light 0 alone enabled and the players' and extra light choices cleared, as a stage's light
    // reset does; the objects' light stays as it is.
    const u8 objectLight = StageLightObjIndex;
    StageLightStateReset();
    StageLightObjIndex = objectLight;
}

void BattleACreate() {
    BattleATask = MenuScreenTaskCreate("battleAExec", BattleAExec, BattleADisplay, [](Task*) {
        MenuPictureFree(&g_pressStart);
        BattleAUnload();
        BattleATask = nullptr;
    });
    std::memset(&BattleARec, 0, sizeof(BattleARec));
    BattleAReset();
    if (KZS_SPRITE_FRAME* frames = Frames()) {
        auto centre = [frames](s32 from, s32 to) {
            for (s32 i = from; i <= to; i++) {
                frames[i].centreX = static_cast<s16>(frames[i].width / 2);
                frames[i].centreY = static_cast<s16>(frames[i].height / 2);
            }
        };
        centre(2, 4);
        centre(33, 55);
        centre(72, 89);
        for (s32 i = 0; i < 2; i++)
            frames[i] = {512, 512, 0, 0, 0, 0, 256, 256, frames[i].textureIndex, frames[i].attribute};
    }
    for (f32& f : BattleAWork.motionFrame)
        f = static_cast<f32>(GameRandom()) / 32768.0f * 100.0f;
    // the cursors' root and first child take their rotation angles
    if (KZS_OBJECT** cursors = Cursors())
        for (s32 p = 0; p < 2; p++)
            if (KZS_OBJECT* cursor = CursorRoot(cursors, p)) {
                cursor->evalFlags &= ~KZOBJ_NO_ROTATE;
                if (KZS_OBJECT* ring = CursorRing(cursor)) ring->evalFlags &= ~KZOBJ_NO_ROTATE;
            }
}

void BattleALoad() {
    if (BattleARec.h.loaded) return;
    char path[64];
    std::snprintf(path, sizeof(path), "%s/2P_pressstart_%d.dds",
                  PlayerInputWay[0] != 0 ? "/QEL/2PBattle" : "/QEL/2PBattleK",
                  static_cast<int>(TextLanguage));
    if (!g_pressStart) g_pressStart = TextureFileLoad(path);
    if (KZS_TEXTURE_LIST* list = List()) TexArchiveLoad("batadvPlayer", list);
    if (KZS_TEXTURE_LIST* list = CharaList()) TexArchiveLoad("batadvPlayerChara", list);
    BattleARec.h.loaded = 1;
}

void BattleAUnload() {
    if (!BattleARec.h.loaded) return;
    // The wording follows the input in use and the text language at each load: a picture kept
    // over to the next load would show the last visit's.
    MenuPictureFree(&g_pressStart);
    if (KZS_TEXTURE_LIST* list = List()) kzReleaseTextureList(list);
    if (KZS_TEXTURE_LIST* list = CharaList()) kzReleaseTextureList(list);
    BattleARec.h.loaded = 0;
}

const TextureBinding* BattleAPressStart() {
    return g_pressStart;
}

void BattleAExec(Task*) {
    BattleAState& r = BattleARec;
    BattleAWorkRecord& w = BattleAWork;
    r.h.busy = 0;
    if (!r.h.show) r.backdropOn = r.modelsOn = r.menuLayerOn = r.infoPanelOn = 0;
    w.spin -= SPIN_STEP;
    w.scroll -= 2;
    if (w.scroll < 0) w.scroll += SCROLL_SIZE;
    for (s16& wins : TwoPlayerWins)
        if (wins > WIN_MAX) wins = WIN_MAX;
    r.backdropMoving = FloatStepToward(&w.backdropFade, r.backdropOn ? 1.0f : 0.0f, FADE_STEP) ? 1 : 0;
    w.menuLayerAlpha = r.menuLayerOn ? 1.0f : 0.0f;
    //! the camera motion only changes with the battle kind once the camera has flown back to frame 0
    const KZS_MOTION* cameras = CameraMotions();
    if (w.cameraFrame == 0.0f)
        w.cameraMotion =
            cameras && r.battleKind >= 0 && r.battleKind < BATTLE_KINDS ? &cameras[r.battleKind] : nullptr;
    const u32 cameraFrames = MotionFrames(w.cameraMotion);
    const f32 cameraEnd = cameraFrames > 0 ? static_cast<f32>(cameraFrames - 1) : 0.0f;
    r.cameraMoving = FloatStepToward(&w.cameraFrame, r.cameraIn ? cameraEnd : 0.0f, 1.0f) ? 1 : 0;
    const BattleCharaRecord* charas = Charas();
    for (s32 i = 0; i < BATTLE_SLOTS; i++) {
        const bool chosen = (r.confirmed[0] && r.cursor[0] == i) || (r.confirmed[1] && r.cursor[1] == i);
        const u32 idle = charas ? MotionFrames(HeldMotion(charas[i].idle, &charas[i])) : 0;
        s32& state = w.motionState[i];
        f32& frame = w.motionFrame[i];
        if (!chosen) {
            frame = Wrap(frame + Speed(i, state), idle);
            state = 0;
        } else if (state == 0) {
            frame = 0.0f;
            state = 1;
        } else if (state == 1) {
            frame += Speed(i, 1);
            const u32 n = charas ? MotionFrames(HeldMotion(charas[i].chosen, &charas[i])) : 0;
            if (frame > static_cast<f32>(n) - 1.0f) {
                frame = 0.0f;
                state = 2;
            }
        } else {
            frame = Wrap(frame + Speed(i, 2), charas ? MotionFrames(HeldMotion(charas[i].looped, &charas[i])) : 0);
        }
    }
    for (s32 i = 0; i < BATTLE_SLOTS; i++) {
        const f32 target = r.menuLayerOn || r.slots[i].shown ? 1.0f : 0.0f;
        if (FloatStepToward(&w.slotScale[i], target, FADE_STEP)) r.cameraMoving = 1;
    }
    // counter-rotating rings of the cursors while their players choose
    if (KZS_OBJECT** cursors = Cursors())
        for (s32 p = 0; p < 2; p++)
            if (KZS_OBJECT* cursor = r.confirmed[p] ? nullptr : CursorRoot(cursors, p)) {
                cursor->ang[1] += CURSOR_TURN;
                if (KZS_OBJECT* ring = CursorRing(cursor)) ring->ang[1] -= CURSOR_TURN;
            }
    r.h.busy = r.backdropMoving | r.cameraMoving;
}

void BattleADisplay(Task*) {
    const BattleAState& r = BattleARec;
    BattleCursorDrawn[0] = BattleCursorDrawn[1] = 0;
    if (BattleAWork.backdropFade != 0.0f) BackdropDraw();
    if (BattleAWork.menuLayerAlpha != 0.0f) MenuLayerDraw();
    if (r.modelsOn) SceneDraw();
    if (r.infoPanelOn) PanelsDraw();
    if (r.messageId >= 0) {
        f32 scale = 1.0f;
        if (TextLanguage >= 2) {
            if (r.messageId == 638) scale = 0.85f;
            if (r.messageId >= 708 && r.messageId <= 711) scale = 0.88f;
        }
        const f32 point[2] = {0.0f, 410.0f};
        KeepMessageShow(r.messageId, point, scale);
    }
}
