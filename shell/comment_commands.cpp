// comment_commands.cpp — the Comment menu (not built yet: the commands do nothing, closing a
// comment window only disposes it).
#include "shell/comment_commands.h"

#include "shell/shell_app.h"

namespace zeb {

void viewComment(ListWindow&) {}
void editComment(ListWindow&) {}
void commentFromFile() {}

void closeArchiveCommentViewer(DirectoryWindow& window) {
    shellApp()->disposeWindow(window.commentViewer);
}
void closeArchiveCommentEditor(DirectoryWindow& window) {
    shellApp()->disposeWindow(window.commentEditor);
}
void closeEntryCommentViewer(ArchiveWindow& window) {
    shellApp()->disposeWindow(window.commentViewer);
}
void closeEntryCommentEditor(ArchiveWindow& window) {
    shellApp()->disposeWindow(window.commentEditor);
}

}  // namespace zeb
