// fuzz_regression_test.cpp — replays the inputs kept from fuzzing (codec/testdata/decoder and
// codec/testdata/unpack) through the fuzz targets' checks.
#include <gtest/gtest.h>

#include <string>

#include "codec/testing/fuzz_checks.h"
#include "os/testing/testing.h"

namespace zeb {
namespace {

std::vector<os::testing::KeptInput> Inputs(const char* folder) {
    return os::testing::KeptInputs(std::string(ZEB_SOURCE_DIR) + "/codec/testdata/" + folder);
}

TEST(FuzzRegression, DecoderInputsAgreeWithTheTwin) {
    const auto inputs = Inputs("decoder");
    EXPECT_FALSE(inputs.empty());
    for (const auto& in : inputs) EXPECT_TRUE(testing::DecoderAgreesWithTwin(in.bytes)) << in.name;
}

TEST(FuzzRegression, UnpackInputsStayConsistent) {
    const auto inputs = Inputs("unpack");
    EXPECT_FALSE(inputs.empty());
    for (const auto& in : inputs) EXPECT_TRUE(testing::UnpackIsConsistent(in.bytes)) << in.name;
}

}  // namespace
}  // namespace zeb
