// The named texture lists of the common objects and effects, made by the program: their entries
// name textures of the stages' archives ("objtex_common", "efftex_common" and the stage's own),
// so no archive is loaded into them. Each file keeps its lists as one null-ended group;
// CommonObjectTextureGroups collects the groups, and every texture table binds them by name at its
// load and takes back what it gave at its release (TexTableLoad, TexTableRelease).
#pragma once

struct KZS_TEXTURE_LIST;

extern KZS_TEXTURE_LIST* CommonShadowTextureLists[]; // comobj_draw.cpp
extern KZS_TEXTURE_LIST* CommonEffObjTextureLists[]; // ef_effobj.cpp
extern KZS_TEXTURE_LIST* CommonFlashTextureLists[]; // ef_flash.cpp
extern KZS_TEXTURE_LIST* CommonItemPanelTextureLists[]; // ef_itempanel.cpp
extern KZS_TEXTURE_LIST* CommonLensFlareTextureLists[]; // ef_lensflare.cpp
extern KZS_TEXTURE_LIST* CommonRingSparkleTextureLists[]; // ef_ringsparkle.cpp
extern KZS_TEXTURE_LIST* CommonSparkTextureLists[]; // ef_spark.cpp
extern KZS_TEXTURE_LIST* CommonSpSparkTextureLists[]; // ef_spspark.cpp
extern KZS_TEXTURE_LIST* CommonThrustTextureLists[]; // ef_thrust.cpp
extern KZS_TEXTURE_LIST* CommonWarpHoleTextureLists[]; // ef_wphole.cpp
extern KZS_TEXTURE_LIST* CommonBubbleTextureLists[]; // o_bubble.cpp
extern KZS_TEXTURE_LIST* CommonContIronTextureLists[]; // o_contiron.cpp
extern KZS_TEXTURE_LIST* CommonContPemuTextureLists[]; // o_contpemu.cpp
extern KZS_TEXTURE_LIST* CommonContWoodTextureLists[]; // o_contwood.cpp
extern KZS_TEXTURE_LIST* CommonDynamiteTextureLists[]; // o_dynamite.cpp
extern KZS_TEXTURE_LIST* CommonGoalRingTextureLists[]; // o_goalring.cpp
extern KZS_TEXTURE_LIST* CommonGrodaiTextureLists[]; // o_grodai.cpp
extern KZS_TEXTURE_LIST* CommonHintBoxTextureLists[]; // o_hintbox.cpp
extern KZS_TEXTURE_LIST* CommonIronBall2TextureLists[]; // o_ironball2.cpp
extern KZS_TEXTURE_LIST* CommonItemBoxTextureLists[]; // o_itembox.cpp
extern KZS_TEXTURE_LIST* CommonKdAsibaTextureLists[]; // o_kd_asiba.cpp
extern KZS_TEXTURE_LIST* CommonKdDoorTextureLists[]; // o_kd_door.cpp
extern KZS_TEXTURE_LIST* CommonKdRingTextureLists[]; // o_kd_ring.cpp
extern KZS_TEXTURE_LIST* CommonOriTextureLists[]; // o_ori.cpp
extern KZS_TEXTURE_LIST* CommonPemuPipeTextureLists[]; // o_pemupipe.cpp
extern KZS_TEXTURE_LIST* CommonRingTextureLists[]; // o_ring.cpp
extern KZS_TEXTURE_LIST* CommonRocketTextureLists[]; // o_rocket.cpp
extern KZS_TEXTURE_LIST* CommonRocketMissileTextureLists[]; // o_rocketmissile.cpp
extern KZS_TEXTURE_LIST* CommonSavePointTextureLists[]; // o_savepoint.cpp
extern KZS_TEXTURE_LIST* CommonSearchBoxTextureLists[]; // o_searchbox.cpp
extern KZS_TEXTURE_LIST* CommonSkullTextureLists[]; // o_skull.cpp
extern KZS_TEXTURE_LIST* CommonSolidBoxTextureLists[]; // o_solidbox.cpp
extern KZS_TEXTURE_LIST* CommonSpringTextureLists[]; // o_spring.cpp

// The groups above, null-ended.
extern KZS_TEXTURE_LIST** CommonObjectTextureGroups[];
