// The game's warning line for bad data and misuse (a corrupt file, a bad free). It goes to the
// engine log under the module name "Game". Formats are always our own constants.
#pragma once

void GameLogWarn(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
