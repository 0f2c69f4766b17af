// Pieces every menu screen shares: screen task creation and texture loading, the shared digit
// textures "advShareData" with their number drawers, the list window scroll, and the fade
// manager that covers the whole screen between menu steps.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "port/console_texture.h"
#include "port/launch_config.h"
#include "port/render_glue.h"
#include "port/texture_file.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/Text.h"
#include "src/datalib.h"
#include "src/menu/menu.h"
#include "src/task.h"
#include "src/texture.h"

// Holds the drawing and timing helpers that menu screens call, plus two shared records. A screen
// makes its task with MenuScreenTaskCreate, loads textures against its own loaded word, and draws
// frames through MenuFrameDraw or the list and row drawers. The shared digit textures must be
// loaded before the number and time drawers show anything, since their sprites all pass through
// ShareQueue, which checks AdvShareRecord. The fade runs as its own task: FadeManagerExec moves
// the alpha in FadeRecord once a call and FadeManagerDisplay lays that alpha over the screen.
FadeBlock FadeRecord;
MenuFlowHeader AdvShareRecord;

namespace {
// A full fade takes 32 steps: 31 steps of 8 reach 248, and the last is clamped to 255, or to 0 on
// the way down.
enum : s32 { SHARE_FRAMES = 14, FADE_STEP = 8, FADE_HOLD = 30 };

KZS_TEXTURE_LIST* ShareList() {
    return static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_advShareData"));
}
// Read at its full count: a table that does not lie whole within the data module's data reads as
// absent.
KZS_SPRITE_FRAME* ShareFrames() {
    void* p = GetDataExport("advShareDataPvr");
    return DataRecordWithin(p, SHARE_FRAMES * sizeof(KZS_SPRITE_FRAME), "shared menu frames")
               ? static_cast<KZS_SPRITE_FRAME*>(p)
               : nullptr;
}

// Draws nothing unless the frame table is present and AdvShareRecord.loaded is set, so callers
// need no check of their own.
void ShareQueue(s32 frame, f32 x, f32 y, f32 sx, f32 sy, u32 flags) {
    KZS_SPRITE_FRAME* frames = ShareFrames();
    if (!frames || !AdvShareRecord.loaded) return;
    KZS_SPRITE sprite = {};
    sprite.pos = {x, y, 0.0f};
    sprite.scaleX = sx;
    sprite.scaleY = sy;
    sprite.texlist = ShareList();
    sprite.frames = frames;
    MenuSpriteDraw(frame, &sprite, -10.0f, flags);
}

void DigitAt(f32 x, f32 y, s32 digit, f32 scale) {
    ShareQueue(digit, x, y, scale, scale, 0x22);
}
} // namespace

// Returns null when no task could be spawned, so a caller that sets further fields must test the
// result first.
Task* MenuScreenTaskCreate(const char* name, TaskRoutine exec, TaskRoutine disp, TaskRoutine dest) {
    Task* task = TaskSpawn(TASK_DATA1, 2, exec, name);
    if (!task) return nullptr;
    task->disp = disp;
    task->dest = dest;
    return task;
}

// The loaded word makes repeated calls harmless, and after a failed read it stays 0 so that the
// next call tries again.
void MenuArchiveLoad(s32* loaded, const char* archive, KZS_TEXTURE_LIST* list) {
    if (*loaded) return;
    // Loaded only when the archive was read: a missing one leaves nothing to release.
    *loaded = TexArchiveLoad(archive, list) == 1 ? 1 : 0;
}

void MenuArchiveUnload(s32* loaded, KZS_TEXTURE_LIST* list) {
    if (!*loaded) return;
    kzReleaseTextureList(list);
    *loaded = 0;
}

// A picture already held is kept even if TextLanguage has changed since; free it with
// MenuPictureFree first to get the new language's one.
void MenuTitlePictureLoad(TextureBinding** picture) {
    if (*picture) return;
    char path[40];
    std::snprintf(path, sizeof(path), "\\QEL\\titlemenu\\title_%d.dds", static_cast<int>(TextLanguage));
    *picture = TextureFileLoad(path);
}

// The texture goes back through TextureMaker before its binding is deleted, because the binding
// holds the only pointer used here to reach it. Clearing the caller's pointer makes a second call
// do nothing and lets a later load run.
void MenuPictureFree(TextureBinding** picture) {
    if (!*picture) return;
    if ((*picture)->texture) TextureMaker::Instance()->Delete((*picture)->texture);
    delete *picture;
    *picture = nullptr;
}

void MenuFrameDraw(KZS_TEXTURE_LIST* list, const KZS_SPRITE_FRAME* frames, s32 frame, f32 x, f32 y, f32 depth,
                   f32 scaleX, f32 scaleY, f32 fade, u32 flags) {
    // A screen whose list the data module lacks draws none of its frames (they would take no
    // texture, or whatever list an earlier draw had left current).
    if (!frames || !list) return;
    KZS_SPRITE sprite = {};
    sprite.pos = {x, y, depth};
    sprite.scaleX = scaleX;
    sprite.scaleY = scaleY;
    sprite.texlist = list;
    sprite.frames = frames;
    // The material colour is shared by other sprite draws, so it is put back after this one;
    // otherwise the fade would carry over to them.
    const KzColourF keep = MenuFadeSet(fade);
    MenuSpriteDraw(frame, &sprite, depth, flags);
    MenuFadeRestore(keep);
}

KzColourF MenuFadeSet(f32 fade) {
    const KzColourF keep = ConstMaterialColour;
    MenuSetSpriteFade(fade);
    return keep;
}

void MenuFadeRestore(const KzColourF& colour) {
    ConstMaterialColour = colour;
}

// Gives the window's shape relative to 640 by 480: 1280 by 720 gives 2 / 1.5, about 1.33. A height
// of zero or less gives 1 instead of dividing by it.
f32 MenuAspect() {
    if (WindowHeight <= 0.0f) return 1.0f;
    return (WindowWidth / 640.0f) / (WindowHeight / 480.0f);
}

// ---- Lists, rows and fly-in ----

void MenuListDraw(const MenuListCursor* cursor, const MenuListDesc* desc, f32 scale) {
    if (!cursor || !desc || !cursor->top || !cursor->row || !desc->items) return;
    const s32 top = *cursor->top;
    // Row i shows item top + i, and the loop ends early when the list runs out. With top 3 and row
    // 1, item 4 is the selected one.
    for (s32 i = 0; i < cursor->rows && top + i < desc->count; i++) {
        if (top + i < 0) continue;
        const MenuListItem& item = desc->items[top + i];
        const bool selected = i == *cursor->row;
        const f32 s = selected ? scale : 1.0f;
        const f32 depth = desc->first[2] + desc->step[2] * (f32)i;
        const s32 frames[2] = {selected ? item.selectedFrame : item.normalFrame,
                               selected ? desc->selectedOverlay : desc->normalOverlay};
        for (s32 k = 0; k < 2; k++) {
            // A negative frame means no picture, so an item or an overlay can be left out without
            // affecting the other.
            if (frames[k] < 0) continue;
            const f32 point[3] = {desc->first[0] + desc->step[0] * (f32)i,
                                  desc->first[1] + desc->step[1] * (f32)i,
                                  depth + (f32)k}; // the overlay one unit nearer
            if (desc->mode == 1) {
                if (!desc->rects || !desc->textures || desc->textureWidth <= 0.0f ||
                    desc->textureHeight <= 0.0f)
                    continue;
                // A rect holds width and height, then the left, top, right and bottom texture
                // edges in pixels, then the texture's index. The edges are divided by the texture
                // size to give 0 to 1 coordinates.
                const f32* r = desc->rects[frames[k]];
                const f32 w = r[0] * s, h = r[1] * s;
                MenuRectQueue(desc->textures[(s32)r[6]], point[0] - w / 2.0f + 2.0f, point[1] - h / 2.0f, w,
                              h, -1.0f / (point[2] + 1.0f), r[2] / desc->textureWidth,
                              r[3] / desc->textureHeight, r[4] / desc->textureWidth,
                              r[5] / desc->textureHeight, desc->colour);
            } else if (desc->draw) {
                // Only the item's own frame has a picture per language; the overlays are shared.
                desc->draw(frames[k] + (k == 0 && TextLanguage != 0 ? desc->languageOffset : 0), point, s,
                           0x22);
            }
        }
    }
}

void SpriteRowDraw(KZS_TEXTURE_LIST* list, const KZS_SPRITE_FRAME* frames, s32 first, s32 count,
                   const f32* point, f32 fade) {
    if (!frames || !list || !point) return;
    f32 x = point[0];
    for (s32 f = first; f < first + count; f++) {
        MenuFrameDraw(list, frames, f, x, point[1], point[2], 1.0f, 1.0f, fade, 0x22);
        // Steps from centre to centre: widths 20 and 30 give 10 + 15 + 1 = 26, a one-pixel gap.
        // The test keeps the last frame from reading the width of one beyond the row.
        if (f + 1 < first + count) x += (f32)(frames[f].width / 2 + frames[f + 1].width / 2 + 1);
    }
}

// Finds a point on a circle, turns the circle about the vertical axis, projects the point to a 640
// by 480 screen and blends it toward the rest point. At angle 180 the result is the rest point
// itself.
void MenuItemFlyPosition(const MenuItemLayout* layout, f32* out, s32 angle) {
    constexpr f32 kDegrees = 3.14159265f / 180.0f;
    constexpr f32 kFocal = 240.0f / 0.57735027f; // 480 / 2 over tan 30 degrees
    const f32 t = (f32)(90 - angle) * kDegrees;
    const f32 cx = std::sin(t) * layout->radius, cz = std::cos(t) * layout->radius;
    // Rotation counts 65536 to a full turn, so 0x4000 is 90 degrees; the mask drops whole turns.
    const f32 r = (f32)(layout->rotation & 0xFFFF) * (6.2831853f / 65536.0f);
    const f32 x = cx * std::cos(r) + cz * std::sin(r);
    const f32 z = -cx * std::sin(r) + cz * std::cos(r) + layout->depthOffset;
    f32 px = layout->restX, py = layout->restY;
    if (z > 1.0f) { // behind the eye it has no projection: the rest point stands for it
        px = 320.0f + kFocal * x / z;
        py = 240.0f;
    }
    // The blend weight grows with the angle: 0 keeps the projected point, 90 gives the midpoint.
    const f32 k = (f32)angle / 180.0f;
    out[0] = px + (layout->restX - px) * k;
    out[1] = py + (layout->restY - py) * k;
}

// Like the fly-in but with no rotation or rest point, and the sideways spread is cut to 0.8. With
// radius 100, depth offset 400 and angle 90, x is 320 + 0.8 * 415.7 * 100 / 400, about 403.
void MenuOrbitPosition(const MenuItemLayout* layout, f32* out, s32 angle) {
    constexpr f32 kDegrees = 3.14159265f / 180.0f;
    constexpr f32 kFocal = 240.0f / 0.57735027f;
    const f32 t = (f32)angle * kDegrees;
    const f32 x = std::sin(t) * layout->radius;
    const f32 z = std::cos(t) * layout->radius + layout->depthOffset;
    out[0] = z > 1.0f ? 320.0f + 0.8f * kFocal * x / z : 320.0f; // behind the eye: the centre
    out[1] = 240.0f;
}

// ---- Shared digits ----

void AdvShareDataCreate() {
    std::memset(&AdvShareRecord, 0, sizeof(AdvShareRecord));
    // The task does no work per frame; it exists so that its end releases the shared textures.
    MenuScreenTaskCreate("advShareDataExec", static_cast<TaskRoutine>(NullRoutine), nullptr,
                         [](Task*) { AdvShareDataUnload(); });
    if (KZS_SPRITE_FRAME* frames = ShareFrames()) {
        // Writes into the data module's own table. The centres come from the sizes, so running it
        // again gives the same values.
        for (s32 i = 0; i < SHARE_FRAMES; i++) {
            frames[i].centreX = static_cast<s16>(frames[i].width / 2);
            frames[i].centreY = static_cast<s16>(frames[i].height / 2);
        }
    }
}

void AdvShareDataLoad() {
    if (AdvShareRecord.loaded) return;
    if (KZS_TEXTURE_LIST* list = ShareList()) TexArchiveLoad("advShareData", list);
    AdvShareRecord.loaded = 1;
}

void AdvShareDataUnload() {
    // Lets an explicit unload and the task's end both call this, with the textures released once.
    if (!AdvShareRecord.loaded) return;
    if (KZS_TEXTURE_LIST* list = ShareList()) kzReleaseTextureList(list);
    AdvShareRecord.loaded = 0;
}

void ShareSpriteDraw(s32 frame, const f32* point, f32 scale) {
    ShareQueue(frame, point[0], point[1], scale, scale, 0x22);
}

void ShareStretchDraw(const f32* point, f32 yScale) {
    ShareQueue(13, point[0], point[1], 1.0f, yScale, 0x20);
}

// A negative mode asks for that many cells, at most 10, filled with leading zeros; other modes use
// as many as the value needs. Negative values draw as 0. On return point[0] stands just after the
// last cell, which the time drawers use to place what follows.
void ShareNumberDraw(s32 mode, f32* point, s32 value, f32 scale) {
    if (value < 0) value = 0;
    char digits[12];
    s32 n = 0;
    do {
        digits[n++] = static_cast<char>(value % 10);
        value /= 10;
    } while (value > 0 && n < 10);
    // Digits are stored lowest first and drawn from the highest cell down. Mode -3 with 7 draws
    // 007, while mode -2 with 123 draws 23, as the upper digits are dropped.
    const s32 want = mode < 0 ? (-mode > 10 ? 10 : -mode) : n;
    for (s32 i = want - 1; i >= 0; i--) {
        DigitAt(point[0], point[1], i < n ? digits[i] : 0, scale);
        point[0] += 23.0f * scale;
    }
}

// Here the point is the units cell and drawing goes left, leaving unused cells blank. The first
// cell is drawn even for 0, and 105 in five cells draws 5, 0, 1 and then nothing.
void ShareNumberDrawRight(const f32* point, s32 value, s32 cells, f32 scale) {
    if (value < 0) value = 0;
    f32 x = point[0];
    for (s32 c = 0; c < cells; c++) {
        if (c == 0 || value > 0) DigitAt(x, point[1], value % 10, scale);
        value /= 10;
        x -= 23.0f * scale;
    }
}

namespace {
// Two digits of each byte, separated by a separator frame: bytes 0, 1 (and 2 unless short).
void TimeDraw(const f32* point, const u8* bytes, f32 scale, s32 separator, s32 fields) {
    // A local copy, because ShareNumberDraw moves the x it is given. At scale 1 from x 100, the
    // digits fall at 100 and 123, the separator at 146 and the next field at 169.
    f32 p[2] = {point[0], point[1]};
    for (s32 i = 0; i < fields; i++) {
        ShareNumberDraw(-2, p, bytes[i], scale);
        if (i + 1 < fields) {
            ShareQueue(separator, p[0], p[1], scale, scale, 0x22);
            p[0] += 23.0f * scale;
        }
    }
}
} // namespace

void ShareTimeDraw(const f32* point, const u8* bytes, f32 scale) {
    TimeDraw(point, bytes, scale, 10, 3);
}

void ShareTimeDrawAlt(const f32* point, const u8* bytes, f32 scale) {
    TimeDraw(point, bytes, scale, 11, 3);
}

void ShareShortTimeDraw(const f32* point, const u8* bytes, f32 scale) {
    TimeDraw(point, bytes, scale, 10, 2);
}

void ShareLongTimeDraw(const f32* point, const s32* fields, f32 scale) {
    // The extra digit makes the row 23 wider than the two-digit form at scale 1, so starting 12
    // further left keeps it about centred on the same place.
    f32 p[2] = {point[0] - 12.0f, point[1]};
    ShareNumberDraw(-3, p, fields[0], scale);
    ShareQueue(10, p[0], p[1], scale, scale, 0x22);
    p[0] += 23.0f * scale;
    ShareNumberDraw(-2, p, fields[1], scale);
    ShareQueue(10, p[0], p[1], scale, scale, 0x22);
    p[0] += 23.0f * scale;
    ShareNumberDraw(-2, p, fields[2], scale);
}

// Moves the selection one item per call toward the target. The row moves first, and the window's
// top moves only once the row is at an edge. With 4 rows, top 0, row 3 and target 5, two calls
// leave row 3 and bring top to 2.
void MenuListScroll(MenuListCursor* c) {
    // Target 0 jumps straight to the start of the list, however far away the selection is.
    if (c->target == 0) {
        *c->top = 0;
        *c->row = 0;
        return;
    }
    const s32 at = *c->top + *c->row;
    if (at > c->target) {
        if (--*c->row < 0) {
            *c->row = 0;
            --*c->top;
        }
    } else if (at < c->target) {
        if (++*c->row >= c->rows) {
            *c->row = c->rows - 1;
            ++*c->top;
        }
    }
}

// ---- Fade manager ----

void FadeManagerCreate() {
    std::memset(&FadeRecord, 0, sizeof(FadeRecord));
    // The screen starts fully covered, with the cover requested, and stays so until the request
    // changes from 1.
    FadeRecord.alpha = 255;
    FadeRecord.hold = FADE_HOLD;
    FadeRecord.request = 1;
    Task* task =
        MenuScreenTaskCreate("fadeManagerExec", FadeManagerExec, nullptr, [](Task*) { FadeManagerUnload(); });
    // The cover hangs on the disp5 slot, and the normal disp slot was left null.
    if (task) task->disp5 = FadeManagerDisplay;
}

void FadeManagerLoad() {
    FadeRecord.loaded = 1;
}
void FadeManagerUnload() {
    FadeRecord.loaded = 0;
}

// While the request is 1 the alpha climbs and the hold is refilled. After it is dropped, 30 calls
// pass with the screen still covered before the alpha falls, so clearing a full cover takes 62
// calls. The changing word is 1 just for calls that moved the alpha, so it reads 0 during the
// hold.
void FadeManagerExec(Task*) {
    FadeBlock& f = FadeRecord;
    f.changing = 0;
    if (f.request == 1) {
        f.hold = FADE_HOLD;
        if (f.alpha < 255) {
            f.alpha = f.alpha + FADE_STEP > 255 ? 255 : f.alpha + FADE_STEP;
            f.changing = 1;
        }
    } else if (f.hold > 0) {
        f.hold--;
    } else if (f.alpha > 0) {
        f.alpha = f.alpha - FADE_STEP < 0 ? 0 : f.alpha - FADE_STEP;
        f.changing = 1;
    }
}

void FadeManagerDisplay(Task*) {
    if (FadeRecord.alpha <= 0) return;
    // The alpha replaces the top byte of the stored colour: alpha 128 over 0xFF0000 gives
    // 0x80FF0000. The clamps in FadeManagerExec keep it within that byte.
    const u32 colour = (static_cast<u32>(FadeRecord.alpha) << 24) | (FadeRecord.colour & 0xFFFFFFu);
    const f32 left = -105.6f, right = WindowWidth, bottom = WindowHeight;
    const KzScreenColVertex v[4] = {{left, 0.0f, 0.9f, colour},
                                    {right, 0.0f, 0.9f, colour},
                                    {left, bottom, 0.9f, colour},
                                    {right, bottom, 0.9f, colour}};
    const u32 keep = kzCurrentTexState ? kzCurrentTexState->attribute : 0;
    if (kzCurrentTexState) kzCurrentTexState->attribute = (keep & 0x03FFFFFFu) | (0x25u << 26);
    kzDrawPolygon2D(1, 4, v);
    if (kzCurrentTexState) kzCurrentTexState->attribute = (keep & 0x03FFFFFFu) | (0x25u << 26);
}
