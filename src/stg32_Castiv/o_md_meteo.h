// Stage 32's spinning meteor ("METEO"): bursts as soon as any player body touches it.
#pragma once

struct Task;

namespace stg32 {
void MeteoCreate(Task* task);
void MeteoBreakExec(Task* task);
void Meteo32Display(Task* task);
} // namespace stg32
