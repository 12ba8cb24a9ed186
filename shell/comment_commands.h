// comment_commands.h — the Comment menu and what closing a comment window writes back.
//
// A comment is shown and edited as the file "Comment.&&&" in the work directory, holding the
// stored bytes unchanged; closing an editor writes its saved text back into the archive through
// the temporary archive.
#pragma once

#include <string>

namespace zeb {

class ArchiveWindow;
class DirectoryWindow;
class ListWindow;

// cmViewComment and cmEditComment: the archive comment of the focused archive file in the
// directory window, the focused entry's comment in the archive window.
void ViewComment(ListWindow& window);
void EditComment(ListWindow& window);
void CommentFromFile();  // cmCommentFromFile

// Called by cmCloseView for the comment window it closes; each disposes the window.
void CloseArchiveCommentViewer(DirectoryWindow& window);
void CloseArchiveCommentEditor(DirectoryWindow& window);
void CloseEntryCommentViewer(ArchiveWindow& window);
void CloseEntryCommentEditor(ArchiveWindow& window);

// Work directory + "Comment.&&&".
std::string CommentFilePath();
// readArchiveComment: archiveName becomes the focused row's file; its archive comment goes
// into Comment.&&&. False after a message (not an archive, too new, damaged): archiveName is
// then cleared and no Comment.&&& is left.
bool readArchiveComment(DirectoryWindow& window);
// readEntryComment: the focused entry's comment into Comment.&&&. False after a message (the
// archive is damaged); no Comment.&&& is left then.
bool readEntryComment(ArchiveWindow& window);

}  // namespace zeb
