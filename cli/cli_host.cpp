// cli_host.cpp — the progress line on standard error.
#include "cli/cli_host.h"

#include <algorithm>

#include "cli/cli_texts.h"
#include "support/format.h"

namespace zeb::cli {

void ProgressLine::SetName(std::string_view printable) {
    name_ = printable;
    lastPercent_ = -1;
    Draw();
}

void ProgressLine::Add(uint64_t bytes) {
    done_ += bytes;
    Draw();
}

void ProgressLine::Draw() {
    if (!enabled_) return;
    const uint64_t shown = total_ == 0 ? 100 : std::min<uint64_t>(done_ * 100 / total_, 100);
    const int percent = static_cast<int>(shown);
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    std::string line = "\r\x1b[K" + Format(kProgress, {percent, done_, total_});
    // The name is cut by characters (UTF-8 lead bytes), so the line stays on one row.
    size_t characters = 0;
    for (const char c : name_) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++characters > 40) break;
        line += c;
    }
    WriteErr(line);
    shown_ = true;
}

void ProgressLine::Clear() {
    if (!shown_) return;
    WriteErr("\r\x1b[K");
    shown_ = false;
    lastPercent_ = -1;
}

}  // namespace zeb::cli
