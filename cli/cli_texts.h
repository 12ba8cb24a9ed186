// cli_texts.h — the user texts of the command line, in English, exact bytes; patterns are
// filled by Format ("%s" a text, "%d" a number).
#pragma once

#include <string_view>

namespace zeb::cli {

// ---- Help and version ----------------------------------------------------------------------

inline constexpr std::string_view kHelpUsage = R"(Usage: zeb COMMAND [OPTIONS] ARCHIVE [FILE...]
       zeb                (no arguments: the full-screen program)

Commands:
  a  add files (replace entries of the same name)   e  extract without stored paths
  u  update: add new files, replace older entries   x  extract with stored paths
  f  freshen: replace older entries only            t  test every entry
  m  move: add, then erase the packed files         l  list (the printed listing)
  d  delete entries                                 v  technical list
  c  show the archive comment; c ARCHIVE FILE sets it from FILE ("-": standard input),
     c ARCHIVE --entry NAME FILE the comment of one entry
  s  make a self-extracting file: XTK.OVL of the program directory and an archive

Options (a value also as --name=VALUE):
)";
// After the options table.
inline constexpr std::string_view kHelpNotes = R"(  --                        ends the options

Without -y or -n an existing file is asked about when standard input is a terminal;
otherwise it is kept and reported (exit code 1): a script is never stopped by a question.

ARCHIVE "-": l, v, t, x and e read it from standard input, a writes it to standard output.

Names: long host names are packed under the 8.3 names the shell shows (aliases such as
LON~DNH6.TXT); -v and the messages say which host file became which name.

The password protects no data. The files are not encrypted: the password only changes
the stored 4-byte check value, and anyone can unpack the data without it. The check
value is a 4-byte XOR of the data, much weaker than a CRC.

Exit codes: 0 success, 1 warning (something skipped), 2 fatal error, 3 check value
mismatch, 4 zebos.cnf cannot be read or parsed, 5 disk full, 6 cannot open a file, 7 usage error, 8 not enough memory,
9 not an archive or a damaged archive, 10 wrong password, 130 interrupted (Ctrl+C;
a half-written output is removed and the old archive stays whole).
See zeb(1).
)";
// Two numbers that change apart: the program's version and that of the archive format. The text
// brings its own line feed.
inline constexpr std::string_view kVersion =
    "zeb 2.3, the ZEB File Compression Archiver Utility; archive format 2.2\n";
// After a usage error.
inline constexpr std::string_view kSeeHelp = "%s (zeb --help tells more)";

// ---- Run-wide messages -----------------------------------------------------------------------

inline constexpr std::string_view kComplaintPrefix = "zeb: ";
// Without a place to fill it needs no Format call, and so no new string at a moment when memory
// has run out.
inline constexpr std::string_view kNotEnoughMemory = "not enough memory";
// Says nothing about the archive. kInterruptedArchiveLeft adds that it is left as it was, and so
// is true only while the old archive still stands.
inline constexpr std::string_view kInterrupted = "interrupted";
// The progress line on standard error: percent, bytes done, bytes in all, then the name.
inline constexpr std::string_view kProgress = "%d%%  %d/%d bytes  ";

// ---- Fatal exits: what was being done and the fault -----------------------------------------

inline constexpr std::string_view kStandardInput = "standard input";
// The two streams are named without quotes, a file through kQuoted with them, so a file that
// happens to be called "standard output" can be told from the stream.
inline constexpr std::string_view kStandardOutput = "standard output";
// For a place without quotes of its own, as in kDoingReading. A pattern such as kReplacing has
// them already and wants the bare name, or the name would be quoted twice.
inline constexpr std::string_view kQuoted = "'%s'";
// The blank in front belongs to the piece, as it does in kDoingTo and kWhile: it is joined to a
// text that does not end in one, and can be left off without a trace.
inline constexpr std::string_view kDoingFrom = " from %s";
inline constexpr std::string_view kDoingTo = " to %s";
inline constexpr std::string_view kDoingReading = "reading %s";
// Ends in a blank so that a second activity can follow at once: "reading 'a.zeb' and " with
// "writing 'b.txt'".
inline constexpr std::string_view kDoingReadingAnd = "reading %s and ";
inline constexpr std::string_view kDoingWriting = "writing %s";
inline constexpr std::string_view kWhile = " while %s";
inline constexpr std::string_view kDiskFull = "disk full";
// The disk-full texts differ in what is known: nothing more, the file, the file and a remark in
// brackets, or just the activity (kDiskFullWhile).
inline constexpr std::string_view kDiskFullWhileWriting = "disk full while writing %s";
inline constexpr std::string_view kDiskFullWhileWritingFor = "disk full while writing %s (%s)";
inline constexpr std::string_view kDiskFullWhile = "disk full while %s";
// The first two places touch, so the second text must be empty or start with a blank. With kWhile
// filled by kReplacing: "cannot write 'a.tmp' while replacing 'a.zeb': access denied". kCannotRead
// is built alike.
inline constexpr std::string_view kCannotWrite = "cannot write %s%s: %s";
inline constexpr std::string_view kCannotRead = "cannot read %s%s: %s";
// The activity comes first, then the fault: "reading 'a.zeb': read error".
inline constexpr std::string_view kDoingFailed = "%s: %s";
inline constexpr std::string_view kReplacing = "replacing '%s'";
inline constexpr std::string_view kPackingFile = "packing '%s'";

// The English texts of DOS error numbers; any other number is kOtherError.
struct ErrorTextRow {
    int dosError;
    // A view of a string literal, which lives as long as the program, so a row owns nothing and
    // its text may be kept.
    std::string_view text;
};
// The numbers have gaps, so a row is found by comparing dosError, not by using the number as an
// index: index 5 holds error 12. Texts repeat (19 and 150, 21 and 152), so a text does not lead
// back to one number.
inline constexpr ErrorTextRow kErrorTexts[] = {
    {2, "file not found"},
    {3, "path not found"},
    {4, "too many open files"},
    {5, "access denied"},
    {6, "invalid handle"},
    {12, "invalid access code"},
    {15, "invalid drive"},
    {17, "not the same drive"},
    {19, "disk is write-protected"},
    {21, "drive not ready"},
    {80, "file exists"},
    {100, "read error"},
    {101, "write error"},
    {103, "file not open"},
    {150, "disk is write-protected"},
    {152, "drive not ready"},
    {154, "data error on the disk"},
    {160, "write fault"},
    {161, "read fault"},
};
// Keeps the number, the one clue left when the table has no row for it: 7 gives "I/O error 7".
inline constexpr std::string_view kOtherError = "I/O error %d";

// ---- The archive of a run --------------------------------------------------------------------

inline constexpr std::string_view kIsADirectory = "'%s' is a directory, not an archive";
// The second place takes a reason without capital or full stop, such as kNoSuchArchive or a text
// of kErrorTexts: "cannot open 'a.zeb': path not found".
inline constexpr std::string_view kCannotOpen = "cannot open '%s': %s";
inline constexpr std::string_view kNoSuchArchive = "no such archive";
// Names two possible causes at once, for when it is not known which one holds. kUnmapped states
// the second alone.
inline constexpr std::string_view kNoSuchFileOrUnmapped =
    "no such file, or no drive of zebos.cnf maps it";
inline constexpr std::string_view kCannotCreate = "cannot create '%s': %s";
inline constexpr std::string_view kUnmapped = "no drive of zebos.cnf maps it";
// A notice and no fault: it has a place for the archive's name but none for a reason.
inline constexpr std::string_view kWaitingForLock = "waiting: another program is changing '%s'";
inline constexpr std::string_view kCannotChange = "cannot change '%s': %s";
// "it" refers back to a file already named, so this text needs another before it: "cannot change
// 'a.zeb': it is read-only".
inline constexpr std::string_view kReadOnly = "it is read-only";
inline constexpr std::string_view kCannotReplace = "cannot replace '%s': %s";
inline constexpr std::string_view kNotAnArchive = "'%s' is not a ZEB archive";
inline constexpr std::string_view kCommentPastEnd =
    "archive '%s' is damaged: its comment reaches past its end";
// The version goes in as a text, since a number such as 2.3 with its point does not fit "%d".
inline constexpr std::string_view kNeedsNewer = "'%s' needs ZEB %s or newer";
// The quoted name is the neighbour, not the file that could not be made.
inline constexpr std::string_view kCannotCreateBeside = "cannot create a file beside '%s': %s";

// ---- Archives on standard input and output ---------------------------------------------------

inline constexpr std::string_view kCannotReadStdinArchive =
    "cannot read the archive from standard input: %s";
// 4 GiB is 4294967296 bytes, one more than 32 bits can count.
inline constexpr std::string_view kStdinArchiveTooLarge =
    "the archive on standard input is larger than 4 GiB, the limit of its format";
inline constexpr std::string_view kCannotMakeTemporary =
    "cannot make a temporary file for the archive: %s";
inline constexpr std::string_view kCannotWriteStdoutArchive =
    "cannot write the archive to standard output: %s";

// ---- The password ----------------------------------------------------------------------------

inline constexpr std::string_view kPasswordPrompt = "Password: ";
// Prompts end in a blank and no line feed, so the cursor waits on the same line.
inline constexpr std::string_view kPasswordAgainPrompt = "Password again: ";
// Covers two cases, no terminal and nothing typed, and names the option that helps in both.
inline constexpr std::string_view kNoTerminalPassword =
    "-p asks on the terminal, but there is none or no password was typed; use --password-file";
inline constexpr std::string_view kPasswordsDiffer = "the two passwords differ";
inline constexpr std::string_view kCannotReadPasswordFile = "cannot read password file '%s': %s";
// Worded as a fault, where kPasswordCut is a warning: a password that is too long still has 12
// characters to work with.
inline constexpr std::string_view kPasswordNotCp437 =
    "the password holds characters outside code page 437";
// Two passwords that agree in their first 12 characters are therefore the same password:
// "abcdefghijklm" and "abcdefghijklz" differ only in the 13th.
inline constexpr std::string_view kPasswordCut =
    "warning: only the first 12 characters of the password count";

// ---- Extracting: the target directory and refused entries -----------------------------------

inline constexpr std::string_view kCannotUseTarget = "cannot use '%s' as the target directory: %s";
// The level of the path at fault: "it" for the typed path itself, else the level quoted.
inline constexpr std::string_view kItself = "it";
inline constexpr std::string_view kFileStandsThere = "a file of that name stands there";
// No quotes around the place, because kItself must stand bare there: "it is a file, not a folder",
// but "'out/a' is a file, not a folder". The caller quotes a level.
inline constexpr std::string_view kLevelIsFile = "%s is a file, not a folder";
inline constexpr std::string_view kLevelLinksToFile =
    "%s is a symbolic link to a file, not a folder";
inline constexpr std::string_view kLevelIsDevice = "%s is a device, FIFO or socket, not a folder";
// A dangling link is told apart from kLevelIsLinkLoop, where following the links never comes to an
// end.
inline constexpr std::string_view kLevelLinksNowhere = "%s is a symbolic link that leads nowhere";
inline constexpr std::string_view kLevelIsLinkLoop = "%s is a loop of symbolic links";
inline constexpr std::string_view kNoAccessTo = "no access to the folder %s";
// "it" is built in, so this one speaks of the typed directory itself; kCannotMakeFoldersIn has a
// place and can name a level above.
inline constexpr std::string_view kCannotWriteInto = "no permission to write into it";
inline constexpr std::string_view kCannotMakeFoldersIn = "no permission to make folders in %s";
// The refusals come in two sets, the first for the entry's own name, the second for its stored
// path. A new reason that can touch both needs a text in each.
inline constexpr std::string_view kNameHoldsControls = "its name holds control characters";
inline constexpr std::string_view kNameLeavesTarget = "its name could leave the target directory";
inline constexpr std::string_view kNameIsNoDosName =
    "its name is no DOS name (empty, too long, or a character DOS forbids)";
inline constexpr std::string_view kPathHoldsControls = "its stored path holds control characters";
inline constexpr std::string_view kPathLeavesTarget =
    "its stored path could leave the target directory";
inline constexpr std::string_view kPathPartIsNoDosName =
    "its stored path holds a part that is no DOS name";

// ---- The self-extractor of s -----------------------------------------------------------------

inline constexpr std::string_view kStubUnmapped =
    "cannot find XTK.OVL: no drive of zebos.cnf maps the program directory '%s'";
// Here the program directory was reached and lacks the file; kStubUnmapped is for a directory that
// no drive leads to.
inline constexpr std::string_view kNoStub = "the program directory holds no XTK.OVL";

// ---- Names from standard input -----------------------------------------------------------------

inline constexpr std::string_view kCannotReadNamesStdin = "cannot read the %s from standard input";
// Without an article, because kCannotReadNamesStdin supplies it: "cannot read the entry names from
// standard input". The same holds for kFileNames.
inline constexpr std::string_view kEntryNames = "entry names";
inline constexpr std::string_view kFileNames = "file names";

// ---- d, c and entry comments -------------------------------------------------------------------

inline constexpr std::string_view kArchiveDamagedLeft =
    "archive '%s' is damaged; it is left as it was";
// The variants differ in whether the archive is named and whether an offset is known. They all
// promise an unchanged archive, so they fit only where nothing has been replaced yet.
inline constexpr std::string_view kArchiveDamagedAtLeft =
    "archive '%s' is damaged at offset %d; it is left as it was";
inline constexpr std::string_view kDamagedAtLeft =
    "the archive is damaged at offset %d; it is left as it was";
inline constexpr std::string_view kWritingBeside = "writing beside '%s'";
inline constexpr std::string_view kNoEntryNames = "no entry names given";
inline constexpr std::string_view kSplitEntryKept =
    "warning: '%s' is part of an entry split across volumes; kept";
// Ends in a line feed and is a whole line of output. Texts for Complain, such as
// kWarnNoEntryMatches, have none, so the two kinds cannot be swapped freely.
inline constexpr std::string_view kNothingDeleted = "nothing deleted; '%s' is unchanged\n";
inline constexpr std::string_view kInterruptedArchiveLeft =
    "interrupted; the archive is left as it was";
// The verb is padded to nine columns, as in kLinkLine, kEraseLine and kExtractLine, so the names
// stand under one another. A new verb must keep that width.
inline constexpr std::string_view kDeleteLine = "delete   %s\n";
// For exactly one entry; zero takes the plural of kEntriesDeleted.
inline constexpr std::string_view kOneEntryDeleted = "%s: %d entry deleted\n";
inline constexpr std::string_view kEntriesDeleted = "%s: %d entries deleted\n";
inline constexpr std::string_view kCannotReadCommentStdin =
    "cannot read the comment from standard input";
inline constexpr std::string_view kCannotOpenCommentFile = "cannot open comment file '%s': %s";
inline constexpr std::string_view kCommentCut =
    "warning: the comment is cut to its first 8192 bytes";
// The archive's comment or an entry's, then what became of it.
inline constexpr std::string_view kTheComment = "comment ";
// The blank at the end parts it from the word that follows in kCommentRemoved and kCommentSet,
// which put none there themselves.
inline constexpr std::string_view kTheEntryComment = "comment of '%s' ";
inline constexpr std::string_view kCommentRemoved = "%s: %sremoved\n";
// Filled with an archive, kTheEntryComment and a length it reads "a.zeb: comment of 'B.TXT' set,
// 12 bytes".
inline constexpr std::string_view kCommentSet = "%s: %sset, %d bytes\n";
inline constexpr std::string_view kNoEntryMatches = "no entry matches '%s'";
// For a count of two or more; kNoEntryMatches speaks for none. One comment goes to one entry, so
// several matches are refused and the path has to decide.
inline constexpr std::string_view kNamesSeveral =
    "'%s' names %d entries; give the one you mean by its path";
inline constexpr std::string_view kSplitCommentStays =
    "'%s' is split across volumes; its comment stays as it is";
// Carries the word "warning" itself, since ReportUnmatched hands it to Complain with nothing but
// the pattern filled in.
inline constexpr std::string_view kWarnNoEntryMatches = "warning: no entry matches '%s'";

// ---- Verdicts of t and v -----------------------------------------------------------------------

inline constexpr std::string_view kVerdictOk = "OK";
inline constexpr std::string_view kVerdictBadCheck = "BAD CHECK";
inline constexpr std::string_view kVerdictDamaged = "DAMAGED";
inline constexpr std::string_view kVerdictWrongPassword = "WRONG PASSWORD";
// The password changes just the stored check value, as the help says, so whether the data unpacks
// can be judged without it.
inline constexpr std::string_view kVerdictProtectedIntact = "protected, intact";

// ---- The files to pack -------------------------------------------------------------------------

inline constexpr std::string_view kDirectoryPassedOver =
    "warning: '%s' is a directory, passed over (use -r)";
// The brackets matter because a link or FIFO does exist on the host, and a bare "no such file"
// would mislead.
inline constexpr std::string_view kNoSuchFileToPack =
    "no such file (links, FIFOs and devices are never packed)";
inline constexpr std::string_view kPassedOver = "warning: '%s' passed over: %s";
inline constexpr std::string_view kDosPathTooLong = "its DOS path is longer than 79 characters";
// An 8.3 name takes up to 8 + 1 + 3 = 12 characters, so folders of 67 and a full name make the 79
// of kDosPathTooLong.
inline constexpr std::string_view kFoldersTooLong =
    "its folders are longer than the 67 characters an entry can store";
// The bound itself is already too much: the largest file that passes has 4294967295 bytes.
inline constexpr std::string_view kFileTooLarge = "4 GiB or more";
// Filled first with the system's reason and then used as a reason itself: "warning: 'a.txt' passed
// over: cannot open it: access denied".
inline constexpr std::string_view kCannotOpenIt = "cannot open it: %s";
// Files come first, folders second. The "(s)" spares separate texts for one and many, which two
// counts would multiply to four.
inline constexpr std::string_view kHiddenPassedOver =
    "note: %d hidden file(s) and %d hidden folder(s) (dot names among them) passed over; -H packs "
    "them";

// ---- Host names, modes, folders and links ------------------------------------------------------

inline constexpr std::string_view kWarning = "warning: %s";
// The place takes a reason such as kHostTableCut: "the host table is cut short; such entries keep
// their 8.3 names". It has no "warning" of its own, so kWarning can go around it.
inline constexpr std::string_view kKeepShortNames = "%s; such entries keep their 8.3 names";
inline constexpr std::string_view kNoMemoryForPacking = "not enough memory for the packing buffers";
inline constexpr std::string_view kNoHostName = "it has no host name";
inline constexpr std::string_view kTargetHasNoHostPath = "the target directory has no host path";
inline constexpr std::string_view kFolderCannotBeMade =
    "a folder of its path cannot be made (a link, FIFO or device may stand there)";
// For a plain file in the way; kFolderCannotBeMade leaves the cause open. kFolderInItsPlace is the
// reverse, a folder where the entry itself should go.
inline constexpr std::string_view kFileWhereFolderGoes =
    "a file stands where a folder of its path goes";
inline constexpr std::string_view kFolderInItsPlace = "a folder stands in its place";
inline constexpr std::string_view kFolderCannotBeRead = "the folder it goes into cannot be read";
inline constexpr std::string_view kFolderNotMade = "folder '%s' not made: %s";
// Link first, target second, both quoted. That is why the link texts below have a bare place where
// kFolderNotMade has quotes.
inline constexpr std::string_view kLinkShown = "'%s' -> '%s'";
// Names both reasons for the refusal and the option that lifts it; kHelpLinks describes the same
// option and must stay in step.
inline constexpr std::string_view kLinkLeavesTarget =
    "link %s not made: its target is absolute or leaves the target directory (--links makes it)";
inline constexpr std::string_view kLinkNotMade = "link %s not made: %s";
inline constexpr std::string_view kLinkNameTaken = "its name is taken, and kept";
inline constexpr std::string_view kLinkLine = "link     %s\n";

// ---- The options table: the help line of each option -----------------------------------------

inline constexpr std::string_view kHelpRecurse = "recurse into directories (breadth first)";
// Help lines carry neither the option's name nor a line feed; they are the right-hand column of
// the table between kHelpUsage and kHelpNotes.
inline constexpr std::string_view kHelpExclude = "exclude names, folders or paths that match";
inline constexpr std::string_view kHelpHidden = "hidden and system files, dot folders too";
inline constexpr std::string_view kHelpNamesFromInput = "names from standard input, one per line";
// A host name may hold a line feed but never a NUL byte, so only this form can pass every name on
// unharmed.
inline constexpr std::string_view kHelpNull = "names on standard input end with NUL bytes";
// In the order of the letters in kMethodValues: s, f, l, n, m, u. The listing spells the same
// names in kMethodSuperFast to kMethodUltra, so a change touches three places.
inline constexpr std::string_view kHelpMethod = "Super Fast, Fast, LessMem, Normal, Max, Ultra";
inline constexpr std::string_view kHelpJobs = "pack and unpack on N threads (default: every core)";
// Both samples are sizes that ParseSize accepts: 1474560 and 10485760 bytes. The "a:" in front
// names the command the option goes with, as kVolumesOnlyAdd enforces in words.
inline constexpr std::string_view kHelpVolumeSize = "a: volumes of SIZE bytes (1440k, 10m)";
inline constexpr std::string_view kHelpOutput = "extract into DIR (every level is made)";
inline constexpr std::string_view kHelpToStdout = "x, e: extracted data to standard output";
// The commands in front must agree with the usage error for the same option, here
// kLowercaseOnlyExtract.
inline constexpr std::string_view kHelpLowercase = "x, e: 8.3 names in lower case";
inline constexpr std::string_view kHelpYes = "replace existing files without asking";
inline constexpr std::string_view kHelpNo = "never replace existing files";
inline constexpr std::string_view kHelpPassword =
    "ask on the terminal (echo off), even from a pipe";
inline constexpr std::string_view kHelpPasswordFile = "the first line of F (\"-\": standard input)";
inline constexpr std::string_view kHelpComment = "packing: the archive comment from F";
inline constexpr std::string_view kHelpEntry = "c: set the comment of the entry NAME instead";
inline constexpr std::string_view kHelpClear = "c: remove the comment";
inline constexpr std::string_view kHelpQuiet = "quiet: only warnings and errors";
inline constexpr std::string_view kHelpVerbose = "more output (host and DOS names, kept files)";
inline constexpr std::string_view kHelpJson = "l, v and t: the same fields as JSON";
inline constexpr std::string_view kHelpDos = "no host entry: the engine's archive, 8.3 view";
inline constexpr std::string_view kHelpLinks = "x, e: links out of the target directory too";
inline constexpr std::string_view kHelpHelp = "this text";
inline constexpr std::string_view kHelpVersion = "the version";

// ---- Usage errors ------------------------------------------------------------------------------

inline constexpr std::string_view kMethodValues = "-m takes s, f, l, n, m or u";
// The upper bound is filled in, so the limit is not written a second time here; zero threads is
// refused.
inline constexpr std::string_view kThreadsValues = "-j takes a thread count from 1 to %d";
inline constexpr std::string_view kVolumeValues = "-V takes a size such as 1440k or 10m";
// The place takes the option with its dashes: "--password-file needs a file name".
inline constexpr std::string_view kNeedsFileName = "%s needs a file name";
inline constexpr std::string_view kNeedsValue = "%s needs a value";
inline constexpr std::string_view kNoCommand = "no command given";
inline constexpr std::string_view kUnknownCommand = "unknown command '%s'";
// The dashes are in the pattern, so the place takes the name alone: "frob" gives "unknown option
// '--frob'". kTakesNoValue works the same way, and kUnknownOption with one dash.
inline constexpr std::string_view kUnknownLongOption = "unknown option '--%s'";
inline constexpr std::string_view kTakesNoValue = "--%s takes no value";
inline constexpr std::string_view kUnknownOption = "unknown option '-%s'";
inline constexpr std::string_view kNoArchive = "no archive given";
inline constexpr std::string_view kStdoutOnlyExtract = "-c goes with x and e";
inline constexpr std::string_view kLowercaseOnlyExtract = "-L goes with x and e";
inline constexpr std::string_view kEntryOnlyComment = "--entry goes with c";
inline constexpr std::string_view kDashArchiveCommands =
    "'-' as the archive goes with l, v, t, x, e (standard input) and a (standard output)";
// A set is several files, and one stream has no boundaries between them.
inline constexpr std::string_view kNoSetToStdout = "a volume set cannot go to standard output";
// Standard input can be read just once, so a second reader would find it used up or take bytes
// meant for the first.
inline constexpr std::string_view kStdinTakenByArchive =
    "the archive comes from standard input; -@ and --password-file - cannot read it too";
inline constexpr std::string_view kStdinTwice =
    "-@ and --password-file - cannot both read standard input";
inline constexpr std::string_view kVolumesOnlyAdd =
    "-V makes a new volume set and goes with a only";
inline constexpr std::string_view kNamesFromInputNotHere = "-@ does not go with this command";
inline constexpr std::string_view kJsonOnlyLists = "--json goes with l, v and t";
inline constexpr std::string_view kPasswordTwoWays = "-p and --password-file exclude each other";
inline constexpr std::string_view kNoFiles = "no files given";
// An EntrySelection without patterns takes every entry, so a d without names would otherwise reach
// the whole archive.
inline constexpr std::string_view kDeleteNeedsNames = "d needs the names of the entries to delete";
inline constexpr std::string_view kExcludeNotWithComment =
    "-x goes with the commands that take names, not with c";
inline constexpr std::string_view kOneCommentFile = "c takes one comment file at most";
// One asks for no comment, the other for a new one, so neither could win without ignoring what was
// typed.
inline constexpr std::string_view kClearOrFile = "--clear and a comment file exclude each other";

// ---- The host table: why it or one of its records is refused -----------------------------------

inline constexpr std::string_view kHostTableTooLarge = "the host table is larger than %d MiB";
// Three numbers: the table's major and minor version, then the major one this program reads. 2, 0
// and 1 give "version 2.0; this zeb reads version 1.x"; the minor version is no ground for
// refusal.
inline constexpr std::string_view kHostTableVersion =
    "the host table has version %d.%d; this zeb reads version %d.x";
// Names the record at fault, where kHostTableCut speaks of the table as a whole.
inline constexpr std::string_view kRecordCut = "record %d of the host table is cut short";
inline constexpr std::string_view kHostTableCut = "the host table is cut short";
inline constexpr std::string_view kHostTableNoMark = "the host table does not begin with its mark";
inline constexpr std::string_view kHostTableBadCheck = "the host table fails its check value";
inline constexpr std::string_view kHostTableBadPreamble =
    "the host table's preamble length is wrong";
// A count too high for the bytes at hand; kHostTableTrailingBytes is the reverse, bytes left over
// when the counted records are done.
inline constexpr std::string_view kHostTableOvercounts =
    "the host table counts more records than it can hold";
inline constexpr std::string_view kHostTableTrailingBytes =
    "the host table holds bytes after its last record";
inline constexpr std::string_view kHostTableUnreadable = "the host table cannot be read";
inline constexpr std::string_view kHostEntryDamaged = "the host entry's data is damaged";
// From here on the reasons are phrases with an article, made to follow the colon of
// kHostRecordRefused: "host file 'a.txt' refused: an absolute host path".
inline constexpr std::string_view kEmptyHostPath = "an empty host path";
// Linux allows 4096 bytes for a path with its closing NUL, which leaves 4095. The 255 of
// kHostNameTooLong is its usual limit for one name.
inline constexpr std::string_view kHostPathTooLong = "a host path longer than 4095 bytes";
// System calls take a path up to its first NUL, so the file made would bear a shorter name than
// the record shows.
inline constexpr std::string_view kNulInHostPath = "a NUL byte in its host path";
inline constexpr std::string_view kAbsoluteHostPath = "an absolute host path";
inline constexpr std::string_view kHostPathNotUtf8 = "a host path that is not UTF-8";
// An empty part comes from two slashes in a row, as in "a//b".
inline constexpr std::string_view kEmptyHostPart = "an empty part in its host path";
inline constexpr std::string_view kHostNameTooLong = "a host name longer than 255 bytes";
// 07777 is octal, twelve bits: nine for read, write and execute, and three for set-user-ID,
// set-group-ID and sticky.
inline constexpr std::string_view kModeTooLarge = "permission bits beyond 07777";
// A thousand million nanoseconds are a full second and belong in the seconds.
inline constexpr std::string_view kTooManyNanoseconds =
    "a time with more than 999999999 nanoseconds";
inline constexpr std::string_view kLinkWithoutTarget = "a link without a target";
inline constexpr std::string_view kLinkTargetTooLong = "a link target longer than 4095 bytes";
inline constexpr std::string_view kNulInLinkTarget = "a NUL byte in its link target";
inline constexpr std::string_view kNoValidEntryName = "no valid entry name";
inline constexpr std::string_view kStoredPathTooLong = "a stored path longer than 67 characters";
// Path and name are joined with nothing between, as EntrySelection::Selects does, so "SUB" and
// "A.TXT" would run together as "SUBA.TXT".
inline constexpr std::string_view kStoredPathUnclosed =
    "a stored path without its closing backslash";
inline constexpr std::string_view kHostPathDisagrees =
    "a host path that disagrees with its entry's path";
inline constexpr std::string_view kHostNameDisagrees =
    "a host name that disagrees with its entry's name";
inline constexpr std::string_view kDotHostPart = "a '%s' part in its host path";
// Takes one of the kind words below, which have no article because the pattern brings it: "a link
// target on a folder".
inline constexpr std::string_view kLinkTargetOn = "a link target on a %s";
inline constexpr std::string_view kEntryKeyOn = "an entry key on a %s";
inline constexpr std::string_view kKindFile = "file";
inline constexpr std::string_view kKindFolder = "folder";
inline constexpr std::string_view kKindLink = "link";
// "host file 'a.txt' refused: ..."
inline constexpr std::string_view kHostRecordRefused = "host %s %s refused: %s";
// These three begin with "it" or "its" and concern the record's tie to the archive: no entry for
// it, or an entry or a host path claimed by two records.
inline constexpr std::string_view kNamesNoEntry = "it names no entry";
inline constexpr std::string_view kEntryNamedTwice = "its entry is named twice";
inline constexpr std::string_view kHostPathTwice = "its host path is used twice";

// ---- a, u, f, m and s --------------------------------------------------------------------------

// The columns of the packing report: the verb, the host name, its DOS name, the ratio.
inline constexpr std::string_view kVerbAdd = "add      ";
inline constexpr std::string_view kVerbReplace = "replace  ";
// The reason stands in brackets two blanks after the name, as in kKeptExisting, so kept files of
// both kinds read alike.
inline constexpr std::string_view kKeptLine = "keep     %s  (not newer)";
inline constexpr std::string_view kEraseLine = "erase    %s";
// Optional pieces after the name, here and in kPackedRatio. Each starts with two blanks, so
// leaving one out leaves no gap.
inline constexpr std::string_view kPackedAs = "  as  %s";
inline constexpr std::string_view kPackedRatio = "  %s";
inline constexpr std::string_view kWritingVolume = "writing volume %d";
inline constexpr std::string_view kVolumeTooSmall = "a volume must hold at least %d bytes";
inline constexpr std::string_view kFirstVolumeTooSmall =
    "the first volume is too small for the comment";
inline constexpr std::string_view kSelfExtracting = "a self-extracting file";
inline constexpr std::string_view kVolumeSet = "a volume set";
// The second place takes kSelfExtracting or kVolumeSet, article included: "'a.exe' exists; a
// self-extracting file is always made new".
inline constexpr std::string_view kAlwaysMadeNew =
    "'%s' exists; %s is always made new (use -y to replace it)";
inline constexpr std::string_view kIsSelfExtracting =
    "'%s' is a self-extracting file; make a new one with s";
// Completes kNothingToPack and kWouldOutgrow: this one for an archive that already exists,
// kIsNotMade for a new one.
inline constexpr std::string_view kIsLeft = "is left as it was";
inline constexpr std::string_view kIsNotMade = "is not made";
inline constexpr std::string_view kNothingToPack = "nothing to pack; '%s' %s";
// A possibility seen beforehand, so it tells no outcome; kWouldOutgrow states a certainty and adds
// what became of the archive.
inline constexpr std::string_view kCouldOutgrow =
    "the archive could grow beyond 4 GiB, the limit of its format";
inline constexpr std::string_view kWouldOutgrow =
    "the archive would grow beyond 4 GiB, the limit of its format; '%s' %s";
inline constexpr std::string_view kCopyingStub = "copying the self-extractor";
inline constexpr std::string_view kWritingArchive = "writing '%s'";
// No data is lost in this case: the file is in the archive and still on the disk.
inline constexpr std::string_view kPackedNotErased = "warning: '%s' packed but not erased: %s";
inline constexpr std::string_view kCannotNameVolume = "cannot name volume %d: %s";
inline constexpr std::string_view kVolumesMade = "%d volume(s): %s";
inline constexpr std::string_view kFilesPacked = "%s: %d file(s) packed";
// Goes directly behind kFilesPacked, hence the leading comma: "a.zeb: 2 file(s) packed, 1 kept
// (not newer)".
inline constexpr std::string_view kKeptNotNewer = ", %d kept (not newer)";

// ---- x, e and t --------------------------------------------------------------------------------

inline constexpr std::string_view kDamagedAt = "the archive is damaged at offset %d";
inline constexpr std::string_view kVolumeMissing = "volume '%s' of the set is missing";
inline constexpr std::string_view kVolumeDamaged = "volume '%s' of the set is damaged";
// Adjacent literals are joined without a blank, so the first must end in one.
inline constexpr std::string_view kContinuesVolumeBefore =
    "warning: '%s' continues an entry of the volume before; unpack the set from its first volume "
    "to get it";
// Unlike the text above this is damage: a later part stands where no volume goes before it.
inline constexpr std::string_view kStrayPart =
    "the archive is damaged at offset %d: '%s' is marked as the rest of an entry from a volume "
    "before, but no volume precedes it";
// The header's pair comes first, then the pair found, files before bytes in both. 3, 900, 2 and
// 600 mean that one file of 300 bytes is missing.
inline constexpr std::string_view kCountsDisagree =
    "the archive is damaged: its header counts %d file(s) of %d bytes, but %d file(s) of %d bytes "
    "were found (it may have been cut short)";
inline constexpr std::string_view kNoMemoryForUnpacking =
    "not enough memory for the unpacking buffers";
inline constexpr std::string_view kNotExtracted = "warning: '%s' not extracted: %s";
inline constexpr std::string_view kNoFolderForIt =
    "a folder of its path cannot be made, or a folder stands in its place";
// The target directory counts towards the length, so an entry refused here may fit in a shorter
// one.
inline constexpr std::string_view kDosPathWouldBeLong =
    "its DOS path would be longer than 79 characters";
inline constexpr std::string_view kSomethingHasItsName =
    "a symbolic link, FIFO or device has its name and is kept";
inline constexpr std::string_view kCannotBeMade = "it cannot be made: %s";
// The quiet line for a kept file; kExistsNotReplaced is a warning and names the two options that
// would have settled it.
inline constexpr std::string_view kKeptExisting = "keep     %s  (exists)";
inline constexpr std::string_view kExistsNotReplaced =
    "warning: '%s' exists, not replaced (-y replaces, -n keeps quietly)";
inline constexpr std::string_view kReplaceQuestion = "replace '%s'? [y]es, [n]o, [A]ll, [N]one: ";
// The answers to it: replace this file, replace every one, keep this file (also an empty
// line), keep every one.
inline constexpr std::string_view kAnswersYes[] = {"y", "Y", "yes"};
// Answers must be compared with their case: "N" means none and "n" no, and a lone "a" is in no
// list.
inline constexpr std::string_view kAnswersAll[] = {"A", "all"};
// The empty text makes a bare Enter keep the file, so a careless answer overwrites nothing.
inline constexpr std::string_view kAnswersNo[] = {"n", "no", ""};
inline constexpr std::string_view kAnswersNone[] = {"N", "none"};
inline constexpr std::string_view kIsProtected =
    "'%s' is protected: give the password (-p or --password-file)";
inline constexpr std::string_view kExtracting = "extracting '%s'";
inline constexpr std::string_view kTesting = "testing '%s'";
inline constexpr std::string_view kCannotWriteFile = "cannot write '%s': %s";
inline constexpr std::string_view kExtractLine = "extract  %s";
inline constexpr std::string_view kExtractFrom = "  from  %s";
// The stored value first, then the computed one, each a text such as HexBytes returns: "(stored
// 0A1B2C3D, computed 0A1B2C3F)".
inline constexpr std::string_view kChecksShown = "  (stored %s, computed %s)";
inline constexpr std::string_view kBadEntryNotExtracted = "'%s' not extracted: %s";
inline constexpr std::string_view kCheckNote =
    "the check value is a 4-byte XOR of the data, much weaker than a CRC";
inline constexpr std::string_view kOneEntryTested = "%d entry tested: ";
// Ends in a blank because the counts follow, made by kVerdictCount and joined by kListSeparator:
// "3 entries tested: 2 OK, 1 BAD CHECK".
inline constexpr std::string_view kEntriesTested = "%d entries tested: ";
inline constexpr std::string_view kVerdictCount = "%d %s";
inline constexpr std::string_view kListSeparator = ", ";
inline constexpr std::string_view kDamagedSeeAbove = "; the archive is damaged (see above)";
inline constexpr std::string_view kTestSummary = "%s; %s\n";
// The failures come first, the total second; swapped numbers would still read smoothly, so the
// order is easy to get wrong.
inline constexpr std::string_view kEntriesFailed = "%d of %d entries failed the test";
inline constexpr std::string_view kFilesExtracted = "%d file(s) extracted";
// kFilesKept and kFilesFailed bring their own comma, so either can be dropped from the summary
// without touching the rest.
inline constexpr std::string_view kFilesKept = ", %d kept";
inline constexpr std::string_view kFilesFailed = ", %d failed";

// ---- l and v -----------------------------------------------------------------------------------

// The printed listing: the heading, one row per entry (its columns, its name), the totals.
inline constexpr std::string_view kListHeading = "Contents of ZEB Archive %s\n\n";
inline constexpr std::string_view kListColumns =
    "  Name     Ext      Size Compressed  Ratio    Date      Time    Attr  CPS\n";
// The columns arrive as one finished text, so their padding must already match the heading in
// kListColumns.
inline constexpr std::string_view kListRow = "%s  %s\n";
inline constexpr std::string_view kListTotals =
    "\n Total: %5d file(s)  Size: %9d  Compessed: %9d  Ratio: %s\n";
// The technical list: the archive, then each entry (its name, the long name with the 8.3 one).
inline constexpr std::string_view kTechnicalHeading =
    "Archive %s\n  format version %s, file count %d, byte total %d, comment %d bytes";
// Joins the heading on the same line, which is why kTechnicalHeading ends without a line feed.
inline constexpr std::string_view kTechnicalBehindStub = ", behind a self-extractor of %d bytes";
inline constexpr std::string_view kTechnicalLongName = "%s  (%s)";
// Eight places, of which only the offset, the seventh, is a number. The flags appear twice, as a
// value and, in brackets, in words.
inline constexpr std::string_view kTechnicalEntry =
    "%s\n  %s\n  stored path %s, check value %s, flags %s (%s), offset %d\n  method %s\n";
// Stands in for an empty stored path, which would leave nothing between "stored path" and the
// comma.
inline constexpr std::string_view kTechnicalNoPath = "(none)";
inline constexpr std::string_view kTechnicalComment = "  comment: %s\n";
// The flags of an entry, joined by kListSeparator.
inline constexpr std::string_view kFlagContinuesOnNext = "continues on the next volume";
// A part from the middle of a split entry carries this flag and kFlagContinuesOnNext together.
inline constexpr std::string_view kFlagContinuesPrevious = "continues from the previous volume";
inline constexpr std::string_view kFlagPassword = "password";
inline constexpr std::string_view kFlagFixedTables = "fixed tables";
// Replaces the list when no flag is set, so the brackets in kTechnicalEntry are not empty.
inline constexpr std::string_view kFlagsNone = "none";
// The method that can have written an entry; several are joined by kMethodOr.
inline constexpr std::string_view kMethodSuperFast = "Super Fast";
inline constexpr std::string_view kMethodFast = "Fast";
inline constexpr std::string_view kMethodLessMem = "LessMem";
inline constexpr std::string_view kMethodNormal = "Normal";
inline constexpr std::string_view kMethodMax = "Max";
inline constexpr std::string_view kMethodUltra = "Ultra";
// Different methods can lead to the same data, and then the list names them all: "Normal or Max".
inline constexpr std::string_view kMethodOr = " or ";
inline constexpr std::string_view kMethodOfSplitEntry =
    "not determined (part of an entry split across volumes)";
// An empty file has no data that could tell one method from another.
inline constexpr std::string_view kMethodOfEmptyFile = "any (empty file)";
// 64 MiB are 67108864 bytes. This and its neighbours fill the method's place in kTechnicalEntry,
// so they must read well after the word "method".
inline constexpr std::string_view kMethodOfLargeEntry = "not determined (larger than 64 MiB)";
inline constexpr std::string_view kMethodWithoutMemory = "not determined (not enough memory)";
inline constexpr std::string_view kMethodOfDamagedData = "not determined (the data is damaged)";
inline constexpr std::string_view kMethodUnknown =
    "none of the six (another packer, or changed data)";
// Damage found by the listing.
inline constexpr std::string_view kArchiveDamagedAt = "archive '%s' is damaged at offset %d";
// Five places: the archive's name and then the four numbers in the order of kCountsDisagree.
inline constexpr std::string_view kArchiveCountsDisagree =
    "archive '%s' is damaged: its header counts %d file(s) of %d bytes, but %d file(s) of %d bytes "
    "were found (it may have been cut short)";

}  // namespace zeb::cli
