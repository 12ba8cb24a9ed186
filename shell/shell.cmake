# shell/shell.cmake — the shell MZEB.ovl: its core (rows, listings, selection, run state, command
# table), its windows on the framework, the program, tests and benchmark.

# The parts that need no framework.
add_library(zeb_shell_core STATIC
  command_table.cpp
  list_rows.cpp
  listing.cpp
  run_state.cpp
  selection.cpp)
target_link_libraries(zeb_shell_core PUBLIC zeb_engine_shared zeb_archive zeb_os)

# The windows, dialogs and commands on the framework.
add_library(zeb_shell STATIC
  archive_commands.cpp
  archive_rewrite.cpp
  archive_window.cpp
  comment_commands.cpp
  directory_window.cpp
  file_commands.cpp
  list_window.cpp
  menus.cpp
  option_commands.cpp
  print_commands.cpp
  request_lists.cpp
  selection_dialogs.cpp
  shell_app.cpp
  shell_ending.cpp)
target_link_libraries(zeb_shell PUBLIC zeb_shell_core zeb_tui zeb_support zeb_engine_shared zeb_archive zeb_os)

zeb_add_test_library(zeb_shell_testing testing/shell_fixtures.cpp
  LIBS zeb_engine_shared zeb_archive_testing zeb_os GTest::gtest)

zeb_add_test(shell_core_test
  command_table_test.cpp
  list_rows_test.cpp
  listing_test.cpp
  run_state_test.cpp
  selection_test.cpp
  LIBS zeb_shell_core zeb_shell_testing zeb_os_testing)

zeb_add_program(mzeb MZEB.ovl main.cpp)
configure_file(${CMAKE_SOURCE_DIR}/docs/MANUAL.DOC ${ZEB_PROGRAM_DIR}/MANUAL.DOC COPYONLY)
target_link_libraries(mzeb PRIVATE zeb_shell)

zeb_add_test(shell_ui_test shell_app_test.cpp command_keys_test.cpp LIBS zeb_shell zeb_shell_testing zeb_os_testing)

# The real programs under tmux (needs tmux).
zeb_add_test(shell_tmux_test shell_tmux_test.cpp LIBS zeb_shell_testing zeb_os_testing)
zeb_test_runs_programs(shell_tmux_test mzeb zeb_launcher_program zeb_engine zeb_sfx)

zeb_add_bench(shell_bench ${CMAKE_SOURCE_DIR}/bench/shell_bench.cpp
  LIBS zeb_shell zeb_shell_testing zeb_os_testing)

# The built programs headless, keys fed through the screen log.
zeb_add_test(shell_process_test shell_process_test.cpp
  ${CMAKE_SOURCE_DIR}/engine/testing/engine_testing.cpp
  LIBS zeb_engine_shared zeb_archive_testing zeb_codec zeb_os_testing)
zeb_test_runs_programs(shell_process_test mzeb zeb_launcher_program zeb_engine zeb_sfx)

# The commands of the menus driven by keys in process.
zeb_add_test(shell_commands_test shell_commands_test.cpp option_commands_test.cpp
  comment_commands_test.cpp file_commands_test.cpp request_lists_test.cpp archive_rewrite_test.cpp
  LIBS zeb_shell zeb_shell_testing zeb_os_testing)

# The whole system in a real terminal: needs tmux and every program of the program directory.
zeb_add_test(e2e_tmux_test e2e_tmux_test.cpp LIBS zeb_engine_shared zeb_archive zeb_os_testing)
zeb_test_runs_programs(e2e_tmux_test mzeb zeb_launcher_program zeb_engine zeb_sfx)
