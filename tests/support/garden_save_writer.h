// Garden save files for tests: a garden record with chosen creature slots, written as the game's
// garden save image ("SAVEDATA/TARVO2B__ALF": title, icon block, the record at 12352, zeros to
// 65,536 bytes) with a check block computed here, independently of the game's own check code.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "src/Pemu/al_garden_record.h"

class ResourceFolder;

// A zeroed record with free item regions (kind and area -1).
GardenRecord GardenRecordFixture();
// A child (kind 2) in the garden of the area, kindergarten seat 255, a marked gene block.
void GardenChildSlot(PemuSlot* slot, u8 area);
// The record's check block made valid (filler bytes 0x5A).
void GardenRecordSeal(GardenRecord* record);
// The file image of a sealed record.
std::string GardenSaveImageBytes(const GardenRecord& record);
// Seals the record and writes the garden save file into the resource folder; returns the image.
std::string GardenSaveFileWrite(ResourceFolder& res, GardenRecord record);
// The garden save file's path below the working folder.
extern const char GardenSaveFixturePath[];

// A creature palette file image ("GVPL" chunk): count 16-bit entries of the format (0, 1 or 2),
// stored big-endian after the 16-byte head.
std::string GardenPaletteBytes(u16 format, const std::vector<u16>& entries);
// The 5-6-5 entry the palette files of GardenPalettesWrite hold at colour c of palette slot s.
u16 GardenPaletteEntry(s32 slot, s32 colour);
// Writes the 39 creature palette files (format 1, 48 colours of GardenPaletteEntry each) into
// the resource folder, or through put(name below resource/gd_PC/, bytes).
void GardenPalettesWrite(const ResourceFolder& res);
void GardenPalettesWrite(const std::function<void(const std::string&, const std::string&)>& put);
