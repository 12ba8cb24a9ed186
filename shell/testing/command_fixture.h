// command_fixture.h — a fixture for the shell's command tests: drives C: (start), D: (work and
// program directory) and a floppy A:, a printer file, the shell started on them, and readers for
// what the commands leave on disk.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_format.h"
#include "engine/request_file.h"
#include "os/codepage.h"
#include "os/config.h"
#include "os/drives.h"
#include "os/files.h"
#include "os/testing/testing.h"
#include "shell/command_table.h"
#include "shell/list_rows.h"
#include "shell/run_state.h"
#include "shell/shell_app.h"
#include "shell/testing/shell_fixtures.h"
#include "shell/tui/scripted_input.h"

namespace zeb::testing {

// Byte-level builders and on-disk readers surround a gtest fixture that runs a shell against
// temporary drives and a headless screen. Records and Numbers build the bytes a request should
// hold, and FileBytes and its neighbours fetch what is really on disk. The fixture mounts its
// drives on construction, SetUp adds the program directory and points the printer at a host file,
// and the test then prepares files before it calls Start. The row, focus and window helpers go
// through app, which is null until Start has run.
inline const uint32_t kOtherStamp = os::PackDosTime({2001, 12, 24, 18, 30, 0});

// Keys without a character carry code 0, so the scan code alone tells them apart. kIns and
// kShiftIns differ only in the third field, the shift flag.
inline constexpr tui::Key kIns{0, 0x52}, kShiftIns{0, 0x52, true}, kDown{0, 0x50}, kUp{0, 0x48},
    kSpace{' ', 0x39}, kEnter{13, 0x1C}, kEsc{27, 0x01}, kF9{0, 0x43}, kEnd{0, 0x4F}, kTab{9, 0x0F},
    kF2{0, 0x3C};
inline tui::Key Key(KeySpec key) { return tui::Key{key.code, key.scan, key.shift}; }

inline std::string Utf8(std::string_view cp437) { return os::Cp437ToUtf8(cp437); }

// 80-byte records as the request file and zeb.cnf hold them: length, text, zero bytes.
inline std::string Records(std::initializer_list<std::string_view> texts) {
    std::string bytes;
    for (std::string_view text : texts) {
        // The record starts as zeros, so whatever the text doesn't cover is already padding. A
        // text may have at most kRecordSize - 1 bytes: then replace swaps equal lengths and the
        // record keeps its size.
        std::string record(os::kRecordSize, '\0');
        record[0] = static_cast<char>(text.size());
        record.replace(1, text.size(), text);
        bytes += record;
    }
    return bytes;
}

// Record 4 with the counts and the focused rows (hidden files, sorting and columns off).
inline std::string Numbers(int count, int bytes, int directoryLine, int archiveLine = 0,
                           int sortKey = 0) {
    char text[64];
    // The widths add up to 44 characters, and a value too wide for its column pushes the rest to
    // the right. Numbers(2, 300, 1) gives 2 in column 5, 300 ending in column 14, three zeros,
    // then 1 and two more zeros.
    std::snprintf(text, sizeof text, "%5d%9d%5d%5d%5d%5d%5d%5d", count, bytes, 0, sortKey, 0,
                  directoryLine, archiveLine, 0);
    return text;
}

inline std::string FileBytes(std::string_view path) {
    os::File file;
    // The marker keeps a file that can't be opened apart from an empty one, which yields an empty
    // string.
    if (os::Open(file, path, os::Access::Read) != 0) return "<missing>";
    uint32_t size = 0;
    os::Size(file, size);
    std::string bytes(size, '\0');
    const os::IoResult r =
        os::Read(file, std::span<uint8_t>(reinterpret_cast<uint8_t*>(bytes.data()), size));
    // A short read cuts the string to the bytes that really arrived, so no filler zeros reach a
    // comparison.
    bytes.resize(r.count);
    os::Close(file);
    return bytes;
}

// Gives 0 when the file can't be opened.
inline uint32_t FileTime(std::string_view path) {
    os::File file;
    uint32_t time = 0;
    if (os::Open(file, path, os::Access::Read) == 0) os::GetFileTime(file, time);
    return time;
}

inline uint8_t Attributes(std::string_view path) {
    uint8_t attributes = 0;
    os::GetAttributes(path, attributes);
    return attributes;
}

// Permission bits of the host file behind a DOS path, or -1 when the path has no host counterpart
// or stat fails.
inline int HostMode(std::string_view path) {
    struct stat st {};
    const std::optional<std::string> host = os::HostPathOfDos(path);
    if (!host || ::stat(host->c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}
inline bool HostExecutable(std::string_view path) {
    const int mode = HostMode(path);
    // The sign test has to come first: -1 has every bit set and would pass for executable. Mode
    // 0755 gives true, 0644 false.
    return mode >= 0 && (mode & 0100) != 0;
}

class ShellCommandTest : public ::testing::Test {
  protected:
    // The drives member is constructed before this runs, so D: is already there for MakeDir. The
    // printer settings are changed in a copy of the current configuration, which leaves its other
    // fields as they were.
    void SetUp() override {
        MakeDir("D:\\ZEB");
        printerFile = os::testing::TempDir("printer") + "/printed.txt";
        os::PlatformConfig config = os::CurrentPlatformConfig();
        config.printerKind = os::PlatformConfig::PrinterKind::File;
        config.printerTarget = printerFile;
        os::SetPlatformConfig(config);
    }

    // Kept out of SetUp so that a test can lay out the drives and change args first. The closing
    // Redraw fills the screen that Shows and ShowsMessage search.
    void Start() {
        app = std::make_unique<ShellApp>();
        StartShell(*app, args);
        app->Redraw();
    }
    int RowIndex(std::string_view name) {
        const auto& rows = app->directoryWindow().Rows();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rowFileName(rows[i]) == name) return static_cast<int>(i);
        }
        return -1;
    }
    void Focus(std::string_view name) {
        const int row = RowIndex(name);
        // A missing name ends Focus here, so FocusRow isn't called with -1. ASSERT leaves only
        // this helper; the test itself carries on.
        ASSERT_GE(row, 0) << name;
        app->directoryWindow().List().FocusRow(row);
    }
    int ArchiveRowIndex(std::string_view name) {
        // The archive window must be open, as the pointer is used without a test.
        const auto& rows = app->archiveWindow()->Rows();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rowFileName(rows[i]) == name) return static_cast<int>(i);
        }
        return -1;
    }
    // Finds only text that stands unbroken in the dump; a message wrapped over lines needs
    // ShowsMessage.
    bool Shows(std::string_view utf8) const {
        return screen.Dump().find(utf8) != std::string::npos;
    }
    // A message box text as the box shows it, wrapped over its lines: its words in order.
    bool ShowsMessage(std::string_view cp437) const {
        const std::string dump = screen.Dump();
        const std::string text = Utf8(cp437);
        size_t at = 0, from = 0;
        while (from < text.size()) {
            const size_t start = text.find_first_not_of(" \r", from);
            // Only separators are left, so every word has been found. An empty text therefore
            // counts as shown.
            if (start == std::string::npos) break;
            size_t end = text.find_first_of(" \r", start);
            if (end == std::string::npos) end = text.size();
            // Each search begins where the previous word was found, which keeps the order while
            // skipping the line breaks and box frame between words. "Disk full\rRetry" is looked
            // up as Disk, full, Retry.
            at = dump.find(text.substr(start, end - start), at);
            if (at == std::string::npos) return false;
            from = end;
        }
        return true;
    }
    std::string RequestBytes() const { return FileBytes("D:\\RQSTFZEB.&&&"); }
    // The texts of the request's records; then, once they agree, the whole file byte for byte.
    void ExpectRequest(std::initializer_list<std::string_view> texts) const {
        const std::string bytes = RequestBytes();
        std::vector<std::string> found;
        // An incomplete last record is left out here and shows up in the byte comparison below.
        // With no request file the nine bytes of "<missing>" yield no records, so even an empty
        // list of texts fails there.
        for (size_t at = 0; at + os::kRecordSize <= bytes.size(); at += os::kRecordSize)
            found.push_back(bytes.substr(at + 1, static_cast<uint8_t>(bytes[at])));
        const std::vector<std::string> expected(texts.begin(), texts.end());
        EXPECT_EQ(found, expected);
        if (found == expected) {
            // Comparing inside EXPECT_TRUE keeps the binary records out of the failure message.
            EXPECT_TRUE(bytes == Records(texts)) << "padding or file length";
        }
    }
    RequestHeader Request() const {
        os::File file;
        RequestHeader header;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns
        // void.
        EXPECT_EQ(os::Open(file, "D:\\RQSTFZEB.&&&", os::Access::Read), 0);
        EXPECT_EQ(ReadRequestHeader(file, header), 0);
        os::Close(file);
        return header;
    }
    // What reached the printer, as UTF-8 (the device converts from code page 437).
    std::string Printed() const {
        FILE* file = std::fopen(printerFile.c_str(), "rb");
        // A printer file that was never created reads as nothing printed.
        if (file == nullptr) return "";
        std::string text;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
        std::fclose(file);
        return text;
    }

    // Members are destroyed in reverse order, so app goes first, while its screen and drives still
    // exist.
    os::testing::ScopedDrives drives{{'C', os::testing::TempDir("cmd-c")},
                                     {'D', os::testing::TempDir("cmd-d")},
                                     {'A', os::testing::TempDir("cmd-a"), 1457664}};
    os::testing::HeadlessScreen screen;
    ShellArguments args{"C:\\", "D:\\", "D:\\ZEB\\"};
    std::unique_ptr<ShellApp> app;
    std::string printerFile;
};

}  // namespace zeb::testing
