// command_texts.h — the user texts of the archive, option, comment, print and file commands
// (code page 437, blanks kept).
#pragma once

#include <string_view>

namespace zeb {

// Shared by several commands.
inline constexpr std::string_view kNothingSelected = "Es wurden keine Dateien gew\x84hlt";
// Differs from kNothingSelected by the final dot alone. The escapes are code page 437 bytes: \x84
// is ä, \x94 ö, \x81 ü and \xE1 ß. A hex escape swallows every hex digit after it, so a text where
// a to f or a digit follows must be split into two literals, as kEditorTooLarge does before
// "chstens".
inline constexpr std::string_view kNothingSelectedDot = "Es wurden keine Dateien gew\x84hlt.";
inline constexpr std::string_view kNameLabel = "~N~ame";
// Handed to tui::fileDialog together with kNameLabel when CommentFromFile asks for a file.
inline constexpr int kFileHistory = 5;

// Packing commands.
inline constexpr std::string_view kConfirmDeleteAfter = "  L\x94sche Datei(en) nach dem packen";
inline constexpr std::string_view kArchiveWildcard = "*.ZEB";
inline constexpr std::string_view kArchiveNameTitle = "Archiv Name";
inline constexpr std::string_view kSfxWildcard = "*.EXE";
inline constexpr std::string_view kSfxNameTitle = "SFX-Archiv Name";
// The adjacent literals join into one string; the \r characters separate its three lines and the
// leading blanks indent each line on its own.
inline constexpr std::string_view kMvaOnlyOnFloppies =
    "                Multiple volume archiv \r"
    "        kann nur auf Disketten erstellt werden \r"
    "          und Archiv darf nicht existieren";
// The leading blanks belong to the message and shift it to the right, so they must survive an edit
// of the wording.
inline constexpr std::string_view kArchiveMustExist = "      Archiv mu\xE1 existieren";
inline constexpr std::string_view kStubMissing =
    "Datei \"XTK.OVL\" wurde nicht im ZEB-Verzeichnis gefunden";
// Spelled with a lower-case extension, unlike the messages that mention XTK.OVL. On a file system
// that tells case apart, the two spellings are different names.
inline constexpr std::string_view kStubFileName = "XTK.ovl";
inline constexpr std::string_view kWritingRequest = "Erstelle Request Datei";
// Ours: a path of the file list that a request record cannot hold, and an archive name that
// would replace the stub itself.
inline constexpr std::string_view kPathTooLong = "Pfad zu lang: %s";
inline constexpr std::string_view kStubIsTarget = "XTK.OVL kann nicht selbst das SFX-Archiv werden";
// Ours: the marks name no file that could be packed (files gone since, or only the archive).
inline constexpr std::string_view kNothingToPack = "  Keine Dateien zum Packen gefunden";

// Extracting.
inline constexpr std::string_view kTargetTitle = "Where to put files";
inline constexpr std::string_view kTargetLabel = "~T~arget directory";
inline constexpr std::string_view kTargetNotFound = "  Zielverzeichnis nicht gefunden";
// Same wording as kTargetNotFound plus a final dot; a change to one usually belongs in the other
// as well.
inline constexpr std::string_view kTargetNotFoundDot = "  Zielverzeichnis nicht gefunden.";
inline constexpr std::string_view kNotFirstVolume = "Dies ist nicht die erste Datei vom ZEB MVA";

// Password.
inline constexpr std::string_view kPasswordTitle = "Set Password";
inline constexpr std::string_view kPasswordLabel = "~P~assword";
inline constexpr char kPasswordMask = '*';

// Deleting entries.
inline constexpr std::string_view kConfirmDeleteEntries = "      L\x94sche gew\x84hlte Dateie(en)";
inline constexpr std::string_view kDeletingEntries = "L\x94sche Datei(en) vom Archiv";

// Options.
inline constexpr std::string_view kPreferencesTitle = "Preferences";
inline constexpr std::string_view kMethodLabel = "Compression Method";
// An item carries no value of its own, just its position in the array, so inserting or reordering
// shifts the index of the items behind it.
inline constexpr std::string_view kMethodItems[] = {"~S~uper Fast compression",
                                                    "~F~ast compression", "~L~essMem compression",
                                                    "~N~ormal compression", "~M~ax compression"};
inline constexpr std::string_view kProcessingLabel = "File processing";
inline constexpr std::string_view kProcessingItems[] = {"~D~elete after archiving",
                                                        "~Q~uery on overwrite"};
inline constexpr std::string_view kTypesLabel = "Type of files";
// An array even for a single item, which gives it the same shape as the other item lists.
inline constexpr std::string_view kTypesItems[] = {"~H~idden/System"};
inline constexpr std::string_view kColumnsLabel = "Use two columns";
// The letters between tildes are distinct across the preference lists: S, F, L, N, M, then D, Q,
// then H, then y, A. D is already marked in "~D~elete after archiving", so the directory item
// marks its y.
inline constexpr std::string_view kColumnsItems[] = {"Director~y~ window", "~A~rchive window"};
inline constexpr std::string_view kSortTitle = "Sort function";
inline constexpr std::string_view kSortedByLabel = "Sorted by";
// The marked letters S, N, E, O, C, T and R also stay clear of the A and D of kSortMethodItems.
// The date item marks its t, since D is used there.
inline constexpr std::string_view kSortItems[] = {
    "Not ~s~orted",      "File ~n~ame", "File ~e~xtension",   "~O~riginal size",
    "~C~ompressed size", "Da~t~e",      "Compession ~r~atio "};
inline constexpr std::string_view kSortMethodLabel = "Sorting method";
inline constexpr std::string_view kSortMethodItems[] = {"~A~scending", "~D~escending"};
inline constexpr std::string_view kFileMaskTitle = "Set Filemask";
inline constexpr std::string_view kFileMaskLabel = "~F~ilemask";
// Ours: a mask that names a directory would list files of another directory under the names
// of this one.
inline constexpr std::string_view kBadFileMask = "Ung\x81ltige Dateimaske";

// Comments.
inline constexpr std::string_view kNotArchiveAttribute = " %-12s ist kein ZEB-ARCHIVE";
// Reported after the file was opened and its header proved too short or without the signature. It
// differs from kNotArchiveAttribute in the last letter, so the wording shows which check refused.
inline constexpr std::string_view kNotArchiveSignature = " %-12s ist kein ZEB-ARCHIV";
inline constexpr std::string_view kWritingComment = "Schreibe Kommentar";
inline constexpr std::string_view kCommentFileTitle = "Kommentar Datei";
// Ours: a comment file chosen that does not exist.
inline constexpr std::string_view kCommentFileMissing = "Datei %s nicht gefunden";

// Printing.
inline constexpr std::string_view kListingTitle = "ZEB 2.3 File Compression Archiver Utility";
// kListingTitle with one leading blank.
inline constexpr std::string_view kCommentTitle = " ZEB 2.3 File Compression Archiver Utility";
inline constexpr std::string_view kPrinterReadyDirectory = "   Ist der Drucker bereit?";
inline constexpr std::string_view kPrinterReadyArchive = "   Ist der Drcuekr bereit?";
// One blank more in front than kPrinterReadyDirectory, so the two are not interchangeable byte for
// byte.
inline constexpr std::string_view kPrinterReadyComment = "    Ist der Drucker bereit?";
inline constexpr std::string_view kPrinting = "Drucke...";
inline constexpr std::string_view kReadingEllipsis = "Lese...";
inline constexpr std::string_view kNoComment = "           Kein Kommentar gefunden";
// Ends in a blank so that a name can follow directly, as do the next three headings.
inline constexpr std::string_view kContentsOfDirectory = "Contents of Directory ";
inline constexpr std::string_view kContentsOfArchive = "Contents of ZEB Archive ";
inline constexpr std::string_view kCommentOfArchive = "Comment of ZEB Archive ";
inline constexpr std::string_view kCommentOfFile = "Comment of file ";
// Blanks at both ends let it stand between two names: "Comment of file A.TXT in ZEB Archive
// B.ZEB".
inline constexpr std::string_view kInArchive = " in ZEB Archive ";
inline constexpr std::string_view kDirectoryColumns =
    "  Name     Ext     Size Attr   Date     Time  ";
// Size begins at column 20, counted from zero, against 19 in kDirectoryColumns, so the two
// headings do not line up with each other.
inline constexpr std::string_view kArchiveColumns =
    "  Name     Ext      Size Compressed  Ratio    Date      Time    Attr  CPS";
// This and the next three texts bring their own separating blanks, so numbers can be put between
// them without padding: " Total: 3 file(s)  Size: 900".
inline constexpr std::string_view kTotalText = " Total: ";
inline constexpr std::string_view kFilesSizeText = " file(s)  Size: ";
inline constexpr std::string_view kCompressedText = "  Compessed: ";
inline constexpr std::string_view kRatioText = "  Ratio: ";

// File commands.
inline constexpr std::string_view kCopying = "Kopiere ";
inline constexpr std::string_view kConfirmDeleteFiles = "      L\x94sche gew\x84hlte Datei(en)";
inline constexpr std::string_view kDeleting = "L\x94sche ";
inline constexpr std::string_view kFileTooLarge = "       Datei zu gro\xE1";
inline constexpr std::string_view kEditFileTitle = "Edit Datei";
inline constexpr std::string_view kManualFileName = "MANUAL.DOC";
// Ours: the editor's limit, and a file it would not save whole (opened in the viewer instead).
inline constexpr std::string_view kEditorTooLarge =
    "Datei zu gro\xE1 f\x81r den Editor (h\x94"
    "chstens %d Bytes)";
// The "?" in this text stands for characters without a code page 437 byte, so saving what the
// window shows would lose them.
inline constexpr std::string_view kEditorViewOnly =
    "Nur Ansicht: Zeichen, die Codepage 437 nicht kennt, stehen als ?";
// Ours: copying into the directory the files come from.
inline constexpr std::string_view kCopyOntoItself = "Quelle und Ziel sind dasselbe Verzeichnis";

}  // namespace zeb
