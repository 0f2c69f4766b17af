// The demo data set: everything the program reads to show its logos, title and menus and to play
// a stage with every character, made by our own writers (flat colours, our own glyphs, simple
// shapes). tools/demo_data writes it into a folder and tools/run.sh starts the program there;
// scenario tests write it into a temporary folder.
//
// Files written (paths below the folder the program is started in):
//   resource/gd_PC/<module>D.REL          a module file for every entry of the module table
//   resource/gd_PC/DLL/Win32/Data_DLL.dll the demo data module: a land per stage 3-59 with a
//                                         drawn checkerboard ground, steps, a wall, a ramp and
//                                         pillars and stage 3's sky and river surface
//                                         (tools/demo_data/demo_data_module.cpp), and the
//                                         synthetic stage module's other parts
//                                         (tools/stage_data/*_data.cpp): stage 0's and the
//                                         bosses' floors, kart course parts, the garden's areas,
//                                         the creature's shapes and motions, looked-up models
//   resource/gd_PC/PEMUMAIN.prs, set_pemu_neut_*.bin, PemuSetRace*.bin, PemuRaceCam*.bin, the
//                                         creature palettes: the garden as the stage fixture
//                                         and the garden save writer make them
//   resource/gd_PC/SAVEDATA/TARVO2B__ALF  the garden save: four children in the neutral garden,
//                                         its trees grown with fruit, two fruit on the grass
//   resource/gd_PC/efmsgfont_*.bin        the message fonts, in our own 5 x 7 glyphs
//   resource/shader/win32/obj.pak         the shader package (members as tools/shader_pak writes)
//   resource/gd_PC/<archive>.PRS          the menu, title, stage-map and console texture
//                                         archives: flat colours with a darker frame
//   resource/gd_PC/course.PRS          the kart courses' archive: the race times' digits and
//                                         colon, flat colours, and as entry 18 the race HUD's
//                                         sheet (its labels, digits and rank pieces in our glyphs)
//   resource/gd_PC/E_*.PRS, st_c20.GVR, jet1.GVR  the enemies' texture archives and the walkers'
//                                         glow and jet pictures (enemy_archives.h)
//   resource/gd_PC/bgCart.PRS, bgEnkei.PRS, cartObjModels.PRS  the kart races' sky and sea, horizon
//                                         and story-course object archives: flat colours
//   resource/gd_PC/prs/zanki_*.pak      the lives icons, one package each (index record and
//                                         picture): a framed square of the character's colour
//                                         with its letter; the two-texture icons' second a bar
//   resource/gd_PC/AL_TEX_COMMON.PRS      the garden's common textures: the name glyph cells in our
//                                         own glyphs with the digits and icons, and the window
//                                         sheet (frame pieces, next marks, box tiles)
//   resource/gd_PC/AL_STG_KINDER_OBJ_TEX.PRS the kindergarten's object textures: the name entry's
//                                         side buttons with our lettering, light grey elsewhere
//   resource/gd_PC/AL_TEX_STADIUM_OBJ.PRS the stadium's object textures (its guide robot): light grey
//   resource/gd_PC/objtex_common.PRS     the common objects' and effects' archive: a flat colour
//                                         with a darker frame for every texture name their lists and
//                                         the common player-effect list (barriers) give
//   resource/gd_PC/objtex_stg06.PRS      the same pictures for stage 6, whose table loads no other
//   resource/gd_PC/QEL/...                the title's wide pictures, press-start label and menu
//                                         button pictures, with our glyphs
//   resource/gd_PC/set00NN_s.bin ...      per stage 3-59: SET (rings, springs, item boxes, a
//                                         wooden box, an enemy, a check point and a goal ring;
//                                         on stage 3 the way on from its start meets a second
//                                         group of them near z 1600-1810, its goal ring last),
//                                         camera and light files as the stage fixture writes
//   resource/gd_PC/<CHAR>MDL.PRS, MTN.PRS every character's model (a figure that shows where it
//                                         faces) and motion files
//   resource/gd_PC/event_adx*.afs         the voice-clip archives, empty
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Writes the set through put(path below the folder, bytes).
void DemoDataWrite(const std::function<void(const std::string&, const std::string&)>& put);
// The set's files (path below the folder, bytes) in the order DemoDataWrite puts them, made once
// per process: every fixture that writes the set writes these bytes.
const std::vector<std::pair<std::string, std::string>>& DemoDataFiles();
// Writes the set into a folder (made when missing); false when a file cannot be written.
bool DemoDataWriteFolder(const std::string& folder);
// The bytes of the demo data module ("" when it was not built).
const std::string& DemoDataModuleBytes();
// Texel (ARGB) of character code at (x, y) of a 24 x 24 cell of the demo font: a 5 x 7 glyph
// in white on clear, three texels a row and its columns spread over the character's advance in
// the message font's width table.
uint32_t DemoGlyphTexel(int code, int x, int y);
// A picture of w x h ARGB texels: a background colour, a darker frame and a line of text in the
// demo font, scaled to fit and centred.
std::vector<uint32_t> DemoPicture(int w, int h, uint32_t background, const std::string& text);
// The karts' light sprite picture ("cartData" entry 0): a round lamp of warm white in the middle
// of clear texels, kDemoKartLightSide texels square.
constexpr int kDemoKartLightSide = 16;
std::vector<uint32_t> DemoKartLight();
