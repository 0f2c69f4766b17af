// Stage 9's security camera ("CAM"), tank ("TANK") and bomb barrel ("BOMBE"): the prison devices'
// routines (src/stg11_prison/o_rn_tank.h, o_rn_props.h) with this stage's own texture lists and
// models; its camera's head break sounds at the mount and leaves the mount out of that frame's
// collision, and its barrel starts from the damage its SET status keeps.
#pragma once

struct Task;

void Stg09CamCreate(Task* task);
void Stg09TankCreate(Task* task);
void Stg09BombeCreate(Task* task);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* TankTextureLists[];
