// Cut-scene movies over the port's movie system: the front end shared by every movie path, the
// blocking player that plays a movie to its end in its own loop (with its own window-message
// pump), the texture movie shown in a texture of the event and the effect movie drawn over it,
// and the hooks through which the game core pauses, reads and stops the current movie.
// Movie names: a ".m1v" name opens the ".sfd" file of the same stem, lower-cased, from
// "./resource/" + the current data folder.
#pragma once
#include <string>

#include "src/gametypes.h"

struct Task;

enum : u32 { MOVIE_PARAM_BLOCK_SIZE = 568 };

extern u8 MovieParamBlock[MOVIE_PARAM_BLOCK_SIZE]; // the movie player's parameter block
extern s32 MoviePlaying;     // 1 while the blocking player runs (the event tasks wait)
extern s32 MoviePlaneOverlay; // the plane overlay over the next blocking movie (409 in story 1); cleared as it ends
extern u8 MovieAllPads;      // any of the four pads may skip the next movie

extern Task* TextureMovieTask; // at most one of the two movie tasks exists
extern Task* EffectMovieTask;
extern f32 MovieFrameCounter;  // the blocking player's frames

// Front end: a new current player (the parameter block reset); the open result (1/0, -1 without
// a player); open and start at 640 x 480 with the audio track of the voice language (track 0 for
// "e0401_m.sfd"); close; the game's movie status (0 idle or stopped, 1 opened, 2 playing or
// paused, 3 finished, 4 error or no player); the current frame as a quad (depth 0 when z > -1,
// else -1 / (z + 1)); the side bar quad.
std::string MovieFileName(const char* name);
// The loading display while a movie opens: the current frame kept without the now-loading
// overlay (true), and back as it was (false).
void MovieLoadDisplayQuiet(bool on);
void MovieReset();
s32 MovieOpen(const char* name, s32 width, s32 height);
s32 MovieOpenStart(const char* name);
void MovieClose();
s32 MovieStatusMap(s32 status);
void MovieDrawFrame(f32 x, f32 y, f32 width, f32 height, f32 z, u32 colour);
void ColourQuadDraw(f32 x, f32 y, f32 width, f32 height, f32 depth);
void MovieColourScaleSet(s32 movie, f32 frame);
// Plays the movie file to its end in its own loop; Start on pad 1 (or pads 2-4 while
// MovieAllPads) skips it, a restart or reset request ends it, a quit message ends it and then
// the program. A movie that cannot be opened is skipped at once (logged).
void MoviePlayBlocking(const char* name, s32 number);
// Hooks of the device warning (GardenHooks slots 10, 11 and 13).
s32 EventMoviePauseHook(s32 pause);
s32 EventMovieStatusHook(s32 unused);
s32 EventMovieStopHook(s32 unused);
// The movie records of the effect timeline: an effect movie (kinds 1, 3, 4) over the event at
// (x, y) and the depth value, and a texture movie shown in texture n of the event's list.
void EffectMovieStart(const char* name, s32 x, s32 y, f32 depth, s32 kind);
void TextureMovieStart(const char* name, s32 texture);
// Releases the texture-movie and effect-movie tasks of the event.
void EventMovieTasksRelease();
