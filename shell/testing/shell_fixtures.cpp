// shell_fixtures.cpp — hand-built files, directories and archives for the shell's tests.
#include "shell/testing/shell_fixtures.h"

#include <gtest/gtest.h>

#include "archive/archive_format.h"
#include "archive/testing/archive_builder.h"
#include "os/dos.h"
#include "os/drives.h"
#include "os/files.h"

namespace zeb::testing {

// Test files are written through the os layer and archives are assembled in memory by the shared
// builder. An archive starts as TestEntry values, which ToRaw turns into builder entries;
// ArchiveBytes gives the finished bytes, which MakeFileBytes can put on a drive, and EntryOffsets
// says where each entry begins. The ASSERT checks leave only the helper they stand in, so a test
// continues after a failed setup unless it checks for that.
void MakeFileBytes(std::string_view path, std::string_view bytes) {
    os::File file;
    ASSERT_EQ(os::Create(file, path), 0) << path;
    const os::IoResult r = os::Write(
        file,
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_EQ(r.error, 0);
    // The count is checked besides the error, so a short write can't pass as a complete file.
    ASSERT_EQ(r.count, bytes.size());
    ASSERT_EQ(os::Close(file), 0);
}

void MakeFile(std::string_view path, uint32_t size, uint32_t dosTime, uint8_t attributes) {
    os::File file;
    ASSERT_EQ(os::Create(file, path), 0) << path;
    const std::string bytes(size, 'x');
    const os::IoResult r = os::Write(
        file,
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_EQ(r.count, size);
    // The stamp is set after the write, since writing would renew it. The attributes wait until
    // the file is closed, so that a value such as read-only can't get in the way of the steps
    // before.
    ASSERT_EQ(os::SetFileTime(file, dosTime), 0);
    ASSERT_EQ(os::Close(file), 0);
    ASSERT_EQ(os::SetAttributes(path, attributes), 0) << path;
}

void MakeDir(std::string_view path) { ASSERT_EQ(os::MakeDirectory(path), 0) << path; }

namespace {

// The entry for the shared builder: its data is zeros.
RawEntry ToRaw(const TestEntry& e) {
    RawEntry raw;
    raw.name = e.name;
    raw.extension = e.extension;
    raw.path = e.path;
    raw.comment = e.comment;
    raw.data.assign(e.dataLength, 0);
    // The original size is independent of the data length: an entry may claim 5000 bytes and hold
    // 10 zeros. Such entries suit listings, not unpacking.
    raw.uncompressedSize = e.original;
    raw.timeStamp = e.dosTime;
    raw.attributes = e.attributes;
    raw.flags = e.flags;
    raw.reserved = e.reserved;
    return raw;
}

// Copies by iterator, so zero bytes inside the archive don't end the string.
std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

TestEntry Entry(std::string name, std::string extension, uint32_t original, uint32_t data,
                uint8_t flags) {
    TestEntry e;
    e.name = std::move(name);
    e.extension = std::move(extension);
    e.original = original;
    e.dataLength = data;
    // Fields not set here keep the TestEntry defaults, among them attribute 0x20 and an empty path
    // and comment.
    e.dosTime = kStamp;
    e.flags = flags;
    return e;
}

std::string ArchiveBytes(std::string_view comment, const std::vector<TestEntry>& entries,
                         uint8_t version) {
    std::vector<RawEntry> raw;
    for (const TestEntry& e : entries) raw.push_back(ToRaw(e));
    return Text(BuildArchive(raw, comment, 0, 0, version));
}

std::vector<uint32_t> EntryOffsets(std::string_view comment,
                                   const std::vector<TestEntry>& entries) {
    std::vector<uint32_t> offsets;
    uint32_t offset = static_cast<uint32_t>(kArchiveHeaderSize + comment.size());
    for (const TestEntry& e : entries) {
        // The offset is stored before the entry's own size is added. With a 10-byte comment and
        // entries of 50 and 70 bytes, the results are kArchiveHeaderSize + 10 and
        // kArchiveHeaderSize + 60. Comment and entries must be those given to ArchiveBytes.
        offsets.push_back(offset);
        offset += static_cast<uint32_t>(EntryBytes(ToRaw(e)).size());
    }
    return offsets;
}

}  // namespace zeb::testing
