# launcher/cli/cli.cmake — the command line of zeb (zeb_cli) and its tests; included by
# launcher/CMakeLists.txt.
add_library(zeb_cli STATIC
  cli/cli.cpp
  cli/cli_archive.cpp
  cli/cli_edit.cpp
  cli/cli_exit.cpp
  cli/cli_host.cpp
  cli/cli_inputs.cpp
  cli/cli_list.cpp
  cli/cli_options.cpp
  cli/cli_pack.cpp
  cli/cli_select.cpp
  cli/cli_text.cpp
  cli/cli_unpack.cpp
  cli/cli_verdict.cpp
  cli/host_entry.cpp
  cli/host_files.cpp
  cli/cli_pipes.cpp
  cli/cli_walk.cpp
  cli/cli_entry_comment.cpp)
target_link_libraries(zeb_cli PUBLIC zeb_engine_core zeb_shell_core zeb_stub_length zeb_codec
  zeb_engine_shared zeb_archive zeb_support zeb_os)

install(FILES ${CMAKE_SOURCE_DIR}/docs/zeb.1 DESTINATION share/man/man1)

zeb_add_test(cli_process_test cli/cli_process_test.cpp
  LIBS zeb_cli zeb_engine_testing zeb_engine_shared zeb_archive zeb_os_testing
  DEFINITIONS ZEB_CORPUS_DIR="${ZEB_CODEC_CORPUS_DIR}")
zeb_test_runs_programs(cli_process_test zeb_launcher_program zeb_engine zeb_sfx)

zeb_add_test(cli_unit_test cli/cli_unit_test.cpp LIBS zeb_cli zeb_os_testing)

zeb_add_test(host_entry_test cli/host_entry_test.cpp LIBS zeb_cli zeb_os_testing)
# libFuzzer target of the host table reader (-DZEB_FUZZ=ON, clang); its kept inputs are
# replayed by host_entry_test.
zeb_add_fuzz_target(host_entry_fuzz cli/host_entry_fuzz.cpp LIBS zeb_cli)
