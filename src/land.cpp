// Land manager and land tables: the land's global state and buffers, the "LandManager" task
// that advances the land animations and draws the entries visible from each screen's camera,
// the visibility map of land groups, the stage-wide gravity direction and two small stage-state
// routines.
#include "src/land.h"

#include <cmath>
#include <cstring>

#include "engine/shader_manager.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/texture.h"

// Keeps one current land table, animates it and draws it for each screen's camera.
// LandBuffersAlloc comes first, as culling needs the visible list; LandManagerCreate then installs
// a table and the task whose routines do the rest. LandManagerDisplay culls the entries into
// LandVisibleList and draws them, and LandManagerDisplay2 draws the same list again without
// rebuilding it, so it relies on the first having run for that screen. A visibility map from
// LandAttrMapLoad can narrow the culling by the map cell under the camera. Gravity directions for
// two players and small stage-state helpers complete the code.
static const char kLandFile[] = "..\\..\\src\\land.c";

LandTable* LandCurrent;
Task* LandManagerTask;
TaskData1* LandManagerData1;
// Only the value 1 lets the manager animate and draw. LandManagerCreate clears it when it ends up
// without a table.
s32 LandDrawOn = 1;
s32 LandColliOn = 1;
// Nonzero makes the drawing take entry models as KZS_MESH_MODEL instead of KZS_CHUNK_MODEL and
// enables the second display pass. LandStateReset does not touch it.
s32 LandMeshMode;
f32 LandWorkRadius = 400.0f;

// Holds pointers into the current table's entries, not copies, so its contents are good only as
// long as that table is.
LandEntry** LandVisibleList;
s16 LandVisibleCount;

// Land groups allowed on each screen, one bit per group; -1 allows them all.
s32 LandAreaMask[2] = {-1, -1};
// The mask each screen's last cull really used: its area mask narrowed by the visibility map.
s32 LandScreenMask[2];
u8 LandDebugView;

u8 LandAttrMapOn;
LandAttrMapRec LandAttrMap;

// Player 0's gravity direction, with its copy and tilt angles; GravityDir2 and its angles serve
// the other player.
KZS_VECTOR GravityDir = {0.0f, -1.0f, 0.0f};
KZS_VECTOR GravityDirCopy = {0.0f, -1.0f, 0.0f};
KZS_ANGLE GravityAngX;
KZS_ANGLE GravityAngZ;
KZS_ANGLE GravityAngY;
KZS_VECTOR GravityDir2 = {0.0f, -1.0f, 0.0f};
KZS_ANGLE GravityAngX2;
KZS_ANGLE GravityAngZ2;
s32 GravityWord;

StageObjectStateRec StageObjectState;

NearEntry* LandDynWorkList;
s16 LandDynWorkCount;
LandEntry* LandStaticWorkList;
s16 LandStaticWorkCount;
NearEntry* LandNearList;
s16 LandNearCount;
DynColliEntry* DynColliList;
s16 DynColliCount;
KZS_OBJECT* LandSlots;
// One byte for each object of LandSlots, zeroed on allocation and again for each new manager.
u8* LandSlotUse;

// Model-control bits the land sets while it draws.
static constexpr u32 LAND_DRAWCTRL_BITS = 0x2400;

// ---------------------------------------------------------------------------------------------
// Buffers and state

void LandBuffersAlloc() {
    // Each buffer is allocated only while its pointer is null, so a repeated call keeps the blocks
    // it finds.
    if (!LandDynWorkList)
        LandDynWorkList = (NearEntry*)MemAllocG(LAND_WORK_MAX * sizeof(NearEntry), kLandFile, 259);
    if (!LandStaticWorkList)
        LandStaticWorkList = (LandEntry*)MemAllocG(LAND_WORK_MAX * sizeof(LandEntry), kLandFile, 262);
    if (!LandNearList)
        LandNearList = (NearEntry*)MemAllocG(LAND_NEAR_MAX * sizeof(NearEntry), kLandFile, 265);
    if (!DynColliList)
        DynColliList = (DynColliEntry*)MemAllocG(DYN_COLLI_MAX * sizeof(DynColliEntry), kLandFile, 268);
    if (!LandVisibleList)
        LandVisibleList = (LandEntry**)MemAllocG(LAND_VISIBLE_MAX * sizeof(LandEntry*), kLandFile, 271);
    if (!LandSlots) LandSlots = (KZS_OBJECT*)MemAllocG(LAND_SLOT_COUNT * sizeof(KZS_OBJECT), kLandFile, 274);
    if (!LandSlotUse) LandSlotUse = (u8*)MemCallocG(LAND_SLOT_COUNT, 1, kLandFile, 277);
    // This also forgets the manager task without releasing it, so the buffers have to be set up
    // before LandManagerCreate, not while a manager runs.
    LandStateReset();
}

// Takes the pointer by reference to leave it null, so a second free does nothing and
// LandBuffersAlloc can allocate afresh.
template <typename T> static void FreeBuffer(T*& p, s32 line) {
    if (p) MemFreeG(p, kLandFile, line);
    p = nullptr;
}

void LandBuffersFree() {
    FreeBuffer(LandDynWorkList, 212);
    FreeBuffer(LandStaticWorkList, 216);
    FreeBuffer(LandNearList, 220);
    FreeBuffer(DynColliList, 224);
    FreeBuffer(LandVisibleList, 228);
    FreeBuffer(LandSlots, 232);
    FreeBuffer(LandSlotUse, 236);
    // The counts go to zero with their lists, so that no loop over a count reaches into a freed
    // block.
    DynColliCount = 0;
    LandVisibleCount = 0;
    LandDynWorkCount = LandStaticWorkCount = LandNearCount = 0;
}

// Only forgets the table and the task; releasing them and dropping the texture reference is up to
// the callers beforehand. The visibility map is switched off but its arrays stay allocated until
// LandAttrMapFree. Because LandManagerCreate runs this, a map has to be loaded after the manager
// is created.
void LandStateReset() {
    LandDrawOn = 1;
    LandColliOn = 1;
    DynColliCount = 0;
    LandVisibleCount = 0;
    LandCurrent = nullptr;
    LandManagerTask = nullptr;
    LandManagerData1 = nullptr;
    LandDynWorkCount = 0;
    LandStaticWorkCount = 0;
    LandAttrMapOn = 0;
    LandAreaMask[0] = LandAreaMask[1] = -1;
    LandScreenMask[0] = LandScreenMask[1] = 0;
}

// End of the drawn entries, which come first in the table; a negative drawCount means all of them.
// With 10 entries, a drawCount of 4 gives 4, while -1 and 12 both give 10.
s32 LandDrawEnd(const LandTable* t) {
    const s32 n = LandEntryCount(t);
    if (n <= 0) return 0;
    return t->drawCount < 0 || t->drawCount > n ? n : t->drawCount;
}

// Counterpart of LandDrawEnd: for a drawCount of 4 both return 4, so this range starts where the
// drawn one ends. A negative drawCount gives 0 here and the full count there, so both ranges then
// cover the whole table.
s32 LandColliStart(const LandTable* t) {
    const s32 n = LandEntryCount(t);
    if (n <= 0) return 0;
    if (t->drawCount < 0) return 0;
    return t->drawCount > n ? n : t->drawCount;
}

KZS_TEXTURE_LIST* LandTexList(const LandTable* t) {
    KZS_TEXTURE_LIST* list = t ? t->texList : nullptr;
    // The list is handed out only if the check grants one whole record at that address; otherwise
    // the table counts as having none.
    return list && ConvertCountWithin(list, 1, sizeof(KZS_TEXTURE_LIST), "land table: texture list", t) == 1 ? list
                                                                                                            : nullptr;
}

KZS_TEXTURE_LIST* LandDrawTexList(const LandTable* t) {
    KZS_TEXTURE_LIST* list = LandTexList(t);
    // A list whose archive did not load holds no texture (the load said so once): its models
    // would come out untextured, so they are not drawn.
    if (list) return DataTextureListHolds(list, "land table: texture list") ? list : nullptr;
    if (!t) return nullptr;
    // Named once for each of the few tables the stages draw themselves.
    static const LandTable* said[8] = {};
    for (const LandTable*& k : said) {
        // The array fills from the front, so the first null slot ends the search. Once eight
        // tables are stored, further ones are refused without a log line.
        if (k == t) return nullptr;
        if (!k) {
            k = t;
            GameLogWarn("land table %p has no texture list; its models are not drawn", static_cast<const void*>(t));
            return nullptr;
        }
    }
    return nullptr;
}

// A table from data is taken only when its counts fit and its arrays exist.
static bool TableSane(const LandTable* t) {
    // A negative drawCount passes, since LandDrawEnd reads it as all entries.
    if (t->count < 0 || t->animCount < 0 || t->animCount > LAND_TABLE_ANIM_MAX || t->drawCount > t->count)
        return false;
    if (t->count > 0 && !t->entries) return false;
    if (t->animCount > 0 && !t->anims) return false;
    // A texture name without a list would leave LandManagerCreate nowhere to load the archive.
    if (t->texName && !t->texList) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The manager task

s32 LandManagerCreate(LandTable* table) {
    // There is one manager at a time, so an earlier one is released before its successor is made.
    if (LandManagerTask) TaskRelease(LandManagerTask);
    Task* task = TaskNewLinked(1, LandManagerExec, "LandManager");
    if (!task) return 0;
    TaskData1* d1 = TaskData1New();
    if (!d1) {
        TaskRelease(task);
        return 0;
    }
    task->data1 = d1;
    // Has to come before the two assignments below, as it clears both pointers.
    LandStateReset();
    LandManagerTask = task;
    LandManagerData1 = d1;
    if (LandSlotUse) std::memset(LandSlotUse, 0, LAND_SLOT_COUNT);
    LandWorkRadius = 400.0f;
    task->disp = LandManagerDisplay;
    task->dest = LandManagerDestroy;
    task->disp3 = LandManagerDisplay2;

    // A null table is a valid request and returns 1. A refused table also leaves a running manager
    // without land, but returns 0.
    s32 result = 1;
    if (table && !TableSane(table)) {
        GameLogWarn("land table refused: count %d, drawn %d, animations %d", table->count, table->drawCount,
                    table->animCount);
        table = nullptr;
        result = 0;
    }
    LandCurrent = table;
    if (!table) {
        LandDrawOn = 0;
        LandColliOn = 0;
        return result;
    }
    if (table->texName) {
        KZS_TEXTURE_LIST* list = LandTexList(table);
        // texRefs counts the managers holding the table's textures: the first one loads the
        // archive, and LandManagerDestroy releases the list when the count is back at zero.
        if (table->texRefs == 0 && list) TexArchiveLoad(table->texName, list);
        table->texRefs++;
    }
    return 1;
}

s32 LandManagerCreateSorted(LandTable* table) {
    // Set before creation and not undone if that fails; LandManagerCreate itself leaves the mode
    // alone.
    LandMeshMode = 1;
    return LandManagerCreate(table);
}

// Returns 0 when there is no manager. The globals are not cleared here but in LandManagerDestroy,
// the task's dest routine.
s32 LandManagerFree() {
    if (!LandManagerTask) return 0;
    TaskRelease(LandManagerTask);
    return 1;
}

void LandManagerExec(Task* task) {
    TaskData1* d1 = task ? task->data1 : nullptr;
    if (!d1) return;
    // Action 2 and above pauses the animations. Action 1 turns into 0 and the animations already
    // step in this same call.
    if (d1->action >= 2) return;
    if (d1->action == 1) d1->action = 0;
    if (LandDrawOn != 1 || !LandCurrent || !LandCurrent->anims) return;
    const s32 anims = LandAnimCount(LandCurrent);
    for (s32 i = 0; i < anims; i++) {
        LandAnim& a = LandCurrent->anims[i];
        a.frame += a.speed;
        // Restarts at 0, dropping any remainder, one step and one frame before the end. With 60
        // frames and a speed of 1 the limit is 58, so 57 is the last frame shown.
        if (a.frame >= a.frameCount - a.speed - 1.0f) a.frame = 0.0f;
    }
}

void LandManagerDestroy(Task*) {
    // The table is fetched first because LandStateReset below clears LandCurrent, and the texture
    // reference could then no longer be given back.
    LandTable* t = LandCurrent;
    if (t && t->texName && t->texRefs > 0) {
        t->texRefs--;
        KZS_TEXTURE_LIST* list = LandTexList(t);
        if (t->texRefs == 0 && list) kzReleaseTextureList(list);
    }
    LandStateReset();
    LandAttrMapFree();
}

// ---------------------------------------------------------------------------------------------
// Drawing

s32 LandVisibleListBuild() {
    // Cleared ahead of the early return, so that a build without table or camera leaves nothing of
    // the previous screen to draw.
    LandVisibleCount = 0;
    LandTable* t = LandCurrent;
    s32 screen = CameraCurScreen == 1 ? 1 : 0;
    const CameraView* view = CameraViewDrawn();
    if (!t || !LandVisibleList || !view) return 0;
    f32 d = t->drawDistance;
    KZS_MATRIX m = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
    // Turns about y and x are enough: a turn about z would not move a point that lies on the z
    // axis.
    kzRotateY(&m, view->ang[1]);
    kzRotateX(&m, view->ang[0]);
    // The culling sphere is centred half the draw distance ahead of the camera, which looks along
    // negative z, and has that half as its radius. It therefore reaches from the camera to the
    // full draw distance.
    KZS_VECTOR ahead = {0.0f, 0.0f, -d * 0.5f}, p;
    kzCalcPoint(&m, &p, &ahead, 1);
    p.x += view->pos.x;
    p.y += view->pos.y;
    p.z += view->pos.z;

    // The lookup gives all ones without a map, the area mask itself outside the map, or the cell's
    // value. The AND keeps the area mask as the upper limit in each case: area 0x0F with cell 0x3C
    // leaves 0x0C.
    s32 mask = LandAreaMask[screen] & LandAttrMapLookup(LandAreaMask[screen], view->pos.x, view->pos.z);
    LandScreenMask[screen] = mask;

    s32 end = LandDrawEnd(t);
    // A full list ends the search, so entries later in the table are then left out.
    for (s32 i = 0; i < end && LandVisibleCount < LAND_VISIBLE_MAX; i++) {
        LandEntry* e = &t->entries[i];
        // An entry with no group bits is not subject to the mask and can be seen from anywhere on
        // the map.
        if (e->groupMask != 0 && (e->groupMask & (u32)mask) == 0) continue;
        if (!(e->flags & LAND_DRAWN)) continue;
        // The spheres have to touch: with a draw distance of 1000, an entry of radius 50 is kept
        // up to 550 from the sphere's centre. LAND_FAR_REACH puts the far clip distance in place
        // of the 500.
        f32 reach = e->radius + ((e->flags & LAND_FAR_REACH) ? KzClipFar : d * 0.5f);
        f32 dx = e->centre.x - p.x, dy = e->centre.y - p.y, dz = e->centre.z - p.z;
        if (dx * dx + dy * dy + dz * dz <= reach * reach) LandVisibleList[LandVisibleCount++] = e;
    }
    return LandVisibleCount;
}

// While KzFogLock is set only the flag changes and the shader's fog is left as it is.
static void FogOff() {
    KzFogEnable = 0;
    if (!KzFogLock) ShaderFogSet(0, KzFogNear, KzFogFar, KzFogColour);
}

static void FogRestore() {
    KzFogEnable = 1;
    if (!KzFogLock) ShaderFogSet(KzFogMode, KzFogNear, KzFogFar, KzFogColour);
}

static void DrawVisibleList(KZS_TEXTURE_LIST* list) {
    if (!kzPushMatrix()) return;
    // Each entry starts again from this copy, because the translation and rotation below change
    // the current matrix in place.
    KZS_MATRIX pushed = *kzMatrixStack.current;
    kzSetTextureList(list);
    StageLightSet(2);
    DrawCtrlFlags |= LAND_DRAWCTRL_BITS;
    for (s32 i = 0; i < LandVisibleCount; i++) {
        LandEntry* e = LandVisibleList[i];
        KZS_OBJECT* o = e->object;
        // The order of these tests matters: the object's model pointer is read only after the
        // object has passed the check for the model type of the current mode.
        if (!o || !LandEntryObjectReadable(*e, LandMeshMode ? sizeof(KZS_MESH_MODEL) : sizeof(KZS_CHUNK_MODEL)) ||
            !o->model)
            continue;
        *kzMatrixStack.current = pushed;
        kzTranslate(kzMatrixStack.current, o->pos[0], o->pos[1], o->pos[2]);
        kzRotateZYX(kzMatrixStack.current, o->ang[2], o->ang[1], o->ang[0]);
        if (e->flags & LAND_NO_FOG) FogOff();
        if (LandMeshMode) {
            bool lights = !(e->flags & LAND_NO_POINTLIGHTS);
            if (lights) {
                KZS_VECTOR pos = {o->pos[0], o->pos[1], o->pos[2]};
                // Lights are picked by the entry's bounding sphere, then switched on for the
                // object's own position and angles. They go off right after the model, so they do
                // not light the next entry.
                PointLightPick(&e->centre, e->radius);
                PointLightSwitchOn(&pos, o->ang);
            }
            kzDrawMeshModel((KZS_MESH_MODEL*)o->model);
            if (lights) PointLightSwitchOff();
        } else {
            kzDrawModel((KZS_CHUNK_MODEL*)o->model);
        }
        if (e->flags & LAND_NO_FOG) FogRestore();
    }
    DrawCtrlFlags &= ~LAND_DRAWCTRL_BITS;
    kzPopMatrix();
}

static void DrawAnims(KZS_TEXTURE_LIST* list) {
    LandTable* t = LandCurrent;
    const s32 anims = LandAnimCount(t);
    if (anims <= 0) return;
    kzSetTextureList(list);
    DrawCtrlFlags |= LAND_DRAWCTRL_BITS;
    for (s32 i = 0; i < anims; i++) {
        LandAnim& a = t->anims[i];
        // The animation's object and motion where its record may lead (ConvertRoomHeld).
        if (!a.object || ConvertCountWithin(a.object, 1, sizeof(KZS_OBJECT), "land animation: object", &a) < 1)
            continue;
        // Only a missing object skips the animation; a null motion is let through to kzDrawMotion.
        if (a.motion && ConvertCountWithin(a.motion, 1, sizeof(KZS_MOTION), "land animation: motion", &a) < 1)
            continue;
        kzDrawMotion(a.motion, a.object, a.frame);
    }
    DrawCtrlFlags &= ~LAND_DRAWCTRL_BITS;
}

// The two library render words the land draw may change: the draw-control flags and the fog
// state byte.
struct SavedRenderWords {
    u32 drawCtrl;
    u8 fogEnable;
};
static SavedRenderWords SaveRenderWords() {
    return {DrawCtrlFlags, KzFogEnable};
}
// The drawing clears LAND_DRAWCTRL_BITS outright, so bits that were already set before the land
// was drawn would be lost without this.
static void RestoreRenderWords(const SavedRenderWords& s) {
    DrawCtrlFlags = s.drawCtrl;
    KzFogEnable = s.fogEnable;
}

// The table's texture list where it has models to draw now (the visible entries, and with
// anims its animations); without its list they are not drawn, and a table that has none is
// named once. A table with nothing to draw (the kart's own land) is not asked.
static KZS_TEXTURE_LIST* ListToDraw(bool anims) {
    if (LandVisibleCount <= 0 && !(anims && LandAnimCount(LandCurrent) > 0)) return nullptr;
    return LandDrawTexList(LandCurrent);
}

void LandManagerDisplay(Task*) {
    if (TaskLevelsHiddenHere()) return;
    SavedRenderWords saved = SaveRenderWords();
    if (LandDrawOn == 1 && LandCurrent) {
        // The visible list and the screen's mask are built all the same: other displays read
        // the mask.
        LandVisibleListBuild();
        if (KZS_TEXTURE_LIST* list = ListToDraw(true)) {
            DrawVisibleList(list);
            DrawAnims(list);
        }
    }
    RestoreRenderWords(saved);
}

// The extra pass exists only in mesh mode and leaves the animations to LandManagerDisplay, which
// is why it asks for the list without them.
void LandManagerDisplay2(Task*) {
    if (TaskLevelsHiddenHere()) return;
    SavedRenderWords saved = SaveRenderWords();
    if (LandDrawOn == 1 && LandMeshMode && LandCurrent)
        if (KZS_TEXTURE_LIST* list = ListToDraw(false)) DrawVisibleList(list);
    RestoreRenderWords(saved);
}

// ---------------------------------------------------------------------------------------------
// Visibility map

static u32 Le32(const u8* p) {
    // Assembled byte by byte, so neither the alignment of the address nor the byte order of the
    // machine matters.
    return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24);
}
static u16 Le16(const u8* p) {
    return (u16)(p[0] | (p[1] << 8));
}

// The picture is a BMP: a 14-byte file header and a 40-byte info header, with the palette taken to
// follow directly at byte 54.
enum : u32 { ATTR_MAP_BUFFER = 0x100000, BMP_HEADER = 54 };

s32 LandAttrMapLoad(const char* name, const u32* colourTable, u32 colourCount, const KZS_VECTOR* origin,
                    const KZS_VECTOR* cellSize) {
    if (!name || !colourTable || !origin || !cellSize) return 0;
    // The first half of the file work buffer takes the picture, the second half the file.
    u8* work = FileWorkBuffer;
    u8* file = FileWorkBuffer + ATTR_MAP_BUFFER;
    char prsName[256];
    size_t len = std::strlen(name);
    const char* dot = std::strchr(name, '.');
    // The stem ends at the first dot, not the last: "a.b.bmp" looks for "a.prs".
    size_t stem = dot ? (size_t)(dot - name) : len;
    s32 size = 0;
    // The 5 bytes are ".prs" and its terminator, so a stem of up to 251 characters fits. A longer
    // name skips the packed file and goes straight to the plain one.
    if (stem + 5 <= sizeof(prsName)) {
        std::memcpy(prsName, name, stem);
        std::memcpy(prsName + stem, ".prs", 5);
        s32 packed = 0;
        if (FileLoadWhole(prsName, &packed, file, ATTR_MAP_BUFFER) == 0 && packed > 0)
            size = PrsExpand(file, (u32)packed, work, ATTR_MAP_BUFFER);
    }
    // A packed file that is missing or does not expand is no error yet; the file under its given
    // name is tried next.
    if (size <= 0) {
        size = 0;
        if (FileLoadWhole(name, &size, work, ATTR_MAP_BUFFER) != 0) size = 0;
    }
    if (size <= 0) return 0;
    if ((u32)size < BMP_HEADER) {
        GameLogRefuse(name, "visibility map %s: %d bytes, too short for its header", name, size);
        return 0;
    }
    // The height is read as unsigned, so a top-down picture, which stores a negative height, fails
    // the size check below.
    u32 width = Le32(work + 18), height = Le32(work + 22), dataOffset = Le32(work + 10),
        used = Le32(work + 46);
    u32 bpp = Le16(work + 28);
    u32 palette;
    switch (bpp) {
    case 1:
        palette = 2;
        break;
    case 4:
        palette = 16;
        break;
    case 8:
        palette = 256;
        break;
    default:
        return 0;
    }
    // A colour count of zero in the header means the full palette for the bit depth, as chosen
    // above.
    if (used) palette = used;
    if (width == 0 || height == 0 || width > 0x10000 || height > 0x10000 || palette > 256) {
        GameLogRefuse(name, "visibility map %s: bad size %ux%u or palette %u", name, width, height, palette);
        return 0;
    }
    // Computed in 64 bits, because two sides of 0x10000 would already overflow 32.
    u64 pixelBytes = (u64)width * height * bpp / 8;
    // Rounded down to an even count: 5 x 5 pixels at 1 bit make 3 bytes, of which 2 are kept. One
    // pixel at 1 bit gives 0, hence the minimum of 2 in the allocation below.
    pixelBytes &= ~(u64)1;
    // Both the pixels and the whole palette must lie inside the loaded bytes, since the copies
    // below do not check again.
    if ((u64)dataOffset + pixelBytes > (u64)size || BMP_HEADER + (u64)palette * 4 > (u64)size) {
        GameLogRefuse(name, "visibility map %s: truncated (%d bytes)", name, size);
        return 0;
    }
    // Dropped only now that the new picture has passed its checks, so a refused file leaves the
    // earlier map in use. If an allocation below fails, no map remains.
    LandAttrMapFree();
    u8* pixels = (u8*)MemAllocG((u32)pixelBytes ? (u32)pixelBytes : 2, kLandFile, 534);
    if (!pixels) return 0;
    std::memcpy(pixels, work + dataOffset, (size_t)pixelBytes);
    // One pair of words for each palette index: the colour and its group mask. Zeroing matters, as
    // a colour without a match then has mask 0 and shows only entries that belong to no group.
    u32* values = (u32*)MemCallocG(palette, 8, kLandFile, 553);
    if (!values) {
        MemFreeG(pixels, kLandFile, 555);
        return 0;
    }
    //! The table is searched over as many pairs as the picture has colours, but never past the
    //! pairs the caller's table holds (colours beyond it have no pair: value 0).
    const u32 searched = palette < colourCount ? palette : colourCount;
    for (u32 i = 0; i < palette; i++) {
        const u8* c = work + BMP_HEADER + i * 4;
        // Palette bytes come as blue, green, red, so 00 80 FF becomes 0xFF8000. The fourth byte is
        // ignored, as is the top byte of the table's colour, and the first matching pair wins.
        u32 colour = c[0] + c[1] * 256u + c[2] * 65536u;
        for (u32 k = 0; k < searched; k++) {
            if ((colourTable[k * 2] & 0xFFFFFF) == colour) {
                values[i * 2] = colourTable[k * 2];
                values[i * 2 + 1] = colourTable[k * 2 + 1];
                break;
            }
        }
    }
    LandAttrMap.pixels = pixels;
    LandAttrMap.values = values;
    LandAttrMap.width = (s32)width;
    LandAttrMap.height = (s32)height;
    LandAttrMap.bitsPerPixel = (s32)bpp;
    LandAttrMap.paletteCount = (s32)palette;
    LandAttrMap.pixelBytes = (u32)pixelBytes;
    LandAttrMap.originX = origin->x;
    LandAttrMap.originZ = origin->z;
    LandAttrMap.cellX = cellSize->x;
    LandAttrMap.cellZ = cellSize->z;
    // Set last, when the arrays and dimensions are complete, because LandAttrMapLookup relies on
    // this flag.
    LandAttrMapOn = 1;
    return 1;
}

void LandAttrMapFree() {
    if (LandAttrMap.pixels) MemFreeG(LandAttrMap.pixels, kLandFile, 881);
    if (LandAttrMap.values) MemFreeG(LandAttrMap.values, kLandFile, 886);
    LandAttrMap.pixels = nullptr;
    LandAttrMap.values = nullptr;
    LandAttrMapOn = 0;
}

s32 LandAttrMapLookup(s32 defaultMask, f32 x, f32 z) {
    // All bits set, so without a map the caller's own mask passes unchanged.
    if (!LandAttrMapOn) return -1;
    const LandAttrMapRec& m = LandAttrMap;
    if (!m.pixels || !m.values) return defaultMask;
    f32 u = (x - m.originX) / m.cellX;
    // Rows run towards smaller z for a positive cell size: with origin 100 and cells of 10, a z of
    // 75 gives 2.5 and so row 2.
    f32 v = (z - m.originZ) / -m.cellZ;
    // The negated comparisons also send a NaN to the default, before it can be converted to an
    // index.
    if (!(u >= 0.0f) || u >= (f32)m.width || !(v >= 0.0f) || v >= (f32)m.height) return defaultMask;
    s32 row = kzFloatToInt(v), col = kzFloatToInt(u);
    //! Rows are width x bits / 8 bytes with no padding; a pixel past the copied bytes (a width
    //! that is not a whole number of bytes) reads as the default.
    u32 at = m.bitsPerPixel == 1   ? (u32)row * (u32)(m.width / 8) + (u32)col / 8
             : m.bitsPerPixel == 4 ? (u32)row * (u32)(m.width / 2) + (u32)col / 2
                                   : (u32)row * (u32)m.width + (u32)col;
    if (at >= m.pixelBytes) return defaultMask;
    u8 b = m.pixels[at];
    // Pixels are packed from the high bits down. At 1 bit, column 10 is bit 5 of the row's second
    // byte; at 4 bits, even columns take the upper half.
    s32 index = m.bitsPerPixel == 1   ? (b >> (7 - col % 8)) & 1
                : m.bitsPerPixel == 4 ? ((col & 1) ? (b & 0xF) : (b >> 4))
                                      : b;
    // The header may declare fewer colours than the bit depth can index, so a pixel can point past
    // the end of values.
    if (index >= m.paletteCount) return defaultMask;
    return (s32)m.values[index * 2 + 1];
}

// ---------------------------------------------------------------------------------------------
// Gravity and stage state

void LandGravityReset() {
    GravityDir = GravityDirCopy = {0.0f, -1.0f, 0.0f};
    GravityAngX = GravityAngZ = GravityAngY = 0;
    GravityAxis = 3;
    GravityWord = 0;
    // The second player's set too: a gravity a stage object turned for player 2 (a cylinder it
    // stood on when the stage ended or restarted) must not follow it into the next start.
    GravityDir2 = {0.0f, -1.0f, 0.0f};
    GravityAngX2 = GravityAngZ2 = 0;
}

// Tilts straight down by the two angles: ax of 0x4000 alone points gravity along negative z, az of
// 0x4000 alone along positive x. The stored angles are worked out again from the vector, so for an
// ax beyond a quarter turn they can differ from those passed in.
void LandGravityDirSet(KZS_ANGLE ax, KZS_ANGLE az) {
    f32 cx = kzCos(-ax), sx = kzSin(-ax), cz = kzCos(-az), sz = kzSin(-az);
    GravityDir = {cx * sz * -1.0f, cx * cz * -1.0f, sx};
    GravityDirCopy = GravityDir;
    GravityTiltsOf(GravityDir, &GravityAngX, &GravityAngZ);
}

// Reverses the construction in LandGravityDirSet. ax comes from z alone and is right only for a
// vector of unit length, while az depends just on the ratio of x to y.
void GravityTiltsOf(const KZS_VECTOR& g, KZS_ANGLE* ax, KZS_ANGLE* az) {
    // 65536 / 2 pi in single precision as the stages write it, so that a quarter turn is 0x4000.
    const f32 k = 10430.38f;
    // A direction a little longer than a unit (stage data) tilts by the full quarter turn.
    const f32 z = g.z < -1.0f ? -1.0f : g.z > 1.0f ? 1.0f : g.z;
    *ax = kzFloatToInt(std::asin(-z) * k);
    // Along z there is no turn about z: atan2 of two zeros would give a half turn.
    *az = g.x == 0.0f && g.y == 0.0f ? 0 : kzFloatToInt(std::atan2(-g.x, -g.y) * -k);
}

void PlayerGravityDirSet(s32 player, const KZS_VECTOR& g) {
    // A NaN would slip through the clamp in GravityTiltsOf and reach the integer conversion, so
    // the vector is refused before anything is stored.
    if (!std::isfinite(g.x) || !std::isfinite(g.y) || !std::isfinite(g.z)) {
        GameLogRefuse("gravity", "land: player %d's gravity direction is not a finite vector; kept as it was",
                      (int)player);
        return;
    }
    KZS_ANGLE ax, az;
    GravityTiltsOf(g, &ax, &az);
    // Any player number other than 0 goes to the second set, and PlayerGravityDirOf reads by the
    // same rule.
    if (player == 0) {
        GravityDir = g;
        GravityDirCopy = g;
        GravityAngX = ax;
        GravityAngZ = az;
    } else {
        GravityDir2 = g;
        GravityAngX2 = ax;
        GravityAngZ2 = az;
    }
}

KZS_VECTOR PlayerGravityDirOf(s32 player) {
    return player == 0 ? GravityDir : GravityDir2;
}

// Kinds 10 to 14 set the common bit 0x40 and one more that tells them apart, except that 10 and 12
// share 0x200. Bits are only added, so a later call with another kind keeps the earlier bits.
// Other kinds change nothing and return 0.
s32 ColliSetAttrKind(TaskData1* data1, s32 kind) {
    if (!data1) return 0;
    u16 bits;
    switch (kind) {
    case 10:
    case 12:
        bits = 0x240;
        break;
    case 11:
        bits = 0x440;
        break;
    case 13:
        bits = 0x840;
        break;
    case 14:
        bits = 0x1040;
        break;
    default:
        return 0;
    }
    data1->status |= bits;
    data1->kind = (u8)kind;
    return 1;
}

void StageObjFlagsClear() {
    std::memset(StageObjectState.switches, 0, sizeof(StageObjectState.switches));
    std::memset(StageObjectState.words, 0, sizeof(StageObjectState.words));
    StageObjectState.counters[0] = StageObjectState.counters[1] = 0;
    // Stages 34 to 38 keep the flag through this clear; there StageChainObjectsClear is what
    // resets it.
    if (StageNumber < 34 || StageNumber > 38) StageObjectState.flag = 0;
}

void StageChainObjectsClear() { StageObjectState.flag = 0; }
