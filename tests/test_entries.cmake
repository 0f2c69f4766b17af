# The long test files, each split into several CTest entries so that no entry runs for more than
# a minute on an idle two-core machine (see zel_test_entries in CMakeLists.txt): each line names an
# entry of the file and the gtest filter of its tests; the file's own entry runs the rest. Group
# tests by what they cover, and keep an entry within about 20 seconds of processor time.

# The OpenGL device over the software rasteriser: each test draws a few small scenes.
zel_test_entries(platform/gl_gpu_test.cpp
  basic "GlGpuTest.FlatDraws*:GlGpuTest.TexturedStrip*:GlGpuTest.DepthTest*:GlGpuTest.FogBlends*:GlGpuTest.TwoViewports*"
  buffers "GlGpuTest.IndexedBuffer*:GlGpuTest.RecordingAndOpenGl*:GlGpuTest.CompressedTextures*:GlGpuTest.CullingScissor*:GlGpuTest.TheBackBufferCaptured*"
  samplers "GlGpuTest.SamplerAddressModes*"
  programs "GlGpuTest.PaletteColourScale*")
zel_test_entries(platform/gl_features_test.cpp
  lighting "GlFeatures.LightingChannels*:GlFeatures.TextureMatrices*")
# A whole scene drawn by the OpenGL device, once per test.
zel_test_entries(port/gl_scene_test.cpp
  lost_device "GlScene.ALostDeviceIsReset*"
  lost_context "GlScene.AContextTheDriverReportsLost*"
  split_screen "GlScene.SplitScreenScene*")
# The program in a window of a virtual display, once per test.
zel_test_entries(port/desktop_window_test.cpp
  refused_context "DesktopWindow.RefusedWindowContext*")

# Game sessions through the program's own path: one started game per test.
zel_test_entries(src/Cart/ModeMain/cart_mode_test.cpp
  whole_race "KartRace.CountDownThenCpuKartsDecideTheRace"
  story "KartRace.Story*")
zel_test_entries(src/Pemu/garden_scenario_test.cpp
  life "GardenVisit.AChildAges*:GardenVisit.AWaterSurface*:GardenVisit.CollectedAnimals*:GardenVisit.AChildEats*"
  egg_and_call "GardenVisit.AShakenEgg*:GardenVisit.ACallBrings*:GardenVisit.ADamagedSave*"
  carry "GardenVisit.ACarried*:GardenVisit.PlayerLifts*:GardenVisit.ACreatureRides*"
  race "GardenEntry.ABeginnerRace*:GardenEntry.TheRaceEntrance*:GardenEntry.AHeroRace*"
  stadium "GardenEntry.KarateBout*:GardenEntry.KarateTwoPlayer*:GardenEntry.StadiumMenu*:GardenEntry.TheChallengeGrid*:GardenEntry.TheEntranceGate*"
  transporter "GardenEntry.Transporter*:GardenEntry.TheTransporterMachine*")
zel_test_entries(src/Event/event_mode_test.cpp
  bad_files "EventModeScenario.BadFiles*:EventModeScenario.AFailedWorkBlock*:EventModeScenario.ATextureListShorter*:EventModeScenario.ArraysLaidOver*:EventModeScenario.CountsAndPlanes*:EventModeScenario.SceneFileIsConverted*:EventModeScenario.TheScenesDraw*:EventModeScenario.AtMost15*:EventModeScenario.UpgradeTrees*")
# The demo data set's scenarios, a few at a time: each plays the program on the whole set.
zel_test_entries(tools/demo_data_test.cpp
  title_run "DemoDataScenario.FromTheTitle*:DemoDataScenario.ARunForward*"
  characters "DemoDataScenario.EveryCharacter*:DemoDataScenario.TheChunkModel*"
  arenas "DemoDataScenario.TheGardenStarts*:DemoDataScenario.TheBossArenas*:DemoDataScenario.TheSpaceStages*:DemoDataScenario.TheGolems*:DemoDataScenario.TheWalkerBoss*"
  karts "DemoDataScenario.TheKartRaces*:DemoDataScenario.TheKartLights*:DemoDataScenario.TheTwoPlayerStart*"
  walker_battles "DemoDataScenario.TheComputerWalker*"
  same_start "DemoDataScenario.TheSameStart*"
  walker_walls "DemoDataScenario.TheWalkerArenas*")
# The prison stages: their moving platforms apart from the rest of the stages' objects.
zel_test_entries(src/stg11_prison/prison_scenario_test.cpp
  platforms "Stage11Platforms.*:Stage9Platforms.*:PrisonPlatformNear.*:PrisonElevatorFarEnd.*")

# The entries that usually take longest (seconds of one run on a busy machine), started first.
zel_test_costs(
  port.desktop_window 16
  port.desktop_window.refused_context 13
  tools.demo_data.characters 28
  tools.demo_data.title_run 16
  tools.demo_data.arenas 14
  tools.demo_data.karts 12
  tools.demo_data 12
  tools.demo_data.walker_battles 40
  tools.demo_data.walker_walls 32
  platform.gl_gpu 7
  src.Cart.ModeMain.cart_mode.whole_race 50
  src.figure.ewalker.ewalker 29
  src.figure.grotha.grotha 29
  src.Pemu.pemu_look 29
  src.stg03_Jungle.stg03 28
  src.BossGuardRobo.varkel 28
  platform.gl_features.lighting 5
  platform.gl_gpu.buffers 5
  src.figure.grotha.grotha_stage 26
  src.BossLast2.last2 35
  port.direct_stage_program 24
  src.stg28_Hobbrin.stg28 24
  src.figure.drumlow.drumlow 24
  src.Cart.ModeMain.cart_mode 24
  src.BossLast1.last1 35
  src.stg13_brisvale.stg13 22
  src.stage_displays 21
  src.figure.grotha.grotha_draw 21
  src.stg11_prison.prison_scenario 21
  src.OBJECT.items 20
  src.Event.event_mode 20
  src.Enemy.ghost_vendra_scenario 20
  src.stage_loop 20
  src.colli_enlist_scenario 19
  src.BossGolem.golem 19
  src.stg04_Quillmere.stg04 19
  src.Pemu.garden_draw 19
  platform.gl_window 19
  platform.gl_features 5
  src.figure.tarvo.tarvo_moves 18
  src.stg10_juvaro.stg10 18
  src.Pemu.garden_scenario 18
  src.stg22_Fennick.stg22 18
  src.stg24_Quessar.stg24 17
  src.figure.corvin.corvin 17
  src.figure.ewalker.ewalker_parts 17
  src.figure.ewalker.ewalker_move 17
  src.stg27_Nimbrel.stg27 17
  src.figure.tarvo.tar_eff 16
  port.desktop_program 16
  src.BossGuardRobo.brommik 16
  tools.shape_exports 4
  src.figure.ewalker.ewalker_special 15
  src.figure.ewalker.ewalker_lock 15
  src.stg17_mission.stg17 15
  port.gl_scene.lost_context 15
  src.stg43_Ferrun.stg43 14
  platform.gl_gpu.basic 5
  src.figure.tarvo.tarvo_rail 14
  src.Pemu.garden_scenario.stadium 14
  src.stg30_Drevan.stg30 13
  src.stg25_Yorrik.stg25 13
  src.Pemu.garden_scenario.race 13
  src.stage_models 13
  src.figure.grotha.grotha_moves 13
  port.gl_scene.split_screen 12
  src.stg34_WendrelTarvo.stg34 11
  src.BossBigBogy.bigbogy 11
)
