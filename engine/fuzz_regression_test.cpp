// fuzz_regression_test.cpp — replays the inputs kept from fuzzing the archive walker and the
// request-file reader (engine/testdata/archive_walker, engine/testdata/request_file).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/testing/input_checks.h"
#include "os/testing/testing.h"

namespace zeb {
namespace {

std::vector<std::filesystem::path> Inputs(const char* folder) {
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(
             std::filesystem::path(ZEB_SOURCE_DIR) / "engine/testdata" / folder, ec))
        if (e.is_regular_file()) paths.push_back(e.path());
    return paths;
}

std::vector<uint8_t> Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzRegression, ArchiveWalkerInputsStayInsideTheFile) {
    os::testing::ScopedDrives drives{{'C', os::testing::TempDir("walk")}};
    const auto paths = Inputs("archive_walker");
    EXPECT_GE(paths.size(), 10u);
    for (const auto& p : paths)
        EXPECT_EQ(testing::CheckArchiveWalk(Read(p), "C:\\FUZZ.ZEB"), "") << p.filename();
}

TEST(FuzzRegression, RequestFileInputsKeepTheirRecords) {
    os::testing::ScopedDrives drives{{'C', os::testing::TempDir("request")}};
    const auto paths = Inputs("request_file");
    EXPECT_GE(paths.size(), 5u);
    for (const auto& p : paths)
        EXPECT_EQ(testing::CheckRequestFile(Read(p), "C:\\RQSTFZEB.&&&"), "") << p.filename();
}

}  // namespace
}  // namespace zeb
