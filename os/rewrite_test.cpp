// rewrite_test.cpp — the rewrite lock, files made beside an archive, stale ones of ended
// processes, and the identity a replacement takes over.
#include "os/rewrite.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "os/drives.h"
#include "os/host_meta.h"
#include "os/testing/child_process.h"
#include "os/testing/testing.h"

namespace zeb::os {
namespace {

using testing::ScopedDrives;
using testing::TempDir;

// Writes straight through the host file system, so a test's setup does not depend on the functions
// it checks. The chmod comes after the write because the mode of a newly made file is narrowed by
// the umask, while chmod sets exactly the bits asked for.
void HostFile(const std::string& path, std::string_view content, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << content;
    chmod(path.c_str(), mode);
}

// Gives the permission bits together with setuid, setgid and sticky. A path that stat can't reach
// gives 0, so a missing file fails a comparison with an expected mode such as 0600. stat follows
// symbolic links, so a link shows the mode of its target.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A set, because directory iteration has no fixed order. Dot files such as lock files are
// included, so comparing the whole set also catches files left behind; the entries "." and ".."
// are not listed by the iterator.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// The name CreateBeside gives a file of a process: 'Z', seven base-36 digits of
// pid * 18000 + random, ".&&&".
std::string BesideName(pid_t pid, uint64_t random) {
    // Widened before the multiplication because the product passes 32 bits for large process ids:
    // 4194304 * 18000 is 75497472000. That is still below 36^7 = 78364164096, so seven digits hold
    // it.
    uint64_t value = static_cast<uint64_t>(pid) * 18000 + random;
    std::string digits(7, '0');
    // Fills from the last digit backwards and leaves leading zeros in place. For pid 1 and random
    // 0 the value 18000 is 13 * 1296 + 32 * 36 + 0, which gives "Z0000DW0.&&&". With a fixed
    // length, and digits sorting before capitals in ASCII, names compare as strings in the same
    // order as their values.
    for (size_t i = 7; i-- > 0; value /= 36)
        digits[i] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[value % 36];
    return "Z" + digits + ".&&&";
}

// Gives each test its own host folder, reachable both as the host path c and as DOS drive C:.
// Tests act through one side and check through the other.
class Rewrite : public ::testing::Test {
  protected:
    // A fixed umask makes modes predictable whatever the caller's shell had set: 0666 without 022
    // is the 0644 that the test of GiveNewFileMode expects.
    Rewrite() { umask(022); }
    std::string c = TempDir("rewrite_c");
    // Has to stay below c: members are initialised in order of declaration, and this one reads c.
    ScopedDrives drives{{'C', c}};
};

TEST_F(Rewrite, ASecondLockIsRefusedUntilTheFirstIsReleasedEvenAcrossARename) {
    HostFile(c + "/backup.zeb", "old");
    RewriteLock first, second;
    int error = 0;
    // The DOS path is in capitals while the host file is in lower case; the lock file checked
    // below is named after the host's spelling, so the path was resolved before locking.
    ASSERT_EQ(LockForRewrite("C:\\BACKUP.ZEB", first, false, error), LockResult::Locked);
    EXPECT_TRUE(first.Held());
    EXPECT_TRUE(std::filesystem::exists(c + "/.backup.zeb.lock.&&&"));
    // The copy-back renames a new file over the archive: the lock stays with the name.
    HostFile(c + "/new", "new");
    std::filesystem::rename(c + "/new", c + "/backup.zeb");
    // The second lock is asked for by host path and the first was by DOS path, so both functions
    // have to arrive at the same lock. Both are in one process, so a lock that only shuts out
    // other processes would not pass.
    EXPECT_EQ(LockHostForRewrite(c + "/backup.zeb", second, false, error),
              LockResult::HeldElsewhere);
    EXPECT_FALSE(second.Held());
    first.Release();
    // Release also removes the lock file: only the archive is left in the folder.
    EXPECT_EQ(Names(c), (std::set<std::string>{"backup.zeb"}));
    EXPECT_EQ(LockHostForRewrite(c + "/backup.zeb", second, false, error), LockResult::Locked);
    // An archive that is still to be made is locked by the name it will get.
    RewriteLock fresh, again;
    EXPECT_EQ(LockForRewrite("C:\\NEW.ZEB", fresh, false, error), LockResult::Locked);
    EXPECT_EQ(LockForRewrite("C:\\NEW.ZEB", again, false, error), LockResult::HeldElsewhere);
    fresh.Release();
    EXPECT_EQ(LockForRewrite("C:\\NEW.ZEB", again, true, error), LockResult::Locked);
}

TEST_F(Rewrite, ALockFileThatIsALinkIsNeverFollowed) {
    HostFile(c + "/target", "keep");
    HostFile(c + "/a.zeb", "archive");
    // The link stands at the exact name the lock file would get. Opening it without refusing links
    // would reach target, so the attempt has to fail and leave target's content as it was.
    std::filesystem::create_symlink(c + "/target", c + "/.a.zeb.lock.&&&");
    RewriteLock lock;
    int error = 0;
    EXPECT_EQ(LockForRewrite("C:\\A.ZEB", lock, false, error), LockResult::Failed);
    EXPECT_NE(error, 0);
    std::ifstream in(c + "/target");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "keep");
}

TEST_F(Rewrite, FilesBesideAreNewPrivateAndNamedUnpredictably) {
    std::filesystem::create_directory(c + "/sub");
    File one, two;
    std::string onePath, twoPath;
    // The folder is given once with and once without its closing backslash; both must give a path
    // with exactly one, which the comparison inside the loop checks.
    ASSERT_EQ(CreateBeside(one, "C:\\SUB\\", onePath), 0);
    ASSERT_EQ(CreateBeside(two, "C:\\SUB", twoPath), 0);
    EXPECT_NE(onePath, twoPath);
    EXPECT_EQ(onePath.substr(0, 7), "C:\\SUB\\");
    const std::set<std::string> names = Names(c + "/sub");
    ASSERT_EQ(names.size(), 2u);
    // The random part runs from 0 to 17999, so a process owns a block of 18000 values and the next
    // pid starts right after it. Any name made by this process has to sort between these two.
    const std::string low = BesideName(getpid(), 0), high = BesideName(getpid(), 17999);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(name.size(), 12u);  // a plain 8.3 name: it moves no alias of the folder
        EXPECT_GE(name, low);
        EXPECT_LE(name, high);
        // 0600 although the umask of 022 would let group and others read: the file stays private
        // until a mode is given to it explicitly.
        EXPECT_EQ(ModeOf(c + "/sub/" + name), 0600u);
        EXPECT_EQ(onePath == "C:\\SUB\\" + name || twoPath == "C:\\SUB\\" + name, true);
    }
    EXPECT_EQ(
        Write(one, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("abc"), 3)).count, 3u);
    EXPECT_EQ(Close(one), 0);
    EXPECT_TRUE(Exists(onePath));
    EXPECT_EQ(Erase(onePath), 0);
}

TEST_F(Rewrite, OnlyFilesOfEndedProcessesThatNobodyHoldsAreRemoved) {
    const pid_t gone = testing::EndedProcessId();
    const std::string stale = BesideName(gone, 1);
    const std::string mine = BesideName(getpid(), 2);
    // The parent is a running process other than this one, so its file shows that a living owner
    // is what spares a file, not being the caller's own.
    const std::string parents = BesideName(getppid(), 3);
    const std::string held = BesideName(gone, 4);
    // Without the leading Z and with a Q at the end the name still has 12 characters, so length
    // alone can't be what identifies a file to remove.
    const std::string other = BesideName(gone, 5).substr(1) + "Q";  // not a name of ours
    const std::string link = BesideName(gone, 6);
    for (const std::string& name : {stale, mine, parents, held, other})
        HostFile(c + "/" + name, "x", 0600);
    // The link carries the name of an ended process but points to a file of this one. Both must
    // survive the clean-up.
    std::filesystem::create_symlink(c + "/" + mine, c + "/" + link);
    const int holder = open((c + "/" + held).c_str(), O_RDONLY);
    // flock belongs to the open file description, so it conflicts with a lock tried through
    // another open even within the same process. That lets the test play the other holder itself.
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    // The result is the number of files removed. Of the six names only stale meets every
    // condition.
    EXPECT_EQ(RemoveStaleBeside("C:\\"), 1);
    std::set<std::string> expected{mine, parents, held, other, link};
    EXPECT_EQ(Names(c), expected);
    // Closing the only descriptor drops the flock, so the next pass finds the same file free and
    // removes it.
    close(holder);
    EXPECT_EQ(RemoveStaleBeside("C:\\"), 1);
    expected.erase(held);
    EXPECT_EQ(Names(c), expected);
}

TEST_F(Rewrite, AReplacementTakesOverModeAndExtendedAttributes) {
    HostFile(c + "/OLD.ZEB", "old", 0640);
    // Not every file system takes user attributes. When setting one fails here, the attribute
    // checks below are skipped and the mode is still checked. Four bytes are stored, without a
    // terminating null.
    const bool attributes = setxattr((c + "/OLD.ZEB").c_str(), "user.zeb.note", "kept", 4, 0) == 0;
    File fresh;
    std::string path;
    ASSERT_EQ(CreateBeside(fresh, "C:\\", path), 0);
    ASSERT_EQ(TakeOverIdentity("C:\\OLD.ZEB", fresh), 0);
    // A missing original is reported, and the checks below show that fresh still has the mode and
    // attribute it took over in the call before.
    EXPECT_EQ(TakeOverIdentity("C:\\MISSING.ZEB", fresh), kFileNotFound);
    ASSERT_EQ(Close(fresh), 0);
    const std::string host = *HostPathOfDos(path);
    EXPECT_EQ(ModeOf(host), 0640u);
    if (attributes) {
        // Zero-filled, because the stored value has no terminating null and EXPECT_STREQ needs
        // one.
        char value[16] = {};
        EXPECT_EQ(getxattr(host.c_str(), "user.zeb.note", value, sizeof value), 4);
        EXPECT_STREQ(value, "kept");
    }
    File made;
    ASSERT_EQ(CreateBeside(made, "C:\\", path), 0);
    ASSERT_EQ(GiveNewFileMode(made), 0);
    EXPECT_EQ(ModeOf(*HostPathOfDos(path)), 0644u);
}

TEST_F(Rewrite, RenamingToAHostNameNeverReplaces) {
    File fresh;
    std::string path;
    ASSERT_EQ(CreateBeside(fresh, "C:\\", path), 0);
    ASSERT_EQ(Close(fresh), 0);
    HostFile(c + "/taken.zeb", "taken");
    // A refused rename leaves the file under its old DOS path, which is why the same path can be
    // used again for the free name below.
    EXPECT_EQ(RenameToHostName(path, c + "/taken.zeb"), kFileExists);
    EXPECT_TRUE(Exists(path));
    EXPECT_EQ(RenameToHostName(path, c + "/my backup.zeb"), 0);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(Names(c), (std::set<std::string>{"my backup.zeb", "taken.zeb"}));
    // The host name has a space and nine characters before the dot, so it is no 8.3 name, yet a
    // DOS path for it must be found.
    EXPECT_TRUE(DosPathOfHost(c + "/my backup.zeb").has_value());
}

TEST_F(Rewrite, RenamingToAHostNameInAFolderNeverReplacesAndGivesTheDosPath) {
    std::filesystem::create_directories(c + "/Long Folder");
    File fresh;
    std::string path;
    ASSERT_EQ(CreateBeside(fresh, "C:\\", path), 0);
    ASSERT_EQ(Close(fresh), 0);
    HostFile(c + "/taken.txt", "taken");
    std::string dos;
    EXPECT_EQ(RenameToHostNameIn(path, "C:\\", "taken.txt", dos), kFileExists);
    ASSERT_EQ(symlink("taken.txt", (c + "/link.txt").c_str()), 0);
    // The link itself occupies the name: it is neither replaced nor followed to its target.
    EXPECT_EQ(RenameToHostNameIn(path, "C:\\", "link.txt", dos), kFileExists);
    // The last part has to be a single name. One with a slash could leave the folder, so it is
    // refused as a path.
    EXPECT_EQ(RenameToHostNameIn(path, "C:\\", "../out.txt", dos), kPathNotFound);
    EXPECT_TRUE(Exists(path));
    // The DOS name of a long folder is asked for, not spelled out, so the test does not rely on
    // how short names are formed.
    const std::optional<std::string> folder = DosPathOfHost(c + "/Long Folder");
    ASSERT_TRUE(folder.has_value());
    ASSERT_EQ(RenameToHostNameIn(path, *folder, "My Document.final.txt", dos), 0);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(HostPathOfDos(dos), c + "/Long Folder/My Document.final.txt");
    EXPECT_EQ(Names(c + "/Long Folder"), (std::set<std::string>{"My Document.final.txt"}));
}

// A file without a name is seen by nobody until it takes its host name, never over anything,
// and closed without one it leaves nothing.
TEST_F(Rewrite, AnUnnamedFileTakesOnlyAFreeNameAndLeavesNothingWithoutOne) {
    std::filesystem::create_directories(c + "/Long Folder");
    HostFile(c + "/taken.txt", "taken");
    ASSERT_EQ(symlink("taken.txt", (c + "/link.txt").c_str()), 0);
    // The target does not exist, so a check that follows links would take this name for free. The
    // table below expects it to count as taken.
    ASSERT_EQ(symlink("nowhere", (c + "/dangling.txt").c_str()), 0);
    const std::set<std::string> before = Names(c);
    const struct {
        const char* name;
        int error;
    } refused[] = {{"taken.txt", kFileExists},
                   {"link.txt", kFileExists},
                   {"dangling.txt", kFileExists},
                   {"../out.txt", kPathNotFound},
                   {"", kPathNotFound}};
    for (const auto& k : refused) {
        SCOPED_TRACE(k.name);
        // A new file for each case, because KeepUnnamedAs closes the file even when it refuses the
        // name.
        File file;
        ASSERT_EQ(CreateUnnamedIn(file, "C:\\"), 0);
        ASSERT_EQ(Write(file, {reinterpret_cast<const uint8_t*>("new"), 3}).count, 3u);
        EXPECT_EQ(Names(c), before);
        std::string dos;
        EXPECT_EQ(KeepUnnamedAs(file, "C:\\", k.name, dos), k.error);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(Names(c), before);
    }
    // By a DOS path: only one that finds nothing.
    const std::string folderDos = DosPathOfHost(c + "/Long Folder").value_or("");
    // A file, a folder and the drive's root: each is something the path already finds. Only a
    // non-zero result is asked for, not a particular error number.
    for (const std::string& dos : {std::string("C:\\TAKEN.TXT"), folderDos, std::string("C:\\")}) {
        SCOPED_TRACE(dos);
        File file;
        ASSERT_EQ(CreateUnnamedIn(file, "C:\\"), 0);
        EXPECT_NE(KeepUnnamedAt(file, dos), 0);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(Names(c), before);
    }
    File byDos;
    ASSERT_EQ(CreateUnnamedIn(byDos, "C:\\"), 0);
    ASSERT_EQ(KeepUnnamedAt(byDos, "C:\\NEW.TXT"), 0);
    EXPECT_TRUE(Exists("C:\\NEW.TXT"));
    EXPECT_EQ(Names(c).size(), before.size() + 1);
    std::ifstream taken(c + "/taken.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(taken), {}), "taken");
    File dropped;
    ASSERT_EQ(CreateUnnamedIn(dropped, "C:\\"), 0);
    ASSERT_EQ(Close(dropped), 0);
    EXPECT_EQ(Names(c).size(), before.size() + 1);
    // Kept under a long name in a folder below: its DOS path finds it, with what was written.
    const std::optional<std::string> folder = DosPathOfHost(c + "/Long Folder");
    ASSERT_TRUE(folder.has_value());
    File file;
    ASSERT_EQ(CreateUnnamedIn(file, *folder), 0);
    ASSERT_EQ(Write(file, {reinterpret_cast<const uint8_t*>("whole"), 5}).count, 5u);
    std::string dos;
    ASSERT_EQ(KeepUnnamedAs(file, *folder, "My Document.final.txt", dos), 0);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(HostPathOfDos(dos), c + "/Long Folder/My Document.final.txt");
    EXPECT_TRUE(Exists(dos));
    // No mode was given to this file, so it keeps the private 0600 when it gets its name.
    EXPECT_EQ(ModeOf(c + "/Long Folder/My Document.final.txt"), 0600u);
    std::ifstream kept(c + "/Long Folder/My Document.final.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "whole");
    EXPECT_EQ(Names(c + "/Long Folder"), (std::set<std::string>{"My Document.final.txt"}));
}

// The folder of the call before is given again only while nothing moved it: a folder renamed
// away and one made under its name between two calls is found again by its path.
TEST_F(Rewrite, AFolderMovedBetweenTwoCallsIsFoundAgainByItsPath) {
    std::filesystem::create_directories(c + "/A");
    HostFile(c + "/A/first.txt", "1");
    HostNameAt found;
    // This first call gives the code a folder to remember; without it the rename below would test
    // nothing but a plain lookup.
    ASSERT_EQ(LookUpHostName("C:\\A\\", "first.txt", found), 0);
    EXPECT_EQ(found.kind, HostNameAt::Kind::File);
    File file;
    ASSERT_EQ(CreateUnnamedIn(file, "C:\\A\\"), 0);
    // Renamed through the host, not through the functions under test, so they get no notice that
    // C:\A now means another folder. The unnamed file was made in the folder that is now B.
    ASSERT_EQ(rename((c + "/A").c_str(), (c + "/B").c_str()), 0);
    std::filesystem::create_directories(c + "/A");
    ASSERT_EQ(LookUpHostName("C:\\A\\", "first.txt", found), 0);
    // The new A is empty. Finding first.txt here would mean the lookup still used the old folder,
    // now B.
    EXPECT_EQ(found.kind, HostNameAt::Kind::None);
    std::string dos;
    // The name is made in the folder the path means now, not in the one the file was created in:
    // new.txt appears in A and B is unchanged.
    ASSERT_EQ(KeepUnnamedAs(file, "C:\\A\\", "new.txt", dos), 0);
    EXPECT_EQ(HostPathOfDos(dos), c + "/A/new.txt");
    EXPECT_EQ(Names(c + "/A"), (std::set<std::string>{"new.txt"}));
    EXPECT_EQ(Names(c + "/B"), (std::set<std::string>{"first.txt"}));
    // Removed and made again as a file: no folder is given.
    std::filesystem::remove_all(c + "/A");
    HostFile(c + "/A", "a file now");
    EXPECT_NE(LookUpHostName("C:\\A\\", "new.txt", found), 0);
    EXPECT_NE(CreateUnnamedIn(file, "C:\\A\\"), 0);
}

// What an exact host name finds in a folder, and folders made under one.
TEST_F(Rewrite, HostNamesAreLookedUpAndMadeInTheirFolderWithoutFollowingALink) {
    std::filesystem::create_directories(c + "/Sub Folder");
    HostFile(c + "/Read Me.txt", "x");
    ASSERT_EQ(symlink("Sub Folder", (c + "/link").c_str()), 0);
    ASSERT_EQ(mkfifo((c + "/pipe").c_str(), 0600), 0);
    struct Case {
        const char* name;
        HostNameAt::Kind kind;
    };
    // The link leads to a folder but is reported as Other, so it is not followed. "read me.txt"
    // finds nothing because host names are compared exactly, unlike the DOS paths elsewhere in
    // these tests, where case makes no difference.
    const Case cases[] = {
        {"Read Me.txt", HostNameAt::Kind::File}, {"Sub Folder", HostNameAt::Kind::Folder},
        {"link", HostNameAt::Kind::Other},       {"pipe", HostNameAt::Kind::Other},
        {"read me.txt", HostNameAt::Kind::None}, {"missing", HostNameAt::Kind::None}};
    for (const Case& k : cases) {
        HostNameAt found;
        ASSERT_EQ(LookUpHostName("C:\\", k.name, found), 0) << k.name;
        EXPECT_EQ(found.kind, k.kind) << k.name;
        // A DOS path is expected just for files and folders; for the other kinds nothing is asked
        // of dosPath.
        if (k.kind == HostNameAt::Kind::File || k.kind == HostNameAt::Kind::Folder) {
            EXPECT_EQ(HostPathOfDos(found.dosPath), c + "/" + k.name);
        }
    }
    HostNameAt found;
    EXPECT_EQ(LookUpHostName("C:\\", "..", found), kPathNotFound);
    std::string dos;
    EXPECT_EQ(MakeHostFolder("C:\\", "Sub Folder", dos), kFileExists);
    EXPECT_EQ(MakeHostFolder("C:\\", "link", dos), kFileExists);
    EXPECT_EQ(MakeHostFolder("C:\\", "a/b", dos), kPathNotFound);
    ASSERT_EQ(MakeHostFolder("C:\\", "New Folder", dos), 0);
    EXPECT_TRUE(IsDirectory(dos));
    EXPECT_EQ(HostPathOfDos(dos), c + "/New Folder");
    // dos is both the parent folder and the result here, so MakeHostFolder must be done with the
    // one before it writes the other.
    ASSERT_EQ(MakeHostFolder(dos, "Inner", dos), 0);
    EXPECT_TRUE(std::filesystem::is_directory(c + "/New Folder/Inner"));
    // Through a link no name is looked up.
    EXPECT_NE(LookUpHostName("C:\\link", "Read Me.txt", found), 0);
    // The children without the files: links, FIFOs and folders.
    std::vector<HostChild> children;
    ASSERT_EQ(HostChildren("C:\\", children, false), 0);
    std::vector<std::string> names;
    for (const HostChild& child : children) names.push_back(child.hostName);
    // Compared as a vector, so the order counts too: byte order, with capitals before lower case.
    EXPECT_EQ(names, (std::vector<std::string>{"New Folder", "Sub Folder", "link", "pipe"}));
    ASSERT_EQ(HostChildren("C:\\", children), 0);
    // With files included, "Read Me.txt" joins the four others. The vector still held those four,
    // so a count of 5 and not 9 shows that it is refilled, not appended to.
    EXPECT_EQ(children.size(), 5u);
}

// Attributes given to a new file while it is open show as those given by path after its rename.
TEST_F(Rewrite, AttributesGivenBeforeTheRenameAreThoseGivenAfterIt) {
    const struct {
        const char* name;
        uint8_t attributes;
    } cases[] = {{"plain.txt", kAttrArchive},
                 {"read only.txt", kAttrReadOnly | kAttrArchive},
                 {"none.txt", 0},
                 {"system.txt", kAttrSystem | kAttrHidden},
                 {".dot file", kAttrArchive},
                 {".dot read only", kAttrReadOnly}};
    std::filesystem::create_directories(c + "/early");
    std::filesystem::create_directories(c + "/late");
    std::filesystem::create_directories(c + "/unnamed");
    // Three folders, so that the same host name can be made in three ways and the results compared
    // without a clash.
    const std::string early = *DosPathOfHost(c + "/early"), late = *DosPathOfHost(c + "/late"),
                      unnamed = *DosPathOfHost(c + "/unnamed");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::string dos[3], path;
        File file;
        ASSERT_EQ(CreateBeside(file, early, path), 0);
        // The file still has its temporary name at this point, so the name it will get is passed
        // along with the attributes.
        ASSERT_EQ(GiveNewFileModeAndAttributes(file, k.name, k.attributes), 0);
        ASSERT_EQ(Close(file), 0);
        ASSERT_EQ(RenameToHostNameIn(path, early, k.name, dos[0]), 0);
        ASSERT_EQ(CreateBeside(file, late, path), 0);
        ASSERT_EQ(GiveNewFileMode(file), 0);
        ASSERT_EQ(Close(file), 0);
        ASSERT_EQ(RenameToHostNameIn(path, late, k.name, dos[1]), 0);
        // The reference way: the attributes are set by DOS path once the file has its final name.
        // The other two results are compared with this one.
        ASSERT_EQ(SetAttributes(dos[1], k.attributes), 0);
        // Without a name, its mode given as the host entry gives it.
        ASSERT_EQ(CreateUnnamedIn(file, unnamed), 0);
        ASSERT_EQ(GiveNewFileAttributes(file, k.name, k.attributes), 0);
        // The mode is read from the finished file in early, so that file must be complete before
        // this step. This follows the attributes, and the checks below require that they still
        // show afterwards.
        ASSERT_EQ(SetOpenFileModeAndTime(
                      file, static_cast<uint16_t>(ModeOf(c + "/early/" + k.name)), 1700000000, 5),
                  0);
        ASSERT_EQ(KeepUnnamedAs(file, unnamed, k.name, dos[2]), 0);
        uint8_t shown[3] = {0, 0, 0};
        ASSERT_EQ(GetAttributes(dos[0], shown[0]), 0);
        ASSERT_EQ(GetAttributes(dos[1], shown[1]), 0);
        ASSERT_EQ(GetAttributes(dos[2], shown[2]), 0);
        EXPECT_EQ(shown[0], shown[1]);
        EXPECT_EQ(shown[2], shown[1]);
        EXPECT_EQ(ModeOf(c + "/early/" + k.name), ModeOf(c + "/late/" + k.name));
        EXPECT_EQ(ModeOf(c + "/unnamed/" + k.name), ModeOf(c + "/late/" + k.name));
    }
}

}  // namespace
}  // namespace zeb::os
