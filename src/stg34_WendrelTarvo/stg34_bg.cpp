// Stage 34's background and electric volumes (see stg34_bg.h).
#include "src/stg34_WendrelTarvo/stg34_bg.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stg34_WendrelTarvo/stg34.h"
#include "src/stg38_WendrelGrotha/stg38.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"
#include "src/uvanim.h"
#include "src/Kzutil/kzchunk.h"

// Draws the stage's background for the area the camera is in, moves its animated parts, keeps its
// hums sounding and makes its electric collision volumes. BgExec runs the state: it refills
// FlickerTable, steps the Swing values and picks the hums. Stg34BgExecDraw and BgExecDrawBeams
// read that state together with LandAreaMask and GameFrameCount, so most animation needs no
// counter of its own. Models, motions and texture lists come by name through g_ex, and a piece
// that lacks one is skipped. Stage34BgReset puts the swing back to rest for a new start, and
// Stage34DenkiColiSetUp makes the volumes.
f32 FlickerTable[8] = {};
// 0 while the wall rests, 1 while it turns. Stg34BgExecDraw also reads it to show the second wall
// model during a turn.
s32 SwingState = 0;
// Counts each swing step, resting or turning; its remainder by 60 decides when a turn starts and
// ends.
s32 SwingCounter = 0;
// Wall angle, with 0x10000 as a whole turn.
s32 SwingAngle = 0;
// The whole signed amount of the current turn, not the amount for one frame.
s32 SwingStep = 0;
// The angle at which the current turn began, kept so that the turn can end on an exact value.
s32 SwingBase = 0;

namespace {
// Fills in what the three electric shapes share. The meaning of a, b and c depends on the form,
// and angle becomes the third turn of the shape.
constexpr ColliShape Shape(u8 form, u32 attr, f32 a, f32 b, f32 c, KZS_ANGLE angle) {
    return {0, form, 0x77, 0x0C, attr, {0.0f, 0.0f, 0.0f}, a, b, c, 0, {0, 0, angle}};
}
const ColliShape kColumn = Shape(COLLI_FORM_CYLINDER, 0x2000, 27.5f, 700.0f, 0.0f, 0);
// 0x4000 is a quarter of the 0x10000 turn, which lays the segment on its side.
const ColliShape kWheel = Shape(COLLI_FORM_SEGMENT, 0x2000, 120.0f, 20.0f, 0.0f, 0x4000);
const ColliShape kSlab = Shape(COLLI_FORM_BOX, 0, 100.0f, 20.0f, 2.5f, 0);

// ---- Data module lookups ------------------------------------------------------------------------
// Every name the background draws, looked up once per loaded module (a missing one is logged once
// and its piece is not drawn).
enum Name : s32 {
    // The values index kNames, so both must keep the same order: models and motions, then
    // flip-book tables, then texture lists. N_COUNT sizes the name table.
    N_TUURO0_01, N_TUURO0_060708, N_TUURO1_01, N_TUURO1_0102, N_TUURO1_060708, N_TUURO2_0102, N_TUURO2_070809,
    N_CYLINDER, N_CYLINDER_MOTION, N_LIGHT1, N_BACK1, N_KABE1_2, N_KABE2_A, N_KABE2_B, N_KABE3, N_HAKO,
    N_HAKO_MOTION, N_LIGHT3, N_KABELIG4, N_BEAM4_1, N_BEAM4_2, N_WATER4, N_KURUMA, N_KURUMA_11, N_KABEE1,
    N_KABEE2_0809, N_KABEE2_0910, N_KABEE3_0809, N_KABEE3_0910, N_KABEE4_070809, N_KABEE4_0910, N_WATER5_0809,
    N_WATER5_0910, N_WATER6_1011, N_WATER6_1112, N_WATER6_1213, N_WATER56, N_WATER55, N_WATER7,
    N_BEAM1_1, N_BEAM1_2, N_BEAM1_3, N_BEAM2, N_BEAM3, N_DENKI_0809, N_DENKI_0910,
    // flip-book tables
    T_TUURO0, T_TUURO1, T_TUURO2, T_BACK1, T_KABE2, T_KABE3, T_KABE4, T_KABEE1, T_KABEE2, T_KABEE3, T_KABEE4,
    T_WATER6, T_WATER5, T_WATER5_2, T_BEAM1, T_BEAM2, T_BEAM3, T_DENKI,
    // texture lists
    L_TUURO0, L_TUURO1, L_TUURO2, L_CYLINDER, L_LIGHT1, L_BACK1, L_KABE1, L_KABE2, L_KABE3, L_HAKO, L_LIGHT3,
    L_KABELIG4, L_BEAM4, L_KURUMA, L_KABEE1, L_KABEE2, L_KABEE3, L_KABEE4, L_BEAM1, L_BEAM2, L_BEAM3,
    N_COUNT
};
// A new enumerator needs its string at the same position. The compiler does not notice two swapped
// names, and a piece would then look up the wrong data.
const char* const kNames[N_COUNT] = {
    "object_ltarvo_un0_tuuro0_BK01__un0_tuuro0_BK01_",
    "object_ltarvo_un0_tuuro0_BK060708__un0_tuuro0_BK060708_",
    "object_ltarvo_un0_tuuro1_BK01__un0_tuuro1_BK01_",
    "object_ltarvo_un0_tuuro1_BK0102__un0_tuuro1_BK0102_",
    "object_ltarvo_un0_tuuro1_BK060708__un0_tuuro1_BK060708_",
    "object_ltarvo_un0_tuuro2_BK0102__un0_tuuro2_BK0102_",
    "object_ltarvo_un0_tuuro2_BK070809__un0_tuuro2_BK070809_",
    "object_ltarvo_unit1_cylinder_unit1_cylinder",
    "motion_ltarvo_unit1_cylinder",
    "object_ltarvo_un1_light_BK010203__un1_light_BK010203_",
    "object_ltarvo_un1_back_BK010203__un1_back_BK010203_",
    "object_ltarvo_un2_kabe1_BK01020304__un2_kabe1_BK01020304_",
    "model_ltarvo_un2_kabe2_BK01020304__nc_un2_kabe21_",
    "model_ltarvo_un2_kabe2_BK01020304__nc_un2_kabe22_",
    "object_ltarvo_un3_kabe1_BK03040506__un3_kabe1_BK03040506_",
    "object_ltarvo_unit3_hako_unit3_hako",
    "motion_ltarvo_unit3_hako",
    "object_ltarvo_un3_light_BK0304__un3_light_BK0304_",
    "object_ltarvo_un4_kabelig_BK050607__un4_kabelig_BK050607_",
    "object_ltarvo_un4_beam_BK04050607__nc_un4_beam1_",
    "object_ltarvo_un4_beam_BK04050607__nc_un4_beam2_",
    "object_ltarvo_un4_water_BK04050607__un4_water_BK04050607_",
    "object_ltarvo_un4_kuruma_BK040506__un4_kuruma_BK040506_",
    "model_ltarvo_un4_kuruma_BK040506__nc_un4_kuruma_11",
    "object_ltarvo_un5_kabee1_BK0809_un5_kabee1_BK0809",
    "object_ltarvo_un5_kabee2_BK0809_un5_kabee2_BK0809",
    "object_ltarvo_un5_kabee2_BK0910_un5_kabee2_BK0910",
    "object_ltarvo_un5_kabee3_BK0809_un5_kabee3_BK0809",
    "object_ltarvo_un5_kabee3_BK0910_un5_kabee3_BK0910",
    "object_ltarvo_un5_kabee4_BK070809__un5_kabee4_BK070809_",
    "object_ltarvo_un5_kabee4_BK0910__un5_kabee4_BK0910_",
    "object_ltarvo_un5_water_BK0809_un5_water_BK0809",
    "object_ltarvo_un5_water_BK0910_un5_water_BK0910",
    "object_ltarvo_un6_water_BK1011_un6_water_BK1011",
    "object_ltarvo_un6_water_BK1112_un6_water_BK1112",
    "object_ltarvo_un6_water_BK1213_un6_water_BK1213",
    "object_ltarvo_un5_water6_BK07080910__un5_water6_BK07080910_",
    "object_ltarvo_un5_water5_BK0809__un5_water5_BK0809_",
    "object_ltarvo_un7_water1_BK13_un7_water1_BK13",
    "object_ltarvo_un1_beam1_BK010203__un1_beam1_BK010203_",
    "object_ltarvo_un1_beam2_BK010203__un1_beam2_BK010203_",
    "object_ltarvo_un1_beam3_BK010203__un1_beam3_BK010203_",
    "object_ltarvo_un2_beam_BK020304__un2_beam_BK020304_",
    "object_ltarvo_un3_beam_BK030405__un3_beam_BK030405_",
    "object_ltarvo_un5_denki_BK0809__un5_denki_BK0809_",
    "object_ltarvo_un5_denki_BK0910__un5_denki_BK0910_",
    "sUn0Tuuro0", "sUn0Tuuro1", "sUn0Tuuro2", "sUn1Back", "sUn2Kabe", "sUn3Kabe", "sUn4Kabe", "sUn5Kabe1",
    "sUn5Kabe2", "sUn5Kabe3", "sUn5Kabe4", "sUn5Water6", "sUn5Water5", "sUn5Water5_2", "sUn1Beam", "sUn2Beam",
    "sUn3Beam", "sUn5Denki",
    "texlist_ltarvo_pt_un0_tuuro0", "texlist_ltarvo_pt_un0_tuuro1", "texlist_ltarvo_pt_un0_tuuro2",
    "texlist_ltarvo_unit1_cylinder", "texlist_ltarvo_un1_light_BK010203_", "texlist_ltarvo_pt_un1_back",
    "texlist_ltarvo_pt_un2_kabe1", "texlist_ltarvo_un2_kabe2_BK01020304_", "texlist_ltarvo_pt_un3_kabe1",
    "texlist_ltarvo_unit3_hako", "texlist_ltarvo_un3_light_BK0304_", "texlist_ltarvo_pt_un4_kabelight1",
    "texlist_ltarvo_un4_beam_BK04050607_", "texlist_ltarvo_un4_kuruma_BK040506_", "texlist_ltarvo_pt_un5_kabee1",
    "texlist_ltarvo_pt_un5_kabee2", "texlist_ltarvo_pt_un5_kabee3", "texlist_ltarvo_pt_un5_kabee4",
    "texlist_ltarvo_pt_un1_beam", "texlist_ltarvo_pt_un2_beam", "texlist_ltarvo_pt_un3_beam",
};
DataExportTable<N_COUNT> g_ex = {kNames, "stage 34 background"};
// The models of a flip-book table (the cells its displays cycle through).
u32 FlipCells(s32 table) {
    // These counts must agree with the ranges the draw routines use: T_BEAM2 has 79 cells and is
    // drawn with a remainder by 79, so 0 to 78; the default of 16 goes with the indices masked by
    // 15.
    switch (table) {
    case T_KABE2:
    case T_KABE4:
        return 8;
    case T_WATER6:
    case T_DENKI:
        return 30;
    case T_WATER5:
    case T_WATER5_2:
        return 60;
    case T_BEAM1:
        return 49;
    case T_BEAM2:
        return 79;
    case T_BEAM3:
        return 80;
    default:
        return 16;
    }
}
// The model a flip-book table holds at index i (the table is an array of model pointers).
KZS_CHUNK_MODEL* Flip(s32 table, s32 i) {
    return g_ex.Entry<KZS_CHUNK_MODEL>(table, (u32)i, FlipCells(table));
}
// True when at least one of the given areas is the current one. A mask of 0, as BgClip leaves it
// without a camera, hides each piece that asks here.
bool Area(u32 bits) {
    return ((u32)LandAreaMask[0] & bits) != 0;
}

// Changes the current matrix in place, so the caller has to push first. The order of move, Z, Y, X
// is part of the pose; a zero angle is skipped because it would change nothing.
void NodeTransform(const KZS_OBJECT* n) {
    kzTranslate(kzMatrixStack.current, n->pos[0], n->pos[1], n->pos[2]);
    if (n->ang[2]) kzRotateZ(kzMatrixStack.current, n->ang[2]);
    if (n->ang[1]) kzRotateY(kzMatrixStack.current, n->ang[1]);
    if (n->ang[0]) kzRotateX(kzMatrixStack.current, n->ang[0]);
}

// Each piece binds its own texture list of the data module and, without it (or with one not
// whole within the data), is not drawn: it would take whatever list an earlier piece or display
// left current.
// A flip-book piece: the table's model at index i drawn at every node of the object (list -1:
// with the list the piece before it bound).
void FlipPiece(s32 object, s32 list, u32 bits, s32 table, s32 i) {
    // The area test comes first, so a hidden piece costs no lookup.
    if (!Area(bits)) return;
    KZS_OBJECT* o = g_ex.Object(object);
    KZS_CHUNK_MODEL* m = o ? Flip(table, i) : nullptr;
    // The texture list is bound last, once object and model are known to exist. A negative list
    // number skips the binding.
    if (!m || (list >= 0 && !g_ex.SetList(list))) return;
    Stage38NodesDraw(o, m);
}

// Each node's own model drawn when shown(i) gives an alpha of 0..255 (255 plainly).
template <typename F>
void LightNodes(const KZS_OBJECT* o, F alphaOf) {
    if (!o) return;
    s32 i = 0;
    // Only where the records that name them lead (a node, then its model).
    for (const KZS_OBJECT* n = DataChildFirst(o, "stage 34 lights"); n && i < DENKI_NODE_MAX;
         n = DataSiblingNext(n, (u32)++i, "stage 34 lights")) {
        const s32 alpha = alphaOf(i);
        auto* m = kzNodeChunkModel(n, "stage 34 lights");
        // The push stands last, so a node that is skipped for another reason leaves no matrix
        // behind. The loop still advances i, and the numbers of later nodes stay the same.
        if (alpha < 0 || !m || !kzPushMatrix()) continue;
        NodeTransform(n);
        // Below 255 the alpha goes into the top byte over white: 51 gives 0x33FFFFFF.
        if (alpha >= 255)
            kzDrawModel(m);
        else
            ModelDrawTinted(((u32)alpha << 24) | 0xFFFFFFu, m);
        kzPopMatrix();
    }
}

// Binds no texture list, so the caller must have done so. The push is tested last, which keeps it
// paired with the pop below.
void MotionAt(s32 object, s32 motion, f32 x, f32 y, f32 z, KZS_ANGLE turnY, f32 frame) {
    KZS_OBJECT* o = g_ex.Object(object);
    auto* mo = static_cast<const KZS_MOTION*>(g_ex.Get(motion));
    if (!o || !mo || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, x, y, z);
    if (turnY) kzRotateY(kzMatrixStack.current, turnY);
    kzDrawMotion(mo, o, frame);
    kzPopMatrix();
}

const CameraView* ActiveCamera() {
    // The same fallback to screen 0 as in BgClip. The result can be null, and callers must check
    // it.
    const s32 s = CameraCurScreen >= 0 && CameraCurScreen < 4 ? CameraCurScreen : 0;
    return CameraViewPtr[s];
}

// Distance from p to the segment from a along d.
f32 SegmentDistance(const KZS_VECTOR& p, const KZS_VECTOR& a, const KZS_VECTOR& d) {
    const f32 dd = d.x * d.x + d.y * d.y + d.z * d.z;
    // t is the place of the nearest point along d. A segment of length zero gives 0 and so the
    // distance to a itself, without dividing by zero.
    f32 t = dd > 0.0f ? ((p.x - a.x) * d.x + (p.y - a.y) * d.y + (p.z - a.z) * d.z) / dd : 0.0f;
    // Keeps the point on the segment. For the shaft in BgExec, from y -1150 down 500, a camera at
    // y -1400 gives 0.5, while y -1000 gives -0.3 and is held at 0, the upper end.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const f32 x = a.x + d.x * t - p.x, y = a.y + d.y * t - p.y, z = a.z + d.z * t - p.z;
    return std::sqrt(x * x + y * y + z * z);
}

// The hum kept on its owner at a level held within the volume's range (right on the shaft's axis
// the level passes the loudest volume).
void Hum(void* owner, f32 level) {
    const s8 volume = SeVolumeLevel(level);
    SeKeep(0x05, owner, 1, volume, 10);
    SeSetVolume(owner, 0x05, volume);
}

// Makes one volume. The area mask travels in userWord, where DenkiColi reads it, and the radius is
// worked out after the shape has been attached. Null means that no task was made.
Task* DenkiTask(const KZS_VECTOR& at, const ColliShape* shape, u32 mask) {
    Task* t = StageTaskCreate(2, DenkiColi, "DenkiColi");
    if (!t) return nullptr;
    t->data1->pos = at;
    ColliAttach(t, shape, 1, 4);
    ColliCalcRadius(t);
    t->userWord = mask;
    return t;
}

// Makes one volume for each child node and returns how many were made. Only the node's own
// position is used; its turn and the root's place are not applied. A null object gives 0.
s32 DenkiNodes(const KZS_OBJECT* object, const ColliShape* shape, u32 mask) {
    if (!object) return 0;
    s32 n = 0;
    u32 i = 0;
    const char* const who = "stage 34 electric volumes";
    for (const KZS_OBJECT* c = DataChildFirst(object, who); c; c = DataSiblingNext(c, ++i, who)) {
        // Tested before creating, so the warning appears only when there really is a further node
        // beyond the limit.
        if (n >= DENKI_NODE_MAX) {
            GameLogWarn("stage 34: an electric model has more than %d nodes; the rest are left out", DENKI_NODE_MAX);
            break;
        }
        // A failed creation ends the walk; the volumes made so far remain and are counted.
        if (!DenkiTask({c->pos[0], c->pos[1], c->pos[2]}, shape, mask)) break;
        n++;
    }
    return n;
}
} // namespace

KZS_CHUNK_MODEL* Stage34DenkiFlip(s32 i) {
    return Flip(T_DENKI, i);
}

// With state and counter both 0, the next swing step begins a turn at once.
void Stage34BgReset() {
    SwingState = SwingCounter = SwingAngle = SwingStep = SwingBase = 0;
}

// One task carries the update and both draw passes: exec moves the state, disp draws the solid
// pieces and disp2 the beams.
Task* BgExecCreate() {
    Task* t = StageTaskCreate(1, BgExec, "BgExec");
    if (!t) return nullptr;
    t->disp = Stg34BgExecDraw;
    t->disp2 = BgExecDrawBeams;
    return t;
}

// One cycle takes 60 calls. Call 0 chooses a turn, calls 1 to 40 carry it out, and the wall rests
// until call 60. r must lie from 0 up to but not including 1, and is used only on the call that
// starts a turn.
void Stage34SwingStep(f32 r) {
    if (SwingState == 0) {
        if (SwingCounter % 60 == 0) {
            // Chooses one of 16 turns in eighths, from -8 to 7, where 8192 is an eighth of a turn.
            // r 0 gives -65536, a whole turn back; r 0.5 gives 0, no movement; r 0.75 gives 4 x
            // 8192 = 32768, half a turn forward.
            SwingStep = (-8 - (s32)(r * -16.0f)) * 8192;
            // The steps lean one way (mean -1/16 turn): the angle is taken within a whole turn
            // before the turn, or over hours it runs past what the float sums and the integer hold.
            SwingAngle = (s32)CyclePlace(SwingAngle, 0x10000);
            SwingBase = SwingAngle;
            SwingState = 1;
        }
    } else {
        // The sum is cut to an integer on each call, so a fraction is lost each time: with a step
        // of -65536, one fortieth is -1638.4 but from angle 0 only -1638 is kept.
        SwingAngle = (s32)((f32)SwingStep / 40.0f + (f32)SwingAngle);
        if (SwingCounter % 60 == 40) {
            // Sets the exact end. In that example the 40 additions reach only -65520, and without
            // this line the wall would stop 16 units short and the error would build up.
            SwingAngle = SwingBase + SwingStep;
            SwingState = 0;
        }
    }
    SwingCounter++;
}

void BgExec(Task* task) {
    // A time stop skips all of this: flicker values and swing stay as they were, and no hum is
    // renewed.
    if (TimeStopMask) return;
    // Values from 0 to 32767/32768, so 1 is not reached. One table serves both sets of lights in a
    // frame.
    for (f32& f : FlickerTable) f = (f32)(GameRandom() & 0x7FFF) / 32768.0f;
    // The wall draws its turn only when one starts.
    const bool turnStarts = SwingState == 0 && SwingCounter % 60 == 0;
    // The condition above must match the start test in Stage34SwingStep, or a turn would begin
    // with the constant 0 and be a whole turn back. On other calls the argument is unused.
    Stage34SwingStep(turnStarts ? (f32)(GameRandom() & 0x7FFF) / 32768.0f : 0.0f);
    const CameraView* v = ActiveCamera();
    // Without a view only the hums are left out; flicker and swing have already moved on.
    if (!v) return;
    const KZS_VECTOR& c = v->pos;
    // A box around one spot, where the level falls as the camera rises: 60 at y -530 and about -25
    // near y -455.
    if (c.y >= -530.0f && c.y < -455.0f && c.x > -610.0f && c.x < -410.0f && c.z > -2650.0f && c.z < -2150.0f)
        Hum(task, 60.0f - (c.y + 530.0f) * 1.1333333f);
    // Distance to the shaft's surface: 25 is its radius, so on the axis d is -25.
    const f32 d = SegmentDistance(c, {-510.0f, -1150.0f, -4450.0f}, {0.0f, -500.0f, 0.0f}) - 25.0f;
    // The level climbs from -25 at distance 300 to 120 at the surface. The shaft's reach ends near
    // z -4125, far from the box above, so the two hums on this owner cannot meet in one frame.
    if (d <= 300.0f) Hum(task, (300.0f - d) * 0.48333332f - 25.0f);
    // An address one byte into the task serves as a second owner, so the deep hum can sound beside
    // the other one. It is only a key and is not read through here.
    void* deep = reinterpret_cast<u8*>(task) + 1;
    // The deeper zone is tested first, because z below -5200 also satisfies the wider condition
    // that follows.
    if (c.z < -5200.0f)
        Hum(deep, 40.0f);
    else if (c.z < -3500.0f || c.y < -850.0f)
        Hum(deep, 20.0f);
}

// Takes t from 0 to 419 and returns an alpha, or -1 for a node not to be drawn. Dark until 60,
// fade in to 75, full until 225, fade out to 240, dark until 330, flicker until 390, then dark
// again. t 63 gives 3/15 of 255 = 51, and t 230 gives 10/15 = 170.
s32 Stage34LightAlphaA(s32 t, s32 node) {
    if (t < 60 || (t >= 240 && t < 330) || t >= 390) return -1;
    if (t < 75) return (s32)((f32)(t - 60) / 15.0f * 255.0f);
    if (t < 225) return 255;
    if (t < 240) return (s32)((f32)(240 - t) / 15.0f * 255.0f);
    // Lit when the node's random value is below a half. Nodes eight apart share a table entry and
    // flicker together.
    return 0.5f > FlickerTable[node & 7] ? 255 : -1;
}

// An 80-frame cycle: 40 frames dark, then 40 with flicker. The unsigned remainder stays within 0
// to 79 even if the frame count were negative.
s32 Stage34LightShownB(s32 f, s32 node) {
    if ((u32)f % 80u < 40u) return 0;
    return 0.5f > FlickerTable[node & 7] ? 1 : 0;
}

// The cell is stored in the model before it is drawn, so a model used with several objects needs
// it set again for each call. Nothing happens if object or model is null.
void NodeChainDrawCellModel(const KZS_OBJECT* object, KZS_CHUNK_MODEL* model, s32 cell) {
    if (!object || !model) return;
    ModelTextureNumberSet(model, cell);
    Stage38NodesDraw(object, model);
}

void Stg34BgExecDraw(Task*) {
    const s32 f = GameFrameCount;
    // Unsigned, so the remainders used as table indices and motion frames cannot be negative.
    const u32 uf = (u32)f;
    // The seven tunnel pieces with the effect flags.
    DrawCtrlSet(0x2400);
    FlipPiece(N_TUURO0_01, L_TUURO0, 0x2, T_TUURO0, f & 15);
    FlipPiece(N_TUURO0_060708, L_TUURO0, 0x1E0, T_TUURO0, f & 15);
    FlipPiece(N_TUURO1_01, L_TUURO1, 0x2, T_TUURO1, f & 15);
    FlipPiece(N_TUURO1_0102, L_TUURO1, 0xE, T_TUURO1, f & 15);
    FlipPiece(N_TUURO1_060708, L_TUURO1, 0x3C0, T_TUURO1, f & 15);
    FlipPiece(N_TUURO2_0102, L_TUURO2, 0xE, T_TUURO2, f & 15);
    FlipPiece(N_TUURO2_070809, L_TUURO2, 0x380, T_TUURO2, f & 15);
    // Must clear the same flags that were set above, or the pieces that follow would be drawn with
    // them as well.
    DrawCtrlClear(0x2400);
    if (Area(0xE)) {
        if (g_ex.SetList(L_CYLINDER)) {
            // Half a motion frame for each game frame: 840 frames run the motion from 0 to 419.5.
            const f32 frame = (f32)(uf % 840u) * 0.5f;
            MotionAt(N_CYLINDER, N_CYLINDER_MOTION, 0.0f, -480.0f, -1580.0f, 0, frame);
            MotionAt(N_CYLINDER, N_CYLINDER_MOTION, 240.0f, -480.0f, -1780.0f, (KZS_ANGLE)-0x4000, frame);
        }
        if (KZS_OBJECT* o = g_ex.Object(N_LIGHT1); o && g_ex.SetList(L_LIGHT1)) {
            const s32 t = (s32)(uf % 420u);
            LightNodes(o, [t](s32 i) { return Stage34LightAlphaA(t, i); });
        }
    }
    // The shift holds each cell for two frames, so the 16 cells take 32 frames.
    FlipPiece(N_BACK1, L_BACK1, 0xE, T_BACK1, (f >> 1) & 15);
    FlipPiece(N_KABE1_2, L_KABE1, 0x1E, T_KABE2, (f >> 1) & 7);
    // The push is the last condition, so it happens only when the pop at the end of the block will
    // follow.
    if (Area(0x1E) && g_ex.SetList(L_KABE2) && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, 0.0f, -445.0f, -1780.0f);
        kzRotateZ(kzMatrixStack.current, (KZS_ANGLE)SwingAngle);
        if (KZS_CHUNK_MODEL* m = g_ex.As<KZS_CHUNK_MODEL>(N_KABE2_A)) kzDrawModel(m);
        // The second model shares the turned matrix and appears only while the wall is moving.
        if (SwingState == 1)
            if (KZS_CHUNK_MODEL* m = g_ex.As<KZS_CHUNK_MODEL>(N_KABE2_B)) kzDrawModel(m);
        kzPopMatrix();
    }
    FlipPiece(N_KABE3, L_KABE3, 0x78, T_KABE3, (f >> 1) & 15);
    if (Area(0x78) && g_ex.SetList(L_HAKO)) {
        MotionAt(N_HAKO, N_HAKO_MOTION, -510.0f, -480.0f, -1780.0f, 0, (f32)(uf % 798u) * 0.5f);
    }
    if (Area(0x18)) {
        if (KZS_OBJECT* o = g_ex.Object(N_LIGHT3); o && g_ex.SetList(L_LIGHT3)) {
            // Turns the yes or no answer into the alpha LightNodes expects: 255 draws plainly, -1
            // leaves the node out.
            LightNodes(o, [f](s32 i) { return Stage34LightShownB(f, i) ? 255 : -1; });
        }
    }
    // The low byte is above 15 exactly when one of the bits 0x10 to 0x80 is set, so this is the
    // same test as Area(0xF0).
    if (((u32)LandAreaMask[0] & 0xFFu) > 15u) {
        FlipPiece(N_KABELIG4, L_KABELIG4, 0xF0, T_KABE4, (f >> 1) & 7);
        // The two beam models take turns on odd and even frames.
        if (KZS_OBJECT* beam = g_ex.Object((f & 1) ? N_BEAM4_1 : N_BEAM4_2); beam && g_ex.SetList(L_BEAM4))
            kzDrawObject(beam);
        if (KZS_OBJECT* water = g_ex.Object(N_WATER4);
            water && TexListSetIfLoaded(Stage34WaterList()) && kzPushMatrix()) {
            // A slow bob between about -1 and 1 over 120 frames: 120 x 546 = 65520, just under a
            // whole turn, so the restart is barely a step.
            kzTranslate(kzMatrixStack.current, 0.0f, kzCos((KZS_ANGLE)(s32)((uf % 120u) * 546u)), 0.0f);
            kzDrawObject(water);
            kzPopMatrix();
        }
    }
    if (Area(0x38)) {
        if (KZS_OBJECT* o = g_ex.Object(N_KURUMA); o && g_ex.SetList(L_KURUMA)) {
            const KZS_CHUNK_MODEL* other = g_ex.As<KZS_CHUNK_MODEL>(N_KURUMA_11);
            // 182.04445 is 65536 / 360, so the wheels turn one degree a frame; frame 90 gives
            // 16384, a quarter turn.
            const KZS_ANGLE turn = (KZS_ANGLE)(s32)((f32)(uf % 360u) * 182.04445f);
            s32 i = 0;
            for (const KZS_OBJECT* n = DataChildFirst(o, "stage 34 wheel"); n && i < DENKI_NODE_MAX;
                 n = DataSiblingNext(n, (u32)++i, "stage 34 wheel")) {
                auto* m = kzNodeChunkModel(n, "stage 34 wheel");
                if (!m || !kzPushMatrix()) continue;
                NodeTransform(n);
                // Nodes that use the model N_KURUMA_11 turn the other way. If that name is not
                // found, other is null, no node matches and they all turn alike.
                kzRotateX(kzMatrixStack.current, m == other ? (KZS_ANGLE)-turn : turn);
                kzDrawModel(m);
                kzPopMatrix();
            }
        }
    }
    const s32 h15 = (f >> 1) & 15;
    FlipPiece(N_KABEE1, L_KABEE1, 0x300, T_KABEE1, h15);
    FlipPiece(N_KABEE2_0809, L_KABEE2, 0x300, T_KABEE2, h15);
    FlipPiece(N_KABEE2_0910, L_KABEE2, 0x600, T_KABEE2, h15);
    FlipPiece(N_KABEE3_0809, L_KABEE3, 0x300, T_KABEE3, h15);
    FlipPiece(N_KABEE3_0910, L_KABEE3, 0x600, T_KABEE3, h15);
    FlipPiece(N_KABEE4_070809, L_KABEE4, 0x380, T_KABEE4, h15);
    FlipPiece(N_KABEE4_0910, L_KABEE4, 0x600, T_KABEE4, h15);
    // The waters, each only with its own archive's textures.
    const bool water = TexListSetIfLoaded(Stage34WaterList());
    // Goes with waterBits below entry by entry; an added water needs a value in both and a larger
    // loop bound.
    const s32 waters[5] = {N_WATER5_0809, N_WATER5_0910, N_WATER6_1011, N_WATER6_1112, N_WATER6_1213};
    const u32 waterBits[5] = {0x300, 0x600, 0xC00, 0x1800, 0x3000};
    for (s32 k = 0; k < 5 && water; k++)
        if (Area(waterBits[k])) Stage38NodesDrawTexId(g_ex.Object(waters[k]), f & 15);
    // Two cycles run together: the model changes over 30 frames and its texture number over 16.
    if (water && Area(0x780))
        NodeChainDrawCellModel(g_ex.Object(N_WATER56), Flip(T_WATER6, (s32)(uf % 30u)), f & 15);
    if (Area(0x300) && TexListSetIfLoaded(&texlist_stg34_water2)) {
        NodeChainDrawCellModel(g_ex.Object(N_WATER55), Flip(T_WATER5, (s32)(uf % 60u)), (f >> 1) & 7);
        // The block bound the second water list, so the first is put back for the water drawn
        // after it.
        if (water) kzSetTextureList(Stage34WaterList());
    }
    if (water && Area(0x2000)) Stage38NodesDrawTexId(g_ex.Object(N_WATER7), f & 15);
}

void BgExecDrawBeams(Task*) {
    const s32 f = GameFrameCount;
    const u32 uf = (u32)f;
    FlipPiece(N_BEAM1_1, L_BEAM1, 0xE, T_BEAM1, (s32)(uf % 49u));
    // The cell index runs through 0 to 48 twice in 98 frames. The first pass uses N_BEAM1_2 and
    // the second N_BEAM1_3, so the objects change over exactly when the cells start again at 0.
    FlipPiece(uf % 98u > 48u ? N_BEAM1_3 : N_BEAM1_2, L_BEAM1, 0xE, T_BEAM1, (s32)(uf % 49u));
    FlipPiece(N_BEAM2, L_BEAM2, 0x1C, T_BEAM2, (s32)(uf % 79u));
    FlipPiece(N_BEAM3, L_BEAM3, 0x38, T_BEAM3, (s32)(uf % 80u));
    // The areas of this piece and the next overlap in 0x200, where both are drawn.
    // Stage34DenkiColiSetUp gives their volumes the same masks, so picture and collision should be
    // changed together.
    FlipPiece(N_DENKI_0809, -1, 0x300, T_DENKI, (s32)(uf % 30u));
    FlipPiece(N_DENKI_0910, -1, 0x600, T_DENKI, (s32)(uf % 30u));
    if (Area(0x300)) NodeChainDrawCellModel(g_ex.Object(N_WATER55), Flip(T_WATER5_2, (s32)(uf % 60u)), (f >> 1) & 7);
}

s32 DenkiColiCreate(const KZS_OBJECT* object, u32 mask) {
    return DenkiNodes(object, &kColumn, mask);
}

s32 DenkiColiWheelCreate(const KZS_OBJECT* object) {
    return DenkiNodes(object, &kWheel, 0x70);
}

// The slab has no model node to take its place from, so its position is written out here.
Task* DenkiColiSingleCreate() {
    return DenkiTask({-510.0f, -500.0f, -2502.5f}, &kSlab, 0x60);
}

// The task lives on in other areas but is not enlisted there, so its volume takes no part in
// collision until the camera comes back.
void DenkiColi(Task* task) {
    if ((u32)LandAreaMask[0] & task->userWord) ColliEnlist(task);
}

// Each call makes new tasks, so it belongs in the stage's first frame only. A model that is not
// found passes as null and simply yields no volumes.
void Stage34DenkiColiSetUp() {
    DenkiColiCreate(g_ex.Object(N_DENKI_0809), 0x300);
    DenkiColiCreate(g_ex.Object(N_DENKI_0910), 0x600);
    DenkiColiWheelCreate(g_ex.Object(N_KURUMA));
    DenkiColiSingleCreate();
}
