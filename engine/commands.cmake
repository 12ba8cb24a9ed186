# engine/commands.cmake — the engine's command procedures and their tests; included by
# engine/CMakeLists.txt.
set(ZEB_ENGINE_COMMAND_SOURCES
  commands.cpp
  add_command.cpp
  extract_command.cpp
  sea_command.cpp
  volumes.cpp)
set(ZEB_ENGINE_COMMAND_LIBS zeb_archive zeb_codec)

# Helpers for tests that run the real programs.
zeb_add_test_library(zeb_engine_testing testing/engine_testing.cpp
  LIBS zeb_engine_shared zeb_archive_testing zeb_codec zeb_os_testing)

zeb_add_test(engine_command_test
  extract_command_test.cpp
  add_command_test.cpp
  volumes_test.cpp
  LIBS zeb_engine_testing zeb_engine_core zeb_os_testing)
zeb_test_runs_programs(engine_command_test zeb_engine)

# The kept reference archives through every reader and writer: engine, command line, stub.
zeb_add_test(reference_archive_test reference_archive_test.cpp
  LIBS zeb_engine_testing zeb_os_testing)
zeb_test_runs_programs(reference_archive_test zeb_engine zeb_launcher_program zeb_sfx)
