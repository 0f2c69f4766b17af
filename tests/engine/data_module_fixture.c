/* A stand-in for the external data module: a couple of exported data objects. */
const int objLandTableTest[3] = {3, 0, 0x12345678};
const char texListNameTest[] = "OBJ_TEST";
