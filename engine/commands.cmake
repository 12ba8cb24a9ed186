# engine/commands.cmake — the engine's command procedures and their tests; included by
# engine/CMakeLists.txt.
set(ZEB_ENGINE_COMMAND_SOURCES
  commands.cpp
  add_command.cpp
  extract_command.cpp
  sea_command.cpp
  volumes.cpp)
set(ZEB_ENGINE_COMMAND_LIBS zeb_output_path zeb_entry zeb_codec)

# Output paths below the target directory: shared by the engine and the self-extractor.
add_library(zeb_output_path STATIC output_path.cpp)
target_link_libraries(zeb_output_path PUBLIC zeb_archive zeb_os)

# Helpers for tests that run the real programs.
zeb_add_test_library(zeb_engine_testing testing/engine_testing.cpp
  LIBS zeb_archive zeb_codec zeb_os_testing)

zeb_add_test(engine_command_test
  output_path_test.cpp
  extract_command_test.cpp
  add_command_test.cpp
  volumes_test.cpp
  LIBS zeb_engine_testing zeb_engine_core zeb_output_path zeb_os_testing)
zeb_test_runs_programs(engine_command_test zeb_engine)
