// option_commands.h — the Options menu: preferences, sort order, password, file mask, saving.
#pragma once

namespace zeb {

class DirectoryWindow;

void preferences();                         // cmPreferences
void SortOrder();                           // cmSort
void SetPassword();                         // cmPassword
void SetFileMask(DirectoryWindow& window);  // cmFileMask
void SaveSettings();                        // cmSaveSettings

}  // namespace zeb
