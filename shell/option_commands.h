// option_commands.h — the Options menu: preferences, sort order, password, file mask, saving.
#pragma once

namespace zeb {

class DirectoryWindow;

void preferences();                       // cmPreferences
void sortOrder();                         // cmSort
void setPassword();                       // cmPassword
void setFileMask(DirectoryWindow& window);  // cmFileMask
void saveSettings();                      // cmSaveSettings

}  // namespace zeb
