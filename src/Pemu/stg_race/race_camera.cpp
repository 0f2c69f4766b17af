// The race camera: the manager with its eight records and the screens' user camera, the
// introduction over the start line, the follow camera on the course's cells and the results
// camera; the race camera file.
#include "src/Pemu/stg_race/race_camera.h"

#include <cstdio>
#include <cstring>

#include "engine/resource_file.h"
#include "src/Kzutil/kzmath.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/stg_race/al_race.h"
#include "src/Pemu/stg_race/race_course.h"
#include "src/Pemu/stg_race/race_hud.h"
#include "src/file_ctl.h"
#include "src/main_gc.h"
#include "src/pad.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/stage_frame.h"
#include "src/task.h"

// Keeps one camera per race slot and gives the screens the one chosen for them. A manager task
// runs the records' routines each frame: record 0 first plays the introduction, then hands itself
// and the others to the follow routine. That routine walks the cells loaded into RaceCameraBuffer,
// taking the next one when the slot's creature reaches its trigger. The routines work on a
// record's pos and look, which reach the screens once copied into its view, where UserStep picks
// them up. Creating the manager loads the file and pushes the screens' camera levels, and its
// destructor releases them.
RaceCameraRecord RaceCameraRecords[RACE_CAMERA_RECORDS];
s16 RaceCameraShown[4];
s32 RaceCameraRequest = -1;
Task* RaceCameraManager;
u8 RaceCameraBuffer[RACE_CAMERA_BUFFER];

namespace {
// The camera level pushed on each screen, or -1 where none was, so that the destructor releases
// just the levels taken here.
s32 g_levels[4] = {-1, -1, -1, -1};
s32 g_requestFrames; // toward the next look at a pending camera request (181)
s32 g_switchFrames;  // toward the next switch to a random entrant (481)

// The record of a random present entrant: int((player count - 0.0001) x r) indexes the present
// entrants in slot order.
s16 RandomEntrantRecord() {
    // With 8 players and a roll of 0.5 this is int(7.9999 x 0.5) = 3, the fourth filled lane. The
    // small subtraction keeps the index at 7 even for a roll of exactly 1.
    const s32 n = static_cast<s32>((static_cast<f32>(RaceResults.playerCount) - 0.0001f) * PemuRand());
    s32 seen = 0;
    for (s32 k = 0; k < RACE_ENTRANTS; k++)
        if (RaceEntrants[k].task && seen++ == n) return static_cast<s16>(k);
    // Reached when no filled lane matches, for instance with no entrants at all; the record on
    // show then stays.
    return RaceCameraShown[0];
}

void UserStep(CameraScreen* screen, CameraSlot*) {
    // The callback gets a pointer and no screen number, so the number is found by comparing
    // addresses; a pointer that matches none counts as screen 0.
    s32 s = 0;
    for (s32 i = 0; i < CAMERA_SCREEN_MAX; i++)
        if (&CameraScreens[i] == screen) s = i;
    s32 shown = RaceCameraShown[s];
    if (shown < 0 || shown >= RACE_CAMERA_RECORDS) shown = 0;
    CameraWork = RaceCameraRecords[shown].view;
}

// A point of the start line: the start plus an offset (x across, y up, z along) turned by the
// start's heading.
KZS_VECTOR StartPlus(f32 x, f32 y, f32 z) {
    // At yaw 0 the offset is added unturned. After a quarter turn (sine 1, cosine 0) z ahead
    // becomes +x and x across becomes -z.
    KZS_VECTOR at;
    s32 yaw;
    RaceStartPoint(RaceCourseMap, &at, &yaw);
    const f32 s = kzSin(yaw), c = kzCos(yaw);
    return {at.x + x * c + z * s, at.y + y, at.z - x * s + z * c};
}

// On these maps the introduction starts half as far to the side and slides half the distance.
bool Narrow() {
    return RaceCourseMap == 0 || RaceCourseMap == 1 || RaceCourseMap == 3;
}

} // namespace

void RaceCameraWrite(RaceCameraRecord& r) {
    r.view.resolve = 0;
    r.view.pos = r.pos;
    r.view.target = r.look;
}

namespace {
void Write(RaceCameraRecord& r) {
    RaceCameraWrite(r);
}

// Stage 1 holds the camera above the start while the look-at point moves ahead, stage 2 waits one
// beat at the side, stage 3 slides across the line, stage 4 waits 25 frames and starts the
// displays, and the next call hands over to the follow camera.
void Intro(s32 index) {
    RaceCameraRecord& r = RaceCameraRecords[index];
    const s32 b = RaceBeat();
    switch (r.stage) {
    case 0:
        r.t = 0.0f;
        r.stage = 1;
        break;
    case 1:
        // A beat of 30 adds 1/165 a frame, so the move lasts about 165 frames. A beat of 0 would
        // divide by zero; the step of 2 ends the stage at once instead.
        r.t += b > 0 ? 1.0f / (5.5f * static_cast<f32>(b)) : 2.0f;
        if (r.t <= 1.0f) {
            r.pos = StartPlus(0.0f, 20.0f, 0.0f);
            r.look = StartPlus(0.0f, 7.5f + (4.5f - 7.5f) * r.t, 21.0f + (60.0f - 21.0f) * r.t);
        } else {
            const f32 x = Narrow() ? -12.85f : -25.7f;
            r.pos = StartPlus(x, 3.5f, 0.0f);
            r.look = StartPlus(x, 3.5f, 15.0f);
            r.t = 0.0f;
            r.stage = 2;
        }
        break;
    case 2:
        if (++r.t >= static_cast<f32>(b)) {
            r.t = 0.0f;
            r.stage = 3;
        }
        break;
    case 3: {
        KZS_VECTOR at;
        s32 yaw;
        RaceStartPoint(RaceCourseMap, &at, &yaw);
        // The step times the stage's 7.027027 beats gives about 52 units, or 26 on the narrow
        // maps, so the slide runs from -25.7 to about +26.3 across the line.
        const f32 step = b > 0 ? (Narrow() ? 3.7f : 7.4f) / static_cast<f32>(b) : 0.0f;
        // Sideways: along the heading turned a quarter.
        const f32 dx = kzSin(yaw + 0x4000) * step, dz = kzCos(yaw + 0x4000) * step;
        r.pos.x += dx;
        r.pos.z += dz;
        r.look.x += dx;
        r.look.z += dz;
        if (++r.t >= 7.027027f * static_cast<f32>(b)) {
            r.t = 0.0f;
            r.stage = 4;
        }
        break;
    }
    case 4:
        if (++r.t >= 25.0f) {
            r.stage = 5;
            RaceTimeHudCreate();
            RaceMapManagerCreate();
            if (RaceType == 5) {
                for (s32 k = 2; k <= 5; k++)
                    if (RaceEntrants[k].task) {
                        RaceRankHudCreate(k);
                        RaceStaminaHudCreate(k);
                    }
            } else {
                RaceRankHudCreate(0);
                RaceStaminaHudCreate(0);
            }
            RaceMasterStateSet(2);
        }
        break;
    // The other records start from the introduction's last view, so a switch of record does not
    // jump to their placeholder positions. Their cell is still -1, so each takes cell 0 first.
    default:
        if (RaceType == 5) RaceCameraShown[0] = RandomEntrantRecord();
        for (RaceCameraRecord& c : RaceCameraRecords) {
            c.routine = RaceCameraFollow;
            c.stage = 0;
            c.stage2 = 0;
            if (&c != &r) {
                c.pos = r.pos;
                c.look = r.look;
                Write(c);
            }
        }
        break;
    }
    Write(r);
}

void ManagerExec(Task*) {
    for (s32 i = 0; i < RACE_CAMERA_RECORDS; i++)
        if (RaceCameraRecords[i].routine) RaceCameraRecords[i].routine(i);
    // Only race type 5 changes the shown record by itself, and not before the introduction has
    // ended, since until then the other records have no routine.
    if (RaceType != 5 || RaceCameraRecords[0].routine == Intro) return;
    if (RaceMasterState() >= 6) {
        RaceCameraShown[0] = 0;
        return;
    }
    // A cheering player's record is shown at the next 181-frame mark and puts the random switch
    // off for another 481 frames.
    g_switchFrames++;
    if (++g_requestFrames >= 181) {
        g_requestFrames = 0;
        if (RaceCameraRequest >= 0) {
            RaceCameraShown[0] = static_cast<s16>(RaceCameraRequest);
            RaceCameraRequest = -1;
            g_switchFrames = 0;
        }
    }
    if (g_switchFrames >= 481) {
        g_switchFrames = 0;
        RaceCameraShown[0] = RandomEntrantRecord();
    }
}

void ManagerDestruct(Task* task) {
    if (task == RaceCameraManager) RaceCameraManager = nullptr;
    RaceCamEditClose();
    RaceCamEditListsClear();
    for (s32 s = 0; s < CAMERA_SCREEN_MAX; s++) {
        // Only levels whose push succeeded are given back; resetting the entry keeps a level from
        // being released twice.
        if (g_levels[s] >= 0) CameraReleaseLevel(s, g_levels[s]);
        g_levels[s] = -1;
    }
}

u32 Swap(u32 v) {
    return kzSwap32(v);
}
} // namespace

s32 LoadRaceCameraFile(s32 camera) {
    // Clearing first makes a missing or short file read as an empty or shorter list, because a
    // zero first byte ends it.
    std::memset(RaceCameraBuffer, 0, sizeof RaceCameraBuffer);
    char name[48];
    std::snprintf(name, sizeof name, "PemuRaceCam%s.bin", RaceMapStem(camera));
    s32 size = 0;
    if (ResourceFileSizeGet(name, &size) != 0 || size <= 0) {
        GameLogWarn("race: no camera file \"%s\"; the camera stays where the introduction left it", name);
        return 0;
    }
    //! A file longer than the buffer is cut to the buffer rather than read past it.
    if (static_cast<u32>(size) > sizeof RaceCameraBuffer) {
        GameLogWarn("race: camera file \"%s\" is %d bytes, the first %u read", name, size,
                    static_cast<u32>(sizeof RaceCameraBuffer));
        u32 got = 0;
        void* whole = FileLoadNewSized(name, &got);
        if (!whole) return 0;
        std::memcpy(RaceCameraBuffer, whole, got < sizeof RaceCameraBuffer ? got : sizeof RaceCameraBuffer);
        FileFree(whole);
    } else {
        s32 got = 0;
        if (FileLoadWhole(name, &got, RaceCameraBuffer, sizeof RaceCameraBuffer) != 0) return 0;
    }
    // Bytes 0..7 of a cell stay as they are; its words from 8 on are big-endian.
    s32 valid = 0;
    bool ended = false;
    for (s32 i = 0; i < RACE_CAMERA_CELLS; i++) {
        u32* w = reinterpret_cast<u32*>(RaceCameraBuffer + i * RACE_CAMERA_CELL_BYTES);
        // Starting at word 2 skips the single-byte fields. All cells are swapped, including those
        // after the end of the list, but the position cells behind them stay in file order.
        for (s32 k = 2; k < RACE_CAMERA_CELL_BYTES / 4; k++)
            w[k] = Swap(w[k]);
        // Counting stops for good at the first zero byte: first bytes 1, 1, 0, 1 give 2.
        if (!ended && RaceCameraBuffer[i * RACE_CAMERA_CELL_BYTES] != 0) valid++;
        else ended = true;
    }
    return valid;
}

// Checks each cell up to the index, so a cell behind a gap cannot be reached. The pointer goes
// into the buffer, whose contents a reload or an editor save replaces.
const RaceCameraCell* RaceCameraCellAt(s32 index) {
    if (index < 0 || index >= RACE_CAMERA_CELLS) return nullptr;
    for (s32 i = 0; i <= index; i++)
        if (RaceCameraBuffer[i * RACE_CAMERA_CELL_BYTES] == 0) return nullptr;
    return reinterpret_cast<const RaceCameraCell*>(RaceCameraBuffer + index * RACE_CAMERA_CELL_BYTES);
}

bool RaceCameraFollowStep(s32 index, bool velocity) {
    RaceCameraRecord& r = RaceCameraRecords[index];
    Task* t = index >= 0 && index < RACE_ENTRANTS ? RaceEntrants[index].task : nullptr;
    if (!t || !t->data1) return false;
    // Looks one cell ahead and takes at most one per call. With triggers 0, 10 and 20 and progress
    // already at 25, three calls are needed to catch up.
    if (const RaceCameraCell* c = RaceCameraCellAt(r.cell + 1)) {
        if (RaceProgressOf(t) >= c->trigger) {
            r.cell++;
            r.lookMode = c->lookMode;
            r.look = c->look;
            r.posMode = c->posMode;
            r.pos = c->pos;
            // The cell's vel has two meanings: a velocity in move mode, an offset in parallel
            // mode. It is therefore stored in a different field for each.
            if (c->posMode == 1) {
                r.posVel = c->vel;
                r.posFrames = static_cast<s16>(c->frames);
            } else if (c->posMode == 2) {
                r.posOffset = c->vel;
            }
        }
    }
    if (r.lookMode == 1 && r.lookFrames > 0) {
        r.lookFrames--;
        r.look.x += r.lookVel.x;
        r.look.y += r.lookVel.y;
        r.look.z += r.lookVel.z;
    } else if (r.lookMode == 2) {
        r.look = t->data1->pos;
        r.look.y += 3.0f;
    }
    if (r.posMode == 1 && r.posFrames > 0 && velocity) {
        r.posFrames--;
        r.pos.x += r.posVel.x;
        r.pos.y += r.posVel.y;
        r.pos.z += r.posVel.z;
    } else if (r.posMode == 2) {
        // Must come after the look-at update above, or the camera would trail by a frame. A chased
        // creature at height 5 gives a look-at height of 8, and an offset of 4 puts the camera at
        // 12.
        r.pos = {r.look.x + r.posOffset.x, r.look.y + r.posOffset.y, r.look.z + r.posOffset.z};
    }
    Write(r);
    return true;
}

void RaceCameraFollow(s32 index) {
    RaceCameraFollowStep(index, true);
}

// Glides to the end position in about 500 frames when t starts at 0. Nothing here resets t, so a
// value left above 1 shows the end position at once.
void RaceCameraResults(s32 index) {
    RaceCameraRecord& r = RaceCameraRecords[index];
    r.t += 0.002f;
    if (r.t > 1.0f) r.t = 1.0f;
    r.pos = {-170.0f + 67.0f * r.t, -12.5f - 7.0f * r.t, -570.0f + 20.0f * r.t};
    r.look = {-175.0f, -12.5f, -570.0f};
    Write(r);
}

void RaceCameraManagerCreate(s32 camera) {
    if (RaceCameraManager) return;
    Task* t = StageTaskCreate(2, ManagerExec, "ALR_CameraManager");
    if (!t) return;
    t->dest = ManagerDestruct;
    RaceCameraManager = t;
    g_requestFrames = g_switchFrames = 0;
    RaceCameraRequest = -1;
    for (s32 s = 0; s < CAMERA_SCREEN_MAX; s++) {
        RaceCameraShown[s] = static_cast<s16>(2 * s);
        g_levels[s] = -1;
        if (!CameraViewPtr[s]) continue;
        const s32 level = CameraGetLevel(s) + 1;
        if (level < CAMERA_LEVELS && CameraPushUser(s, level, UserStep)) g_levels[s] = level;
    }
    for (s32 k = 0; k < RACE_CAMERA_RECORDS; k++) {
        RaceCameraRecord& r = RaceCameraRecords[k];
        // Clears the routine too, so the manager skips records 1 to 7 until the introduction hands
        // over.
        r = {};
        r.view.pos = {10.0f * static_cast<f32>(k), 7.5f, 21.0f};
        r.view.target = k == 2 ? KZS_VECTOR{0.0f, 0.0f, 50.0f} : KZS_VECTOR{0.0f, 20.0f, 0.0f};
        r.view.dist = 5.0f;
        r.pos = r.view.pos;
        r.look = r.view.target;
        r.index = static_cast<u8>(k);
        r.cell = -1;
    }
    RaceCameraRecords[0].routine = Intro;
    // The button is read once, here, so it has to go down in the very frame the manager is made.
    const bool edit = InGameDebug == 1 && PortPad[0] && (PortPad[0]->press & 0x200u) != 0;
    if (edit) RaceCameraRecords[0].routine = RaceCamEditFollow;
    RaceCamEditListsClear();
    RaceCamEdit.camera = camera;
    // The order matters: the lists are copied from the loaded buffer, and opening the editor takes
    // its start position from record 0, which is set up above.
    LoadRaceCameraFile(camera);
    RaceCamEditListsBuild();
    RaceCamMenuResult = 2;
    if (edit) RaceCamEditOpen();
}
