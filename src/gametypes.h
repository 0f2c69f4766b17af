// Basic types shared by all game code: the fixed-width integers (base/types.h), the task routine type and the
// bit-cast accessors used where a record slot holds another type than the one it declares.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/types.h"

// Game code is built for a 32-bit address space: file images keep pointers in 32-bit words.
static_assert(sizeof(void*) == 4, "the game code must be built with -m32");

struct Task;
typedef void (*TaskRoutine)(Task*);

// The program-wide empty routine: default exec, epilog and destructor.
void NullRoutine(Task* task);

// Reads a value of type To from the bytes of a slot of another type (same size).
template <class To, class From> inline To SlotAs(const From& slot) {
    static_assert(sizeof(To) == sizeof(From), "slot and value must have the same size");
    To value;
    std::memcpy(&value, &slot, sizeof(To));
    return value;
}

// Writes a value of type From into the bytes of a slot of another type (same size).
template <class From, class Slot> inline void SlotSet(Slot& slot, const From& value) {
    static_assert(sizeof(Slot) == sizeof(From), "slot and value must have the same size");
    std::memcpy(&slot, &value, sizeof(From));
}
