// file_dialog.cpp — the file dialog and the change-directory dialog.
#include "shell/tui/file_dialog.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "os/dos.h"
#include "os/drives.h"
#include "os/files.h"
#include "os/find.h"
#include "shell/tui/dialog.h"
#include "shell/tui/list_box.h"
#include "shell/tui/message_box.h"
#include "shell/tui/static_text.h"

namespace zeb::tui {

namespace {

// Commands of the dialogs' own buttons (above 255: never disabled).
constexpr Command kChdirCommand = 1001;
constexpr Command kRevertCommand = 1002;

std::string WithBackslash(std::string path) {
    if (path.empty() || path.back() != '\\') path += '\\';
    return path;
}

std::string Trim(std::string_view s) {
    const size_t a = s.find_first_not_of(' ');
    // Nothing but blanks, or nothing at all, gives an empty string; substr would throw if it were
    // handed npos as its start.
    if (a == std::string_view::npos) return {};
    const size_t b = s.find_last_not_of(' ');
    return std::string(s.substr(a, b - a + 1));
}

// "C:\WORK\" -> "C:\WORK"; a root keeps its backslash.
std::string WithoutBackslash(std::string path) {
    while (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

bool IsDir(const std::string& path) { return os::IsDirectory(WithoutBackslash(path)); }

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// The full path of an input relative to a shown directory ("C:\WORK\").
std::optional<std::string> Resolve(std::string_view input, const std::string& directory) {
    std::string in = os::DosUpper(Trim(input));
    for (char& c : in)
        if (c == '/') c = '\\';
    if (in.empty()) return std::nullopt;
    // An input with a drive goes to FullPath alone, as the shown directory has no say in it.
    if (in.size() >= 2 && in[1] == ':') return os::FullPath(in);
    if (in[0] == '\\') return os::FullPath(directory.substr(0, 2) + in);
    // The directory has to end in a backslash here: SUB then becomes C:\WORK\SUB and not
    // C:\WORKSUB.
    return os::FullPath(directory + in);
}

// A DOS 8.3 name: at most 8 + 3 characters, no characters DOS forbids.
bool ValidName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The split is at the first dot. A.B.C has the base A and the extension B.C, which passes the
    // length test with its three characters and fails the test for a second dot.
    const size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (ext.find('.') != std::string_view::npos) return false;
    // The cast matters where char is signed: characters above 127, such as umlauts, would be
    // negative and fail as control characters.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 32 ||
            std::string_view("\"*+,/:;<=>?[\\]| ").find(c) != std::string_view::npos)
            return false;
    return true;
}

std::vector<std::string> Subdirectories(const std::string& directory) {
    std::vector<std::string> out;
    os::Search search;
    os::SearchRec rec;
    // The directory attribute adds directories to the plain files a DOS search finds, so files
    // still have to be skipped in the loop. An error ends the loop like the end of the list, so a
    // directory that cannot be read looks empty.
    for (int e = os::FindFirst(directory + "*.*", os::kAttrDirectory, search, rec); e == 0;
         e = os::FindNext(search, rec)) {
        if ((rec.attributes & os::kAttrDirectory) == 0 || rec.name == "." || rec.name == "..")
            continue;
        out.push_back(rec.name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> Files(const std::string& directory, const std::string& wildcard) {
    std::vector<std::string> out;
    os::Search search;
    os::SearchRec rec;
    for (int e =
             os::FindFirst(directory + wildcard, os::kAttrReadOnly | os::kAttrArchive, search, rec);
         e == 0; e = os::FindNext(search, rec)) {
        // Directories and volume labels are dropped whatever the search returns, since the caller
        // adds the directories itself, with a backslash. No match gives an empty list.
        if ((rec.attributes & (os::kAttrDirectory | os::kAttrVolume)) == 0) out.push_back(rec.name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// ---- file dialog ----

class FileDialog : public Dialog {
  public:
    // The order of the inserts matters: labels, history and list are handed pointers to the input
    // line, list and scroll bar, which must exist by then.
    FileDialog(std::string_view wildcard, std::string_view caption, std::string_view inputLabel,
               int historyId)
        : Dialog(Rect{13, 2, 67, 21}, std::string(caption)), historyId_(historyId) {
        directory_ = WithBackslash(os::CurrentDirectory());
        wildcard_ = os::DosUpper(wildcard);
        line_ = insert(std::make_unique<InputLine>(Rect{3, 3, 39, 4}, 79));
        insert(std::make_unique<Label>(Rect{2, 2, 30, 3}, std::string(inputLabel), line_));
        insert(std::make_unique<History>(Rect{39, 3, 42, 4}, line_, historyId));
        auto* bar = insert(std::make_unique<ScrollBar>(Rect{39, 6, 40, 16}));
        list_ = insert(std::make_unique<ListBox>(Rect{3, 6, 39, 16}, 2, bar));
        insert(std::make_unique<Label>(Rect{2, 5, 30, 6}, std::string(kFilesLabel), list_));
        // The text is fetched through the lambda, so the line follows directory_ and wildcard_
        // without being set anew on each change.
        insert(std::make_unique<ParamText>(Rect{3, 17, 52, 18}, "%s", [this] {
            return std::vector<FormatArg>{directory_ + wildcard_};
        }));
        insert(
            std::make_unique<Button>(Rect{42, 3, 52, 5}, std::string(kOkButtonText), cmOK, true));
        insert(
            std::make_unique<Button>(Rect{42, 6, 52, 8}, std::string(kCancelButtonText), cmCancel));
        // Moving through the list copies the row into the input line, so OK accepts what is
        // focused. The row test covers an empty list.
        list_->onFocusChanged = [this](int row) {
            if (row < list_->RowCount()) line_->SetText(list_->Rows()[row]);
        };
        readDirectory();
        // This comes after filling the list, so that a name the focus hook may have copied does
        // not stay in the line.
        line_->SetText(wildcard_);
        line_->select();
    }

    // OK and a chosen row both go through Accept, and only a file name ends the dialog. The event
    // counts as handled even when Accept says no; passing cmOK on to Dialog would bypass that
    // answer.
    bool HandleEvent(Event& event) override {
        if (event.kind == Event::Kind::CommandEvent && event.command == cmOK) {
            if (Accept(line_->Text())) application()->EndModal(cmOK);
            return true;
        }
        // The broadcast carries its sender, which tells this list from any other that sends the
        // same command.
        if (event.kind == Event::Kind::Broadcast && event.command == cmListItemSelected &&
            event.info == list_) {
            if (list_->RowCount() > 0 && Accept(list_->Rows()[list_->FocusedRow()]))
                application()->EndModal(cmOK);
            return true;
        }
        return Dialog::HandleEvent(event);
    }

    // The full path of the chosen file. Accept sets it just before it returns true, so it means
    // something only after cmOK.
    std::string result;

  private:
    void readDirectory() {
        std::vector<std::string> rows = Files(directory_, wildcard_);
        for (const std::string& d : Subdirectories(directory_)) rows.push_back(d + "\\");
        // A root is three characters long, like C:\, and has no parent to offer.
        if (directory_.size() > 3) rows.push_back("..\\");
        list_->SetRows(std::move(rows));
    }

    // The parameter is a copy on purpose: Accept passes directory_ itself, which is also the
    // target of the assignment. The wildcard ends up selected, so typing replaces it.
    void ShowDirectory(std::string directory) {
        directory_ = WithBackslash(std::move(directory));
        readDirectory();
        line_->SetText(wildcard_);
        line_->select();
        line_->SelectAll();
    }

    // Takes an input: a wildcard lists with it, a directory or drive is entered, a file name
    // ends the dialog. Returns true for the last.
    bool Accept(std::string_view input) {
        std::string in = os::DosUpper(Trim(input));
        if (in.empty()) return false;
        if (HasWildcard(in)) {
            const size_t slash = in.find_last_of("\\:");
            if (slash != std::string::npos) {
                const std::optional<std::string> dir = Resolve(in.substr(0, slash + 1), directory_);
                if (!dir || !IsDir(*dir)) {
                    MessageBox(kInvalidDirectoryText, MessageKind::Error);
                    return false;
                }
                // Nothing is changed until the directory has been checked, so a wrong one leaves
                // the list as it was.
                directory_ = WithBackslash(*dir);
                in = in.substr(slash + 1);
            }
            wildcard_ = in;
            ShowDirectory(directory_);
            return false;
        }
        const std::optional<std::string> full = Resolve(in, directory_);
        if (!full) {
            MessageBox(kInvalidFileNameText, MessageKind::Error);
            return false;
        }
        if (in.back() == '\\' || in.back() == ':' || IsDir(*full) ||
            (full->size() == 3 && (*full)[1] == ':')) {
            if (!IsDir(*full)) {
                MessageBox(kInvalidDirectoryText, MessageKind::Error);
                return false;
            }
            ShowDirectory(*full);
            return false;
        }
        // The file itself need not exist, so a new name can be given, but its directory must. The
        // length is checked on the full path, as a short input can grow past 79 characters once
        // the directory is put before it.
        const os::PathParts parts = os::SplitPath(*full);
        if (!ValidName(parts.name + parts.extension) || full->size() > 79 ||
            !IsDir(parts.directory)) {
            MessageBox(kInvalidFileNameText, MessageKind::Error);
            return false;
        }
        result = *full;
        // The history keeps the input in upper case as it was entered, not the full path.
        HistoryAdd(historyId_, in);
        return true;
    }

    int historyId_;
    // directory_ ends in a backslash at all times; readDirectory and Resolve append names to it
    // directly.
    std::string directory_, wildcard_;
    InputLine* line_;
    ListBox* list_;
};

// ---- change-directory dialog ----

class ChangeDirDialog : public Dialog {
  public:
    explicit ChangeDirDialog(int historyId)
        : Dialog(Rect{14, 2, 66, 20}, std::string(kChangeDirTitle)), historyId_(historyId) {
        line_ = insert(std::make_unique<InputLine>(Rect{3, 3, 37, 4}, 68));
        insert(std::make_unique<Label>(Rect{2, 2, 30, 3}, std::string(kDirectoryNameLabel), line_));
        insert(std::make_unique<History>(Rect{37, 3, 40, 4}, line_, historyId));
        auto* bar = insert(std::make_unique<ScrollBar>(Rect{37, 6, 38, 16}));
        tree_ = insert(std::make_unique<ListBox>(Rect{3, 6, 37, 16}, 1, bar));
        insert(std::make_unique<Label>(Rect{2, 5, 30, 6}, std::string(kDirectoryTreeLabel), tree_));
        insert(std::make_unique<Button>(Rect{40, 6, 50, 8}, std::string(kChangeDirOkText), cmOK,
                                        true));
        insert(std::make_unique<Button>(Rect{40, 9, 50, 11}, std::string(kChangeDirChdirText),
                                        kChdirCommand));
        insert(std::make_unique<Button>(Rect{40, 12, 50, 14}, std::string(kChangeDirRevertText),
                                        kRevertCommand));
        insert(std::make_unique<Button>(Rect{40, 15, 50, 17}, std::string(kChangeDirHelpText),
                                        cmDialogHelp));
        // Each row shows only a branch and a name, so the full path comes from paths_ at the same
        // index.
        tree_->onFocusChanged = [this](int row) {
            if (row < static_cast<int>(paths_.size())) line_->SetText(paths_[row]);
        };
        Show(os::CurrentDirectory());
        line_->select();
    }

    // Only OK changes the current directory. The Chdir button merely shows the tree of the input,
    // which is why Revert can go back by asking for the current directory again.
    bool HandleEvent(Event& event) override {
        if (event.kind == Event::Kind::CommandEvent) {
            switch (event.command) {
                case cmOK:
                    if (ChangeTo(line_->Text())) application()->EndModal(cmOK);
                    return true;
                case kChdirCommand:
                    ShowInput(line_->Text());
                    return true;
                case kRevertCommand:
                    Show(os::CurrentDirectory());
                    return true;
                default:
                    break;
            }
        }
        if (event.kind == Event::Kind::Broadcast && event.command == cmListItemSelected &&
            event.info == tree_) {
            if (tree_->FocusedRow() < static_cast<int>(paths_.size()))
                Show(paths_[tree_->FocusedRow()]);
            return true;
        }
        return Dialog::HandleEvent(event);
    }

  private:
    // Shows the tree of a directory ("C:\WORK\SUB" or "C:\").
    void Show(const std::string& target) {
        // The copy has to come before paths_ is cleared, because target can be a reference to one
        // of its entries, as when a row is chosen.
        const std::string directory = WithoutBackslash(target);
        shown_ = directory;
        std::vector<std::string> rows;
        paths_.clear();
        const std::string root = directory.substr(0, 3);
        rows.push_back(root);
        paths_.push_back(root);
        std::vector<std::string> parts;
        // Splits the path behind the root: in C:\WORK\SUB p runs from 3 to 8 to 12 and yields WORK
        // and SUB. Empty parts between doubled backslashes are skipped, and a root yields none.
        for (size_t p = 3; p < directory.size();) {
            size_t q = directory.find('\\', p);
            if (q == std::string::npos) q = directory.size();
            if (q > p) parts.push_back(directory.substr(p, q - p));
            p = q + 1;
        }
        // The children are read before the rows are built, as the branch of the last part depends
        // on whether there are any.
        const std::vector<std::string> children = Subdirectories(WithBackslash(directory));
        std::string path = root;
        for (size_t i = 0; i < parts.size(); ++i) {
            path = WithBackslash(path) + parts[i];
            const bool last = i + 1 == parts.size();
            const char* branch = !last || !children.empty() ? "\xc0\xc4\xc2" : "\xc0\xc4\xc4";
            // Each level is indented by two more columns: for C:\WORK\SUB, WORK starts at 0, SUB
            // at 2 and the children of SUB at 4.
            rows.push_back(std::string(2 * i, ' ') + branch + parts[i]);
            paths_.push_back(path);
        }
        // Taken before the children are added, so it is the row of the directory itself: 2 for
        // C:\WORK\SUB, 0 for a root.
        const int focus = static_cast<int>(rows.size()) - 1;
        for (size_t i = 0; i < children.size(); ++i) {
            const bool last = i + 1 == children.size();
            rows.push_back(std::string(2 * parts.size(), ' ') +
                           (last ? "\xc0\xc4\xc4" : "\xc3\xc4\xc4") + children[i]);
            paths_.push_back(WithBackslash(directory) + children[i]);
        }
        // paths_ must be complete by now, since moving the focus runs the hook that reads it.
        tree_->SetRows(std::move(rows));
        tree_->FocusRow(focus);
        line_->SetText(directory);
        if (line_->IsFocused()) line_->SelectAll();
    }

    // Relative input counts from the directory shown, not from the current one: with C:\WORK in
    // the tree, SUB means C:\WORK\SUB. Failure is reported here, so callers simply stop.
    std::optional<std::string> DirectoryOf(std::string_view input) {
        const std::optional<std::string> full = Resolve(input, WithBackslash(shown_));
        if (!full || !IsDir(*full)) {
            MessageBox(kInvalidDirectoryText, MessageKind::Error);
            return std::nullopt;
        }
        return full;
    }

    void ShowInput(std::string_view input) {
        if (const std::optional<std::string> dir = DirectoryOf(input)) Show(*dir);
    }

    bool ChangeTo(std::string_view input) {
        const std::optional<std::string> dir = DirectoryOf(input);
        if (!dir) return false;
        // A directory that exists can still be refused, so the change has its own check. The
        // history gets the full path, and only after success.
        if (os::ChangeDirectory(WithoutBackslash(*dir)) != 0) {
            MessageBox(kInvalidDirectoryText, MessageKind::Error);
            return false;
        }
        HistoryAdd(historyId_, WithoutBackslash(*dir));
        return true;
    }

    int historyId_;
    std::string shown_;
    // Runs parallel to the rows of tree_. C:\WORK with one child SUB gives C:\, C:\WORK and
    // C:\WORK\SUB as entries 0 to 2.
    std::vector<std::string> paths_;
    InputLine* line_;
    ListBox* tree_;
};

}  // namespace

// Returns the full path, or nothing after a cancel or when there is no application to run the
// dialog.
std::optional<std::string> fileDialog(std::string_view wildcard, std::string_view title,
                                      std::string_view inputLabel, int historyId) {
    Application* app = application();
    if (app == nullptr) return std::nullopt;
    FileDialog* d =
        app->desktop().insert(std::make_unique<FileDialog>(wildcard, title, inputLabel, historyId));
    const Command result = app->ExecView(d);
    std::optional<std::string> out;
    // The path is copied out before Destroy, which ends the life of the dialog holding it.
    if (result == cmOK) out = d->result;
    app->desktop().Destroy(d);
    return out;
}

// When this returns true the current directory has already been changed, by ChangeTo while the
// dialog was still open. False means that the dialog left it alone.
bool changeDirDialog(int historyId) {
    Application* app = application();
    if (app == nullptr) return false;
    ChangeDirDialog* d = app->desktop().insert(std::make_unique<ChangeDirDialog>(historyId));
    const Command result = app->ExecView(d);
    app->desktop().Destroy(d);
    return result == cmOK;
}

}  // namespace zeb::tui
