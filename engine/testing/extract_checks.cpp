// extract_checks.cpp — the extract-into-a-folder check of the fuzz target and its replay.
#include "engine/testing/extract_checks.h"

#include <filesystem>
#include <vector>

#include "archive/archive_format.h"
#include "archive/extract_entry.h"
#include "archive/output_path.h"
#include "codec/codec_memory.h"
#include "os/files.h"

namespace zeb::testing {
namespace {

namespace fs = std::filesystem;

// Unpacks arbitrary bytes as an archive through the os layer and then inspects the result through
// std::filesystem, so a wrong path mapping cannot hide itself. CheckExtractIntoFolder empties the
// drive folder, writes the archive and calls ExtractAll twice, looking over the folder after each
// pass. A refused archive or entry is no fault; only a broken promise about the walk, the files or
// their places is. The caller must have mapped C: to hostRoot beforehand.
constexpr std::string_view kArchivePath = "C:\\FUZZ.ZEB";
constexpr std::string_view kTarget = "C:\\OUT";

// The decoding buffers of the extraction, owned here so no memory budget is drawn on.
struct Buffers {
    // memory points into these two vectors, so they must live as long as it does and must not be
    // resized.
    std::vector<uint8_t> history = std::vector<uint8_t>(kHistoryBlock);
    std::vector<uint8_t> input = std::vector<uint8_t>(kOutputBlock);
    CodecMemory memory;
    Buffers() {
        memory.history = history.data();
        memory.output = input.data();
    }
};

// Extracts every entry; the fault when the walk does not end, else empty.
std::string ExtractAll(bool withPaths) {
    // Allocated once and reused by later calls, so two threads must not extract at the same time.
    static Buffers buffers;
    os::File archive;
    if (os::Open(archive, kArchivePath, os::Access::Read) != 0)
        return "the archive cannot be opened";
    ArchiveWalker walker;
    if (walker.Start(archive) != HeaderStatus::Ok) {
        os::Close(archive);
        return {};
    }
    ArchiveEntry entry;
    // An entry takes at least one entry header, so a file of ten header sizes holds at most ten
    // entries. The bound of 12 is passed only by a walk that fails to move on.
    const uint32_t bound = walker.FileSize() / kEntryHeaderSize + 2;
    for (uint32_t steps = 0; walker.Next(entry) == WalkStatus::Entry; ++steps) {
        if (steps > bound) return "the walk does not end";
        const std::string_view storedPath = withPaths ? std::string_view(entry.path) : "";
        const OutputPlan plan = PlanOutput(kTarget, storedPath, entry.header);
        if (plan.check != OutputCheck::Ok) continue;
        if (!CreateOutputFolders(kTarget, plan.components) || os::IsDirectory(plan.path)) continue;
        os::File out;
        if (os::Create(out, plan.path) != 0) continue;
        if (os::Seek(archive, entry.dataOffset) != 0) return "the entry's data cannot be reached";
        ExtractJob job;
        job.archive = &archive;
        job.output = &out;
        job.uncompressedSize = entry.header.uncompressedSize;
        job.flags = entry.header.flags;
        const ExtractResult result = ExtractEntry(buffers.memory, job);
        // Closed before the check, so that the file can be erased or opened again by name below.
        os::Close(out);
        if (!EntryCheckGood(result, entry.header, PasswordKey{}, false)) {
            os::Erase(plan.path);
            continue;
        }
        uint32_t size = 0;
        if (os::Open(out, plan.path, os::Access::Read) != 0 || os::Size(out, size) != 0)
            return "a kept file cannot be read back";
        os::Close(out);
        if (size != entry.header.uncompressedSize) return "a kept file has another size";
    }
    os::Close(archive);
    return {};
}

}  // namespace

std::string CheckExtractIntoFolder(std::span<const uint8_t> bytes, const std::string& hostRoot) {
    std::error_code error;
    // Deletes everything in hostRoot, so it must be a scratch folder. Leftovers of an earlier
    // input would otherwise count as files written outside the target.
    for (const auto& item : fs::directory_iterator(hostRoot, error)) fs::remove_all(item.path());
    os::File file;
    if (os::Create(file, kArchivePath) != 0) return "scratch archive cannot be created";
    const os::IoResult written = os::Write(file, bytes);
    if (os::Close(file) != 0 || written.count != bytes.size())
        return "scratch archive cannot be written";
    fs::create_directory(fs::path(hostRoot) / "OUT");
    const fs::path archiveHost = fs::path(hostRoot) / "FUZZ.ZEB";
    // Shows that C: really leads to hostRoot; otherwise the checks below would look at the wrong
    // folder and find nothing amiss.
    if (!fs::exists(archiveHost)) return "the scratch archive is not where it was expected";

    // OUT is not emptied in between, so the second pass also meets the files and folders of the
    // first.
    for (const bool withPaths : {true, false}) {
        if (std::string fault = ExtractAll(withPaths); !fault.empty()) return fault;
        for (const auto& item : fs::directory_iterator(hostRoot))
            if (item.path() != archiveHost && item.path().filename() != "OUT")
                return "written outside the target folder: " + item.path().filename().string();
        for (const auto& item : fs::recursive_directory_iterator(fs::path(hostRoot) / "OUT")) {
            // Asked first because is_directory and is_regular_file follow a link and would report
            // its target.
            if (item.is_symlink()) return "a link below the target folder";
            if (!item.is_directory() && !item.is_regular_file())
                return "something other than a file or folder below the target folder";
        }
        if (fs::file_size(archiveHost) != bytes.size()) return "the archive was changed";
    }
    return {};
}

}  // namespace zeb::testing
