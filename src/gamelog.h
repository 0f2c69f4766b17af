// The game's warning line for bad data and misuse (a corrupt file, a bad free). It goes to the
// engine log under the module name "Game". Formats are always our own constants.
#pragma once

void GameLogWarn(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A loader's refusal of bad data in `file` (or of a record kind where the file is not known):
// at most one line a second for each file and reason (the format), through the engine's shared
// limiter, so a bad data set cannot flood the log.
void GameLogRefuse(const char* file, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
