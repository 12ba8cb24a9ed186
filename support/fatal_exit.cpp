// fatal_exit.cpp — I/O error texts, the fatal exits and the current output file.
#include "support/fatal_exit.h"

#include "os/keyboard.h"
#include "os/process.h"
#include "os/screen.h"
#include "support/screen_routines.h"

namespace zeb {
namespace {

// Turns I/O results into German texts and ends the program after a fatal error. The two fatal
// exits give way to an installed handler or show their window, then meet the launcher's exit in
// ClearScreenAndExit, whose os::Exit runs the actions registered by ScopedOutputFile and so erases
// unfinished files. currentOutput is the newest registration, and outer_ links it to the one
// before, so nested scopes restore each other in turn. The check and write helpers return only
// when there was no error.
struct ErrorText {
    int code;
    std::string_view text;
};

// Code page 437: 0x81 is u with diaeresis, 0x94 o with diaeresis (no hex digit follows them).
constexpr ErrorText kErrorTexts[] = {
    {2, " Datei nicht gefunden"},
    {3, " Pfad nicht gefunden"},
    {4, " Zuviele Dateien offen"},
    {5, " Zugriff verweigert"},
    {6, " Ung\x81ltige Bearbeitung"},
    {7, " Speicherblock zerst\x94rt"},
    {8, " Ungen\x81gend Speicher"},
    {9, " Ung\x81ltige Speicherblockadresse"},
    {10, " Ung\x81ltige Umgebung"},
    {11, " Falsches Format"},
    {12, " Ung\x81ltiger Zugriffscode"},
    {13, " Ung\x81ltige Daten"},
    {15, " Ung\x81ltiges Laufwerk"},
    {18, " Keine weiteren Dateien"},
    {19, " Schreibversuch auf einer schreibgesch\x81tzten Disk"},
    {21, " Laufwerk nicht bereit"},
    {23, " Disketten-Datenfehler(CRC Fehler)"},
    {25, " Disketten-Fehler"},
    {26, " Unbekannter Diskettentype"},
    {27, " Sektor nicht gefunden"},
    {34, " Falsche Diskette"},
    {80, " Datei existiert"},
    {103, " Datei nicht offen"},
    {154, " CRC-Fehler"},
};
constexpr std::string_view kUnknownError = "Unbekannter Fehler";

bool criticalAbort = false;
FatalExitHandler fatalExitHandler = nullptr;
ScopedOutputFile* currentOutput = nullptr;

// The path is read before the close, so the erase does not depend on what closing leaves in the
// file object. The fallback serves a file without a path of its own; if both are empty, nothing is
// erased.
void CloseAndEraseFile(os::File& file, const std::string& fallbackPath) {
    const std::string path = file.Path().empty() ? fallbackPath : file.Path();
    if (file.IsOpen()) os::Close(file);
    if (!path.empty()) os::Erase(path);
}

// The common end of every fatal exit: cursor on, light grey on black, clear screen, code 1.
[[noreturn]] void ClearScreenAndExit() {
    ShowCursor();
    os::TextColor(os::kLightGray);
    os::TextBackground(os::kBlack);
    os::ClrScr();
    os::Exit(1);
}

}  // namespace

std::string_view DosErrorText(int ioResult) {
    for (const ErrorText& e : kErrorTexts)
        if (e.code == ioResult) return e.text;
    return kUnknownError;
}

std::string IoErrorText(int ioResult) {
    // No blank ends this prefix, because the listed texts bring their own.
    std::string text = "IO Error";
    text += DosErrorText(ioResult);
    return text;
}

std::string LauncherErrorText(int ioResult) {
    std::string text = "IO Fehler ";
    text += DosErrorText(ioResult);
    return text;
}

void SetCriticalAbort(bool on) { criticalAbort = on; }
bool CriticalAbort() { return criticalAbort; }

void SetFatalExitHandler(FatalExitHandler handler) { fatalExitHandler = handler; }

void IoErrorExit(int ioResult) {
    if (fatalExitHandler != nullptr) fatalExitHandler(ioResult);
    // ClrScr clears the current window only, so this branch must select the whole screen itself;
    // the other one gets it from DrawFramedWindow.
    if (CriticalAbort())
        os::Window(1, 1, os::kScreenColumns, os::kScreenRows);
    else
        MessageWindow(IoErrorText(ioResult));
    ClearScreenAndExit();  // the exit actions erase the output files
}

void DiskFullExit() {
    if (fatalExitHandler != nullptr) {
        if (currentOutput != nullptr) currentOutput->CloseAndErase();
        fatalExitHandler(0);
    }
    MessageWindow(kDiskFull);
    if (currentOutput != nullptr) currentOutput->CloseAndErase();
    ClearScreenAndExit();
}

void ExitOnFault(const IoFault& fault) {
    // The full disk is tested first: such a fault carries ioResult 0, and the second test would
    // let it pass.
    if (fault.diskFull) DiskFullExit();
    if (fault.ioResult != 0) IoErrorExit(fault.ioResult);
}

void CheckOrExit(int ioResult) {
    if (ioResult != 0) IoErrorExit(ioResult);
}

void WriteOrExit(os::File& file, std::span<const uint8_t> bytes) {
    const os::IoResult r = os::Write(file, bytes);
    if (r.error != 0) IoErrorExit(r.error);
    // A full disk shows as error 0 with a short count, for example 2 of 4 bytes.
    if (r.count != bytes.size()) DiskFullExit();
}

void WriteOrExit(os::File& file, std::string_view bytes) {
    WriteOrExit(file, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

void LauncherErrorExit(int ioResult) {
    HideCursor();
    DrawFramedWindow(os::kBlack, LauncherErrorText(ioResult), os::kRed);
    // An extended key arrives as 0 and a second code, and both are taken.
    if (os::ReadKey() == 0) os::ReadKey();
    ClearScreenAndExit();
}

ScopedOutputFile::ScopedOutputFile(os::File& file, std::string_view path)
    : file_(&file), path_(path), outer_(currentOutput) {
    // The action captures this, so the object must stay in place while registered; copying is
    // deleted and the destructor cancels the action.
    exitAction_ = os::AtExit([this] { CloseAndEraseFile(*file_, path_); });
    currentOutput = this;
}

ScopedOutputFile::~ScopedOutputFile() {
    if (exitAction_ >= 0) os::CancelAtExit(exitAction_);
    if (currentOutput == this) currentOutput = outer_;
}

void ScopedOutputFile::CloseAndErase() {
    // The value -1 marks an ended registration, which makes a second call harmless and keeps the
    // destructor from cancelling again.
    if (exitAction_ < 0) return;
    os::CancelAtExit(exitAction_);
    exitAction_ = -1;
    CloseAndEraseFile(*file_, path_);
}

}  // namespace zeb
