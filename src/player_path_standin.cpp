// Minimal stand-in for the player core's path requests (see player_path_standin.h): the request
// code and the path fields are written as the player core's requests do; riding, the speed
// along the path and the grace counter's own count-down are the player core's.
#include "src/player_path_standin.h"

#include "src/Kzutil/kzmath.h"
#include "src/path.h"
#include "src/player.h"
#include "src/task.h"

namespace {

constexpr f32 MIN_RIDE_SPEED = 5.0f;

// The path grace counter of players 0-7 until the player record carries it.
s16 GraceCounter[PLAYER_MAX];

bool Exists(s32 i) {
    return i >= 0 && i < PLAYER_MAX && PlayerData1Tbl[i] != nullptr;
}

void Post(s32 i, u8 code, PathData* path) {
    TaskData1* d = PlayerData1Tbl[i];
    d->status |= 0x1000;
    d->index = code;
    if (PlayerWork* w = PlayerWorkTbl[i]) w->path = path;
}

void StartNearest(s32 i, PathData* path, u8 code, bool raise) {
    if (!Exists(i)) return;
    Post(i, code, path);
    PlayerWork* w = PlayerWorkTbl[i];
    if (!w) return;
    if (raise && w->spd.x < MIN_RIDE_SPEED) w->spd.x = MIN_RIDE_SPEED;
    f32 along = 0.0f;
    PathNearest(path, &PlayerData1Tbl[i]->pos, nullptr, &along);
    w->pathDist = along;
}

void StartAt(s32 i, PathData* path, f32 dist, u8 code) {
    if (!Exists(i)) return;
    Post(i, code, path);
    PlayerWork* w = PlayerWorkTbl[i];
    if (!w) return;
    w->pathDist = dist;
    s32 seg = 0;
    PathFindSegment(path, dist, &seg);
    w->pathSeg = (s16)seg;
}

} // namespace

void PlayerPathStart(s32 player, PathData* path) {
    StartNearest(player, path, 1, true);
}
void PlayerPathStartKeep(s32 player, PathData* path) {
    StartNearest(player, path, 17, false);
}
void PlayerPathStartAt(s32 player, PathData* path, f32 dist) {
    StartAt(player, path, dist, 31);
}
void PlayerPathStartAt2(s32 player, PathData* path, f32 dist) {
    StartAt(player, path, dist, 32);
}

s32 PlayersOnPath(const PathData* path) {
    s32 mask = 0;
    for (s32 i = 0; i < 2; i++)
        if (Exists(i) && (PlayerData1Tbl[i]->status & 0x2000) && PlayerWorkTbl[i] &&
            PlayerWorkTbl[i]->path == path)
            mask |= 1 << i;
    return mask;
}

void PlayerSetVelocity(s32 player, f32 x, f32 y, f32 z) {
    if (!Exists(player)) return;
    if (TaskWork64* m = PlayerWork64Tbl[player]) PlayerMove(m)->velocity = {x, y, z};
    if (PlayerWork* w = PlayerWorkTbl[player]) {
        // Into the player's frame: the heading turned back (x forward along the heading).
        const s32 yaw = PlayerData1Tbl[player]->ang[1];
        const f32 c = kzCos(yaw), s = kzSin(yaw);
        w->spd = {x * c - z * s, y, x * s + z * c};
    }
}

s32 PlayerPathActionFrames(s32 player) {
    return (player >= 0 && player < PLAYER_MAX && PlayerWorkTbl[player]) ? PlayerWorkTbl[player]->actCount
                                                                         : 0;
}

s16* PlayerPathGrace(s32 player) {
    return (player >= 0 && player < PLAYER_MAX) ? &GraceCounter[player] : nullptr;
}

f32 PlayerPathGroundHeight(s32 player) {
    return (player >= 0 && player < PLAYER_MAX && PlayerWorkTbl[player])
               ? PlayerWorkTbl[player]->probe.floorHeight
               : -1000000.0f;
}
