// rewrite.h — replacing a file by new contents: the lock against a second writer, the new file
// written beside it, and the old file's owner, mode and extended attributes on the new one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "os/files.h"
#include "os/work_lock.h"

namespace zeb::os {

// Held while a program rewrites an archive: an flock on the lock file ".NAME.lock.&&&" beside
// the archive (NAME its host name), which no rename of the archive touches. Releasing it (or
// any end of the program) removes the lock file.
class RewriteLock {
  public:
    RewriteLock() = default;
    RewriteLock(const RewriteLock&) = delete;
    RewriteLock& operator=(const RewriteLock&) = delete;
    ~RewriteLock() { Release(); }
    bool Held() const { return fd_ >= 0; }
    void Release();

  private:
    friend struct RewriteLockAccess;
    int fd_ = -1;
    int directoryFd_ = -1;
    std::string lockName_;
    int exitAction_ = -1;
};

// Locks the file a DOS path names, or would name once created. With wait the call blocks until
// the other holder is done (a signal that interrupts the wait gives HeldElsewhere). Failed (with
// a DOS error) when no lock file can be made there: the directory cannot be written either.
LockResult LockForRewrite(std::string_view dosPath, RewriteLock& lock, bool wait, int& error);
// The same for an exact host path (the command line's archive "my backup.zeb").
LockResult LockHostForRewrite(std::string_view hostPath, RewriteLock& lock, bool wait, int& error);

// Creates a new, empty file in a DOS directory, opened for reading and writing: never an
// existing name, never through a symbolic link, readable and writable by its owner only, under
// a random 8.3 name that carries the process id ("Z03HK2P9.&&&"). It stays locked while open.
// dosPath receives its DOS path. Returns a DOS error number.
int CreateBeside(File& file, std::string_view dosDirectory, std::string& dosPath);
// Erases the files of CreateBeside in a DOS directory that a program left behind: only this
// user's, only when the process named in the file name has ended and no one holds the file.
// Returns how many were erased.
int RemoveStaleBeside(std::string_view dosDirectory);

// Gives the new file of a replacement the owner and group (where the host allows it), the
// extended attributes (those it allows) and the permission mode of the file at oldPath.
// Returns a DOS error number when the mode cannot be set.
int TakeOverIdentity(std::string_view oldPath, File& replacement);
// Gives a file the mode a newly created file gets (0666 less the umask).
int GiveNewFileMode(File& file);
// The same for a new file of ours that will take hostName, with the DOS attributes it is to
// show there (read-only through the write bits, the others in user.DOSATTRIB where they differ
// from the defaults); done on the open file, before it is renamed.
int GiveNewFileModeAndAttributes(File& file, std::string_view hostName, uint8_t attributes);
// Only the attributes of it, for a file that gets its permission mode from elsewhere (the
// host entry): hidden, system and archive where they differ from the defaults.
int GiveNewFileAttributes(File& file, std::string_view hostName, uint8_t attributes);

// Creates a new file without a name in a DOS directory, opened for reading and writing and
// readable and writable by its owner only: nobody can open it, and when it is closed (or the
// program ends) before KeepUnnamedAs named it, it is gone without a trace. kInvalidFunction
// where the file system makes no such file (then CreateBeside and a rename do it). Returns a
// DOS error number.
int CreateUnnamedIn(File& file, std::string_view dosDirectory);
// Gives a file of CreateUnnamedIn an exact host name in a DOS directory on the same drive
// (an extract under its long name) and closes it; never over an existing name, not even a
// dangling link (kFileExists). dosPath gets its DOS path. Whatever the result the file is
// closed, and without its name it is gone. Returns a DOS error number.
int KeepUnnamedAs(File& file, std::string_view dosDirectory, std::string_view hostName,
                  std::string& dosPath);
// The same for a DOS path that finds nothing yet: the file takes the host name a new file of
// that DOS name gets.
int KeepUnnamedAt(File& file, std::string_view dosPath);

// Renames a file to an exact host path that must not exist (the new archive "my backup.zeb");
// kFileExists when it does. Returns a DOS error number.
int RenameToHostName(std::string_view from, std::string_view hostPath);
// The same for an exact host name in a DOS directory (an extract under its long name); dosPath
// gets the file's DOS path after it.
int RenameToHostNameIn(std::string_view from, std::string_view dosDirectory,
                       std::string_view hostName, std::string& dosPath);

}  // namespace zeb::os
