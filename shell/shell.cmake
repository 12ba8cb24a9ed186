# shell/shell.cmake — the shell MZEB.ovl: its core (rows, listings, selection, run state, command
# table), its windows on the framework, the program, tests and benchmark.

# The parts that need no framework.
add_library(zeb_shell_core STATIC
  command_table.cpp
  list_rows.cpp
  listing.cpp
  run_state.cpp
  selection.cpp)
target_link_libraries(zeb_shell_core PUBLIC zeb_archive zeb_os)

# The windows, dialogs and commands on the framework.
add_library(zeb_shell STATIC
  archive_commands.cpp
  archive_window.cpp
  comment_commands.cpp
  directory_window.cpp
  file_commands.cpp
  list_window.cpp
  menus.cpp
  option_commands.cpp
  print_commands.cpp
  selection_dialogs.cpp
  shell_app.cpp
  shell_ending.cpp)
target_link_libraries(zeb_shell PUBLIC zeb_shell_core zeb_tui zeb_support zeb_archive zeb_os)

add_library(zeb_shell_testing STATIC testing/shell_fixtures.cpp)
target_link_libraries(zeb_shell_testing PUBLIC zeb_archive zeb_os GTest::gtest)

zeb_add_test(shell_core_test
  command_table_test.cpp
  list_rows_test.cpp
  listing_test.cpp
  run_state_test.cpp
  selection_test.cpp
  LIBS zeb_shell_core zeb_shell_testing zeb_os_testing)

# Until the shell's own program is built: the placeholder shell.
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/placeholder_main.cpp)
  zeb_add_program(mzeb MZEB.ovl placeholder_main.cpp)
  target_link_libraries(mzeb PRIVATE zeb_archive zeb_os)
endif()
