// Hero-type spin balls, the dash afterimage and the fire sparks of the power upgrade: shrinking
// ball models round the player, a stretched copy of the stretch model with animated dash
// textures, and small flame sprites. Visual only.
#include <cmath>
#include <cstring>

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzsprite.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/texture.h"

namespace {
// The fire spark's view of the effect record: a velocity in place of the model and texture.
struct FireSparkRecord {
    u8 mode;
    s8 pl;
    s16 count;
    KZS_VECTOR pos;
    KZS_VECTOR vel;
    f32 size;
    u32 spare;
};
// Spark reads memory laid out for EffectWork36 through this type, so both must be equally large
// and keep size at the same offset. A field added to one has to be matched in the other.
static_assert(sizeof(FireSparkRecord) == sizeof(EffectWork36));
static_assert(offsetof(FireSparkRecord, size) == offsetof(EffectWork36, size));

FireSparkRecord* Spark(Task* task) {
    return reinterpret_cast<FireSparkRecord*>(task->work16);
}
} // namespace

void FireSparkSpawn(s32 player) {
    const PlayerWork* pw = EffPlayerWork(player);
    if (!pw) return;
    Task* task = EffectSparkTaskCreate();
    if (!task) return;
    FireSparkRecord* r = Spark(task);
    r->pl = (s8)player;
    r->count = (s16)(EffRandom() * 4.0f);
    r->mode = 0;
    r->pos.x = pw->nodePos[6].x + (1.5f - 3.0f * EffRandom());
    r->pos.y = pw->nodePos[6].y + (1.5f - 3.0f * EffRandom());
    r->pos.z = pw->nodePos[6].z + (1.5f - 3.0f * EffRandom());
    r->size = 0.12f + 0.08f * EffRandom();
    KZS_VECTOR v = {0.0f, 0.0f, 0.0f};
    if (PlayerWork64Tbl[player]) kzNormalizeVector(&v, &PlayerMove(PlayerWork64Tbl[player])->velocity);
    // Sparks drift against the player's movement: for a heading of (1, 0, 0), vel.x lies between
    // -0.25 and -0.2, while y and z get 0.05 to 0.1. Without a work entry v stays zero and only
    // the small drift remains.
    r->vel.x = v.x * -0.3f + (0.1f - 0.05f * EffRandom());
    r->vel.y = v.y * -0.3f + (0.1f - 0.05f * EffRandom());
    r->vel.z = v.z * -0.3f + (0.1f - 0.05f * EffRandom());
    task->dest = NullRoutine;
    task->disp2 = FireSparkDisplay;
}

void FireSparkExec(Task* task) {
    FireSparkRecord* r = Spark(task);
    EffSparkDrift(task, &r->count, 14, &r->size, &r->pos, &r->vel);
}

void FireSparkDisplay(Task* task) {
    FireSparkRecord* r = Spark(task);
    const PlayerWork* pw = EffPlayerWork(r->pl);
    if (!pw) return;
    // The picture changes every second count: 5 / 2 is 2, so count 5 shows EFFTEX_FIRE01 + 3.
    KZS_SPRITE_FRAME frame = {32, 32, 16, 16, 0, 0, 255, 255, (s16)(EFFTEX_FIRE01 + 1 + r->count / 2), 0};
    // The flame is the hero's or the rival's by the base character alone, whatever the character:
    // with Lirra or the metal double and no hero in play the hero's list was never loaded, and the
    // sparks are not drawn.
    KZS_TEXTURE_LIST* list = pw->baseChar != 0 ? &EffTexListDravik : &EffTexListTarvo;
    if (!TexListHoldsTexture(list)) {
        static bool said = false;
        if (!said)
            GameLogWarn("fire sparks: the %s effect list holds no texture; the sparks are not drawn",
                        list == &EffTexListDravik ? "rival's" : "hero's");
        said = true;
        return;
    }
    KZS_SPRITE sprite = {r->pos, r->size, r->size, 0, list, &frame};
    EffBlendNormal();
    kzDrawSprite3D(0, &sprite, 0x30);
}

// ---- Spin balls ----
namespace {
// Ball model and one of the two ball textures of the player's character.
void BallLook(EffectWork36* w, const PlayerWork* pw, f32 size) {
    w->size = size;
    w->model = EffBallModelFor(pw, 0);
    EffTexOneSet(&w->texOne, EffTexListFor(pw), EffRandom() > 0.5f ? EFFTEX_BALL_A : EFFTEX_BALL_B);
}

// Applies the turns to v one after another as listed; order[i] names the axis for angles[i]. For
// example, (0, 0, 2) with a quarter turn about Y gives (2, 0, 0), since c is 0 and s is 1.
KZS_VECTOR TurnedOffset(KZS_VECTOR v, const KZS_ANGLE* order, s32 n, const KZS_ANGLE* angles) {
    for (s32 i = 0; i < n; i++) {
        const f32 c = kzCos(angles[i]), s = kzSin(angles[i]);
        switch (order[i]) {
        case 0: // about X
            v = {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
            break;
        case 1: // about Y
            v = {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
            break;
        default: // about Z
            v = {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
            break;
        }
    }
    return v;
}

// size is both the drawn scale and the lifetime: SpinBallB starts at 1.2 and loses 0.2 a step, so
// its ball goes after about six steps.
void Shrink(Task* task, f32 step) {
    EffectWork36* w = EffWork(task);
    w->size -= step;
    if (w->size <= 0.0f) {
        task->exec = TaskRelease;
        task->disp2 = nullptr;
    }
}

// Draws the ball model of the record with its one-entry list at the current matrix, scaled; nothing
// when that entry holds no texture.
void BallDraw(EffectWork36* w) {
    if (!TexListHoldsTexture(&w->texOne)) return;
    KZS_TEXTURE_LIST* kept = EffListBind(&w->texOne);
    kzScale(w->size, w->size, w->size);
    EffDrawModel(w->model);
    EffListRestore(kept);
}

void BallADisplay(Task* task) {
    EffectWork36* w = EffWork(task);
    const TaskData1* d = EffPlayerData1(w->pl);
    KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    PlayerEffectPoint(w->pl, &at);
    if (!d || !kzPushMatrix()) return;
    EffFogOff();
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, at.x + w->pos.x, at.y + w->pos.y, at.z + w->pos.z);
    kzRotateZ(m, d->ang[2]);
    kzRotateX(m, d->ang[0]);
    kzRotateY(m, -d->ang[1]);
    // From here on the steps work in the player's turned space: one unit along y, an eighth of a
    // turn of tilt, half a turn round, then an uneven scale that BallDraw multiplies by the ball's
    // size.
    kzTranslate(m, 0.0f, -1.0f, 0.0f);
    kzRotateZ(m, -0x2000);
    kzRotateY(m, 0x8000);
    kzScale(0.7f, 1.1f, 0.8f);
    BallDraw(w);
    kzPopMatrix();
    EffFogRestore();
}

void BallBDisplay(Task* task) {
    EffectWork36* w = EffWork(task);
    KZS_ANGLE ang[3] = {0, 0, 0};
    // Takes the angles from the player's history instead of the present ones; without such an
    // entry the ball is not drawn in this pass.
    if (!PlayerHistoryGet(w->pl, nullptr, ang, 1)) return;
    KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    PlayerEffectPoint(w->pl, &at);
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, at.x + w->pos.x, at.y + w->pos.y, at.z + w->pos.z);
    kzRotateZ(m, ang[2]);
    kzRotateX(m, ang[0]);
    kzRotateY(m, 0x8000 - ang[1]);
    BallDraw(w);
    kzPopMatrix();
}

void BallCDisplay(Task* task) {
    EffectWork36* w = EffWork(task);
    if (!kzPushMatrix()) return;
    // Here pos is a world point fixed when the ball was made. BallADisplay and BallBDisplay add
    // pos to the player's present point instead, so those balls move along with the player.
    kzTranslate(kzMatrixStack.current, w->pos.x, w->pos.y, w->pos.z);
    BallDraw(w);
    kzPopMatrix();
}

void BallDDisplay(Task* task) {
    EffFogOff();
    BallCDisplay(task);
    EffFogRestore();
}
} // namespace

void SpinBallShrink01(Task* task) {
    Shrink(task, 0.1f);
}
void SpinBallShrink02(Task* task) {
    Shrink(task, 0.2f);
}
void SpinBallShrink03(Task* task) {
    Shrink(task, 0.3f);
}
// Goes by count, not by size. From count 0 and size 3.0, three steps leave 3.0, 2.7 and 2.4, and
// the fourth ends the ball.
void SpinBallThreeFrames(Task* task) {
    EffectWork36* w = EffWork(task);
    if (++w->count >= 2) w->size -= 0.3f;
    if (w->count >= 4) {
        task->exec = TaskRelease;
        task->disp2 = nullptr;
    }
}

void SpinBallA(Task* task) {
    EffectWork36* w = EffWork(task);
    const PlayerWork* pw = EffPlayerWork(w->pl);
    if (EffPlayerData1(w->pl)) {
        const f32 r = EffRandom();
        const KZS_ANGLE order[3] = {2, 0, 1};
        KZS_ANGLE a[3];
        for (KZS_ANGLE& x : a)
            x = (KZS_ANGLE)(EffRandom() * 65536.0f);
        w->pos = TurnedOffset({0.0f, r + 0.2f, 0.0f}, order, 3, a);
    }
    BallLook(w, pw, 1.4f);
    task->disp2 = BallADisplay;
}

void SpinBallB(s32 player) {
    const PlayerWork* pw = EffPlayerWork(player);
    const TaskData1* d = EffPlayerData1(player);
    if (!pw || !d) return;
    Task* task = EffectTaskCreate(SpinBallShrink02);
    if (!task) return;
    EffectWork36* w = EffWork(task);
    w->pl = (s8)player;
    const f32 r = EffRandom();
    const KZS_ANGLE order[3] = {2, 0, 1};
    KZS_ANGLE a[3];
    a[0] = (KZS_ANGLE)(EffRandom() * 65536.0f);
    a[1] = (KZS_ANGLE)(EffRandom() * 65536.0f);
    a[2] = d->ang[1];
    // a[0] turns about Z, which leaves a vector along z unchanged. The place therefore comes from
    // a[1] and the player's heading a[2]: 1 to 3 away, in the upright plane of that heading.
    w->pos = TurnedOffset({0.0f, 0.0f, 1.0f + 2.0f * r}, order, 3, a);
    BallLook(w, pw, 1.2f);
    task->disp2 = BallBDisplay;
}

// Reads the player from the record, so the caller must have set w->pl; SpinBallD sets it itself.
void SpinBallC(Task* task) {
    EffectWork36* w = EffWork(task);
    PlayerBodyCentre(w->pl, &w->pos);
    BallLook(w, EffPlayerWork(w->pl), 1.2f);
    task->disp2 = BallCDisplay;
}

void SpinBallD(Task* task, s32 player) {
    EffectWork36* w = EffWork(task);
    w->pl = (s8)player;
    PlayerBodyCentre(player, &w->pos);
    BallLook(w, EffPlayerWork(player), 3.0f);
    task->disp2 = BallDDisplay;
}

// ---- Dash afterimage ----
namespace {
const char* const kAfterFile = "..\\..\\src\\figure\\commoneffect\\ef_afterimage.c";
constexpr u32 kChunkPositionColour = 35; // vertex chunk of position and colour words
constexpr u32 kChunkEnd = 0xFF;
// Also keeps the chunk size within 16 bits: 1 + 4 x 4096 is 16385, and DashAfterimageSpawn shifts
// that number into the upper half of the head word.
constexpr u32 kMaxVertices = 4096; // larger stretch models are refused

// Dash frames by count (entries of the character list), running and ending; -1 none.
const s8 kRunFrames[21] = {2, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
const s8 kEndFrames[21] = {2, 2, 14, 15, 15, 15, 15, 15, 15, 15, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, -1};

// The first vertex chunk of a model's vertex list: its words, vertex count and words a vertex.
const u32* SourceVertices(const KZS_OBJECT* src, u32* count, u32* per) {
    const KZS_CHUNK_MODEL* m = src ? static_cast<const KZS_CHUNK_MODEL*>(src->model) : nullptr;
    KzVertexChunk chunk;
    if (!m || !kzModelFirstVertexChunk(m, &chunk, "SpinBallAfterimage")) return nullptr;
    *count = chunk.count;
    *per = chunk.per;
    // Has to point into the chunk itself, just past its head, because DashAfterimageSpawn reads
    // the word before it for the vertex offset.
    return chunk.vertices;
}

struct AfterimageCopy {
    KZS_OBJECT* object;
    KZS_CHUNK_MODEL* header;
    u32* vertices; // head word, offset and count, count x (x, y, z, colour), end word
};

// Finds the three owned blocks again from the record's model alone. A null model gives three
// nulls, so AfterimageFree has nothing to free after a spawn that stopped early.
AfterimageCopy CopyOf(Task* task) {
    AfterimageCopy c = {EffWork(task)->model, nullptr, nullptr};
    if (c.object) c.header = static_cast<KZS_CHUNK_MODEL*>(c.object->model);
    if (c.header) c.vertices = static_cast<u32*>(c.header->vertexChunks);
    return c;
}

// Runs as the task's dest. CopyOf collects all pointers before the first free, since each block is
// reached through another. Clearing model keeps a second call from freeing them again.
void AfterimageFree(Task* task) {
    AfterimageCopy c = CopyOf(task);
    if (c.vertices) MemFreeG(c.vertices, kAfterFile, 330);
    if (c.header) MemFreeG(c.header, kAfterFile, 331);
    if (c.object) MemFreeG(c.object, kAfterFile, 332);
    EffWork(task)->model = nullptr;
}

// The copy's vertices := m x the source vertices.
void TransformInto(const AfterimageCopy& c, const KZS_OBJECT* src, const KZS_MATRIX* m) {
    u32 count = 0, per = 0;
    const u32* s = SourceVertices(src, &count, &per);
    const u32 n = c.vertices[1] >> 16;
    // Starts from the source, because the copy's own points were already moved in step 0 and
    // moving them again would add up both changes. Only 12 bytes are written per vertex, so the
    // colour word stays.
    for (u32 v = 0; s && v < n && v < count; v++) {
        KZS_VECTOR p;
        std::memcpy(&p, s + v * per, 12);
        KZS_VECTOR out;
        kzCalcPoint(m, &out, &p, 0);
        std::memcpy(&c.vertices[2 + v * 4], &out, 12);
    }
}

// The stretch matrix: to the point, turned to the direction d, stretched by len along x.
void StretchMatrix(KZS_MATRIX* m, const KZS_VECTOR& at, const KZS_VECTOR& d, f32 len) {
    *m = kzUnitMatrix;
    kzTranslate(m, at.x, at.y, at.z);
    const f32 l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A player that has not moved has no direction: the stretch is not turned.
    if (l > 0.0f) {
        // Yaw, then pitch, bring the x axis onto d: d (0, 0, -1) gives atan2(1, 0), a quarter turn
        // about Y. The clamp keeps a quotient rounded past 1 from turning asin into NaN.
        kzRotateY(m, kzAngleFromRadians(std::atan2(-d.z, d.x)));
        kzRotateZ(m, kzAngleFromRadians(std::asin(std::fmax(-1.0f, std::fmin(1.0f, d.y / l)))));
    }
    kzScaleOpt(m, len, 1.0f, 1.0f);
}

void AfterimageEnd(Task* task) {
    task->exec = TaskRelease;
    task->disp2 = nullptr;
}

void AfterimageDisplay(Task* task) {
    EffectWork36* w = EffWork(task);
    const s32 i = w->count < 0 ? 0 : w->count > 20 ? 20 : w->count;
    const s8 entry = w->mode == 2 ? kEndFrames[i] : kRunFrames[i];
    if (entry < 0 || !w->model) return;
    KZS_TEXTURE_LIST one;
    EffTexOneSet(&one, EffTexListFor(EffPlayerWork(w->pl)), entry);
    if (!TexListHoldsTexture(&one)) return;
    KZS_TEXTURE_LIST* kept = EffListBind(&one);
    EffFogOff();
    EffDrawModel(w->model);
    EffFogRestore();
    // The bound list is a local variable, so the earlier one must be back in place before this
    // returns.
    EffListRestore(kept);
}
} // namespace

// Step 0 stretches the copy over the move since the spawn, step 1 does so again with the newest
// move, and later steps only advance the picture. A running image ends on the call that finds 20,
// an ending one (mode 2) on the call that finds 18.
void DashAfterimageExec(Task* task) {
    EffectWork36* w = EffWork(task);
    const s16 count = w->count++;
    if (count > 19) {
        AfterimageEnd(task);
        return;
    }
    if (w->mode == 2 && (count == 18 || count == 19)) {
        AfterimageEnd(task);
        return;
    }
    const AfterimageCopy c = CopyOf(task);
    const PlayerWork* pw = EffPlayerWork(w->pl);
    KZS_VECTOR body;
    const bool found = pw && PlayerData1Tbl[w->pl] && PlayerData1Tbl[w->pl]->colli;
    if (found) {
        body = PlayerData1Tbl[w->pl]->pos;
        PlayerBodyCentre(w->pl, &body);
    }
    if (count == 0) {
        if (!found || !c.vertices) { // nothing to measure the move against
            AfterimageEnd(task);
            return;
        }
        const KZS_VECTOR d = {w->pos.x - body.x, w->pos.y - body.y, w->pos.z - body.z};
        // An eighth of the distance moved: 16 gives 2. A move of 40 or more gives at least 5, and
        // the image is dropped.
        const f32 len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * 0.125f;
        if (len >= 5.0f) {
            AfterimageEnd(task);
            return;
        }
        KZS_MATRIX m;
        StretchMatrix(&m, body, d, len);
        const u32 n = c.vertices[1] >> 16;
        for (u32 v = 0; v < n; v++) {
            KZS_VECTOR p, out;
            std::memcpy(&p, &c.vertices[2 + v * 4], 12);
            kzCalcPoint(&m, &out, &p, 0);
            std::memcpy(&c.vertices[2 + v * 4], &out, 12);
        }
        const TarvoWork* tw = TarvoWorkOf(w->pl);
        // Bits 1 and 2 of trailHistory must both be set to keep the running pictures; 0x2 alone
        // switches this image to the ending ones. This is decided only in step 0.
        if (!(tw && (tw->trailHistory & 0x6) == 0x6)) w->mode = 2;
        w->pos = body;
        w->size = len;
        // The points are now in world space, so centre and radius have to be given there too; len
        // 2 makes a radius of 24.
        c.header->center[0] = body.x;
        c.header->center[1] = body.y;
        c.header->center[2] = body.z;
        c.header->radius = 12.0f * len;
    } else if (count == 1 && found && c.vertices) {
        const KZS_VECTOR d = {w->pos.x - body.x, w->pos.y - body.y, w->pos.z - body.z};
        if (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f) {
            KZS_MATRIX m;
            // Keeps the length from step 0 and renews only place and direction. If the player has
            // not moved since, the first stretch stays.
            StretchMatrix(&m, body, d, w->size);
            TransformInto(c, EffBallModelFor(pw, 1), &m);
        }
    }
}

void DashAfterimageSpawn(s32 player) {
    const PlayerWork* pw = EffPlayerWork(player);
    if (!pw) return;
    Task* task = EffectTaskCreate(DashAfterimageExec);
    if (!task) return;
    EffectWork36* w = EffWork(task);
    w->pl = (s8)player;
    task->dest = AfterimageFree;
    const KZS_OBJECT* src = EffBallModelFor(pw, 1);
    u32 count = 0, per = 0;
    const u32* s = SourceVertices(src, &count, &per);
    if (!s || count > kMaxVertices) {
        AfterimageEnd(task);
        return;
    }
    KZS_OBJECT* object = static_cast<KZS_OBJECT*>(MemCallocG(1, sizeof(KZS_OBJECT), kAfterFile, 120));
    KZS_CHUNK_MODEL* header =
        static_cast<KZS_CHUNK_MODEL*>(MemCallocG(1, sizeof(KZS_CHUNK_MODEL), kAfterFile, 121));
    // Three words for head, offset with count, and end, plus four per vertex: two vertices take 11
    // words, 44 bytes, with the end word at index 10.
    u32* vertices = static_cast<u32*>(MemCallocG(1, 12 + 16 * count, kAfterFile, 122));
    if (!object || !header || !vertices) {
        if (object) MemFreeG(object, kAfterFile, 125);
        if (header) MemFreeG(header, kAfterFile, 126);
        if (vertices) MemFreeG(vertices, kAfterFile, 127);
        AfterimageEnd(task);
        return;
    }
    *object = *src;
    // The copy is drawn alone and its points become world points, so the source's links and its
    // own placement must not be applied on top.
    object->child = object->sibling = nullptr;
    object->pos[0] = object->pos[1] = object->pos[2] = 0.0f;
    object->ang[0] = object->ang[1] = object->ang[2] = 0;
    object->scale[0] = object->scale[1] = object->scale[2] = 1.0f;
    *header = *static_cast<const KZS_CHUNK_MODEL*>(src->model);
    vertices[0] = kChunkPositionColour | ((1 + 4 * count) << 16);
    vertices[1] = (count << 16) | (s[-1] & 0xFFFF);
    for (u32 v = 0; v < count; v++) {
        std::memcpy(&vertices[2 + v * 4], s + v * per, 12);
        // The colour is the last word of a vertex of 4 or 7 words; other layouts get opaque white.
        vertices[2 + v * 4 + 3] = per == 4 || per == 7 ? s[v * per + (per == 4 ? 3 : 6)] : 0xFFFFFFFFu;
    }
    vertices[2 + 4 * count] = kChunkEnd;
    // The source's pointers are replaced before w->model is set, so AfterimageFree cannot reach
    // the source's blocks.
    header->vertexChunks = vertices;
    object->model = header;
    w->model = object;
    PlayerBodyCentre(player, &w->pos);
    task->disp2 = AfterimageDisplay;
}
