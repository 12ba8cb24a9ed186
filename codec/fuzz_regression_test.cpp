// fuzz_regression_test.cpp — replays the inputs kept from fuzzing (codec/testdata/decoder and
// codec/testdata/unpack) through the fuzz targets' checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "codec/testing/fuzz_checks.h"

namespace zeb {
namespace {

std::vector<std::filesystem::path> Inputs(const char* folder) {
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(
             std::filesystem::path(ZEB_SOURCE_DIR) / "codec/testdata" / folder, ec))
        if (e.is_regular_file()) paths.push_back(e.path());
    return paths;
}

std::vector<uint8_t> Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzRegression, DecoderInputsAgreeWithTheTwin) {
    const auto paths = Inputs("decoder");
    EXPECT_FALSE(paths.empty());
    for (const auto& p : paths)
        EXPECT_TRUE(testing::DecoderAgreesWithTwin(Read(p))) << p.filename();
}

TEST(FuzzRegression, UnpackInputsStayConsistent) {
    const auto paths = Inputs("unpack");
    EXPECT_FALSE(paths.empty());
    for (const auto& p : paths) EXPECT_TRUE(testing::UnpackIsConsistent(Read(p))) << p.filename();
}

}  // namespace
}  // namespace zeb
