// fuzz_regression_test.cpp — replays the inputs kept from fuzzing the archive walker, the
// request-file reader and the extraction into a folder (engine/testdata/archive_walker,
// engine/testdata/request_file, engine/testdata/extract).
#include <gtest/gtest.h>

#include <string>

#include "engine/testing/extract_checks.h"
#include "engine/testing/input_checks.h"
#include "os/testing/testing.h"

namespace zeb {
namespace {

// Builds the path from the compiled-in source directory, so the tests find their inputs whatever
// the current directory is.
std::vector<os::testing::KeptInput> Inputs(const char* folder) {
    return os::testing::KeptInputs(std::string(ZEB_SOURCE_DIR) + "/engine/testdata/" + folder);
}

TEST(FuzzRegression, ArchiveWalkerInputsStayInsideTheFile) {
    os::testing::ScopedDrives drives{{'C', os::testing::TempDir("walk")}};
    const auto inputs = Inputs("archive_walker");
    // A missing or emptied folder would leave the loop nothing to replay and the test would pass;
    // the minimum count turns that into a failure.
    EXPECT_GE(inputs.size(), 10u);
    // An empty string from the check means no fault. EXPECT keeps the loop going, so one run names
    // each input that fails.
    for (const auto& in : inputs)
        EXPECT_EQ(testing::CheckArchiveWalk(in.bytes, "C:\\FUZZ.ZEB"), "") << in.name;
}

TEST(FuzzRegression, RequestFileInputsKeepTheirRecords) {
    os::testing::ScopedDrives drives{{'C', os::testing::TempDir("request")}};
    const auto inputs = Inputs("request_file");
    EXPECT_GE(inputs.size(), 5u);
    for (const auto& in : inputs)
        EXPECT_EQ(testing::CheckRequestFile(in.bytes, "C:\\RQSTFZEB.&&&"), "") << in.name;
}

TEST(FuzzRegression, ExtractInputsStayInsideTheFolder) {
    // The folder is kept by name because the check takes the host path as well as the drive mapped
    // to it.
    const std::string root = os::testing::TempDir("extract");
    os::testing::ScopedDrives drives{{'C', root}};
    const auto inputs = Inputs("extract");
    EXPECT_GE(inputs.size(), 6u);
    for (const auto& in : inputs)
        EXPECT_EQ(testing::CheckExtractIntoFolder(in.bytes, root), "") << in.name;
}

}  // namespace
}  // namespace zeb
