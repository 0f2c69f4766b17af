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
  bad_files "EventModeScenario.BadFiles*:EventModeScenario.AFailedWorkBlock*:EventModeScenario.CountsAndPlanes*:EventModeScenario.SceneFileIsConverted*:EventModeScenario.TheScenesDraw*:EventModeScenario.AtMost15*:EventModeScenario.UpgradeTrees*")
# The prison stages: their moving platforms apart from the rest of the stages' objects.
zel_test_entries(src/stg11_prison/prison_scenario_test.cpp
  platforms "Stage11Platforms.*:Stage9Platforms.*:PrisonPlatformNear.*")
