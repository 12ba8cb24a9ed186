// comment_commands.h — the Comment menu and what closing a comment window writes back.
#pragma once

namespace zeb {

class ArchiveWindow;
class DirectoryWindow;
class ListWindow;

// cmViewComment and cmEditComment: the archive comment of the focused archive file in the
// directory window, the focused entry's comment in the archive window.
void viewComment(ListWindow& window);
void editComment(ListWindow& window);
void commentFromFile();  // cmCommentFromFile

// Called by cmCloseView for the comment window it closes; each disposes the window.
void closeArchiveCommentViewer(DirectoryWindow& window);
void closeArchiveCommentEditor(DirectoryWindow& window);
void closeEntryCommentViewer(ArchiveWindow& window);
void closeEntryCommentEditor(ArchiveWindow& window);

}  // namespace zeb
