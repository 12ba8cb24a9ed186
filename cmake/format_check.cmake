# format_check.cmake — fails when a tracked .cpp or .h differs from what clang-format makes of it.
# cmake -DZEB_SOURCE_DIR=<tree> -DCLANG_FORMAT=<program> -DGIT=<program> -P format_check.cmake
execute_process(COMMAND ${GIT} ls-files -- *.cpp *.h WORKING_DIRECTORY ${ZEB_SOURCE_DIR}
  OUTPUT_VARIABLE files RESULT_VARIABLE listed OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "git ls-files failed in ${ZEB_SOURCE_DIR}")
endif()
string(REPLACE "\n" ";" files "${files}")
execute_process(COMMAND ${CLANG_FORMAT} --style=file --dry-run --Werror ${files}
  WORKING_DIRECTORY ${ZEB_SOURCE_DIR} RESULT_VARIABLE formatted)
if(NOT formatted EQUAL 0)
  message(FATAL_ERROR "Files are not formatted: run python3 tools/restyle/restyle.py format")
endif()
list(LENGTH files count)
message(STATUS "${count} files formatted")
