// stub_length_test.cpp — the stub finds its own length from its ELF headers.
#include "sfx/stub_length.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/testing/engine_testing.h"

namespace zeb {
namespace {

// Runs the length calculation on the built XTK.OVL held in memory: whole, with an archive behind
// it, and in damaged forms. Each test wraps its bytes in a reader that refuses ranges outside
// them; the reader keeps only a reference, so the bytes must outlive it.
ReadAt ReaderOf(const testing::Bytes& bytes) {
    return [&bytes](uint64_t offset, std::span<uint8_t> out) {
        if (offset > bytes.size() || out.size() > bytes.size() - offset) return false;
        std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(offset), out.size(), out.begin());
        return true;
    };
}

TEST(ElfImageLength, IsTheSizeOfTheBuiltStub) {
    const testing::Bytes stub = testing::ReadHostFile(std::string(ZEB_PROGRAM_DIR) + "/XTK.OVL");
    ASSERT_GT(stub.size(), 1000u);
    EXPECT_EQ(ElfImageLength(ReaderOf(stub), stub.size()), stub.size());
}

TEST(ElfImageLength, AnAppendedArchiveDoesNotCount) {
    testing::Bytes joined = testing::ReadHostFile(std::string(ZEB_PROGRAM_DIR) + "/XTK.OVL");
    const size_t stubSize = joined.size();
    const testing::Bytes archive =
        testing::BuildArchive({testing::StoredEntry("A", "", "", testing::Repeat("a", 99))});
    joined.insert(joined.end(), archive.begin(), archive.end());
    // The size passed in is that of the joined bytes, so only the headers can lead back to
    // stubSize.
    EXPECT_EQ(ElfImageLength(ReaderOf(joined), joined.size()), stubSize);
}

TEST(ElfImageLength, RefusesWhatIsNoImageOrReachesPastTheFile) {
    const testing::Bytes stub = testing::ReadHostFile(std::string(ZEB_PROGRAM_DIR) + "/XTK.OVL");
    EXPECT_EQ(ElfImageLength(ReaderOf(stub), 10), std::nullopt);  // shorter than a header
    testing::Bytes notElf = stub;
    notElf[1] = 'X';
    EXPECT_EQ(ElfImageLength(ReaderOf(notElf), notElf.size()), std::nullopt);
    const testing::Bytes cut(stub.begin(), stub.begin() + static_cast<ptrdiff_t>(stub.size() / 2));
    EXPECT_EQ(ElfImageLength(ReaderOf(cut), cut.size()), std::nullopt);
    testing::Bytes hostile = stub;
    // The offset then reads as 2^64 - 1. Adding a table size to it would wrap to a small number,
    // so this case holds the check to comparing the offset with the file size first.
    std::memset(hostile.data() + 0x28, 0xFF, 8);  // section table offset far past the end
    EXPECT_EQ(ElfImageLength(ReaderOf(hostile), hostile.size()), std::nullopt);
}

}  // namespace
}  // namespace zeb
