// fuzz_regression_test.cpp — replays the inputs kept from fuzzing (codec/testdata/decoder,
// codec/testdata/unpack and codec/testdata/pack_round_trip) through the fuzz targets' checks.
#include <gtest/gtest.h>

#include <string>

#include "codec/testing/fuzz_checks.h"
#include "os/testing/testing.h"

namespace zeb {
namespace {

// ZEB_SOURCE_DIR comes from the build, so the folder is found whatever directory the test runs in.
std::vector<os::testing::KeptInput> Inputs(const char* folder) {
    return os::testing::KeptInputs(std::string(ZEB_SOURCE_DIR) + "/codec/testdata/" + folder);
}

TEST(FuzzRegression, DecoderInputsAgreeWithTheTwin) {
    const auto inputs = Inputs("decoder");
    // Without this check a folder that yields no inputs would pass, since the loop below would
    // have nothing to run on.
    EXPECT_FALSE(inputs.empty());
    // EXPECT, not ASSERT: one failing input is named and the remaining ones still run.
    for (const auto& in : inputs) EXPECT_TRUE(testing::DecoderAgreesWithTwin(in.bytes)) << in.name;
}

TEST(FuzzRegression, UnpackInputsStayConsistent) {
    const auto inputs = Inputs("unpack");
    EXPECT_FALSE(inputs.empty());
    for (const auto& in : inputs) EXPECT_TRUE(testing::UnpackIsConsistent(in.bytes)) << in.name;
}

TEST(FuzzRegression, PackedInputsComeBackWhole) {
    const auto inputs = Inputs("pack_round_trip");
    EXPECT_GE(inputs.size(), 6u);
    // The check returns text, so a failure prints that text beside the input's name.
    for (const auto& in : inputs) EXPECT_EQ(testing::PackRoundTripFault(in.bytes), "") << in.name;
}

}  // namespace
}  // namespace zeb
