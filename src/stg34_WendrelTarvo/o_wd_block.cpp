// The sliding blocks (see o_wd_block.h).
#include "src/stg34_WendrelTarvo/o_wd_block.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "src/Camera/camera_file.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_fog.h"
#include "src/stg34_WendrelTarvo/stg34_helpers.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
// Slides cubes between two posts, level along a heading or straight up and down, with one set of
// routines steered by a vertical flag. Creation keeps the placed position as the middle of the
// travel and claims a land node, an optional camera collision and two post children. The step then
// works out the cube's place from the global frame counter instead of adding up moves, and passes
// it to the land node, the camera and the riders. At the end of a run the cube jumps from one post
// to the other, and the destroy routine gives the node and camera entry up.
constexpr ColliShape Box(u8 state, u32 attr, KZS_VECTOR c, f32 a, f32 b, f32 cc) {
    return {0, COLLI_FORM_BOX, 0x77, state, attr, c, a, b, cc, 0, {0, 0, 0}};
}
// The 14.9 sizes are slightly under the half edge of 15 that the camera sphere and the shadow
// search use.
const ColliShape kCube = Box(0x0C, 0x2000, {0, 0, 0}, 14.9f, 14.9f, 14.9f);
// Laid out for a post whose local +z points away from the travel. The first two boxes reach out
// along that axis and the last four surround its mouth.
const ColliShape kPosts[6] = {Box(0x0C, 0x2000, {0, 0, 26}, 17, 17, 25),
                              Box(0x22, 0x2400, {0, 0, 25}, 15, 15, 25.1f),
                              Box(0x0C, 0x2000, {0, 17.5f, 2.5f}, 20, 2.5f, 7.5f),
                              Box(0x0C, 0x2000, {0, -17.5f, 2.5f}, 20, 2.5f, 7.5f),
                              Box(0x0C, 0x2000, {17.5f, 0, 2.5f}, 2.5f, 20, 7.5f),
                              Box(0x0C, 0x2000, {-17.5f, 0, 2.5f}, 2.5f, 20, 7.5f)};
// The same arrangement turned to reach down along -y, as the lower post needs it; the upper post
// gets its y centres mirrored in Posts.
const ColliShape kPosts2[6] = {Box(0x0C, 0x2000, {0, -26, 0}, 17, 25, 17),
                               Box(0x22, 0x2400, {0, -25, 0}, 15, 25.1f, 15),
                               Box(0x0C, 0x2000, {0, -2.5f, 17.5f}, 20, 7.5f, 2.5f),
                               Box(0x0C, 0x2000, {0, -2.5f, -17.5f}, 20, 7.5f, 2.5f),
                               Box(0x0C, 0x2000, {17.5f, -2.5f, 0}, 2.5f, 7.5f, 20),
                               Box(0x0C, 0x2000, {-17.5f, -2.5f, 0}, 2.5f, 7.5f, 20)};

// The cube, post, panel, post-light and shadow models are the data module's (BLOCK's, then
// BLOCK2's).
DataExportCache g_cube[2], g_post[2], g_panel[2][2], g_postLight[2], g_shadow;
const char* const kCubeNames[2] = {"mesh_stg34_block_cube", "mesh_stg34_block2_cube"};
const char* const kPostNames[2] = {"mesh_stg34_block_post", "mesh_stg34_block2_post"};
const char* const kPanelNames[2][2] = {{"object_stg34_block_panel0", "object_stg34_block_panel1"},
                                       {"object_stg34_block2_panel0", "object_stg34_block2_panel1"}};
const char* const kPostLightNames[2] = {"object_stg34_block_postlight", "object_stg34_block2_postlight"};
// The texture lists the models are drawn with (BLOCK's, then BLOCK2's).
DataExportCache g_list[2];
const char* const kListNames[2] = {"texlist_stg34_block", "texlist_stg34_block2"};

// The block's list made current; false (and nothing is to be drawn) without it.
bool ListSet(bool vertical) {
    return DataTextureListSetOnce(&g_list[vertical], kListNames[vertical], "stage 34 block");
}

KZS_MESH_MODEL* Mesh(DataExportCache* cache, const char* name) {
    return static_cast<KZS_MESH_MODEL*>(DataExportOnce(cache, name, "stage 34 block"));
}
// Takes the model of the tree's root object, or null when the export is not there.
KZS_CHUNK_MODEL* Chunk(DataExportCache* cache, const char* name) {
    auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(cache, name, "stage 34 block"));
    return tree ? static_cast<KZS_CHUNK_MODEL*>(tree->model) : nullptr;
}

// The cube's collision model is the data module's (null without it: the block takes no land slot).
const KZS_OBJECT* LandTemplate() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_stg34_cl_block", "stage 34 block"));
}

// Bits 8 to 15 of angle x count the moving time in units of four frames and the low byte counts
// the wait: 0x1E0F gives 120 frames of travel and 60 of rest.
s32 MoveFrames(const TaskData1* d) {
    return 4 * ((d->ang[0] >> 8) & 0xFF);
}
s32 WaitFrames(const TaskData1* d) {
    return 4 * (d->ang[0] & 0xFF);
}
// The parameter is an addition to the normal size, so 0 gives scale 1 and 0.5 gives 1.5.
f32 Size(const TaskData1* d) {
    return SetParamFloat(d->scale.x) + 1.0f;
}
// An odd whole part of |parameter 2| turns the travel round.
bool Reversed(const TaskData1* d) {
    return SetParamMod(d->scale.y, 2) != 0;
}
// The low byte is masked off because BlockCycleTime uses it as the start phase: 0x4080 is a
// heading of 0x4000 with a phase of half a cycle.
KZS_ANGLE Heading(const TaskData1* d) {
    return d->ang[1] & ~0xFF;
}

WdBlockWork* WorkOf(const Task* task) {
    return task ? reinterpret_cast<WdBlockWork*>(task->work16) : nullptr;
}
KZS_OBJECT* NodeOf(const Task* task) {
    return task ? SlotAs<KZS_OBJECT*>(task->work64) : nullptr;
}

// The position at offset h along the block's axis.
KZS_VECTOR Along(const TaskData1* d, const KZS_VECTOR& base, f32 h, bool vertical) {
    if (vertical) return {base.x, base.y + h, base.z};
    const KZS_ANGLE a = Heading(d);
    return {base.x + kzSin(a) * h, base.y, base.z + kzCos(a) * h};
}

// Spawns the two post colliders as children of the block, half the post distance to either side of
// the base. The shapes are scaled about the post's origin, centres and sizes alike, so that they
// fit the drawn post at the same scale.
void Posts(Task* task, bool vertical, f32 s) {
    TaskData1* d = task->data1;
    const WdBlockWork* w = WorkOf(task);
    const f32 half = SetParamFloat(d->scale.z) * 0.5f;
    ColliShape shapes[6];
    Task* made[2] = {nullptr, nullptr};
    for (s32 k = 0; k < 2; k++) {
        Task* c = TaskSpawnChild(TASK_DATA1, stg34::BlockPostExec, task);
        if (!c || !c->data1) {
            if (c) TaskRelease(c);
            break;
        }
        made[k] = c;
        c->dest = NullRoutine;
        for (s32 i = 0; i < 6; i++) {
            shapes[i] = vertical ? kPosts2[i] : kPosts[i];
            // The second post of the vertical block is the upper one, so its boxes must reach up
            // instead of down.
            if (vertical && k == 1) shapes[i].centre.y = -shapes[i].centre.y;
            shapes[i].centre = {shapes[i].centre.x * s, shapes[i].centre.y * s, shapes[i].centre.z * s};
            shapes[i].a *= s;
            shapes[i].b *= s;
            shapes[i].c *= s;
        }
        const f32 sign = k == 0 ? 1.0f : -1.0f;
        c->data1->pos = vertical ? KZS_VECTOR{w->base.x, w->base.y - sign * half, w->base.z}
                                 : Along(d, w->base, sign * half, false);
        // The half turn makes the second post's local +z point away from the travel too.
        c->data1->ang[1] = Heading(d) + (k == 1 ? 0x8000 : 0);
        ColliAttach(c, shapes, 6, 4);
        ColliCalcRadius(c);
    }
    // Both posts or neither.
    if (!made[0] || !made[1]) {
        // A lone post is released again, so the block ends up with a full pair or none.
        if (made[0]) TaskRelease(made[0]);
        if (made[1]) TaskRelease(made[1]);
    }
}

void Create(Task* task, bool vertical, TaskRoutine exec, TaskRoutine draw) {
    TaskData1* d = task->data1;
    WdBlockWork* w = WorkOf(task);
    if (!d || !w) return;
    // The offsets are measured from this point, so it must be saved before pos is moved to its
    // place in the cycle.
    w->base = d->pos;
    const s32 t = stg34::BlockCycleTime(d);
    d->pos = Along(d, w->base, vertical ? stg34::Block2Offset(d, t) : stg34::BlockOffset(d, t), vertical);
    // Tested before the land slot, camera entry and post children are claimed, so a culled block
    // has none of them to give back.
    if (ComObjCull(task)) return;
    task->exec = exec;
    task->disp = draw;
    task->disp2 = vertical ? stg34::Block2DrawPosts : stg34::BlockDrawPosts;
    task->dest = stg34::BlockDestroy;
    const f32 s = Size(d);
    const KZS_OBJECT* land = LandTemplate();
    if (KZS_OBJECT* node = land ? LandSlotNew() : nullptr) {
        LandNodeCopy(node, land);
        node->evalFlags &= ~7u;
        // The links copied from the template are cut so that the node stands alone.
        node->child = node->sibling = nullptr;
        node->pos[0] = d->pos.x, node->pos[1] = d->pos.y, node->pos[2] = d->pos.z;
        node->ang[0] = 0, node->ang[1] = Heading(d), node->ang[2] = 0;
        node->scale[0] = node->scale[1] = node->scale[2] = s;
        // Step finds the node here to move it, and BlockDestroy to remove it.
        SlotSet(task->work64, node);
        DynColliAdd(0x28000001u, node, task);
    } else if (land) {
        // Static, so the log gets one warning however many blocks run out of slots.
        static bool warned;
        if (!warned) GameLogWarn("BLOCK: no land slot left; the block stands without land collision");
        warned = true;
    }
    // Scaled on a local copy, because the constant is shared by blocks of different sizes.
    ColliShape cube = kCube;
    cube.a *= s, cube.b *= s, cube.c *= s;
    ColliAttach(task, &cube, 1, 4);
    ColliCalcRadius(task);
    if (d->ang[2] & 0x10) {
        const f32 h = s * 30.0f * 0.5f;
        // Half the cube's diagonal, so the sphere encloses its corners: at scale 1, h is 15 and r
        // is about 25.98.
        const f32 r = std::sqrt(3.0f * h * h);
        s32 words[10] = {1};
        // The floats are copied bit for bit into the integer words: the position into 1 to 3, the
        // radius, 0 and the squared radius into 7 to 9. Words 4 to 6 stay zero.
        std::memcpy(&words[1], &d->pos, sizeof(KZS_VECTOR));
        const f32 size[3] = {r, 0.0f, r * r};
        std::memcpy(&words[7], size, sizeof(size));
        w->camera = CameraSetAddCollision(words);
    }
    // With bit 0x1000 set, no post child is created.
    if (!(d->ang[2] & 0x1000)) Posts(task, vertical, s);
    // Marks the ground height as not searched yet; Draw replaces it when the shadow plate is first
    // needed.
    const f32 none = -1000000.0f;
    std::memcpy(&task->userWord, &none, sizeof(none));
}

void Step(Task* task, bool vertical) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    WdBlockWork* w = WorkOf(task);
    if (!w) return;
    const s32 t = stg34::BlockCycleTime(d);
    const KZS_VECTOR now = Along(d, w->base, vertical ? stg34::Block2Offset(d, t) : stg34::BlockOffset(d, t), vertical);
    if (auto* carry = reinterpret_cast<FloorCarryWork*>(task->work56)) {
        // The jump between the posts falls on the first waiting frame for the level block and on
        // frame 0 for the vertical one, or on frame 0 for both when there is no wait. Leaving
        // those frames out gives riders a zero move instead of throwing them across the whole
        // travel.
        const bool moving = t > 0 && t < MoveFrames(d);
        const KZS_VECTOR move =
            moving ? KZS_VECTOR{now.x - d->pos.x, now.y - d->pos.y, now.z - d->pos.z} : KZS_VECTOR{0.0f, 0.0f, 0.0f};
        carry[0].move = move;
        carry[1].move = move;
    }
    d->pos = now;
    // The camera sphere and the land node hold their own positions and have to follow the cube.
    if (w->camera) w->camera->centre = d->pos;
    if (KZS_OBJECT* node = NodeOf(task)) node->pos[0] = d->pos.x, node->pos[1] = d->pos.y, node->pos[2] = d->pos.z;
    ComObjNearBit(d, &d->pos, 57.5f);
    ColliEnlist(task);
    if (const TaskData1* p = PlayerData1Tbl[0]) {
        const f32 dx = p->pos.x - d->pos.x, dy = p->pos.y - d->pos.y, dz = p->pos.z - d->pos.z;
        // Squared distances are compared, so the sound is kept up within 200 units of the first
        // player without a square root.
        if (dx * dx + dy * dy + dz * dz < 200.0f * 200.0f) SeOnTaskKeepAt(task, 0x01, 75, 15);
    }
}

// The post places that are drawn (bit 0x1000 hides the first, 0x100 the second).
s32 ShownPosts(const Task* task, bool vertical, KZS_VECTOR out[2], KZS_ANGLE turn[2]) {
    const TaskData1* d = task->data1;
    const WdBlockWork* w = WorkOf(task);
    const f32 half = SetParamFloat(d->scale.z) * 0.5f;
    s32 n = 0;
    for (s32 k = 0; k < 2; k++) {
        // Shown posts are packed from index 0: with just bit 0x1000 set, entry 0 holds the second
        // post and the count is 1.
        if ((k == 0 && (d->ang[2] & 0x1000)) || (k == 1 && (d->ang[2] & 0x100))) continue;
        const f32 sign = k == 0 ? 1.0f : -1.0f;
        out[n] = vertical ? KZS_VECTOR{w->base.x, w->base.y - sign * half, w->base.z} : Along(d, w->base, sign * half, false);
        turn[n] = (KZS_ANGLE)(Heading(d) + (k == 1 ? 0x8000 : 0));
        n++;
    }
    return n;
}

// A panel with its fading constant colour (not drawn outside its window of the cycle).
void BlockPanelFade(KZS_CHUNK_MODEL* model, s32 q, s32 start) {
    if (!model) return;
    // The period is held at 1 or more, which keeps the remainder from dividing by zero. A negative
    // value means the panel is outside its window.
    const f32 v = stg34::BlockPanelValue(q, (s32)((u32)GameFrameCount % (u32)(q < 1 ? 1 : q)), start);
    if (v < 0.0f) return;
    DrawModelColourRGBA(model, v, v, v, v);
}

void Draw(Task* task, bool vertical) {
    TaskData1* d = task->data1;
    const WdBlockWork* w = WorkOf(task);
    if (!w) return;
    const f32 s = Size(d);
    KZS_VECTOR posts[2];
    KZS_ANGLE turn[2];
    const s32 n = ShownPosts(task, vertical, posts, turn);
    // The posts, the cube, its panels and its shadow draw with the block's list alone.
    const bool listed = ListSet(vertical);
    // These flags are cleared again on both ways out, including the early return when no matrix
    // can be pushed.
    DrawCtrlSet(0x2400);
    for (s32 k = 0; k < n; k++) {
        if (!kzPushMatrix()) break;
        kzTranslate(kzMatrixStack.current, posts[k].x, posts[k].y, posts[k].z);
        kzRotateY(kzMatrixStack.current, turn[k]);
        kzScale(s, s, s);
        KZS_MESH_MODEL* post = Mesh(&g_post[vertical], kPostNames[vertical]);
        LateDrawModel(listed ? post : nullptr);
        kzPopMatrix();
    }
    if (!kzPushMatrix()) {
        DrawCtrlClear(0x2400);
        return;
    }
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, Heading(d));
    // The level block tips the model a quarter turn so that its upright axis lies along the
    // travel. A reversed block tips it the other way, and a reversed vertical block stands on its
    // head.
    if (vertical)
        kzRotateX(kzMatrixStack.current, Reversed(d) ? 0x8000 : 0);
    else
        kzRotateX(kzMatrixStack.current, Reversed(d) ? -0x4000 : 0x4000);
    kzScale(s, s, s);
    KZS_MESH_MODEL* cube = Mesh(&g_cube[vertical], kCubeNames[vertical]);
    LateDrawModel(listed ? cube : nullptr);
    const s32 q = stg34::BlockPanelPeriod(d);
    const u8 fog = KzFogEnable; // given back as found after the light
    StageDrawFog(0);
    KZS_CHUNK_MODEL* panels[2] = {Chunk(&g_panel[vertical][0], kPanelNames[vertical][0]),
                                  Chunk(&g_panel[vertical][1], kPanelNames[vertical][1])};
    if (listed) {
        BlockPanelFade(panels[0], q, 0);
        // The second panel starts at 0.4 of the period, as the first begins to fade. With q = 100
        // the first shows in frames 0 to 49 and the second in 40 to 89, so they overlap for 10
        // frames.
        BlockPanelFade(panels[1], q, (s32)((f32)q * 0.4f));
    }
    StageDrawFog(fog);
    kzPopMatrix();
    DrawCtrlClear(0x2400);
    if (vertical) return;
    // The under-side decoration: 1 a shadow plate on the ground under the cube (found once and
    // kept in the task's last word), 2 only a scaled frame.
    const s32 deco = (d->ang[2] & 0xF) % 3;
    if (deco == 1) {
        f32 ground;
        std::memcpy(&ground, &task->userWord, sizeof(ground));
        if (ground <= -1000000.0f) {
            // The search starts just below the cube's underside. It runs once, so the height found
            // under the block at that moment serves for its whole travel.
            ground = LandGetGroundHeight(d->pos.x, d->pos.y - s * 15.0f - 0.01f, d->pos.z, nullptr);
            std::memcpy(&task->userWord, &ground, sizeof(ground));
        }
        if (kzPushMatrix()) {
            // Raised by 0.01 so that the plate does not flicker against the ground.
            kzTranslate(kzMatrixStack.current, d->pos.x, ground + 0.01f, d->pos.z);
            kzRotateY(kzMatrixStack.current, Heading(d));
            KZS_CHUNK_MODEL* shadow = Chunk(&g_shadow, "object_stg34_block_shadow");
            if (listed) DrawModelUniform(shadow, s);
            kzPopMatrix();
        }
    } else if (deco == 2 && kzPushMatrix()) {
        MatrixScaleUniform(s);
        kzPopMatrix();
    }
}

// Draws the lights at the same places and turns as the posts in Draw, since both take them from
// ShownPosts.
void DrawPosts(Task* task, bool vertical) {
    const TaskData1* d = task->data1;
    if (!d || !WorkOf(task)) return;
    const f32 s = Size(d);
    KZS_VECTOR posts[2];
    KZS_ANGLE turn[2];
    const s32 n = ShownPosts(task, vertical, posts, turn);
    KZS_CHUNK_MODEL* light = Chunk(&g_postLight[vertical], kPostLightNames[vertical]);
    if (!light || !ListSet(vertical)) return;
    // The frame counter steps the texture number through 0 to 12, in step for the blocks of a kind
    // because they share the model.
    ModelTextureNumberSet(light, (s32)((u32)GameFrameCount % 13u));
    for (s32 k = 0; k < n; k++) {
        if (!kzPushMatrix()) break;
        kzTranslate(kzMatrixStack.current, posts[k].x, posts[k].y, posts[k].z);
        kzRotateY(kzMatrixStack.current, turn[k]);
        DrawModelUniform(light, s);
        kzPopMatrix();
    }
}
} // namespace

namespace stg34 {
// The frame within the move-and-wait cycle, shared with the global counter so that blocks keep
// their spacing in time. A phase byte of 0x80 in a cycle of 180 frames starts the block 90 frames
// in.
s32 BlockCycleTime(const TaskData1* d) {
    const s32 p = MoveFrames(d) + WaitFrames(d);
    if (p <= 0) return 0; // a block without a cycle stands still
    const s32 phase = (s32)((f32)((d->ang[1] & 0xFF) * 256) / 65536.0f * (f32)p);
    return (s32)(((u32)phase + (u32)GameFrameCount) % (u32)p);
}

// Runs from +e/2 towards -e/2 while moving, then waits back at +e/2. At size 1 with posts 100
// apart, e is 160: offset 80 at frame 0, 0 at frame 60 of 120, and 80 again from frame 120. The
// centre thus turns 30 beyond the post's origin, where the post's boxes surround the cube. Zero
// moving frames skip the division.
f32 BlockOffset(const TaskData1* d, s32 t) {
    const f32 e = Size(d) * 30.0f * 2.0f + SetParamFloat(d->scale.z);
    const s32 m = MoveFrames(d);
    const f32 h = t < m ? e / 2.0f - e / (f32)m * (f32)t : e / 2.0f;
    return Reversed(d) ? -h : h;
}

// Rises from -e/2 to +e/2 and waits there, the opposite sense to BlockOffset. The cube's size
// counts once here, not twice: size 1 and posts 100 apart give e = 130, so the centre runs from
// -65 to 65.
f32 Block2Offset(const TaskData1* d, s32 t) {
    const f32 e = Size(d) * 30.0f + SetParamFloat(d->scale.z);
    const s32 m = MoveFrames(d);
    const f32 h = t < m ? e / (f32)m * (f32)t - e / 2.0f : e / 2.0f;
    return Reversed(d) ? -h : h;
}

f32 BlockPanelValue(s32 q, s32 c, s32 start) {
    const s32 e = std::max((s32)((f32)q * 0.1f), 1), f = std::max((s32)((f32)q * 0.3f), 1);
    if (c < start) return -1.0f;
    if (c < start + e) return (f32)(c - start) / (f32)e * 0.9f;
    if (c < start + e + f) return 1.0f;
    if (c < start + e + f + e) return (f32)(start + e + f + e - c) / (f32)e * 0.9f;
    return -1.0f;
}

// About the time the cube would need for one of its own edges at the speed of post distance over
// moving time: 120 frames, 100 units and size 1 give 120 / 100 * 30 = 36 frames. A zero distance
// returns 1 before the division.
s32 BlockPanelPeriod(const TaskData1* d) {
    const f32 l = std::fabs(SetParamFloat(d->scale.z));
    if (l <= 0.0f) return 1;
    const s32 q = SetParamInt((f32)MoveFrames(d) / l * 30.0f * std::fabs(Size(d)));
    return q < 1 ? 1 : q;
}

void BlockCreate(Task* task) {
    Create(task, false, BlockExec, BlockDraw);
}
void Block2Create(Task* task) {
    Create(task, true, Block2Exec, Block2Draw);
}
void BlockExec(Task* task) {
    Step(task, false);
}
void Block2Exec(Task* task) {
    Step(task, true);
}
void BlockDraw(Task* task) {
    Draw(task, false);
}
void Block2Draw(Task* task) {
    Draw(task, true);
}
void BlockDrawPosts(Task* task) {
    DrawPosts(task, false);
}
void Block2DrawPosts(Task* task) {
    DrawPosts(task, true);
}

void BlockDestroy(Task* task) {
    if (WdBlockWork* w = WorkOf(task)) {
        // The block does not free the camera entry; it sets the mode to 0 and drops its pointer.
        if (w->camera) w->camera->mode = 0;
        w->camera = nullptr;
    }
    if (KZS_OBJECT* node = NodeOf(task)) {
        // The node must leave the dynamic land before its slot is freed, or the land would still
        // refer to a slot that may be handed out again.
        DynColliRemove(task, node);
        LandSlotFree(node);
    }
    SlotSet(task->work64, static_cast<KZS_OBJECT*>(nullptr));
}

// The posts stand still, so their place from creation holds and they just enter their collision
// again on each run.
void BlockPostExec(Task* task) {
    ColliEnlist(task);
}
} // namespace stg34
