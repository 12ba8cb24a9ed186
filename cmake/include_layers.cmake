# include_layers.cmake — fails when a folder includes a folder it may not.
#
#   cmake -DZEB_SOURCE_DIR=<tree> -P include_layers.cmake
#
# Reads every #include "..." of the tree's sources. The layers, lowest first:
#   os <- support <- codec <- archive <- the front ends engine, cli, sfx, shell, launcher
# A folder includes itself and the layers below it; the front ends do not include each other,
# but the launcher starts the command line and the shell is built on shell/tui, which includes
# os only. Tests, fuzz targets, test kits (testing/) and bench/ may include what they test.

cmake_minimum_required(VERSION 3.20)

if(NOT ZEB_SOURCE_DIR)
  message(FATAL_ERROR "ZEB_SOURCE_DIR is not set")
endif()

set(layer_os 0)
set(layer_support 1)
set(layer_codec 2)
set(layer_archive 3)
foreach(front engine cli sfx shell launcher)
  set(layer_${front} 4)
endforeach()
set(layer_shell/tui 4)

# Front-end folders a folder may include besides the lower layers.
set(also_launcher cli)
set(also_shell shell/tui)

# Headers of the archive layer that still sit in another folder.
set(archive_headers sfx/stub_length.h)

# Single headers a folder may include although their folder is not below it: the request file
# is the protocol between the front ends and the engine. The rest wait for the archive layer
# (the entry drivers, the merge of files into an archive, the progress window); each goes
# once its code sits in archive/.
set(allowed_headers
  "shell -> engine/request_file.h"
  "launcher -> engine/request_file.h"
  "cli -> engine/request_file.h"
  "cli -> engine/add_command.h"
  "sfx -> engine/progress_window.h")

# The folder a source belongs to: shell/tui and the command line are folders of their own.
function(folder_of path out)
  if(path IN_LIST archive_headers)
    set(${out} archive PARENT_SCOPE)
  elseif(path MATCHES "^shell/tui/")
    set(${out} shell/tui PARENT_SCOPE)
  elseif(path MATCHES "^(launcher/)?cli/")
    set(${out} cli PARENT_SCOPE)
  else()
    string(REGEX REPLACE "/.*" "" folder "${path}")
    set(${out} ${folder} PARENT_SCOPE)
  endif()
endfunction()

function(may_include from to header out)
  set(${out} OFF PARENT_SCOPE)
  if(NOT DEFINED layer_${to})
    return()
  endif()
  if(from STREQUAL to OR "${to}" IN_LIST also_${from} OR "${from} -> ${header}" IN_LIST allowed_headers)
    set(${out} ON PARENT_SCOPE)
  elseif(from STREQUAL "shell/tui")
    if(to STREQUAL "os")
      set(${out} ON PARENT_SCOPE)
    endif()
  elseif(layer_${to} LESS layer_${from})
    set(${out} ON PARENT_SCOPE)
  endif()
endfunction()

set(sources)
foreach(folder os support codec archive engine cli launcher sfx shell)
  file(GLOB_RECURSE found RELATIVE ${ZEB_SOURCE_DIR}
    ${ZEB_SOURCE_DIR}/${folder}/*.h ${ZEB_SOURCE_DIR}/${folder}/*.cpp)
  list(APPEND sources ${found})
endforeach()

set(violations 0)
set(checked 0)
foreach(source IN LISTS sources)
  if(source MATCHES "(_test|_fuzz)\\.(cpp|h)$" OR source MATCHES "/testing/")
    continue()
  endif()
  folder_of(${source} from)
  file(STRINGS ${ZEB_SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    folder_of(${header} to)
    may_include(${from} ${to} ${header} ok)
    math(EXPR checked "${checked} + 1")
    if(NOT ok)
      message(NOTICE "${source} includes ${header}: ${from} may not include ${to}")
      math(EXPR violations "${violations} + 1")
    endif()
  endforeach()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} includes break the layers")
endif()
message(STATUS "${checked} includes keep the layers")
