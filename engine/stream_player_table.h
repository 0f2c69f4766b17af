// The stream-player table: the game's sound code keeps its stream players (music, voices and
// other streams) in three banks of slots here; the table also holds the stream-sound system that
// creates and owns those players. A lazily made singleton, initialised at start-up and shut down
// at exit.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/stream_sound.h"
#include "platform/system.h"

constexpr int kStreamBankSlots = 36;
constexpr int kStreamPlayerSlots = 3 * kStreamBankSlots;

class StreamPlayerTable {
  public:
    // The table, made on first use with its sound system (null only when no memory is left).
    static StreamPlayerTable* Instance();
    // Puts another table in place (tests; not owned); null makes the next Instance use the own one.
    static void InstanceSet(StreamPlayerTable* table);
    // The process's exit clean-up: ReleaseAll of the table when one was made (none is made for
    // it), with a log line.
    static void ExitRelease();

    StreamPlayerTable();
    ~StreamPlayerTable();
    StreamPlayerTable(const StreamPlayerTable&) = delete;
    StreamPlayerTable& operator=(const StreamPlayerTable&) = delete;

    // Initialises the sound system and clears the slots once; a second call does nothing. Without
    // a sound system (its allocation failed) the slots are cleared, one line is logged and the
    // table stays unready.
    void Init(plat::InstanceId instance, plat::WindowId window);
    // When initialised: clears the first bank, shuts the sound system down (releasing every
    // player it owns) and clears every slot that held one of them.
    void Shutdown();
    // At process end: releases the second bank's players and deletes the sound system; the
    // slots of the other banks that held its players are cleared.
    void ReleaseAll();

  private:
    // Clears every slot that holds a player of the sound system (before the system lets them go).
    void SystemSlotsClear();

  public:
    uint8_t ready = 0;                         // 1 after Init with a sound system, 0 after Shutdown
    StreamPlayer* players[kStreamPlayerSlots]; // slots 0-35, 36-71 and 72-107
    AdxSystem* adx = nullptr;                  // slot 108
    int32_t musicLevel = 0;                    // the game's current music level, tenths of a decibel
};

// Key offsets on this 32-bit build: the ready byte, the player slots and the sound system.
static_assert(offsetof(StreamPlayerTable, players) == 4);
static_assert(sizeof(void*) != 4 || offsetof(StreamPlayerTable, adx) == 4 + 108 * 4);
