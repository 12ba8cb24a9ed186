// work_lock.h — the lock a run holds on its work directory, so that two runs never share it.
#pragma once

#include <string_view>

namespace zeb::os {

class WorkLock {
  public:
    WorkLock() = default;
    WorkLock(const WorkLock&) = delete;
    WorkLock& operator=(const WorkLock&) = delete;
    ~WorkLock();  // releases the lock

  private:
    friend int LockWorkDirectory(std::string_view, std::string_view, WorkLock&);
    int fd_ = -1;
};

// Creates the lock file in a DOS directory (owner-only, never through a symbolic link; it is
// not inherited by child programs) and locks it without waiting. Returns 0, kAccessDenied when
// another process holds the lock, or another DOS error number.
int LockWorkDirectory(std::string_view directory, std::string_view fileName, WorkLock& lock);

}  // namespace zeb::os
