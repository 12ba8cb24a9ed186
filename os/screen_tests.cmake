# screen_tests.cmake — tests of the screen model, backends and key decoder.
zeb_add_test(os_screen_test
  screen_test.cpp
  key_decoder_test.cpp
  keyboard_test.cpp
  terminal_render_test.cpp
  LIBS zeb_os zeb_os_testing)
