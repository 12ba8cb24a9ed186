// extract_command_test.cpp
#include <gtest/gtest.h>
