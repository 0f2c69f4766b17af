// Music streams, jingles and voices: the "ADX_TaskLoop" task with the music state machine, the
// music requests, fades and jingles over stream player 0 of the port's stream-player table, the
// heard-music bits, and the voice channels over the stream kit's archive partition 30.
#include "src/adx.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/path.h"
#include "engine/resource_file.h"
#include "engine/device_warn_hooks.h"
#include "engine/stream_player_table.h"
#include "src/card.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/sound.h"
#include "src/story.h"
#include "src/task.h"

// Allocated by AdxTaskCreate and freed by AdxTaskDestroy. It is null while no music task exists,
// so the requests below test it before they do anything.
MusicState* MusicStatePtr = nullptr;
Task* AdxTask = nullptr;
u8 MusicOn = 1;
u8 VoiceOn = 1;
u8 VoiceLanguage = 1;
s32 VoiceArchiveLoaded = 0;
// -1 means no archive is loaded. It matches no language, so the next VoiceArchiveLoad tries again.
s32 VoiceArchiveLanguage = -1;
// The channel VoiceStart tried last; its next search begins with the other one.
s32 VoiceLastChannel = 0;
// One bit per entry of MusicNames, kept inside the progress data. The 20 bytes hold 160 bits, so
// the name table must not grow beyond 160 entries.
u8 (&MusicHeardBits)[20] = Progress.musicHeard;
// Holds 31 characters and the terminator; MusicSelectOrDefer cuts longer names.
char DeferredMusicName[32] = {};
u8 AdxOutputMono = 0;

s32 MusicTestOn = 0;

// The index of a name is its bit number in MusicHeardBits. Moving or inserting entries would hand
// bits already set to other tracks.
const char* const MusicNames[MUSIC_NAME_COUNT] = {
    "advsng_1.adx",
    "advsng_2.adx",
    "advsng_3.adx",
    "advsng_4.adx",
    "advsng_5.adx",
    "a_mine.adx",
    "boss_01.adx",
    "BOSS_02A.ADX",
    "BOSS_02B.ADX",
    "boss_03.adx",
    "boss_04.adx",
    "boss_05.adx",
    "boss_06.adx",
    "BOSS_07.ADX",
    "btl_ce.adx",
    "btl_hb.adx",
    "btl_ig.adx",
    "btl_mh.adx",
    "btl_opng.adx",
    "btl_pc.adx",
    "btl_rh.adx",
    "btl_sel.adx",
    "btl_so.adx",
    "btl_wb.adx",
    "btl_wj.adx",
    "pemu_g_bgm_d.adx",
    "pemu_g_bgm_h.adx",
    "pemu_g_bgm_n.adx",
    "pemu_g_born_c.adx",
    "pemu_g_born_d.adx",
    "pemu_g_born_d2.adx",
    "pemu_g_born_h.adx",
    "pemu_g_born_h2.adx",
    "pemu_g_born_hc.adx",
    "pemu_g_dance.adx",
    "pemu_g_dead.adx",
    "pemu_g_gate_open.adx",
    "pemu_g_new_garden.adx",
    "pemu_g_radicase1.adx",
    "pemu_g_radicase2.adx",
    "pemu_g_radicase3.adx",
    "pemu_g_radicase4.adx",
    "pemu_g_tv_cartoon.adx",
    "pemu_g_tv_drama.adx",
    "pemu_g_tv_sports.adx",
    "pemu_hall.adx",
    "PEMU_K_M.ADX",
    "pemu_k_m2.adx",
    "pemu_k_net_connect.adx",
    "pemu_k_net_fault.adx",
    "pemu_k_net_fine.adx",
    "pemu_k_sing_dark1.adx",
    "pemu_k_sing_dark2.adx",
    "pemu_k_sing_dark3.adx",
    "pemu_k_sing_hero1.adx",
    "pemu_k_sing_hero2.adx",
    "pemu_k_sing_hero3.adx",
    "pemu_l_m.adx",
    "pemu_new_garden.adx",
    "pemu_r_a.adx",
    "pemu_r_b.adx",
    "pemu_r_c.adx",
    "pemu_r_d.adx",
    "PEMU_R_E.ADX",
    "pemu_r_gate_open.adx",
    "pemu_r_h.adx",
    "pemu_r_item_get.adx",
    "pemu_r_j.adx",
    "continue.adx",
    "c_btl_ch.adx",
    "c_btl_cv.adx",
    "c_btl_dr.adx",
    "c_btl_gm.adx",
    "c_btl_ls.adx",
    "c_btl_sl.adx",
    "c_btl_wn.adx",
    "w_drel_1.adx",
    "w_drel_2.adx",
    "w_drel_5.adx",
    "C_CORE_6.ADX",
    "c_escap1.adx",
    "c_escap2.adx",
    "c_escap3.adx",
    "f_nick.adx",
    "f_errun.adx",
    "y_yorrik.adx",
    "t_skara.adx",
    "e000_sng.adx",
    "E006_SNG.ADX",
    "e019_sng.adx",
    "E021_SNG.ADX",
    "E027_SNG.ADX",
    "E028_SNG.ADX",
    "E101_SNG.ADX",
    "E106_SNG.ADX",
    "E111_SNG.ADX",
    "E112_SNG.ADX",
    "E119_SNG.ADX",
    "e127_sng.adx",
    "E130_SNG.ADX",
    "E205_SNG.ADX",
    "e207_sng.adx",
    "E208_SNG.ADX",
    "E210_SN1.ADX",
    "E210_SN2.ADX",
    "e350_sng.adx",
    "q_essar.adx",
    "p_alvane.adx",
    "t_olask.adx",
    "d_revan.adx",
    "g_fores.adx",
    "l_mora.adx",
    "u_maro.adx",
    "invncibl.adx",
    "item_get.adx",
    "i_gate.adx",
    "kart.adx",
    "n_nimbrel.adx",
    "j_uvaro1.adx",
    "m_harb2.adx",
    "c_stiv.adx",
    "z_intar.adx",
    "m_street.adx",
    "one_up.adx",
    "h_obbrin.adx",
    "p_hill.adx",
    "morrath.adx",
    "rndclear.adx",
    "r_hwy.adx",
    "speedup.adx",
    "s_hall.adx",
    "s_ocean.adx",
    "s_rail.adx",
    "t1_dravi.adx",
    "t1_tarvo.adx",
    "T2_CORVIN.ADX",
    "T2_VIREEN.ADX",
    "t3_druml.adx",
    "T3_GROTH.ADX",
    "T3_CORVIN.ADX",
    "T3_DRAVI.ADX",
    "T4_GROTH.ADX",
    "T4_VIREEN.ADX",
    "T4_TARVO.ADX",
    "t9_lirra.adx",
    "T9_DRUML.ADX",
    "T9_GROTH.ADX",
    "T9_CORVIN.ADX",
    "T9_VIREEN.ADX",
    "T9_DRAVI.ADX",
    "T9_TARVO.ADX",
    "timer.adx",
    "title.adx",
    "w_bed.adx",
    "k_runa.adx",
    "w_jungl.adx",
};

namespace {

const char kFile[] = "adx.cpp";
// Frames the voice archive may take to load before it counts as failed.
const int kArchiveWaitFrames = 600;
// Set once a clip went silent for want of the voice archive (one log line per failed load).
bool g_voiceSilentNoted = false;

// Default for VoiceArchiveWaitFrame, so that the load loop can call the hook without a null test.
void NoWaitFrame(s32) {}

// The caller owns the copy and gives it back through NameFree. The result is null for a null name
// and when memory runs out.
char* NameCopy(const char* name) {
    if (!name) return nullptr;
    const u32 n = (u32)std::strlen(name) + 1;
    char* copy = static_cast<char*>(MemAllocG(n, kFile, 90));
    if (copy) std::memcpy(copy, name, n);
    return copy;
}

// Takes the pointer by reference and clears it, so a second call on the same field does nothing.
void NameFree(char*& name) {
    if (name) MemFreeG(name, kFile, 96);
    name = nullptr;
}

// Case counts here, unlike in MusicNameEqual, and a null name equals nothing, not even another
// null.
bool SameName(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

// Music file names come from stage and event data: no way out of the music folder.
bool NameSafe(const char* name) {
    if (!name || !name[0] || name[0] == '/' || name[0] == '\\' || std::strstr(name, "..") ||
        std::strchr(name, ':') || std::strlen(name) > 255) {
        GameLogWarn("music: refused file name \"%s\"", name ? name : "(null)");
        return false;
    }
    return true;
}

std::string MusicPath(const char* name) {
    return PathNormalize(ResourcePath(std::string("ADX/") + name));
}

// Gives null until the table exists, is ready and has its ADX part; the helpers below then do
// nothing.
StreamPlayerTable* Table() {
    StreamPlayerTable* t = StreamPlayerTable::Instance();
    return t && t->ready && t->adx ? t : nullptr;
}

StreamPlayer* Stream(s32 n) {
    StreamPlayerTable* t = Table();
    if (!t || n < 0 || n >= kStreamPlayerSlots) return nullptr;
    return t->players[n];
}

// Stream operations are skipped while the music state has no player.
StreamPlayer* MusicPlayer() {
    // The pointer kept in the state serves as a flag only. The player is read from the table
    // again, so a slot emptied by StreamPlayerDestroy gives null.
    return MusicStatePtr && MusicStatePtr->player ? Stream(0) : nullptr;
}

s32 PlayerStatus(StreamPlayer* p) {
    return p ? p->GetStatus() : -1;
}

// Busy and Idle take states mapped by AdxStatusToState, not raw player statuses. Between them they
// cover each value that function returns.
bool Busy(s32 mapped) {
    return mapped == 2 || mapped == 3;
}
bool Idle(s32 mapped) {
    return mapped == -1 || mapped == 0 || mapped == 5;
}

void StopIfBusy() {
    StreamPlayer* p = MusicPlayer();
    if (p && Busy(AdxStatusToState(p->GetStatus()))) p->Stop();
}

// Called once a frame while a start is pending. A queued one-shot goes before the selected music.
// With a delay of 5, five calls count down and the sixth opens the file. With neither name set,
// the state stays pending until one arrives.
void MusicStartPending() {
    MusicState* ms = MusicStatePtr;
    if (ms->nextName) {
        if (ms->delay > 0) {
            --ms->delay;
            return;
        }
        ms->state = MUSIC_PLAYING;
        ms->delay = 0;
        MusicStreamPlay(ms->nextName);
        //! A one-shot is started without looping, so that its end is seen and the selected
        //! music comes back.
        if (StreamPlayer* p = MusicPlayer()) {
            p->Start(0);
            p->SetVolume(0.65f);
        }
        // The name passes from nextName to playingOneShot without a copy. The old one-shot name is
        // freed first, and nextName is cleared so that the string has one owner.
        NameFree(ms->playingOneShot);
        ms->playingOneShot = ms->nextName;
        ms->nextName = nullptr;
    } else if (ms->fileName) {
        if (ms->delay > 0) {
            --ms->delay;
            return;
        }
        ms->state = MUSIC_PLAYING;
        ms->delay = 0;
        MusicStreamPlay(ms->fileName);
        // In the music test the selected track is started without looping; otherwise
        // StreamPlayerStart loops it.
        if (!MusicTestOn) {
            StreamPlayerStart(0);
        } else if (StreamPlayer* p = MusicPlayer()) {
            p->Start(0);
            p->SetVolume(0.65f);
        }
        // From here the selected music plays, so no one-shot is on record. A jingle task still
        // watching sees by this that its jingle is over.
        NameFree(ms->playingOneShot);
    }
}

// Starts a pending track at once instead of waiting out the delay. The pause functions need this:
// MusicVoicesPause overwrites the state, and a start still pending then would be lost, since
// resuming sets MUSIC_PLAYING and opens no file.
void StartPendingNow() {
    if (MusicStatePtr->state != MUSIC_START_PENDING) return;
    MusicStatePtr->delay = 0;
    MusicStartPending();
}

// The level comes from the table, where MusicSetVolume stores it after clamping. -999 stands for
// no player.
s32 CurrentLevel() {
    StreamPlayerTable* t = Table();
    return t && t->players[0] ? t->musicLevel : -999;
}

// Blocks until the archive is loaded, has failed or has used up its frames. The wait hook runs
// once per pass, up to 600 times. An archive already loaded in the current language is kept.
void VoiceArchiveLoad() {
    if (VoiceArchiveLoaded && VoiceArchiveLanguage == (s32)VoiceLanguage) return;
    plat::StreamKit& kit = plat::StreamKitInstance();
    const std::string path =
        PathNormalize(ResourcePath(VoiceLanguage == 0 ? "event_adx.afs" : "event_adx_e.afs"));
    kit.PartitionLoad(VOICE_PARTITION, path.c_str());
    for (int frame = 0;; ++frame) {
        const plat::PartitionState st = kit.PartitionStatus(VOICE_PARTITION);
        if (st == plat::PartitionState::Loaded) {
            VoiceArchiveLanguage = VoiceLanguage;
            VoiceArchiveLoaded = 1;
            return;
        }
        if (st == plat::PartitionState::Failed || frame >= kArchiveWaitFrames) {
            // A line is logged here for a timeout only, not for a load the kit itself reports as
            // failed.
            if (st != plat::PartitionState::Failed)
                GameLogWarn("voice: archive %s never loaded", path.c_str());
            VoiceArchiveLanguage = -1;
            VoiceArchiveLoaded = 0;
            g_voiceSilentNoted = false;
            return;
        }
        VoiceArchiveWaitFrame((s32)st);
    }
}

// The music stream or a voice channel reports an error of the stream kit.
bool StreamReadFault(const MusicState* ms) {
    plat::StreamKit& kit = plat::StreamKitInstance();
    const StreamPlayer* music = Stream(0);
    if (music && music->handle && kit.State(music->handle) == plat::StreamState::Error) return true;
    for (const VoiceChannel& ch : ms->voice)
        if (ch.handle && kit.State(ch.handle) == plat::StreamState::Error) return true;
    return false;
}

void VoicesStep(MusicState* ms) {
    plat::StreamKit& kit = plat::StreamKitInstance();
    for (VoiceChannel& ch : ms->voice) {
        // VoicePauseAll sets the state to 4, so a clip queued during a pause waits here until
        // VoiceResumeAll sets it back to 1.
        if (!ch.handle || ch.state != 1) continue;
        if (ch.clip >= 0) {
            // Without the archive the clip stays silent: started on the handle it would end in a
            // stream error, which shows the device warning and stops the music.
            // A clip the archive has no entry for stays silent too (an archive shorter than the
            // game's clips), with one line per clip.
            const s32 entries = VoiceArchiveLoaded ? kit.PartitionEntries(VOICE_PARTITION) : -1;
            if (VoiceArchiveLoaded && ch.clip < entries) {
                kit.StartArchived(ch.handle, VOICE_PARTITION, ch.clip);
            } else if (VoiceArchiveLoaded) {
                GameLogRefuse("voice", "voice: clip %d is not in the voice archive (%d clips); it stays silent",
                              (int)ch.clip, (int)entries);
            } else if (!g_voiceSilentNoted) {
                g_voiceSilentNoted = true;
                GameLogWarn("voice: no voice archive loaded; clip %d and later clips stay silent", (int)ch.clip);
            }
            // The request is used up whether or not the clip could be started, so each VoiceStart
            // leads to one attempt.
            ch.clip = -1;
        }
        const s32 status = (s32)kit.State(ch.handle);
        // -1 means nothing has been seen on this channel yet. A first status of 0 does not replace
        // it; any other status does.
        if (!(status == 0 && ch.lastStatus == -1)) ch.lastStatus = status;
        kit.VolumeSet(ch.handle, 0); // the voice level
    }
}

void JingleTaskExec(Task* task);
void JingleTaskDestroy(Task* task);

// The task's user word holds its own copy of the jingle name, freed by JingleTaskDestroy.
char* JingleName(Task* task) {
    return SlotAs<char*>(task->userWord);
}

// Plays nothing itself; it watches until its jingle is neither waiting nor playing and then
// retires, which lets the destructor bring the selected music back.
void JingleTaskExec(Task* task) {
    const char* name = JingleName(task);
    MusicState* ms = MusicStatePtr;
    if (!name || !ms) {
        TaskRetire(task);
        return;
    }
    const s32 st = MusicStatus();
    if (Idle(st)) {
        // During the start delay the stream is idle although the jingle is still to come. The task
        // therefore stays as long as nextName carries its name.
        if (!ms->nextName || !SameName(ms->nextName, name)) TaskRetire(task);
    } else if (Busy(st)) {
        // Another one-shot, or the selected music, is playing now, so this jingle was replaced.
        if (ms->state == MUSIC_PLAYING && !SameName(ms->playingOneShot, name)) TaskRetire(task);
    }
}

void JingleTaskDestroy(Task* task) {
    char* name = JingleName(task);
    MusicState* ms = MusicStatePtr;
    if (name && ms) {
        // The jingle was the last one-shot started, so the selected music is asked for again. If
        // jingle B is already queued when A's task ends, B is not lost: MusicStart sets the delay
        // back to 5, and MusicStartPending takes nextName before the selected music.
        if (SameName(ms->playingOneShot, name)) {
            MusicStart();
        } else if (SameName(ms->nextName, name)) {
            // The jingle had not started yet. Its name must go first, or MusicStartPending would
            // still play it ahead of the selected music.
            NameFree(ms->nextName);
            MusicStart();
        }
    }
    if (name) MemFreeG(name, kFile, 280);
    SlotSet(task->userWord, (char*)nullptr);
}

} // namespace

void (*VoiceArchiveWaitFrame)(s32 status) = NoWaitFrame;

// ---- Task ----

Task* AdxTaskCreate() {
    if (AdxTask) return AdxTask;
    Task* t = TaskSpawn(0, 0, AdxTaskExec, "ADX_TaskLoop");
    if (!t) return nullptr;
    t->dest = AdxTaskDestroy;
    // Registered before the allocations because AdxTaskDestroy ignores any other task. If memory
    // runs out, the release below can then free what was already allocated.
    AdxTask = t;
    // The zeroed block matters: names, handles and buffers not yet set are null, and the
    // destructor skips them.
    MusicState* ms = static_cast<MusicState*>(MemCallocG(1, sizeof(MusicState), kFile, 300));
    MusicStatePtr = ms;
    bool ok = ms != nullptr;
    if (ok) {
        ms->work = MemAllocG(MUSIC_WORK_SIZE, kFile, 304);
        ok = ms->work != nullptr;
        for (VoiceChannel& ch : ms->voice) {
            ch.playBuffer = MemAllocG(VOICE_PLAY_BUFFER_SIZE, kFile, 307);
            ch.headerBuffer = MemAllocG(VOICE_HEADER_BUFFER_SIZE, kFile, 308);
            ok = ok && ch.playBuffer && ch.headerBuffer;
        }
    }
    if (!ok) {
        GameLogWarn("music: no memory for the music task");
        TaskRelease(t);
        return nullptr;
    }
    AdxTask = nullptr; // AdxTaskInit takes it
    AdxTaskInit(t);
    return AdxTask;
}

void AdxTaskRelease() {
    if (AdxTask) TaskRelease(AdxTask);
}

void AdxTaskInit(Task* task) {
    // There is one music task at a time; a second one is released and the first stays in charge.
    if (AdxTask && AdxTask != task) {
        TaskRelease(task);
        return;
    }
    AdxTask = task;
    MusicState* ms = MusicStatePtr;
    if (!ms) return;
    VoiceArchiveLoad();

    plat::StreamKit& kit = plat::StreamKitInstance();
    for (VoiceChannel& ch : ms->voice) {
        ch.handle = kit.Create(1, ch.playBuffer, VOICE_PLAY_BUFFER_SIZE);
        if (ch.handle) kit.HeaderBufferSet(ch.handle, ch.headerBuffer, VOICE_HEADER_BUFFER_SIZE);
    }

    // Without a selected name this makes an empty player, which MusicStreamPlay later opens on a
    // file.
    MusicStreamCreate(ms->fileName, 0);
    ms->player = Stream(0);
    ms->lastStatus = -1;
    if (ms->player) {
        ms->level = SoundMono == 1 ? MUSIC_LEVEL_MONO : 0;
        MusicSetVolume(ms->level);
    }
    for (VoiceChannel& ch : ms->voice) {
        if (!ch.handle) continue;
        kit.OutputChannelsSet(ch.handle, 1);
        kit.VolumeSet(ch.handle, ch.volume);
    }
    // The delay is still 0 in a fresh state, so the first name given by MusicSelect starts on the
    // next frame, even without MusicStart.
    ms->state = MUSIC_START_PENDING;
    for (VoiceChannel& ch : ms->voice) {
        ch.state = 1;
        ch.clip = -1;
        ch.lastStatus = -1;
    }
}

void AdxTaskExec(Task*) {
    MusicState* ms = MusicStatePtr;
    if (!ms) return;
    if (ms->player) {
        // A requested fade waits until the start is done and the pause is over. Taken earlier, it
        // would replace the pending or paused state, and the start would be lost.
        if (ms->pendingState && ms->state != MUSIC_START_PENDING && ms->state != MUSIC_PAUSED) {
            ms->state = (u8)ms->pendingState;
            ms->pendingState = 0;
        }
        switch (ms->state) {
        case MUSIC_START_PENDING:
            MusicStartPending();
            break;
        case MUSIC_FADING_IN: {
            const s32 cur = CurrentLevel();
            // Raises the level by 8 a frame and lands exactly on the target. From -20 to 0 it sets
            // -12, then -4; the next step would reach 4, so it sets 0 and the state returns to
            // playing.
            if (cur + 8 < ms->level) {
                MusicSetVolume(cur + 8);
            } else {
                MusicSetVolume(ms->level);
                ms->state = MUSIC_PLAYING;
            }
            break;
        }
        case MUSIC_FADING_OUT: {
            const s32 cur = CurrentLevel();
            // Falls by 8 a frame. MusicSetVolume clamps the last step to the floor, and the frame
            // after that stops the stream.
            if (cur > MUSIC_LEVEL_FLOOR) {
                MusicSetVolume(cur - 8);
            } else {
                MusicSetVolume(-999);
                MusicStop();
            }
            break;
        }
        default:
            break;
        }
        const s32 status = PlayerStatus(Stream(0));
        // As with the voices, the initial -1 is kept until a status other than the idle 2 appears.
        if (!(status == 2 && ms->lastStatus == -1)) ms->lastStatus = status;
    }
    // Runs without a music player too, so voices do not depend on the music stream.
    VoicesStep(ms);
    //! A music or voice stream that reports a read error shows the device warning through the
    //! hooks; its kind stops the music and voices, which ends the error.
    if (StreamReadFault(ms)) DeviceWarnThroughHooks(DEVWARN_KIND_STREAM);
}

void AdxTaskDestroy(Task* task) {
    if (task != AdxTask) return;
    MusicState* ms = MusicStatePtr;
    if (ms) {
        if (StreamPlayer* p = Stream(0)) p->Stop();
        NameFree(ms->fileName);
        NameFree(ms->nextName);
        NameFree(ms->playingOneShot);
        StreamPlayerDestroy(0);
        if (ms->work) MemFreeG(ms->work, kFile, 398);
        // Needs MusicStatePtr, which is why the pointer is cleared only at the end.
        VoiceStopAll();
        plat::StreamKit& kit = plat::StreamKitInstance();
        for (VoiceChannel& ch : ms->voice) {
            // The stream was created on these buffers, so it is stopped and destroyed before they
            // are freed.
            if (ch.handle) {
                kit.Stop(ch.handle);
                kit.Destroy(ch.handle);
            }
            ch.handle = 0;
            if (ch.playBuffer) MemFreeG(ch.playBuffer, kFile, 407);
            if (ch.headerBuffer) MemFreeG(ch.headerBuffer, kFile, 408);
        }
        MemFreeG(ms, kFile, 410);
    }
    MusicStatePtr = nullptr;
    AdxTask = nullptr;
}

// ---- Music requests ----

void MusicSelect(const char* name) {
    MusicState* ms = MusicStatePtr;
    if (!ms) return;
    NameFree(ms->fileName);
    ms->fileName = NameCopy(name);
}

void MusicStart() {
    MusicState* ms = MusicStatePtr;
    if (!ms) return;
    // Marked before the MusicOn test, so a track counts as heard even with music switched off.
    MusicMarkHeard(nullptr);
    if (!MusicOn) return;
    StopIfBusy();
    if (ms->fileName) {
        ms->state = MUSIC_START_PENDING;
        ms->delay = 5;
    }
}

// Asking for the track already selected does nothing, so it plays on instead of starting over.
void MusicChange(const char* name) {
    MusicState* ms = MusicStatePtr;
    if (!ms || !name || SameName(ms->fileName, name)) return;
    MusicSelect(name);
    MusicStart();
}

void MusicSelectOrDefer(const char* name) {
    if (!MusicStatePtr) return;
    // On a listed story stage the name is only stored in DeferredMusicName and nothing starts
    // here; a null name is stored as an empty string.
    if (StoryStageListed()) {
        std::strncpy(DeferredMusicName, name ? name : "", sizeof(DeferredMusicName) - 1);
        DeferredMusicName[sizeof(DeferredMusicName) - 1] = '\0';
        return;
    }
    MusicSelect(name);
    MusicStart();
}

// Queues a one-shot in front of the selected music. fileName is untouched, so MusicStart can
// return to it afterwards.
void MusicPlayNow(const char* name) {
    MusicState* ms = MusicStatePtr;
    if (!ms || !MusicOn || !ms->player) return;
    StopIfBusy();
    MusicSetNext(name);
    ms->state = MUSIC_START_PENDING;
    ms->delay = 5;
}

void MusicSetNext(const char* name) {
    MusicState* ms = MusicStatePtr;
    if (!ms) return;
    NameFree(ms->nextName);
    ms->nextName = NameCopy(name);
}

void MusicRestart() {
    MusicState* ms = MusicStatePtr;
    if (!ms) return;
    // With the one-shot forgotten, a jingle task that ends now no longer finds its name and does
    // not ask for a second restart.
    NameFree(ms->playingOneShot);
    MusicStart();
}

void MusicStop() {
    if (StreamPlayer* p = MusicPlayer()) p->Stop();
}

void MusicPause() {
    MusicState* ms = MusicStatePtr;
    if (!ms) return;
    if (ms->player) StartPendingNow();
    // Acts only on playing music, while MusicVoicesPause pauses from whatever state it finds.
    // Stream 1 is paused as well; MusicSecondStreamResume is its counterpart.
    if (ms->state == MUSIC_PLAYING) {
        if (StreamPlayer* p = MusicPlayer()) p->Pause();
        if (MusicPlayer()) {
            if (StreamPlayer* p1 = Stream(1)) p1->Pause();
        }
        ms->state = MUSIC_PAUSED;
    }
}

void MusicResume() {
    MusicState* ms = MusicStatePtr;
    if (!ms) return;
    if (StreamPlayer* p = MusicPlayer()) p->Resume();
    ms->state = MUSIC_PLAYING;
}

void MusicVoicesPause() {
    MusicState* ms = MusicStatePtr;
    if (!ms) return;
    if (ms->player) StartPendingNow();
    if (StreamPlayer* p = MusicPlayer()) p->Pause();
    ms->state = MUSIC_PAUSED;
    VoicePauseAll();
}

void MusicVoicesResume() {
    MusicState* ms = MusicStatePtr;
    if (!ms) return;
    if (StreamPlayer* p = MusicPlayer()) p->Resume();
    ms->state = MUSIC_PLAYING;
    VoiceResumeAll();
}

void MusicFadeIn(s32 level) {
    MusicState* ms = MusicStatePtr;
    if (!ms) return;
    MusicSetVolume(-999);
    ms->pendingState = MUSIC_FADING_IN;
    // Levels are zero or negative, so a positive one counts as 0. Mono output lowers the target by
    // 55: -30 becomes -85.
    s32 target = level < 0 ? level : 0;
    if (SoundMono == 1) target -= 55;
    ms->level = target;
    if (ms->state == MUSIC_START_PENDING || ms->state == MUSIC_PLAYING) MusicSetVolume(target);
}

// Leaves only a request; AdxTaskExec takes it up once no start is pending and the music is not
// paused.
void MusicFadeOut() {
    if (MusicStatePtr) MusicStatePtr->pendingState = MUSIC_FADING_OUT;
}

void MusicSetVolume(s32 level) {
    StreamPlayerTable* t = Table();
    if (!t || !t->players[0]) return;
    if (level < MUSIC_LEVEL_FLOOR) level = MUSIC_LEVEL_FLOOR;
    if (level > 0) level = 0;
    t->musicLevel = level;
    // The level is in tenths of a decibel, with 0.65 as full amplitude. Level 0 gives 0.65; level
    // -60 is -6 dB, a factor of about 0.501, and gives about 0.326.
    const f64 amplitude = std::pow(10.0, ((f64)level / 10.0) / 20.0) * 0.65;
    t->players[0]->SetVolume((f32)amplitude);
}

s32 MusicStatus() {
    return AdxStatusToState(PlayerStatus(MusicPlayer()));
}

s32 MusicBusy() {
    return Busy(MusicStatus()) ? 1 : 0;
}

// Reduces raw statuses to what Busy and Idle test: 3, 4 and 6 come out busy, while 0 to 2, 5 and
// unknown values come out idle.
s32 AdxStatusToState(s32 status) {
    switch (status) {
    case 0:
    case 1:
    case 2:
        return 0;
    case 3:
        return 2;
    case 4:
    case 6:
        return 3;
    case 5:
        return 5;
    default:
        return -1;
    }
}

void JingleStart(const char* name) {
    MusicMarkHeard(name);
    if (!MusicOn || !AdxTask || !name) return;
    // Level 2 is the task list that JingleTasksRelease searches, so the two must agree.
    Task* t = TaskSpawn(0, 2, JingleTaskExec, "JingleTask");
    if (!t) return;
    t->dest = JingleTaskDestroy;
    // The task keeps its own copy because MusicPlayNow's copy moves through the music state and is
    // freed there.
    char* copy = NameCopy(name);
    SlotSet(t->userWord, copy);
    if (!copy) TaskRetire(t);
    MusicPlayNow(name);
}

// Each release changes the ring of tasks, so the search starts again from the head. The guard ends
// it after 256 releases.
void JingleTasksRelease() {
    for (s32 guard = 0; guard < 256; guard++) {
        Task* found = nullptr;
        if (Task* head = TaskLevelHeads[2]) {
            Task* t = head;
            do {
                // A jingle that has ended itself waits for its release with its destructor.
                if (t->dest == JingleTaskDestroy) found = t;
                t = t->next;
            } while (!found && t && t != head);
        }
        if (!found) return;
        TaskRelease(found);
    }
}

bool MusicNameEqual(const char* a, const char* b) {
    if (!a || !b) return false;
    for (;; ++a, ++b) {
        s32 ca = (u8)*a, cb = (u8)*b;
        // Adding 32 turns capitals into small letters: 'A' (65) becomes 97. Digits, dots and
        // underscores shift too, but equally on both sides, so "BOSS_07.ADX" equals "boss_07.adx".
        if (ca <= 96) ca += 32;
        if (cb <= 96) cb += 32;
        if (ca != cb) return false;
        if (!*a) return true;
    }
}

// Null stands for the selected music. A name missing from the table is ignored.
void MusicMarkHeard(const char* name) {
    if (!name) name = MusicStatePtr ? MusicStatePtr->fileName : nullptr;
    if (!name) return;
    for (s32 i = 0; i < MUSIC_NAME_COUNT; ++i) {
        if (MusicNameEqual(MusicNames[i], name)) {
            // btl_pc.adx has index 19, which is byte 2, bit 3.
            MusicHeardBits[i / 8] |= (u8)(1u << (i % 8));
            return;
        }
    }
}

s32 MusicHeard(const char* name) {
    if (!name) return 0;
    for (s32 i = 0; i < MUSIC_NAME_COUNT; ++i) {
        // Returns the masked bit, not 1: index 19 gives 8 when heard. Callers should test for
        // non-zero.
        if (MusicNameEqual(MusicNames[i], name)) return MusicHeardBits[i / 8] & (1u << (i % 8));
    }
    return 0;
}

void MusicLevelSet(s32 level) {
    MusicState* ms = MusicStatePtr;
    if (!ms) return;
    // Also becomes the target of a fade-in already running. It is applied at once only while the
    // music is pending or playing.
    ms->level = level;
    if ((ms->state == MUSIC_START_PENDING || ms->state == MUSIC_PLAYING) && ms->player) MusicSetVolume(level);
}

// Unlike MusicResume, leaves the state alone when there is no player.
void MusicResumeIfReady() {
    MusicState* ms = MusicStatePtr;
    if (!ms || !MusicPlayer()) return;
    MusicPlayer()->Resume();
    ms->state = MUSIC_PLAYING;
}

void MusicSecondStreamResume() {
    if (StreamPlayer* p = Stream(1)) p->Resume();
    if (MusicStatePtr) MusicStatePtr->state = MUSIC_PLAYING;
}

void AdxOutputMonoSet(u8 mono) {
    AdxOutputMono = mono ? 1 : 0;
}

// ---- Stream helpers ----

void MusicStreamCreate(const char* name, s32 n) {
    StreamPlayerTable* t = Table();
    if (!t || n < 0 || n >= kStreamPlayerSlots) return;
    // The old player goes first, so a refused name leaves the slot empty.
    if (t->players[n]) StreamPlayerDestroy(n);
    if (name) {
        if (!NameSafe(name)) return;
        t->players[n] = t->adx->CreatePlayer(MusicPath(name).c_str(), nullptr);
    } else {
        t->players[n] = t->adx->CreateEmptyPlayer();
    }
}

void MusicStreamPlay(const char* name) {
    StreamPlayer* p = Stream(0);
    if (!p) return;
    // A refused name plays nothing, as a missing file does: the track opened before is closed,
    // so that the start that follows does not play it again.
    if (!NameSafe(name)) {
        p->Close();
        return;
    }
    p->Open(MusicPath(name).c_str(), nullptr, 0);
}

void StreamPlayerStart(s32 n) {
    StreamPlayer* p = Stream(n);
    if (!p) return;
    p->Start(STREAM_START_LOOP);
    p->SetVolume(0.65f);
}

void StreamPlayerStop(s32 n) {
    if (StreamPlayer* p = Stream(n)) p->Stop();
}

// Closes the file but keeps the player in its slot for another open; StreamPlayerDestroy gives the
// player itself back.
void StreamPlayerRelease(s32 n) {
    if (StreamPlayer* p = Stream(n)) p->Close();
}

void StreamPlayerDestroy(s32 n) {
    StreamPlayerTable* t = Table();
    if (!t || n < 0 || n >= kStreamPlayerSlots || !t->players[n]) return;
    t->players[n]->Close();
    t->adx->ReleasePlayer(t->players[n]);
    t->players[n] = nullptr;
}

// ---- Voices ----

bool VoiceChannelAccepts(s32 k, s8 cls) {
    if (k < 0 || k >= VOICE_CHANNEL_COUNT || !MusicStatePtr) return false;
    const VoiceChannel& ch = MusicStatePtr->voice[k];
    if (ch.lastStatus == -1 || ch.lastStatus == 0 || ch.lastStatus == 5) return true;
    // The playing clip's class decides. Class 0 yields to nothing and class 1 to class 0. Classes
    // 2 and 3 yield to 0, 1 and their own class, but not to each other.
    switch (ch.cls) {
    case 0:
        return false;
    case 1:
        return cls == 0;
    case 2:
        return cls == 0 || cls == 1 || cls == 2;
    case 3:
        return cls == 0 || cls == 1 || cls == 3;
    default:
        return true;
    }
}

// Only queues the clip; VoicesStep starts it. After channel 0 the search tries 1, 0 and 1 again.
// Returns the channel, or -1 when voices are off or both channels refuse.
s32 VoiceStart(s8 cls, s32 clip) {
    if (!VoiceOn) return -1;
    s32 k = VoiceLastChannel;
    for (int attempt = 0; attempt < 3; ++attempt) {
        k = k == 0 ? 1 : 0; // channels 0 and 1 alternate; 2 is never chosen
        if (VoiceChannelAccepts(k, cls)) {
            VoiceChannel& ch = MusicStatePtr->voice[k];
            ch.clip = clip;
            ch.state = 1;
            ch.cls = cls;
            VoiceLastChannel = k;
            return k;
        }
    }
    VoiceLastChannel = k;
    return -1;
}

s32 VoiceStartDefault(s32 clip) {
    return VoiceStart(2, clip);
}

void VoiceStop(s32 k) {
    if (k < 0 || k >= VOICE_CHANNEL_COUNT || !MusicStatePtr) return;
    const plat::StreamHandle h = MusicStatePtr->voice[k].handle;
    plat::StreamKit& kit = plat::StreamKitInstance();
    if (h && kit.State(h) != plat::StreamState::Stopped) kit.Stop(h);
}

// Stops channels 0 and 1, the two VoiceStart uses, unless they play a clip of class 0 to 2. A
// playing class 3 clip is therefore cut off.
void VoicesGiveWay() {
    if (!MusicStatePtr) return;
    for (s32 k = 0; k < 2 && k < VOICE_CHANNEL_COUNT; k++) {
        const VoiceChannel& ch = MusicStatePtr->voice[k];
        const bool playing = ch.lastStatus < -1 || (ch.lastStatus > 0 && ch.lastStatus != 5);
        if (playing && ch.cls >= 0 && ch.cls <= 2) continue;
        VoiceStop(k);
    }
}

// Class 3 replaces an earlier class 3 clip but not one of class 0 to 2. If both channels play such
// clips, the result is -1.
s32 VoicePlayOver(s32 clip) {
    VoicesGiveWay();
    return VoiceStart(3, clip);
}

void VoiceStopAll() {
    for (s32 k = 0; k < VOICE_CHANNEL_COUNT; ++k)
        VoiceStop(k);
}

void VoicePauseAll() {
    if (!MusicStatePtr) return;
    plat::StreamKit& kit = plat::StreamKitInstance();
    for (VoiceChannel& ch : MusicStatePtr->voice) {
        if (!ch.handle) continue;
        kit.Pause(ch.handle, true);
        // State 4 keeps VoicesStep from starting queued clips or updating the status during the
        // pause.
        ch.state = 4;
    }
}

void VoiceResumeAll() {
    if (!MusicStatePtr) return;
    plat::StreamKit& kit = plat::StreamKitInstance();
    for (VoiceChannel& ch : MusicStatePtr->voice) {
        if (!ch.handle) continue;
        kit.Pause(ch.handle, false);
        ch.state = 1;
    }
}
