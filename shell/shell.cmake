# shell/shell.cmake — the shell MZEB.ovl: its core (rows, listings, selection, run state, command
# table), its windows on the framework, the program, tests and benchmark.

# The parts that need no framework.
add_library(zeb_shell_core STATIC
  command_table.cpp
  list_rows.cpp
  listing.cpp
  run_state.cpp
  selection.cpp
  shell_texts.cpp)
target_link_libraries(zeb_shell_core PUBLIC zeb_archive zeb_os)
