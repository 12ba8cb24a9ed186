// work_lock.h — the lock a run holds on its work directory, so that two runs never share it.
#pragma once

#include <string_view>

namespace zeb::os {

enum class LockResult { Locked, HeldElsewhere, Failed };

class WorkLock;
// Creates the lock file in a DOS directory (owner-only, never through a symbolic link; child
// programs do not inherit it) and locks it without waiting. Failed sets error to the DOS error
// of the lock file.
LockResult LockWorkDirectory(std::string_view directory, std::string_view fileName, WorkLock& lock,
                             int& error);

class WorkLock {
  public:
    WorkLock() = default;
    WorkLock(const WorkLock&) = delete;
    WorkLock& operator=(const WorkLock&) = delete;
    ~WorkLock();  // releases the lock

  private:
    friend LockResult LockWorkDirectory(std::string_view, std::string_view, WorkLock&, int&);
    int fd_ = -1;
};

}  // namespace zeb::os
