// The garden's sound banks and its 2D helpers: the visit's and each area's sound banks, sprites
// and rectangles on the 640 x 480 screen, the area title, the item icon row, stat gauges,
// four-digit numbers, creature names and the ten-cell bar.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_TEXTURE_LIST;
struct KZS_SPRITE_FRAME;

extern s32 GardenSoundActive;   // the garden's sound set is installed
extern s32 AlItemIconVisible;   // the item icon row may show
extern Task* AlItemIconTask;    // "AlItemIconTaskExec", or null
extern s32 AreaTitleActive;     // a title is showing
extern Task* AreaTitleTask;     // its task, or null
// "AL_TEX_COMMON" (loaded by the garden's init): entry 0 the name glyph cells (22 x 22, 23 to a
// row over 512 x 256) with the digits and icons below them, entry 1 the window sheet (the frame
// pieces, the next marks and the box tiles).
extern KZS_TEXTURE_LIST AlCommonTexList;

// Sound.
// The character sound bank of a character id ("pemu_chara_td.mlt" ...).
const char* GardenCharBankName(s32 character);
void GardenSoundInit();
void GardenAreaBankLoad();

// Sprites and rectangles.
void AlSpriteColourSet(f32 alpha, f32 red, f32 green, f32 blue);
// The same from a packed colour: alpha in the top byte, then red, green and blue.
void AlSpriteColourArgb(u32 argb);
// Frame n of a sprite set at (x, y); align 0 centres, 1 puts the point at the right (bottom)
// edge, any other value at the left (top).
void AlSpriteDraw(KZS_TEXTURE_LIST* list, const KZS_SPRITE_FRAME* frames, s32 n, f32 x, f32 y, f32 depth,
                  f32 scaleX, f32 scaleY, s32 alignX, s32 alignY);
void AlRectFill(u32 colour, f32 x1, f32 y1, f32 x2, f32 y2, f32 depth);
// The garden's window frame, from a 3 x 3 block of pieces of the common texture (corners, edges
// and centre; 8-pixel corners and edges), in the current sprite colour. AlFrameDraw frames the box
// (x, y)-(x + width, y + height); AlFrameRowDraw draws one row of it (0 top, 1 middle, 2 bottom):
// its left piece, the stretched middle and its right piece over width, height tall from y.
void AlFrameDraw(f32 x, f32 y, f32 width, f32 height, f32 depth);
void AlFrameRowDraw(s32 row, f32 x, f32 y, f32 width, f32 height, f32 depth);
// A screen point (x, y) at depth d (point[2], negative in front) as a world point in front of the
// screen camera: ((x - 320) k, (240 - y) k + camera height, d + camera depth), k = tan(half the
// view angle) x -d / 320.
void AlScreenToWorld(f32* out, const f32* point);

// Widgets.
// 1 when the title task was made; 0 while another title shows.
s32 AreaTitleShow(s32 style, s32 frames);
// The texture archive of a title style ("al_stagetitle_lobby_j_tex" ...), into out.
void AreaTitleArchiveName(s32 style, char* out, u32 capacity);
// The stat gauge's background and bar colours for a value (level x 1000 + progress); levels
// past 10 are drawn as level 10.
void PemuStatGaugeColours(s32 value, u32* background, u32* bar, f32* fill);
void PemuStatGaugeDraw(s32 value, f32 x, f32 y, f32 width, f32 height, f32 alpha);
// The four digits shown for a value (thousands to units of value mod 10000).
void PemuDigits4(s32 value, s32 out[4]);
void PemuDigits4Draw(s32 value, f32 x, f32 y, u32 colour);
// The stat rows' pieces of the common texture (top left at x, y): the icon of stat 0-4 (other
// numbers draw nothing) in the current sprite colour; the level label with the level's two
// digits 24 and 36 to its right, in the colour.
void PemuStatIconDraw(s32 stat, f32 x, f32 y);
void PemuLevelDraw(s32 level, f32 x, f32 y, u32 colour);
// The two icons of a creature kind: its age (0 egg, 1 child, 2 grown) and its side (3 + the side
// of a grown kind, 3 for the others); 0 for a kind outside 1-25. Drawn one above the other.
s32 PemuKindIcons(s32 kind, s32 out[2]);
void PemuKindIconsDraw(s32 kind, f32 x, f32 y0, f32 y1);
// The last count (1..4) of those digits, 14 pixels apart.
void PemuDigitsDraw(s32 value, s32 count, f32 x, f32 y, u32 colour);
// The name glyph cell of a name byte (-1 for a gap).
s32 PemuNameCell(u8 b);
// The bytes a name shows: up to 7, or the whole text when asked.
s32 PemuNameLength(const u8* text, s32 whole);
void PemuNameDraw(s32 align, f32 x, f32 y, f32 cellWidth, f32 cellHeight, u32 colour, const u8* text, s32 whole);
u32 PemuStatBarCellColour(s32 i, s32 count, s32 n);
void PemuStatBarDraw(f32 x, f32 y, f32 width, f32 height, f32 alpha, s32 count, s32 n);
// Ten progress marks (7 x 4, 9 apart): the first tenths filled in the next level's colour.
u32 PemuProgressMarkColour(s32 level, s32 i, s32 tenths);
void PemuProgressMarksDraw(f32 x, f32 y, s32 level, s32 tenths, f32 alpha);

// The row of item icons: one per carried-items entry of the shop block (up to five), centred from
// x 64 in steps of 40 near the bottom of the screen; the icon by the entry's category.
constexpr f32 AL_ITEM_ICON_Y = 440.0f;
s32 AlItemIconSprite(const u8* item);
f32 AlItemIconLayout(s32 i);
void AlItemIconsDraw();
void AlItemIconTaskCreate();
void AlItemIconTaskRelease();
void AlItemIconDisplay(Task* task);
