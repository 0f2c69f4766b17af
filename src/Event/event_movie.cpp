// Cut-scene movies. Minimal stand-in (see event_movie.h): nothing is played.
#include "src/Event/event_movie.h"

#include "src/gamelog.h"

u8 MovieParamBlock[MOVIE_PARAM_BLOCK_SIZE];
s32 MoviePlaying = 0;
s32 MoviePlaneOverlay = 0;
u8 MovieAllPads = 0;

void MoviePlayBlocking(const char* name, s32 number) {
    GameLogWarn("movie %s (%d) is not played: the movie player is not built", name ? name : "(none)",
                (int)number);
}

s32 EventMoviePauseHook(s32) {
    return 0;
}

s32 EventMovieStatusHook(s32) {
    return 0;
}

s32 EventMovieStopHook(s32) {
    return 0;
}

void EffectMovieStart(const char* name, s32, s32, f32, s32) {
    GameLogWarn("movie %s is not played over the event: the movie player is not built", name ? name : "(none)");
}

void TextureMovieStart(const char* name, s32) {
    GameLogWarn("movie %s is not played on a texture: the movie player is not built", name ? name : "(none)");
}

void EventMovieTasksRelease() {}
