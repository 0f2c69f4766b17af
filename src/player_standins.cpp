// Weak stand-ins of the services the player rules call (see player_standins.h).
#include "src/player_standins.h"

#include "src/player.h"
#include "src/task.h"

__attribute__((weak)) void (*PlayerDamageHook)(s32) = nullptr;
__attribute__((weak)) u8 SpecialIdleFlag = 0;
__attribute__((weak)) s32 (*SpecialIdleHook)() = nullptr;

__attribute__((weak)) void PlayerIdleVoice(PlayerWork*, s32) {}
__attribute__((weak)) Task* FluteCreate(s32) {
    return nullptr;
}
__attribute__((weak)) Task* PSubCallSEWithWaitCreate(s32, s32) {
    return nullptr;
}
__attribute__((weak)) Task* PemunadeCreate(s32) {
    return nullptr;
}
__attribute__((weak)) void PlayerSplashSpawn(const KZS_VECTOR*, s32) {}

namespace {
// Ends the stand-in effect once its player's bit is gone.
template <u16 Bit> void EffectExec(Task* task) {
    const u8 p = task->data1 ? task->data1->index : 0;
    const PlayerWork* pw = p < PLAYER_MAX ? PlayerWorkTbl[p] : nullptr;
    if (!pw || !(pw->status & Bit)) TaskRetire(task);
}
Task* EffectTask(s32 player, TaskRoutine exec, const char* name) {
    Task* t = TaskSpawn(TASK_DATA1, 3, exec, name);
    if (t) t->data1->index = (u8)player;
    return t;
}
} // namespace

__attribute__((weak)) Task* NBarrierCreate(s32 player) {
    return EffectTask(player, EffectExec<PLWS_NBARRIER>, "NBarrier");
}
__attribute__((weak)) Task* TBarrierCreate(s32 player) {
    return EffectTask(player, EffectExec<PLWS_TBARRIER>, "TBarrier");
}
__attribute__((weak)) Task* MutekiCreate(s32 player) {
    return EffectTask(player, EffectExec<PLWS_INVINCIBLE>, "Muteki");
}
__attribute__((weak)) void CrashStarSpawn(s32) {}
__attribute__((weak)) void PowderSpawn(const KZS_VECTOR*, s32, const KZS_VECTOR*, s32) {}

__attribute__((weak)) PlayerWork* WalkerSetParam(PlayerWork* pw) {
    if (pw) pw->life = 10.0f;
    return pw;
}
