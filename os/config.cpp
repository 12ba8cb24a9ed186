// config.cpp — reading zebos.cnf and the configuration in force.
#include "os/config.h"

#include <algorithm>
#include <charconv>

#include "os/posix/host.h"

namespace zeb::os {
namespace {

// Given to A: and B: when their line names no capacity; the other letters then get 0, a fixed
// drive.
constexpr uint32_t kDefaultFloppyCapacity = 1457664;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Carriage returns go at both ends too, so lines ending in CR LF parse like the others; one inside
// a line stays and is refused later as a control character.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Splits off the first blank-separated word; rest keeps what follows, trimmed.
std::string_view NextWord(std::string_view& rest) {
    // The text must not start with a blank, or the word comes out empty. ParsePlatformConfig trims
    // the line and each call trims the rest, so this holds from word to word.
    size_t end = 0;
    while (end < rest.size() && !IsBlank(rest[end])) ++end;
    const std::string_view word = rest.substr(0, end);
    rest = Trim(rest.substr(end));
    return word;
}

bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only, independent of the locale.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::optional<uint32_t> ParseBytes(std::string_view s) {
    uint32_t value = 0;
    // Tested first because front() needs a character; it also refuses signs and leading blanks.
    if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Both halves are needed: "4294967296" sets ec, while "12k" converts to 12 without an error
    // but stops before the end.
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// A host directory without trailing slashes ("/" stays).
std::string HostDirectory(std::string_view s) {
    while (s.size() > 1 && s.back() == '/') s.remove_suffix(1);
    return std::string(s);
}

// One setting; returns the fault, empty when the line is good.
std::string ParseLine(std::string_view line, PlatformConfig& config) {
    // Each branch checks its whole line before it stores anything, so a faulty line leaves the
    // configuration as it was.
    std::string_view rest = line;
    const std::string_view keyword = NextWord(rest);
    if (SameWord(keyword, "drive")) {
        const std::string_view letter = NextWord(rest);
        if (letter.size() != 2 || letter[1] != ':' ||
            !((letter[0] >= 'A' && letter[0] <= 'Z') || (letter[0] >= 'a' && letter[0] <= 'z')))
            return "drive letter expected, as in \"drive A: /path\"";
        // The low five bits of an ASCII letter are its place in the alphabet in either case: 'C'
        // is 0x43 and 'c' is 0x63, both give 3, hence index 2.
        const int index = (letter[0] & 0x1F) - 1;
        if (rest.empty()) return "host directory or \"none\" expected after the drive letter";
        if (SameWord(rest, "none")) {
            // Storing an empty mapping, rather than skipping the line, is what removes a default
            // or an earlier line's drive.
            config.drives[index] = DriveMapping{};
            return {};
        }
        uint32_t capacity = index < 2 ? kDefaultFloppyCapacity : 0;
        std::string_view host = rest;
        // Catches "capacity" as the last word, with no number after it. The block below looks only
        // at the word before the last, so "/x capacity" would otherwise pass as a path with a
        // blank in it.
        if (const size_t blank = rest.find_last_of(" \t");
            SameWord(blank == std::string_view::npos ? rest : rest.substr(blank + 1), "capacity"))
            return "capacity must be a number of bytes from 1 to 4294967295";
        const size_t lastBlank = rest.find_last_of(" \t");
        // Paths may contain blanks, so the line is read from its end. In "/tmp/small disk capacity
        // 360000" the last word is the number, the one before it is "capacity", and what remains
        // is the path. If that word is anything else, the whole rest is the path.
        if (lastBlank != std::string_view::npos) {
            std::string_view before = Trim(rest.substr(0, lastBlank));
            const size_t wordBlank = before.find_last_of(" \t");
            const std::string_view word =
                wordBlank == std::string_view::npos ? before : before.substr(wordBlank + 1);
            if (SameWord(word, "capacity")) {
                const std::optional<uint32_t> bytes = ParseBytes(rest.substr(lastBlank + 1));
                if (!bytes || *bytes == 0)
                    return "capacity must be a number of bytes from 1 to 4294967295";
                capacity = *bytes;
                // With "capacity 100" alone nothing is left for the path; the empty view is
                // refused below.
                host = wordBlank == std::string_view::npos ? std::string_view{}
                                                           : Trim(before.substr(0, wordBlank));
            }
        }
        // Has to come before the next check, which calls front().
        if (host.empty()) return "host directory expected before \"capacity\"";
        if (host.front() != '/') return "host directory must be an absolute path";
        config.drives[index] = DriveMapping{HostDirectory(host), capacity};
        return {};
    }
    if (SameWord(keyword, "printer")) {
        const std::string_view kind = NextWord(rest);
        if (SameWord(kind, "command")) {
            if (rest.empty()) return "printer command expected";
            config.printerKind = PlatformConfig::PrinterKind::Command;
        } else if (SameWord(kind, "file")) {
            if (rest.empty() || rest.front() != '/') return "printer file must be an absolute path";
            config.printerKind = PlatformConfig::PrinterKind::File;
        } else {
            return "\"printer command CMD\" or \"printer file PATH\" expected";
        }
        // The rest is kept whole, inner blanks included, because a command brings its arguments
        // along.
        config.printerTarget = std::string(rest);
        return {};
    }
    if (SameWord(keyword, "memory")) {
        // The number must fill the rest: "100 200" fails at the blank. Unlike a capacity, 0 is
        // accepted.
        const std::optional<uint32_t> bytes = ParseBytes(rest);
        if (!bytes) return "memory must be a number of bytes from 0 to 4294967295";
        config.memory = *bytes;
        return {};
    }
    if (SameWord(keyword, "screenlog")) {
        if (rest.empty() || rest.front() != '/') return "screen log must be an absolute path";
        config.screenLog = std::string(rest);
        return {};
    }
    if (SameWord(keyword, "screen")) {
        if (SameWord(rest, "centre") || SameWord(rest, "center")) {
            config.screenCentred = true;
        } else if (SameWord(rest, "corner")) {
            config.screenCentred = false;
        } else {
            return "\"screen centre\" or \"screen corner\" expected";
        }
        return {};
    }
    return "unknown setting \"" + std::string(keyword) + "\"";
}

PlatformConfig& Current() {
    // Built on first use, so a reader that comes before any SetPlatformConfig gets the defaults,
    // whatever the order in which statics are initialised.
    static PlatformConfig config = DefaultPlatformConfig();
    return config;
}

}  // namespace

bool ParsePlatformConfig(std::string_view text, std::string_view fileName, PlatformConfig& config,
                         std::string& error) {
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // The comment is cut off before the control check, so odd bytes in it do no harm. It also
        // means that no path or command can contain '#'. Trimming comes last, to drop the blanks
        // in front of the '#'.
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        // A zero byte would cut a host path short where the system takes it; no setting needs
        // any control character but the tab.
        const bool control = std::any_of(line.begin(), line.end(), [](char c) {
            // Where char is signed, bytes from 0x80 up are negative; without the cast a path with
            // UTF-8 letters would count as having control characters.
            return static_cast<unsigned char>(c) < 0x20 && c != '\t';
        });
        const std::string fault =
            control ? "control character in the line" : ParseLine(line, config);
        if (!fault.empty()) {
            // The lines before this one have already been applied to config, so after a failure it
            // holds a mixture of old and new settings.
            error = std::string(fileName) + ", line " + std::to_string(lineNumber) + ": " + fault;
            return false;
        }
    }
    return true;
}

const PlatformConfig& CurrentPlatformConfig() { return Current(); }

void SetPlatformConfig(const PlatformConfig& config) {
    // Stored before the notice, so that code reading the configuration from then on finds the new
    // drives. References from CurrentPlatformConfig stay valid but show the new values; views into
    // the old strings do not survive.
    Current() = config;
    host::DriveTableChanged();
}

}  // namespace zeb::os
