// Models, a motion and the menus' shared digits of the synthetic data module, under the export
// names the program looks up: the item box and balloon parts, the emblem of the emblem-get display with its 120-frame motion,
// the kart select's light stand and karts (in the driver and kart table "player00"), the sound
// test's disc, the tutorial's robot and the file select's four device models ("cardObj"), with
// the file select's 114 sprite frames ("_fileSelectPvr", all on entry 0 of its list). Each part
// is a chunk model of one triangle strip whose
// vertex count is its own, so that a draw log names the parts drawn. The shared digits
// ("texlist_advShareData", "advShareDataPvr") are 20 frames, frame i on texture entry i. Host-order
// records. The kart select's sprite frames ("kartRacePvr") are 67 frames of 32 x 32 on its list's
// one texture. The demo data set's module (ZEL_DEMO_SHAPES) gives the item boxes' parts shapes a person
// can see in place of the strips: a dark plinth (base), a frame of four corner posts on a floor
// plate (body, open so that the item shows inside) and a pale lid (shell), 14 across and 15 high;
// and the springs' parts: a dark two-step plinth (base), a coil of three flat gold rings (coil) and a
// coloured pad (head, red on the small spring, blue on the big one).
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#ifdef ZEL_DEMO_SHAPES
#include "tools/stage_data/shape_writer.h"
#endif

// A record of the driver and kart table: icon frame, kart model, four stats.
struct DriverRecord {
    unsigned word0;
    unsigned iconFrame;
    KZS_OBJECT* model;
    unsigned char stats[4];
};
static_assert(sizeof(DriverRecord) == 16);

namespace {
constexpr int kMaxStrip = 40;

// A chunk model of one strip of n vertices along x (textured by entry 0), never culled.
struct StripPart {
    unsigned vertices[2 + 6 * kMaxStrip + 1];
    unsigned short polygons[6 + 3 * kMaxStrip + 1];
    KZS_CHUNK_MODEL model;
    KZS_OBJECT node;

    void Build(int n) {
        int w = 0;
        vertices[w++] = ((1u + (unsigned)n * 6u) << 16) | 41u;
        vertices[w++] = (unsigned)n << 16;
        for (int i = 0; i < n; i++) {
            const float v[6] = {(float)(i / 2), (float)(i % 2), 0.0f, 0.0f, 0.0f, 1.0f};
            for (float f : v)
                vertices[w++] = __builtin_bit_cast(unsigned, f);
        }
        vertices[w] = 0xFF;
        int h = 0;
        polygons[h++] = (0x20 << 8) | 8; // texture entry 0, U clamped
        polygons[h++] = 0;
        polygons[h++] = 65;
        polygons[h++] = (unsigned short)(2 + 3 * n);
        polygons[h++] = 1;
        polygons[h++] = (unsigned short)n;
        for (int i = 0; i < n; i++) {
            polygons[h++] = (unsigned short)i;
            polygons[h++] = (unsigned short)((i / 2) & 0xFF);
            polygons[h++] = (unsigned short)((i % 2) * 255);
        }
        polygons[h] = 0x00FF;
        model = {vertices, polygons, {0.0f, 0.0f, 0.0f}, 0.0f};
        node = {};
        node.evalFlags = 0;
        node.model = &model;
        node.scale[0] = node.scale[1] = node.scale[2] = 1.0f;
    }
};

enum Part {
    BOX_BASE, BOX_BODY, BOX_SHELL, BOX2_BASE, BOX2_BODY, BOX2_SHELL, BALLOON, EMBLEM, KART_LIGHT,
    KART0, KART1, KART2, KART3, KART4, KART5, DISC, ROBOT_BODY, ROBOT_FACE, CARD0, CARD1, CARD2, CARD3,
    PART_COUNT
};
// Strip lengths: the vertex counts the parts show in a draw log.
constexpr int kStrip[PART_COUNT] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

StripPart g_parts[PART_COUNT];

// The emblem's motion: one node turning once about y over 120 frames.
KZS_KEY_ANGLE3 g_emblemKeys[4] = {{0, {0, 0, 0}}, {40, {0, 0x5555, 0}}, {80, {0, 0xAAAA, 0}}, {119, {0, 0xFFFF, 0}}};
struct MotionNodeEntry {
    void* keys;
    unsigned count;
} g_emblemNodes[1] = {{g_emblemKeys, 4}};


} // namespace

// Exported data objects are the records themselves: the module's lookup returns their address.
#define ZEL_EXPORT extern "C" __attribute__((visibility("default")))
ZEL_EXPORT KZS_OBJECT object_itembox_base, object_itembox_body, object_itembox_shell;
ZEL_EXPORT KZS_OBJECT object_itembox2_base, object_itembox2_body, object_itembox2_shell;
ZEL_EXPORT KZS_OBJECT object_balloon, object_eGet_emblem, object_kartrace_kartlight_kartlight;
ZEL_EXPORT KZS_OBJECT object_soundTest_disc, object_tutorial_robot;
#ifdef ZEL_DEMO_SHAPES
ZEL_EXPORT KZS_OBJECT object_spra_base, object_spra_coil, object_spra_head;
ZEL_EXPORT KZS_OBJECT object_sprb_base, object_sprb_coil, object_sprb_head;
#endif
ZEL_EXPORT KZS_MOTION motion_eGet_emblem;
ZEL_EXPORT DriverRecord player00[12];
ZEL_EXPORT KZS_TEXTURE_LIST texlist_advShareData;
ZEL_EXPORT KZS_SPRITE_FRAME advShareDataPvr[20];
ZEL_EXPORT KZS_SPRITE_FRAME kartRacePvr[67];
ZEL_EXPORT KZS_SPRITE_FRAME _fileSelectPvr[114];
ZEL_EXPORT KZS_OBJECT* cardObj[4];

KZS_OBJECT object_itembox_base, object_itembox_body, object_itembox_shell;
KZS_OBJECT object_itembox2_base, object_itembox2_body, object_itembox2_shell;
KZS_OBJECT object_balloon, object_eGet_emblem, object_kartrace_kartlight_kartlight;
KZS_OBJECT object_soundTest_disc, object_tutorial_robot;
KZS_MOTION motion_eGet_emblem = {g_emblemNodes, 120, 2, 1};
DriverRecord player00[12];
namespace {
KZS_TEXTURE_NAME g_shareNames[20];
}
KZS_TEXTURE_LIST texlist_advShareData = {g_shareNames, 20};
KZS_SPRITE_FRAME advShareDataPvr[20];
KZS_SPRITE_FRAME kartRacePvr[67];
KZS_SPRITE_FRAME _fileSelectPvr[114];
KZS_OBJECT* cardObj[4];

namespace {
#ifdef ZEL_DEMO_SHAPES
std::vector<ShapeQuad> BoxBase(uint32_t argb) {
    std::vector<ShapeQuad> q;
    ShapeBox(q, -7.0f, 0.0f, -7.0f, 7.0f, 2.0f, 7.0f, argb);
    return q;
}
std::vector<ShapeQuad> BoxFrame(uint32_t argb) {
    std::vector<ShapeQuad> q;
    ShapeBox(q, -6.5f, 2.0f, -6.5f, 6.5f, 2.5f, 6.5f, argb);
    for (float x : {-6.5f, 5.5f})
        for (float z : {-6.5f, 5.5f})
            ShapeBox(q, x, 2.5f, z, x + 1.0f, 14.0f, z + 1.0f, argb);
    return q;
}
std::vector<ShapeQuad> BoxLid(uint32_t argb) {
    std::vector<ShapeQuad> q;
    ShapeBox(q, -7.0f, 14.0f, -7.0f, 7.0f, 15.0f, 7.0f, argb);
    return q;
}
// A flat ring lying in the x-z plane at height y (the writers' ring stands in x-y).
void FlatRing(std::vector<ShapeQuad>& q, float radius, float thickness, float y, uint32_t argb) {
    std::vector<ShapeQuad> ring;
    ShapeRing(ring, radius, thickness, 12, argb);
    for (ShapeQuad& quad : ring) {
        for (auto& v : quad.corner) {
            const float up = v[2];
            v[2] = -v[1];
            v[1] = up + y;
        }
        q.push_back(quad);
    }
}
// A spring's parts, sized by its plinth's half width and height and its coil's height.
std::vector<ShapeQuad> SpringBase(float half, float height) {
    std::vector<ShapeQuad> q;
    ShapeBox(q, -half, 0.0f, -half, half, height * 0.7f, half, 0xFF505058u);
    ShapeBox(q, -half * 0.8f, height * 0.7f, -half * 0.8f, half * 0.8f, height, half * 0.8f, 0xFF707078u);
    return q;
}
std::vector<ShapeQuad> SpringCoil(float half, float height) {
    std::vector<ShapeQuad> q;
    for (int i = 0; i < 3; i++)
        FlatRing(q, half * 0.7f, half * 0.2f, height * (0.15f + 0.35f * (float)i), 0xFFE0C040u);
    return q;
}
std::vector<ShapeQuad> SpringHead(float half, uint32_t argb) {
    std::vector<ShapeQuad> q;
    ShapeBox(q, -half, 0.0f, -half, half, half * 0.25f, half, argb);
    ShapeDisc(q, half * 0.6f, half * 0.25f + 0.05f, 12, 0xFFF0F0F0u);
    return q;
}
ShapeStore g_springShapes[6] = {{SpringBase(6.0f, 3.5f), ShapeForm::Object, 2.0f, 9.0f},
                                {SpringCoil(6.0f, 4.4f), ShapeForm::Object, 2.2f, 7.0f},
                                {SpringHead(6.0f, 0xFFE03030u), ShapeForm::Object, 1.0f, 9.0f},
                                {SpringBase(9.0f, 8.6f), ShapeForm::Object, 4.3f, 14.0f},
                                {SpringCoil(9.0f, 5.0f), ShapeForm::Object, 2.5f, 10.0f},
                                {SpringHead(9.0f, 0xFF3070E0u), ShapeForm::Object, 1.2f, 13.0f}};
ShapeStore g_boxShapes[6] = {{BoxBase(0xFF505058u), ShapeForm::Object, 7.5f, 11.0f},
                             {BoxFrame(0xFFB07838u), ShapeForm::Object, 7.5f, 11.0f},
                             {BoxLid(0xFFD8E0E8u), ShapeForm::Object, 7.5f, 11.0f},
                             {BoxBase(0xFF505058u), ShapeForm::Object, 7.5f, 11.0f},
                             {BoxFrame(0xFF3878B0u), ShapeForm::Object, 7.5f, 11.0f},
                             {BoxLid(0xFFD8E0E8u), ShapeForm::Object, 7.5f, 11.0f}};
#endif
KZS_OBJECT g_karts[6];
KZS_OBJECT g_robotFace;

struct Builder {
    Builder() {
        for (int i = 0; i < PART_COUNT; i++)
            g_parts[i].Build(kStrip[i]);
        object_itembox_base = g_parts[BOX_BASE].node;
        object_itembox_body = g_parts[BOX_BODY].node;
        object_itembox_shell = g_parts[BOX_SHELL].node;
        object_itembox2_base = g_parts[BOX2_BASE].node;
        object_itembox2_body = g_parts[BOX2_BODY].node;
        object_itembox2_shell = g_parts[BOX2_SHELL].node;
#ifdef ZEL_DEMO_SHAPES
        KZS_OBJECT* const boxParts[6] = {&object_itembox_base,  &object_itembox_body,  &object_itembox_shell,
                                         &object_itembox2_base, &object_itembox2_body, &object_itembox2_shell};
        for (int i = 0; i < 6; i++)
            *boxParts[i] = ShapeNode(&g_boxShapes[i].chunkModel);
        KZS_OBJECT* const springParts[6] = {&object_spra_base, &object_spra_coil, &object_spra_head,
                                            &object_sprb_base, &object_sprb_coil, &object_sprb_head};
        for (int i = 0; i < 6; i++)
            *springParts[i] = ShapeNode(&g_springShapes[i].chunkModel);
#endif
        object_balloon = g_parts[BALLOON].node;
        object_eGet_emblem = g_parts[EMBLEM].node;
        object_kartrace_kartlight_kartlight = g_parts[KART_LIGHT].node;
        object_soundTest_disc = g_parts[DISC].node;
        g_robotFace = g_parts[ROBOT_FACE].node;
        object_tutorial_robot = g_parts[ROBOT_BODY].node;
        object_tutorial_robot.child = &g_robotFace;
        for (int i = 0; i < 20; i++)
            advShareDataPvr[i] = {32, 32, 16, 16, 0, 0, 32, 32, (short)i, 0};
        for (KZS_SPRITE_FRAME& f : kartRacePvr)
            f = {32, 32, 0, 0, 0, 0, 32, 32, 0, 0};
        for (KZS_SPRITE_FRAME& f : _fileSelectPvr) // on the list's one entry
            f = {64, 32, 0, 0, 0, 0, 64, 32, 0, 0};
        for (int i = 0; i < 4; i++)
            cardObj[i] = &g_parts[CARD0 + i].node;
        for (int k = 0; k < 12; k++) {
            const int kart = k % 6;
            g_karts[kart] = g_parts[KART0 + kart].node;
            player00[k] = {0, (unsigned)(kart + 6 * (k / 6)), &g_karts[kart],
                           {(unsigned char)(1 + kart), 2, 3, (unsigned char)(4 - kart % 4)}};
        }
    }
} g_builder;
} // namespace
