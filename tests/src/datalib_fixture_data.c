/* A small data module for the data-module tests: a land table and the texture list it points
   to, and a table of pointers as the stage displays index their flip-books, exported as data
   symbols like the game's data module, and one routine the garden looks up by name. */

struct FixtureTexName {
    const char* name;
    unsigned attributes;
    unsigned texture;
};

struct FixtureTexList {
    struct FixtureTexName* textures;
    unsigned count;
};

struct FixtureLandTable {
    short count;
    short flags;
    float farClip;
    void* columns;
    void* animations;
    const char* textureName;
    struct FixtureTexList* textureList;
};

static struct FixtureTexName fixtureNames[3] = {
    {"landtx05_a", 0, 0},
    {"landtx05_b", 0, 0},
    {"landtx05_c", 0, 0},
};

struct FixtureTexList texlist_landtx05 = {fixtureNames, 3};

struct FixtureLandTable objLandTable0005 = {12, 3, -5000.0f, 0, 0, "landtx05", &texlist_landtx05};

void* fixture_name_table[3] = {&fixtureNames[0], &fixtureNames[1], &fixtureNames[2]};

/* A routine of the module, as the garden's motion sub-module's begin routine: it counts its calls. */
int fixture_prolog_calls = 0;
void prolog_motion(void) {
    fixture_prolog_calls++;
}
