// The creature's genes: the 164-byte gene block of a slot, its rolls for new eggs and children,
// its expression into a new creature's values, breeding, rebirth, the evolution step and the
// blocks of creatures that arrive through the link.
#include <algorithm>
#include <cstring>

#include "src/Pemu/al_garden_record.h"
#include "src/Pemu/pemu.h"
#include "src/gamelog.h"

namespace {
u8 RandomAllele(const u8* genes, s32 offset) {
    return PemuRand() < 0.5f ? genes[offset] : genes[offset + 1];
}

// The cast truncates toward zero, so a scale of 4.9999 gives 0 to 4 even for a roll of 1.0. A
// negative scale gives zero or less, and callers subtract that to count upward.
s32 RandInt(f32 scale) {
    return static_cast<s32>(PemuRand() * scale);
}

// With both alleles equal, a random pick can't change the outcome, and a child is sure to get the
// value from this parent.
void SetPair(u8* genes, s32 offset, s32 value) {
    genes[offset] = genes[offset + 1] = static_cast<u8>(value);
}

// New creatures hold multiples of 40 here, so only -80 falls in class 0 and only 80 in class 2;
// -40, 0 and 40 share class 1.
s32 PersonalityClass(s32 value) {
    if (value < -45) return 0;
    return value < 45 ? 1 : 2;
}

const u8 kLookTableA[27] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 4, 0, 0, 4, 10, 10, 10, 9, 0, 4, 0, 4, 4};
const u8 kLookTableB[27] = {0, 0, 4, 8, 0, 4, 0, 0, 3, 0, 1, 1, 0, 0, 0, 0, 3, 3, 0, 1, 1, 0, 4, 4, 3, 3, 3};

// Stat grades dealt by the second scheme: 1, 2 or 3, both alleles equal.
void StatsEven(u8* genes, s32 first, s32 last) {
    // The negative scale yields 0, -1 or -2, so the subtraction gives 1 to 3.
    for (s32 i = first; i <= last; ++i) SetPair(genes, PEMU_GENE_STATS + i * 2, 1 - RandInt(-2.9999f));
}

// The stat, life, personality and taste rolls shared by new blocks and the second link block.
void RollStats(u8* genes) {
    const f32 r = PemuRand();
    if (r < 0.33f) {
        u8 grades[5] = {0, 1, 2, 3, 4};
        // Swapping only reorders the five grades, so these stats always total 10, with each grade
        // dealt once.
        for (s32 n = 0; n < 10; ++n) std::swap(grades[RandInt(4.9999f)], grades[RandInt(4.9999f)]);
        for (s32 i = 0; i < 5; ++i) SetPair(genes, PEMU_GENE_STATS + i * 2, grades[i]);
        StatsEven(genes, 5, 7);
    } else if (r < 0.66f) {
        StatsEven(genes, 0, 7);
    } else {
        // Deals 14 points one by one over eight stats. A stat already at 5 is drawn again without
        // using up a point. The pairs must start at zero, so callers clear the block first.
        for (s32 dealt = 0; dealt < 14;) {
            u8* pair = genes + PEMU_GENE_STATS + RandInt(7.9999f) * 2;
            if (pair[0] >= 5) continue;
            ++pair[0];
            ++pair[1];
            ++dealt;
        }
    }
}

void RollLife(u8* genes) {
    genes[PEMU_GENE_LIFE] = static_cast<u8>(RandInt(9.9999f));
    genes[PEMU_GENE_LIFE + 1] = static_cast<u8>(RandInt(9.9999f));
}

void RollMind(u8* genes) {
    for (s32 i = 0; i < 26; ++i) genes[PEMU_GENE_PERSONALITY + i] = static_cast<u8>(RandInt(4.9999f));
    for (s32 i = 0; i < 6; ++i) genes[PEMU_GENE_TASTES + i] = static_cast<u8>(RandInt(5.9999f));
}

s32 MaxLife(const u8* genes) {
    return std::max(genes[PEMU_GENE_LIFE], genes[PEMU_GENE_LIFE + 1]);
}

// Colour expression from a pair: the non-zero allele, a random one when both are set.
u8 ColourOf(const u8* genes, s32 offset) {
    // A zero allele is recessive: (0, 7) gives 7, and only (0, 0) gives 0.
    const u8 a = genes[offset], b = genes[offset + 1];
    if (a && b) return RandomAllele(genes, offset);
    return a ? a : b;
}

void ClampRange(u8* genes, s32 offset, s32 count, s32 high) {
    for (s32 i = 0; i < count; ++i) {
        if (genes[offset + i] > high) genes[offset + i] = static_cast<u8>(high);
    }
}

// These bytes hold signed values, so 250 is read as -6 and stored back as -5, which is 251.
void ClampSigned(u8* genes, s32 offset, s32 count) {
    for (s32 i = 0; i < count; ++i) {
        const s8 v = static_cast<s8>(genes[offset + i]);
        genes[offset + i] = static_cast<u8>(static_cast<s8>(std::clamp<s32>(v, -5, 5)));
    }
}

// Raises one allele that matches the shown grade, then the grade itself, so the gain can be
// inherited. The pair (2, 4) with grade 2 becomes (3, 4) with grade 3. If neither allele matches,
// only the grade rises; at 5 nothing changes.
void ImproveStat(PemuSlot* slot, u8* genes, s32 stat) {
    const u8 grade = slot->statGrade[stat];
    if (grade >= 5) return;
    u8* pair = genes + PEMU_GENE_STATS + stat * 2;
    if (pair[0] == grade) {
        ++pair[0];
    } else if (pair[1] == grade) {
        ++pair[1];
    }
    slot->statGrade[stat] = static_cast<u8>(grade + 1);
}
} // namespace

void PemuGenesClamp(u8* genes) {
    ClampRange(genes, PEMU_GENE_STATS, 16, 5);
    ClampRange(genes, PEMU_GENE_LIFE, 2, 9);
    ClampSigned(genes, PEMU_GENE_AXIS_A, 6);
    ClampRange(genes, PEMU_GENE_PERSONALITY, 26, 4);
    ClampRange(genes, PEMU_GENE_TASTES, 6, 5);
    ClampRange(genes, PEMU_GENE_COLOUR, 2, 13);
    ClampRange(genes, PEMU_GENE_COLOUR_FLAG, 2, 1);
    ClampRange(genes, PEMU_GENE_COLOUR2, 2, 15);
    ClampRange(genes, PEMU_GENE_COLOUR2_FLAG, 2, 1);
    if (genes[PEMU_GENE_ZIV_COLOUR] > 68) {
        GameLogWarn("PemuGenes: ziv colour %d out of range", genes[PEMU_GENE_ZIV_COLOUR]);
        genes[PEMU_GENE_ZIV_COLOUR] = 0;
    }
}

// The clear must come first because one stat scheme counts up from zero. It also leaves the
// colours and the ziv colour code at 0 for the caller to fill in.
void PemuGenesNew(u8* genes) {
    std::memset(genes, 0, PEMU_GENE_BYTES);
    RollStats(genes);
    RollLife(genes);
    RollMind(genes);
}

// Turns one code into four homozygous pairs, overwriting what was there. Code 30 gives colour 3
// with both flags, and code 60 gives colour2 7 with no flags. Code 0 or one above 68 clears all
// four pairs.
void PemuZivColourExpand(u8* genes, s32 code) {
    s32 colour = 0, flag = 0, colour2 = 0, flag2 = 0;
    if (code >= 1 && code <= 13) {
        colour = code;
        flag = 1;
    } else if (code >= 14 && code <= 26) {
        colour = code - 13;
    } else if (code == 27) {
        flag2 = 1;
    } else if (code >= 28 && code <= 40) {
        colour = code - 27;
        flag = 1;
        flag2 = 1;
    } else if (code >= 41 && code <= 53) {
        colour = code - 40;
        flag2 = 1;
    } else if (code >= 54 && code <= 68) {
        colour2 = code - 53;
    }
    SetPair(genes, PEMU_GENE_COLOUR, colour);
    SetPair(genes, PEMU_GENE_COLOUR_FLAG, flag);
    SetPair(genes, PEMU_GENE_COLOUR2, colour2);
    SetPair(genes, PEMU_GENE_COLOUR2_FLAG, flag2);
}

void PemuNeedsInit(PemuSlot* slot) {
    // Entry 8 starts between 0 and 5000 and entry 10 between 3000 and 9000, as the negative scale
    // adds to the 3000. Entries not set here keep their values.
    slot->needs[8] = static_cast<u16>(RandInt(5000.0f));
    slot->needs[9] = 0;
    slot->needs[10] = static_cast<u16>(3000 - RandInt(-6000.0f));
}

void PemuSlotNewInit(u8* genes, PemuSlot* slot) {
    // Clamping comes before any expression, since larger alleles would overflow the signed
    // personality bytes computed below.
    PemuGenesClamp(genes);
    GardenRecord* record = GardenRecordCurrent();
    genes[0] = 1;
    slot->kind = 2;
    slot->kinderChoice = 255;
    std::memcpy(slot->gardenId, record->id, sizeof slot->gardenId);
    std::memset(slot->keep152, 0, sizeof slot->keep152);
    // The serial comes from the selected record's counter, just as the garden id does, so the
    // right record must be selected before this call.
    slot->serial = record->serialCounter++;
    slot->statPoints[4] = 0;
    // A new creature carries no animal parts.
    std::memset(slot->bodyParts, 255, sizeof slot->bodyParts);
    for (s32 i = 0; i < 8; ++i) {
        const u8 a = genes[PEMU_GENE_STATS + i * 2], b = genes[PEMU_GENE_STATS + i * 2 + 1];
        // The higher allele wins 70% of the time: (1, 4) gives grade 4 in about seven of ten
        // creatures, otherwise 1.
        slot->statGrade[i] = PemuRand() < 0.7f ? std::max(a, b) : std::min(a, b);
    }
    slot->lifeLow = slot->lifePoints = static_cast<u16>(MaxLife(genes) * 100 + 3000);
    slot->axisA = static_cast<f32>(static_cast<s8>(RandomAllele(genes, PEMU_GENE_AXIS_A))) * 0.0f;
    slot->axisB = static_cast<f32>(static_cast<s8>(RandomAllele(genes, PEMU_GENE_AXIS_B))) * 0.0f;
    slot->alignment = static_cast<f32>(static_cast<s8>(RandomAllele(genes, PEMU_GENE_ALIGNMENT))) * 0.0f;
    PemuNeedsInit(slot);
    for (s32 k = 0; k < 13; ++k) {
        // Alleles 0 to 4 become -80 to 80 in steps of 40.
        slot->personality[k] = static_cast<s8>(RandomAllele(genes, PEMU_GENE_PERSONALITY + k * 2) * 40 - 80);
    }
    for (s32 k = 0; k < 3; ++k) slot->tastes[k] = RandomAllele(genes, PEMU_GENE_TASTES + k * 2);
    // Three classes form a base-3 index from 0 to 26. Personality values 80, 0 and -80 for entries
    // 2, 1 and 0 give 18 + 3 + 0 = 21.
    const s32 look = 9 * PersonalityClass(slot->personality[2]) + 3 * PersonalityClass(slot->personality[1]) +
                     PersonalityClass(slot->personality[0]);
    slot->lookA = kLookTableA[look];
    slot->lookB = kLookTableB[look];
    // The code must be expanded before the colours are read below. It is then zeroed, so it is
    // used once and the pairs carry the colour from here on.
    if (const u8 code = genes[PEMU_GENE_ZIV_COLOUR]) {
        PemuZivColourExpand(genes, code);
        slot->zivColour = code;
        genes[PEMU_GENE_ZIV_COLOUR] = 0;
    }
    slot->colour = ColourOf(genes, PEMU_GENE_COLOUR);
    slot->colour2 = ColourOf(genes, PEMU_GENE_COLOUR2);
    slot->colourFlag = RandomAllele(genes, PEMU_GENE_COLOUR_FLAG) ? 1 : 0;
    // One set allele is enough here, whereas a mixed colourFlag pair shows only half the time.
    slot->colourFlag2 = (genes[PEMU_GENE_COLOUR2_FLAG] || genes[PEMU_GENE_COLOUR2_FLAG + 1]) ? 1 : 0;
}

// Each pair gets its first allele from a and its second from b. out must not overlap either
// parent, as it is cleared first; bytes outside the mixed range stay 0.
void PemuGenesMix(const u8* a, const u8* b, u8* out) {
    std::memset(out, 0, PEMU_GENE_BYTES);
    for (s32 offset = PEMU_GENE_STATS; offset < PEMU_GENE_MIX_END; offset += 2) {
        out[offset] = RandomAllele(a, offset);
        out[offset + 1] = RandomAllele(b, offset);
    }
}

void PemuGenesBreed(Task* a, Task* b, u8* out) {
    u8 genesA[PEMU_GENE_BYTES], genesB[PEMU_GENE_BYTES];
    // Both parents are copied before mixing, so out may even be a parent's own block.
    std::memcpy(genesA, PemuSlotOf(a)->genes, PEMU_GENE_BYTES);
    std::memcpy(genesB, PemuSlotOf(b)->genes, PEMU_GENE_BYTES);
    PemuGenesMix(genesA, genesB, out);
}

void PemuRebirth(PemuSlot* slot, u8* genes) {
    for (s32 i = 0; i < 8; ++i) {
        slot->statProgress[i] = 0;
        slot->statLevel[i] = 1;
        // A tenth of the points survives, capped at 500: 1230 becomes 123, and 8000 becomes 500.
        slot->statPoints[i] = static_cast<u16>(std::min<s32>(slot->statPoints[i], 5000) / 10);
    }
    for (s32 k = 0; k < 13; ++k) {
        const s32 offset = PEMU_GENE_PERSONALITY + k * 2 + (PemuRand() < 0.5f ? 0 : 1);
        // Writes the lived personality into one allele of the pair, so 75 becomes allele 3. The
        // clamp catches extremes such as 127, which would give 5. This must precede the
        // re-expression below, which may still pick the other allele.
        genes[offset] = static_cast<u8>(std::clamp(slot->personality[k] / 40 + 2, 0, 4));
    }
    slot->marks = 0;
    for (u8& part : slot->bodyParts) {
        if (PemuRand() < 0.3f) part = 255;
    }
    slot->needs[0] = 0;
    PemuNeedsInit(slot);
    for (s32 k = 0; k < 13; ++k) {
        slot->personality[k] = static_cast<s8>((RandomAllele(genes, PEMU_GENE_PERSONALITY + k * 2) - 2) * 40);
    }
    // The old lifePoints are read before being replaced. A best allele of 5 and 2500 old points
    // give 500 + 250 + 3000 = 3750.
    const s32 life = MaxLife(genes) * 100 + slot->lifePoints / 10 + 3000;
    slot->lifeLow = slot->lifePoints = static_cast<u16>(std::min(life, 9999));
    slot->ageTicks = slot->grownTicks = 0;
    const s32 kind = slot->kind;
    f32 alignment = 0.0f;
    // From kind 6 on, kinds repeat in threes: 6, 9 and 12 give 1, 7, 10 and 13 give -1, and 8 and
    // 11 stay at 0.
    if (kind >= 6 && (kind - 6) % 3 == 0) {
        alignment = 1.0f;
    } else if (kind >= 7 && (kind - 7) % 3 == 0) {
        alignment = -1.0f;
    }
    slot->alignment = alignment;
    slot->axisA = slot->axisB = 0.0f;
    slot->keep180[0] = slot->keep180[1] = 0.0f;
    slot->keep180[2] = alignment;
    slot->growth = 0.0f;
}

void PemuEvolveGeneStep(PemuSlot* slot, u8* genes) {
    const s32 kind = slot->kind;
    s32 stat = -1;
    if ((kind >= 5 && kind <= 7) || (kind >= 20 && kind <= 22)) {
        stat = 4;
    } else if (kind >= 8 && kind <= 19) {
        // Each run of three kinds shares a stat: 8 to 10 give 0, and 17 to 19 give 3. Kinds
        // outside both ranges improve nothing.
        stat = (kind - 8) / 3;
    }
    if (stat >= 0) ImproveStat(slot, genes, stat);
}

void PemuGenesFromLinkA(u8* genes, const u8* record) {
    std::memset(genes, 0, PEMU_GENE_BYTES);
    // Stats come straight from record bytes 40 to 47, and the closing clamp brings them down to 5;
    // life, personality and tastes are rolled anew.
    for (s32 i = 0; i < 8; ++i) SetPair(genes, PEMU_GENE_STATS + i * 2, record[40 + i]);
    RollLife(genes);
    RollMind(genes);
    if (record[26] >= 1 && record[26] <= 11) SetPair(genes, PEMU_GENE_COLOUR2, record[26]);
    PemuGenesClamp(genes);
}

void PemuGenesFromLinkB(u8* genes, const u8* record) {
    std::memset(genes, 0, PEMU_GENE_BYTES);
    // Unlike the first link form, stats are rolled here as for a new egg, which relies on the
    // clear above.
    RollStats(genes);
    RollLife(genes);
    RollMind(genes);
    if (record[26] >= 1 && record[26] <= 11) SetPair(genes, PEMU_GENE_COLOUR2, record[1]);
    PemuGenesClamp(genes);
}
