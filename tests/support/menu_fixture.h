// The menu mode's files for scenario tests: the module files of "ADVERTISE" and "OTHERPRINT",
// the texture archives of the title, the menus and the stage map (console archives, PRS), and a
// progress save file written as the program writes it. MenuFixtureReset puts the menu and save
// globals a test may have changed back to their start values.
#pragma once
#include "tests/support/resource_folder.h"

void MenuFixtureWrite(const ResourceFolder& res);
// Writes SaveImageBuf (with the live progress) as the save file of slot n; true when written.
// The save globals are left as at program start (no file chosen).
bool MenuFixtureSaveWrite(int n);
void MenuFixtureReset();
