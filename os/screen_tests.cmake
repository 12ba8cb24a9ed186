# screen_tests.cmake — tests of the screen model, backends and key decoder.
zeb_add_test(os_screen_test
  screen_test.cpp
  key_decoder_test.cpp
  keyboard_test.cpp
  terminal_render_test.cpp
  LIBS zeb_os zeb_os_testing)

# The terminal backend in a real terminal (tmux), through a small probe program.
add_executable(zeb_terminal_probe testing/terminal_probe_main.cpp)
target_link_libraries(zeb_terminal_probe PRIVATE zeb_os)
zeb_add_test(os_terminal_test terminal_backend_test.cpp LIBS zeb_os_testing
  DEFINITIONS ZEB_TERMINAL_PROBE="$<TARGET_FILE:zeb_terminal_probe>")
zeb_test_runs_programs(os_terminal_test zeb_terminal_probe)
