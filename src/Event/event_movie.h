// Cut-scene movies: the blocking movie player, the texture and effect movie tasks and the
// hooks the device warning calls while the event mode runs.
//
// Minimal stand-in until the movie front end is built: the blocking player logs the movie and
// returns at once, the hooks do nothing and report no movie.
#pragma once
#include "src/gametypes.h"

enum : u32 { MOVIE_PARAM_BLOCK_SIZE = 568 };

extern u8 MovieParamBlock[MOVIE_PARAM_BLOCK_SIZE]; // the movie player's parameter block
extern s32 MoviePlaying;     // 1 while the blocking player runs (the event tasks wait)
extern s32 MoviePlaneOverlay; // the plane overlay drawn over movie 409 in story 1
extern u8 MovieAllPads;      // any of the four pads may skip the next movie

// Plays the movie file to its end in its own loop.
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
