// The highway's liftable picture "PIC": the common holdable object with the stage's picture.
#pragma once

struct Task;

void Stg14PictureCreate(Task* task);

// The object's named texture lists (null-ended), for the stage's archive binding.
extern struct KZS_TEXTURE_LIST* Stg14PicTextureLists[];
