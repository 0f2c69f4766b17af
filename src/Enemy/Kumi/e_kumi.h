// Hovering robot E KUMI: the small hovering robot of most action stages in eight behaviours
// chosen by its first parameter (plain hoverer, flier that dies on contact, electric hoverer and
// flier, gun turret, hidden robot that shows itself, spring robot, circling bomber). Also the
// appear and vanish steps that the golden robot shares.
#pragma once
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct EnemyWork;

// Types (parameter 1).
enum : u8 {
    KUMI_PLAIN = 0,
    KUMI_FLIER = 1,
    KUMI_ELECTRIC = 2,
    KUMI_ELECTRIC_FLIER = 3,
    KUMI_GUN = 4,
    KUMI_HIDDEN = 5,
    KUMI_SPRING = 6,
    KUMI_BOMBER = 7,
};
// Actions.
enum : u8 {
    KUMI_INIT = 0,
    KUMI_PATROL = 1,
    KUMI_HIDING = 2,
    KUMI_APPEAR = 3,
    KUMI_VANISH = 4,
    KUMI_DISCHARGE = 5,
    KUMI_CIRCLE = 6,
    KUMI_GUN_PATROL = 7,
    KUMI_DESTROYED = 8,
    KUMI_GONE = 9,
};
// Status bits of the common record.
enum : u16 {
    KUMI_OUTSIDE = 0x1000,  // outside the leash radius
    KUMI_IN_RANGE = 0x2000, // a player is in range
    KUMI_NO_LAND = 0x8000,  // bullets without land contact
};

extern KZS_TEXTURE_LIST KumiTexList, KumiFieldTexList, KumiGunTexList, KumiSpringTexList, KumiBomberTexList;
extern Task* KumiTexHolders[5];

// Object-list routine and exec of "E KUMI", "E KUMI_F" and "E KUMI_N".
void EKumiExec(Task* task);
void EKumiInit(TaskData1* data1, Task* task);
void EKumiDraw(Task* task);
// The later display pass: the electric field during a discharge.
void EKumiDrawField(Task* task);

// The bob on the robot's own counter (word460): y := home y + sin(rotation z x counter +
// rotation x) x scale y; the counter rises, the bob accumulator (word452) grows by rotation z.
void EKumiBobOwn(TaskData1* data1, EnemyWork* work);
// The shared fade of the hidden robots. Fields: leash = drawn horizontal scale, float172 =
// alpha, red, green, blue.
// Start of the appear: alpha -1, red = green = blue = 1, the appear sound 0x400F.
void EKumiAppearStart(TaskData1* data1, EnemyWork* work);
// One frame of the appear: the spin, the scale up and the fade; at its end action 1, timer 0
// and shape 0 on.
void EKumiAppear(TaskData1* data1, EnemyWork* work, Task* task);
// One frame of the vanish; at its end the action becomes endAction and shape 0 goes off.
void EKumiVanish(TaskData1* data1, EnemyWork* work, Task* task, u8 endAction);
// Draw state of the fade while appearing or vanishing: the constant material colour (alpha, red,
// green, blue) in place of the model's; Restore undoes it.
void EKumiFadeColourSet(const EnemyWork* work);
void EKumiFadeColourRestore();
// The body of the Kumi family: at its position turned by heading + 0x4000, squeezed across to
// its leash width when squeezed, in its fade colour while fading.
void EKumiBodyDraw(const TaskData1* data1, const EnemyWork* work, bool fading, bool squeezed);
