// files.h — files in DOS terms: open with access modes, block and record I/O, attributes, time.
//
// Every function returns a DOS error number (0 = success) or an IoResult; nothing throws.
// A failure that DOS reported through its critical-error interrupt (write-protected medium,
// drive not ready, read or write fault) first calls the installed critical-error handler
// (os/critical.h), which retries or fails the operation.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "os/dos.h"

namespace zeb::os {

enum class Access { Read, Write, ReadWrite };

// Exchange files (request file, delete list, temporary archive, comment file) may hold the
// password: they are created readable by their owner only and never through a symbolic link.
enum class CreateKind { Normal, Private };

class File {
  public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    ~File();  // closes without reporting
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }  // DOS path it was opened by

  private:
    friend struct FileAccess;
    int fd_ = -1;
    std::string path_;
};

// Opens an existing file (DOS "reset"). Never follows a symbolic link.
int Open(File& file, std::string_view path, Access access);
// Creates or truncates a file and opens it for reading and writing (DOS "rewrite").
int Create(File& file, std::string_view path, CreateKind kind = CreateKind::Normal);
int Close(File& file);

// What opening a file for reading saw of it, from one look at the open file: what
// GetAttributes, Size and GetFileTime would give, and the host's permission bits and
// nanosecond time (for the command line's host entry).
struct OpenedFile {
    uint8_t attributes = 0;
    uint32_t size = 0;      // clamped to 0xFFFFFFFF
    uint32_t time = 0;      // DOS packed
    uint16_t hostMode = 0;  // 07777
    int64_t hostSeconds = 0;
    uint32_t hostNanoseconds = 0;
};
// Open(file, path, Access::Read), and what it saw in `seen`.
int OpenToRead(File& file, std::string_view path, OpenedFile& seen);

IoResult Read(File& file, std::span<uint8_t> bytes);
IoResult Write(File& file, std::span<const uint8_t> bytes);
int Seek(File& file, uint32_t position);
int Position(File& file, uint32_t& position);
int Size(File& file, uint32_t& size);
int Truncate(File& file);  // cuts the file at the current position
int Flush(File& file);     // data reaches the disk (fsync)
bool AtEnd(File& file);    // position >= size; false on errors

// Typed files of 80-byte records: the request file and the delete list.
inline constexpr uint32_t kRecordSize = 80;
using Record = std::array<uint8_t, kRecordSize>;
int SeekRecord(File& file, uint32_t index);  // index from 0
int ReadRecord(File& file, Record& record);  // kDiskReadError when fewer than 80 bytes remain
int WriteRecord(File& file, const Record& record);
int RecordCount(File& file, uint32_t& count);

// File time stamps in DOS packed form (os/dos.h).
int GetFileTime(File& file, uint32_t& dosTime);
int SetFileTime(File& file, uint32_t dosTime);

int Erase(std::string_view path);
int Rename(std::string_view from, std::string_view to);  // replaces an existing target
int GetAttributes(std::string_view path, uint8_t& attributes);
int SetAttributes(std::string_view path, uint8_t attributes);
// Whether the path names an existing regular file or directory (no symbolic links).
bool Exists(std::string_view path);
bool IsDirectory(std::string_view path);

// Keeps the executable bit of a copied program (the self-extracting file).
int MakeExecutable(std::string_view path);

}  // namespace zeb::os
