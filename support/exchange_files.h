// exchange_files.h — the launch word and the exchange files that the programs share.
#pragma once

#include <string_view>

namespace zeb {

// The word that launcher, shell and engine share; a child refuses to run without it as its
// fourth parameter.
inline constexpr std::string_view kLaunchWord = "zebr";

// Exchange files in the work directory.
inline constexpr std::string_view kRequestFileName = "rqstfZEB.&&&";
inline constexpr std::string_view kTempArchiveName = "tmpaZEB.&&&";
inline constexpr std::string_view kDeleteListName = "delfZEB.&&&";
inline constexpr std::string_view kCommentFileName = "Comment.&&&";
// The launcher's lock on the work directory, held for the whole run.
inline constexpr std::string_view kLockFileName = "lockZEB.&&&";

}  // namespace zeb
