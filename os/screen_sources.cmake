# screen_sources.cmake — screen model, backends and keyboard sources of zeb_os, and their tests.
set(ZEB_OS_SCREEN_SOURCES
  screen.cpp
  screen_backend.cpp
  headless_backend.cpp
  keyboard.cpp
  key_decoder.cpp
  terminal_render.cpp
  posix/terminal_backend.cpp)
set(ZEB_OS_TESTING_SCREEN_SOURCES testing/headless_screen.cpp)

# The tests need zeb_os and zeb_os_testing, which exist only after this file was included.
cmake_language(DEFER CALL include ${CMAKE_CURRENT_LIST_DIR}/screen_tests.cmake)
