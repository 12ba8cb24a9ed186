// find.cpp — DOS wildcard matching.
#include "os/find.h"

#include <array>

#include "os/dos.h"

namespace zeb::os {
namespace {

// The 11 characters of a directory entry name: 8 of name, 3 of extension, blank-padded; in a
// pattern "*" fills its part with "?". "." and ".." are stored as they are.
std::array<char, 11> EntryForm(std::string_view text) {
    std::array<char, 11> form;
    form.fill(' ');
    const std::string upper = DosUpper(text);
    if (upper == "." || upper == "..") {
        for (size_t i = 0; i < upper.size(); ++i) form[i] = '.';
        return form;
    }
    const size_t dot = upper.find('.');
    const auto fill = [&form](std::string_view part, size_t offset, size_t width) {
        for (size_t i = 0; i < part.size() && i < width; ++i) {
            if (part[i] == '*') {
                for (size_t j = i; j < width; ++j) form[offset + j] = '?';
                return;
            }
            form[offset + i] = part[i];
        }
    };
    fill(std::string_view(upper).substr(0, dot), 0, 8);
    if (dot != std::string::npos) fill(std::string_view(upper).substr(dot + 1), 8, 3);
    return form;
}

}  // namespace

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
    const std::array<char, 11> n = EntryForm(name), p = EntryForm(pattern);
    for (size_t i = 0; i < n.size(); ++i) {
        if (p[i] != '?' && p[i] != n[i]) return false;
    }
    return true;
}

}  // namespace zeb::os
