// drives_test.cpp — drive table, current directory, DOS paths, free space.
#include "os/drives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "os/files.h"
#include "os/testing/testing.h"

namespace zeb::os {
namespace {

using testing::ScopedDrives;
using testing::TempDir;

// Writes straight to a host path, past the DOS layer, so a test can set up names and sizes that
// the layer would not produce itself. The folder must already exist, and a failed write is not
// reported here.
void HostFile(const std::string& path, size_t size) {
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// Runs FullPath over both of its routes: paths already in full form, which come back as they are,
// and the rest, which are rebuilt component by component. An empty optional stands for a path with
// no usable drive.
TEST(FullPath, ResolvesAgainstTheCurrentDirectory) {
    const std::string c = TempDir("c");
    std::filesystem::create_directories(c + "/WORK/SUB");
    ScopedDrives drives{{'C', c}, {'A', TempDir("a")}};
    // The relative rows below depend on this: "sub\a.txt" starts from the component WORK, and
    // "c:rel" asks for the current directory of C by number.
    ASSERT_EQ(ChangeDirectory("C:\\WORK"), 0);
    // In "..\..\..\x" the first ".." removes WORK and the other two find an empty list and do
    // nothing, which leaves C:\X. "C:\WORK\\" fails the full-path check because of its empty
    // component, is rebuilt, and still keeps one trailing backslash. "B:\X" fails because B is not
    // mapped, "1:\X" because 1 is no drive letter.
    const struct {
        std::string_view in;
        std::optional<std::string> out;
    } cases[] = {
        {"sub\\a.txt", "C:\\WORK\\SUB\\A.TXT"},
        {"..\\x", "C:\\X"},
        {"..\\..\\..\\x", "C:\\X"},
        {".\\a\\.\\b\\..\\c", "C:\\WORK\\A\\C"},
        {"\\top", "C:\\TOP"},
        {"c:rel", "C:\\WORK\\REL"},
        {"a:", "A:\\"},
        {"A:\\x\\", "A:\\X\\"},
        {"C:/Work/b.zeb", "C:\\WORK\\B.ZEB"},
        {"*.*", "C:\\WORK\\*.*"},
        {"", "C:\\WORK"},
        {"C:\\WORK\\SUB\\A.TXT", "C:\\WORK\\SUB\\A.TXT"},
        {"C:\\", "C:\\"},
        {"C:\\Work\\a", "C:\\WORK\\A"},
        {"C:\\WORK\\.\\A", "C:\\WORK\\A"},
        {"C:\\WORK\\..\\A", "C:\\A"},
        {"C:\\WORK\\\\A\\", "C:\\WORK\\A\\"},
        {"C:\\WORK\\\\", "C:\\WORK\\"},
        {"B:\\X", std::nullopt},
        {"1:\\X", std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(FullPath(row.in), row.out);
    }
}

// The path is cut after its last backslash or colon, and the last dot is looked for in the
// remainder alone, so the dot in "C:\A.B\C" stays with the directory. "NAME." has the extension
// "." and not an empty one, so the three parts joined give the input again.
TEST(SplitPath, DirectoryNameExtension) {
    const struct {
        std::string_view in, directory, name, extension;
    } cases[] = {
        {"C:\\DIR\\NAME.EXT", "C:\\DIR\\", "NAME", ".EXT"},
        {"C:\\NAME", "C:\\", "NAME", ""},
        {"C:NAME.E", "C:", "NAME", ".E"},
        {"NAME.", "", "NAME", "."},
        {"C:\\A.B\\C", "C:\\A.B\\", "C", ""},
        {"C:\\DIR\\..", "C:\\DIR\\", "..", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const PathParts p = SplitPath(c.in);
        EXPECT_EQ(p.directory, c.directory);
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.extension, c.extension);
    }
}

// Moves the process with plain chdir calls and expects the DOS view to follow, which means the
// current drive and directory are derived from the host and not just remembered.
TEST(CurrentDirectory, FollowsTheHostsCurrentDirectory) {
    const std::string c = TempDir("c"), a = TempDir("a");
    std::filesystem::create_directories(c + "/Work/long directory name");
    ScopedDrives drives{{'C', c}, {'A', a}};
    EXPECT_EQ(CurrentDrive(), kDriveC);
    EXPECT_EQ(CurrentDirectory(), "C:\\");
    ASSERT_EQ(chdir((c + "/Work/long directory name").c_str()), 0);  // behind our back
    // "Work" fits a DOS name and is merely upper-cased, while the longer name with spaces is shown
    // under its alias.
    EXPECT_EQ(CurrentDirectory(), "C:\\WORK\\LON~X79K");
    ASSERT_EQ(chdir(a.c_str()), 0);
    EXPECT_EQ(CurrentDrive(), kDriveA);
    EXPECT_EQ(CurrentDirectory(), "A:\\");
    ASSERT_EQ(chdir("/"), 0);  // no drive maps it
    // With no drive to hold the host directory, the answer falls back to the root of C, not to
    // drive A where the process was before.
    EXPECT_EQ(CurrentDrive(), kDriveC);
    EXPECT_EQ(CurrentDirectory(), "C:\\");
}

// Inside the guard the reported directory and the real one may differ. A change made through
// ChangeDirectory updates the reported one, and a bare chdir does not.
TEST(CurrentDirectory, SteadyWhileGuardedFollowsOwnChanges) {
    const std::string c = TempDir("c");
    std::filesystem::create_directories(c + "/X/Y");
    ScopedDrives drives{{'C', c}};
    {
        // The guard has to exist before the chdir that follows, or the lookup would already see X.
        const SteadyCurrentDirectory steady;
        ASSERT_EQ(chdir((c + "/X").c_str()), 0);  // behind our back: not looked at
        EXPECT_EQ(CurrentDirectory(), "C:\\");
        ASSERT_EQ(ChangeDirectory("C:\\X\\Y"), 0);  // our own change is followed
        EXPECT_EQ(CurrentDirectory(), "C:\\X\\Y");
        EXPECT_EQ(FullPath("A.TXT"), "C:\\X\\Y\\A.TXT");
        // The process is back at the root of C now, but the guarded answer must still be the
        // directory set by ChangeDirectory.
        ASSERT_EQ(chdir(c.c_str()), 0);
        EXPECT_EQ(CurrentDirectory(), "C:\\X\\Y");
    }
    EXPECT_EQ(CurrentDirectory(), "C:\\");  // looked at again once the guard is gone
}

// The host directory lies under both roots. C would give C:\FLOPPY\IN, but A has the longer root
// and so gives A:\IN.
TEST(CurrentDirectory, LongestMappedPrefixWins) {
    const std::string c = TempDir("c");
    std::filesystem::create_directories(c + "/FLOPPY/IN");
    ScopedDrives drives{{'C', c}, {'A', c + "/FLOPPY"}};
    ASSERT_EQ(chdir((c + "/FLOPPY/IN").c_str()), 0);
    EXPECT_EQ(CurrentDirectory(), "A:\\IN");
}

// Covers the three things a change of directory touches: the current drive, the directory kept for
// each drive, and the directory of the host process.
TEST(ChangeDirectory, MovesDriveAndDirectory) {
    const std::string c = TempDir("c"), a = TempDir("a");
    std::filesystem::create_directories(c + "/X/Y");
    std::filesystem::create_directories(a + "/DISK");
    HostFile(c + "/X/FILE.TXT", 1);
    ScopedDrives drives{{'C', c}, {'A', a}};
    // A relative path in lower case is resolved against the current directory and stored in upper
    // case.
    EXPECT_EQ(ChangeDirectory("x\\y"), 0);
    EXPECT_EQ(CurrentDirectory(), "C:\\X\\Y");
    EXPECT_EQ(ChangeDirectory(".."), 0);
    EXPECT_EQ(CurrentDirectory(), "C:\\X");
    EXPECT_EQ(ChangeDirectory("A:\\DISK"), 0);
    EXPECT_EQ(CurrentDrive(), kDriveA);
    EXPECT_EQ(CurrentDirectory(kDriveC), "C:\\X");  // remembered per drive
    EXPECT_EQ(SetCurrentDrive(kDriveC), 0);
    EXPECT_EQ(CurrentDirectory(), "C:\\X");
    EXPECT_EQ(CurrentDirectory(kDriveA), "A:\\DISK");
    char host[4096];
    ASSERT_NE(getcwd(host, sizeof host), nullptr);
    // getcwd gives a path with symbolic links resolved, so the expected side is made canonical
    // too. Comparing with the plain temporary path could fail where that path goes through a link.
    EXPECT_EQ(std::filesystem::path(host),
              std::filesystem::canonical(c + "/X"));  // children inherit it
    // The current directory is C:\X here, where FILE.TXT does exist. A file used as a directory
    // thus gives the same error as a missing name.
    EXPECT_EQ(ChangeDirectory("FILE.TXT"), kPathNotFound);
    EXPECT_EQ(ChangeDirectory("NOWHERE"), kPathNotFound);
    // An unmapped drive has its own error number, distinct from that of a missing directory on a
    // mapped drive.
    EXPECT_EQ(ChangeDirectory("Q:\\"), kInvalidDrive);
    EXPECT_EQ(SetCurrentDrive(kDriveB), kInvalidDrive);
}

// The order matters: a directory can be removed once it is empty and is not the current one, so
// SUB goes before NEW, and only after the change back to the root.
TEST(Directories, MakeAndRemove) {
    const std::string c = TempDir("c");
    ScopedDrives drives{{'C', c}};
    EXPECT_EQ(MakeDirectory("C:\\NEW"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(c + "/NEW"));
    EXPECT_EQ(MakeDirectory("C:\\new"), kAccessDenied);  // exists
    // Just the last component is made. A missing parent is an error and is not created on the way.
    EXPECT_EQ(MakeDirectory("C:\\NO\\SUB"), kPathNotFound);
    EXPECT_EQ(MakeDirectory("C:\\NEW\\SUB"), 0);
    EXPECT_EQ(RemoveDirectory("C:\\NEW"), kAccessDenied);  // not empty
    EXPECT_EQ(ChangeDirectory("C:\\NEW\\SUB"), 0);
    EXPECT_EQ(RemoveDirectory("C:\\NEW\\SUB"), 16);  // the current directory
    EXPECT_EQ(ChangeDirectory("C:\\"), 0);
    EXPECT_EQ(RemoveDirectory("C:\\NEW\\SUB"), 0);
    EXPECT_EQ(RemoveDirectory("C:\\NEW"), 0);
    EXPECT_FALSE(std::filesystem::exists(c + "/NEW"));
    // Removing a directory that is already gone reports a missing path, not the access error used
    // for one that is in use or not empty.
    EXPECT_EQ(RemoveDirectory("C:\\NEW"), kPathNotFound);
}

// A third value in the drive entry makes the drive an emulated floppy, whose free space is worked
// out from its files. Without it, the drive is a fixed one and reports a capacity of 0.
TEST(FreeBytes, FollowsTheDriveTable) {
    const std::string a = TempDir("a");
    std::filesystem::create_directories(a + "/SUB");
    HostFile(a + "/X.BIN", 1000);     // two clusters
    HostFile(a + "/SUB/Y.BIN", 512);  // one
    HostFile(a + "/EMPTY", 0);        // none
    const std::string e = TempDir("e");
    ScopedDrives drives{{'C', TempDir("c")}, {'A', a, 1457664}, {'E', e, 2048}};
    // The files use 2 + 1 + 0 clusters, so 3 * 512 = 1536 bytes are taken. The folder SUB costs
    // nothing itself, but the file in it counts.
    EXPECT_EQ(FreeBytes(kDriveA), 1457664 - 3 * 512);
    EXPECT_EQ(FloppyCapacity(kDriveA), 1457664u);
    EXPECT_EQ(FreeBytes(kDriveB), -1);
    EXPECT_GT(FreeBytes(kDriveC), 0);
    EXPECT_EQ(FloppyCapacity(kDriveC), 0u);
    EXPECT_EQ(FreeBytes(5), 2048);
    // 4096 bytes are 8 clusters on a drive of 2048 bytes, which would give -2048. The result is
    // held at 0, because a negative number would read like the -1 of an unmapped drive.
    HostFile(e + "/BIG", 4096);  // a floppy filled past its capacity
    EXPECT_EQ(FreeBytes(5), 0);
}

TEST(FreeBytes, IsZeroWhenTheRootIsNotWritable) {
    const std::string locked = TempDir("locked");
    ScopedDrives drives{{'C', TempDir("c")}, {'E', locked}, {'F', locked + "/missing"}};
    // Drive 6 is F. It is in the table, so the missing root gives 0 and not the -1 of an unmapped
    // drive.
    EXPECT_EQ(FreeBytes(6), 0);  // root missing
    {
        // The fault lasts for this block only. It must be gone before the checks below, which
        // depend on the permission bits of the folder.
        testing::ScopedFault protect{testing::ScopedFault::Kind::CriticalWriteProtect, 5};
        EXPECT_EQ(FreeBytes(5), 0);
    }
    chmod(locked.c_str(), 0555);
    // The superuser is not bound by permission bits, so the expected result depends on who runs
    // the test.
    if (geteuid() == 0) {
        EXPECT_GT(FreeBytes(5), 0);  // root may write into it all the same
    } else {
        EXPECT_EQ(FreeBytes(5), 0);
    }
    chmod(locked.c_str(), 0755);
    EXPECT_GT(FreeBytes(5), 0);
}

// The host's root file system may have far more than 2 GB free, which would turn negative in 32
// signed bits without the clamp. Zero is allowed, since an ordinary user usually cannot write to
// "/".
TEST(FreeBytes, ClampsToSigned32Bits) {
    ScopedDrives drives{{'C', TempDir("c")}, {'D', "/"}};
    const int32_t free = FreeBytes(kDriveD);
    EXPECT_GE(free, 0);
    EXPECT_LE(free, 0x7FFFFFFF);
}

// DosPathOfHost and HostPathOfDos are checked against the same tree. For names that exist they are
// inverses. For a name still to be made, the case is not kept.
TEST(HostPaths, BothWaysThroughTheView) {
    const std::string c = TempDir("c");
    std::filesystem::create_directories(c + "/Projects/long project name");
    HostFile(c + "/Projects/long project name/notes.txt", 1);
    ScopedDrives drives{{'C', c}};
    const std::string canonical = std::filesystem::canonical(c).string();
    EXPECT_EQ(DosPathOfHost(c + "/Projects/long project name/notes.txt"),
              "C:\\PROJECTS\\LON~EA1U\\NOTES.TXT");
    // The drive was mapped by its plain path, and here the canonical one is given, so both must
    // lead to the same drive. No folder "x" exists, so "x/.." has to cancel out without being
    // visited.
    EXPECT_EQ(DosPathOfHost(canonical + "/Projects/./x/../long project name"),
              "C:\\PROJECTS\\LON~EA1U");
    EXPECT_EQ(DosPathOfHost(c + "/Projects/new.zeb"), "C:\\PROJECTS\\NEW.ZEB");  // to be made
    // The name does not exist and does not fit a DOS name either, so there is no DOS path for it
    // yet.
    EXPECT_EQ(DosPathOfHost(c + "/Projects/a long new name.zeb"), std::nullopt);
    EXPECT_EQ(DosPathOfHost(c), "C:\\");
    EXPECT_EQ(DosPathOfHost("/proc/self"), std::nullopt);  // D: is not in this table
    EXPECT_EQ(HostPathOfDos("C:\\projects\\lon~ea1u\\NOTES.TXT"),
              c + "/Projects/long project name/notes.txt");
    // A missing last component is allowed and takes its upper-case DOS form. The row after it
    // shows that a missing folder is not.
    EXPECT_EQ(HostPathOfDos("C:\\PROJECTS\\NEW.ZEB"), c + "/Projects/NEW.ZEB");
    EXPECT_EQ(HostPathOfDos("C:\\NONE\\NEW.ZEB"), std::nullopt);
}

// Each row turns a host name into its DOS path, asks for the sibling, and then checks the answer
// against the host. The extension is replaced in the long host name, not in the alias, so
// "long_name_set" survives whole.
TEST(SiblingByHostName, SharesTheHostNameButForTheExtension) {
    const std::string c = TempDir("c");
    for (const char* name : {"long_name_set.zeb", "set.zeb", "SET2.ZEB", "archive.tar.gz",
                             ".profile", "my set", "there.zeb", "there.001"})
        HostFile(c + "/" + name, 1);
    ScopedDrives drives{{'C', c}};
    const struct {
        std::string from, hostName;
        bool exists;
    } cases[] = {
        {"long_name_set.zeb", "long_name_set.001", false},
        {"set.zeb", "set.001", false},
        {"SET2.ZEB", "SET2.001", false},
        {"archive.tar.gz", "archive.tar.001", false},
        {".profile", ".profile.001", false},  // a leading dot is no extension
        {"my set", "my set.001", false},
        {"there.zeb", "there.001", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.from);
        const std::optional<std::string> from = DosPathOfHost(c + "/" + k.from);
        ASSERT_TRUE(from);
        // The call gets the DOS path, which for a long name is an alias, and has to find the host
        // name behind it again.
        const std::optional<SiblingName> sibling = SiblingByHostName(*from, ".001");
        ASSERT_TRUE(sibling);
        EXPECT_EQ(sibling->host, c + "/" + k.hostName);
        EXPECT_EQ(sibling->exists, k.exists);
        // The DOS path is the one the file is seen under once it is made.
        if (!k.exists) HostFile(sibling->host, 1);
        // For a file that was not there, the DOS path was predicted before the file existed. After
        // HostFile makes it, the lookup must give that same path, or a caller would have created
        // one name and opened another.
        EXPECT_EQ(DosPathOfHost(sibling->host), sibling->dos);
    }
    // There is no host name to start from when the first file is missing, so the result is empty
    // and not a guess from the DOS name.
    EXPECT_FALSE(SiblingByHostName("C:\\NONE.ZEB", ".001"));
}

}  // namespace
}  // namespace zeb::os
