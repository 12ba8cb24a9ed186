// host_table_check.h — what the host table reader must hold for any bytes; shared by its fuzz
// target and the test that replays the inputs kept from fuzzing.
#pragma once

#include <span>
#include <string>
#include <unordered_set>

#include "cli/host_entry.h"

namespace zeb::cli::testing {

// Empty when every record the reader accepts obeys the record rules, names a given entry once,
// holds a host path no other accepted record holds, and reads back the same after the accepted
// records are written again; else the fault.
inline std::string CheckHostTable(std::span<const uint8_t> bytes) {
    const std::unordered_set<std::string> keys = {HostKey("", "A.TXT"), HostKey("SUB\\", "B"),
                                                  HostKey("", "LON~RPHM.TEX")};
    const HostView view = ReadHostTable(bytes, keys);
    HostTableWriter again;
    std::unordered_set<std::string> paths;
    const auto accepted = [&](const HostRecord& r) -> std::string {
        if (const std::string why = RecordProblem(r); !why.empty()) return "accepted: " + why;
        if (!paths.insert(r.hostPath).second) return "host path twice: " + r.hostPath;
        again.Add(r);
        return {};
    };
    for (const auto& [key, r] : view.files) {
        if (keys.count(key) == 0 || key != HostKey(r.storedPath, r.dosName))
            return "a file under a key of no entry";
        if (std::string fault = accepted(r); !fault.empty()) return fault;
    }
    for (const HostRecord& r : view.folders)
        if (std::string fault = accepted(r); !fault.empty()) return fault;
    for (const HostRecord& r : view.links)
        if (std::string fault = accepted(r); !fault.empty()) return fault;
    const std::vector<uint8_t> table = again.Finish();
    const HostView back = ReadHostTable(table, keys);
    if (back.files != view.files || back.folders.size() != view.folders.size() ||
        back.links.size() != view.links.size() || !back.problems.empty())
        return "accepted records do not read back";
    return {};
}

}  // namespace zeb::cli::testing
