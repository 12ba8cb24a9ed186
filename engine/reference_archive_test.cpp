// reference_archive_test.cpp — the archives kept in engine/testdata/reference, read by every
// reader (the engine, the command line, the self-extractor) and written again by the writers
// from their recorded inputs: readers and writers are checked against fixed bytes, not only
// against each other.
//
// The folder holds the archives, inputs/ (the files they were made of, all stamped
// 01/02/24 10:00:00), NAME.LST (what "zeb v" lists) and NAME.TST (what "zeb t" says). The
// self-extracting file is kept as SFX.PRT, the bytes behind the stub: the test joins it to the
// built XTK.OVL. DAMAGED.ZEB is NORMAL.ZEB with one data byte of DATA.BIN inverted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "archive/archive_format.h"
#include "engine/request_file.h"
#include "engine/testing/child_process.h"
#include "engine/testing/engine_testing.h"

namespace zeb {
namespace {

using testing::Bytes;
using testing::ChildResult;
using testing::Frame;
using testing::RunResult;
using testing::Sandbox;
namespace fs = std::filesystem;

const std::string kFolder = std::string(ZEB_SOURCE_DIR) + "/engine/testdata/reference";

// What one entry must give: its DOS path, the input file it was packed from, and whether it
// comes out whole.
struct Entry {
    std::string dosPath;
    std::string input;
    bool whole = true;
};

struct Reference {
    std::string archive;               // in the reference folder; SFX.EXE is joined
    std::vector<std::string> zebArgs;  // what wrote it from the inputs; empty: not written so
    char engineMethod = 0;             // the engine writes it with "add" and this method
    std::vector<Entry> entries;
    int testExit = 0;  // of "zeb t"
    std::string password;
};

Reference Ref(std::string archive, std::vector<std::string> zebArgs, std::vector<Entry> entries,
              char engineMethod = 0, int testExit = 0, std::string password = {}) {
    Reference ref;
    ref.archive = std::move(archive);
    ref.zebArgs = std::move(zebArgs);
    ref.entries = std::move(entries);
    ref.engineMethod = engineMethod;
    ref.testExit = testExit;
    ref.password = std::move(password);
    return ref;
}
// For test names and messages.
void PrintTo(const Reference& ref, std::ostream* out) { *out << ref.archive; }

const std::vector<Entry> kFourFiles = {{"README.TXT", "README.TXT"},
                                       {"DATA.BIN", "DATA.BIN"},
                                       {"EMPTY", "EMPTY"},
                                       {"SUB\\NOTE.TXT", "SUB/NOTE.TXT"}};
const std::vector<std::string> kFourInputs = {"README.TXT", "DATA.BIN", "EMPTY", "SUB/NOTE.TXT"};

std::vector<std::string> Args(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

const std::vector<Reference>& References() {
    static const std::vector<Reference> references = {
        Ref("SFAST.ZEB", Args({"a", "-q", "--dos", "-m", "s", "SFAST.ZEB"}, kFourInputs),
            kFourFiles, 's'),
        Ref("FAST.ZEB", Args({"a", "-q", "--dos", "-m", "f", "FAST.ZEB"}, kFourInputs), kFourFiles,
            'f'),
        Ref("LESSMEM.ZEB", Args({"a", "-q", "--dos", "-m", "l", "LESSMEM.ZEB"}, kFourInputs),
            kFourFiles, 'l'),
        Ref("NORMAL.ZEB", Args({"a", "-q", "--dos", "-m", "n", "NORMAL.ZEB"}, kFourInputs),
            kFourFiles, 'n'),
        Ref("MAX.ZEB", Args({"a", "-q", "--dos", "-m", "m", "MAX.ZEB"}, kFourInputs), kFourFiles,
            'm'),
        Ref("ULTRA.ZEB", Args({"a", "-q", "--dos", "-m", "u", "ULTRA.ZEB"}, kFourInputs),
            kFourFiles),
        Ref("PASSWORD.ZEB",
            {"a", "-q", "--dos", "--password-file", "PASSWORD", "PASSWORD.ZEB", "README.TXT",
             "DATA.BIN"},
            {{"README.TXT", "README.TXT"}, {"DATA.BIN", "DATA.BIN"}}, 'n', 0, "Geheim"),
        Ref("COMMENT.ZEB",
            {"a", "-q", "--dos", "--comment", "COMMENT.TXT", "COMMENT.ZEB", "README.TXT",
             "SUB/NOTE.TXT"},
            {{"README.TXT", "README.TXT"}, {"SUB\\NOTE.TXT", "SUB/NOTE.TXT"}}, 'n'),
        Ref("SFX.EXE", {"s", "-q", "SFX.EXE", "README.TXT", "DATA.BIN", "SUB/NOTE.TXT"},
            {{"README.TXT", "README.TXT"},
             {"DATA.BIN", "DATA.BIN"},
             {"SUB\\NOTE.TXT", "SUB/NOTE.TXT"}}),
        Ref("VOLUMES.ZEB",
            {"a", "-q", "--dos", "-m", "s", "-V", "32050", "VOLUMES.ZEB", "README.TXT",
             "RANDOM.BIN"},
            {{"README.TXT", "README.TXT"}, {"RANDOM.BIN", "RANDOM.BIN"}}),
        Ref("DAMAGED.ZEB", {},
            {{"README.TXT", "README.TXT"},
             {"DATA.BIN", "DATA.BIN", false},
             {"EMPTY", "EMPTY"},
             {"SUB\\NOTE.TXT", "SUB/NOTE.TXT"}},
            0, 9),
    };
    return references;
}

// 1 February 2024, 10:00:00 local time: the stamp of every input.
time_t FixedTime() {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 1;
    t.tm_mday = 1;
    t.tm_hour = 10;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

std::string Stem(const std::string& archive) { return archive.substr(0, archive.find('.')); }

Bytes Kept(const std::string& name) { return testing::ReadHostFile(kFolder + "/" + name); }

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class ReferenceArchives : public ::testing::TestWithParam<Reference> {
  protected:
    ReferenceArchives() : box("reference") {
        for (const char* program : {"zeb", "RZEB.ovl", "XTK.OVL"}) box.InstallProgram(program);
        stub = testing::ReadHostFile(box.ProgramDir() + "/XTK.OVL");
    }

    std::string C(std::string_view relative) const {
        return box.Drive('C') + "/" + std::string(relative);
    }

    // The inputs in C:\, with their stamp.
    void PutInputs() {
        fs::copy(kFolder + "/inputs", box.Drive('C'), fs::copy_options::recursive);
        const timespec times[2] = {{FixedTime(), 0}, {FixedTime(), 0}};
        for (const auto& e : fs::recursive_directory_iterator(box.Drive('C')))
            ASSERT_EQ(utimensat(AT_FDCWD, e.path().c_str(), times, 0), 0) << e.path();
    }

    // The archive of the parameter in C:\ (joined to the built stub for SFX.EXE), and the
    // files of its set.
    void PutArchive() {
        const Reference& ref = GetParam();
        if (ref.archive == "SFX.EXE") {
            Bytes joined = stub;
            const Bytes part = Kept("SFX.PRT");
            joined.insert(joined.end(), part.begin(), part.end());
            testing::WriteHostFile(C("SFX.EXE"), joined);
            fs::permissions(C("SFX.EXE"), fs::perms::owner_all, fs::perm_options::add);
            return;
        }
        for (const std::string& name : VolumeFiles()) testing::WriteHostFile(C(name), Kept(name));
    }

    // The archive's files: the archive, and for the volume set its further volumes.
    std::vector<std::string> VolumeFiles() const {
        std::vector<std::string> names = {GetParam().archive};
        if (GetParam().archive == "VOLUMES.ZEB") names.push_back("VOLUMES.001");
        return names;
    }

    ChildResult Zeb(const std::vector<std::string>& args, const std::string& cwd = {}) {
        testing::WriteHostFile(box.ProgramDir() + "/zebos.cnf", box.ConfigText());
        return testing::RunChild(box.ProgramDir() + "/zeb", args,
                                 cwd.empty() ? box.Drive('C') : cwd);
    }

    // The files below a host folder are the whole entries, with their inputs' bytes.
    void ExpectWholeEntries(const std::string& hostFolder, bool withPaths) const {
        std::vector<std::string> expected;
        for (const Entry& e : GetParam().entries) {
            if (!e.whole) continue;
            std::string name = withPaths ? e.dosPath : e.dosPath.substr(e.dosPath.rfind('\\') + 1);
            std::replace(name.begin(), name.end(), '\\', '/');
            expected.push_back(name);
            for (size_t slash = name.find('/'); slash != std::string::npos;
                 slash = name.find('/', slash + 1))
                expected.push_back(name.substr(0, slash));
            EXPECT_EQ(testing::ReadHostFile(hostFolder + "/" + name), Kept("inputs/" + e.input))
                << name;
        }
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(testing::HostTree(hostFolder), expected);
    }

    // The engine's request list for the archive: the offsets of its entries.
    std::vector<std::string> Offsets() const {
        const Bytes archive = testing::ReadHostFile(C(GetParam().archive));
        const uint32_t base =
            GetParam().archive == "SFX.EXE" ? static_cast<uint32_t>(stub.size()) : 0;
        std::vector<std::string> list;
        for (const auto& e : testing::ParseArchive(archive, base).entries)
            list.push_back(OffsetRecord(e.offset));
        return list;
    }

    Sandbox box;
    Bytes stub;
};

// Keys for the engine: any key at every wait (the summary after problems waits for one).
testing::KeyFeed AnyKey() {
    return [](const Frame&, int) -> std::optional<std::string> { return "x"; };
}

TEST_P(ReferenceArchives, TheCommandLineListsTestsAndExtractsThem) {
    const Reference& ref = GetParam();
    PutArchive();
    const std::string listed = ref.archive == "SFX.EXE" ? "SFX.PRT" : ref.archive;
    if (listed == "SFX.PRT") testing::WriteHostFile(C("SFX.PRT"), Kept("SFX.PRT"));
    const ChildResult v = Zeb({"v", listed});
    EXPECT_EQ(v.exitCode, 0) << v.err;
    EXPECT_EQ(v.out, Text(Kept(Stem(ref.archive) + ".LST")));
    const ChildResult t = Zeb({"t", ref.archive});
    EXPECT_EQ(t.exitCode, ref.testExit) << t.err;
    EXPECT_EQ(t.out, Text(Kept(Stem(ref.archive) + ".TST")));

    std::vector<std::string> password;
    if (!ref.password.empty()) {
        testing::WriteHostFile(C("PW"), ref.password + "\n");
        password = {"--password-file", "PW"};
        const ChildResult checked = Zeb(Args({"t"}, Args(password, {ref.archive})));
        EXPECT_EQ(checked.exitCode, 0) << checked.err;
        EXPECT_NE(checked.out.find("entries tested: " + std::to_string(ref.entries.size()) + " OK"),
                  std::string::npos)
            << checked.out;
    }
    const ChildResult x = Zeb(Args({"x", "-q"}, Args(password, {ref.archive, "-o", "withpaths"})));
    EXPECT_EQ(x.exitCode, ref.testExit) << x.err;
    ExpectWholeEntries(C("withpaths"), true);
    const ChildResult e = Zeb(Args({"e", "-q"}, Args(password, {ref.archive, "-o", "flat"})));
    EXPECT_EQ(e.exitCode, x.exitCode) << e.err;
    ExpectWholeEntries(C("flat"), false);
}

// The engine opens archives at their start: a self-extracting file is the stub's to read.
class EngineReference : public ReferenceArchives {};

TEST_P(EngineReference, TheEngineTestsAndExtractsThem) {
    const Reference& ref = GetParam();
    if (ref.archive == "VOLUMES.ZEB") {
        // A set comes from drive A:, one disk after the other.
        box.MapDrive('A', 1457664);
        testing::WriteHostFile(box.Drive('A') + "/VOLUMES.ZEB", Kept("VOLUMES.ZEB"));
        fs::create_directories(C("OUT"));
        RequestHeader header = testing::MakeHeader("extractmva", "A:\\VOLUMES.ZEB", "C:\\OUT");
        bool changed = false;
        const RunResult r = testing::RunEngine(
            box, header, {}, "C:\\", [&](const Frame& f, int) -> std::optional<std::string> {
                if (!changed && f.Row(25).find("chste Diskette") != std::string::npos) {
                    fs::remove(box.Drive('A') + "/VOLUMES.ZEB");
                    testing::WriteHostFile(box.Drive('A') + "/VOLUMES.001", Kept("VOLUMES.001"));
                    changed = true;
                }
                return "\r";
            });
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(changed);
        ExpectWholeEntries(C("OUT"), true);
        return;
    }
    PutArchive();
    const std::string dosArchive = "C:\\" + ref.archive;
    const std::vector<std::string> offsets = Offsets();
    ASSERT_EQ(offsets.size(), ref.entries.size());
    for (const std::string command : {"test", "extractpath", "extract"}) {
        SCOPED_TRACE(command);
        const std::string out = "C:\\" + std::string(command == "test"      ? "TESTED"
                                                     : command == "extract" ? "FLAT"
                                                                            : "PATHS");
        fs::create_directories(box.Host(out));
        RequestHeader header = testing::MakeHeader(command, dosArchive, out);
        header.password = ref.password;
        header.numbers.fileCount = static_cast<int32_t>(offsets.size());
        const RunResult r = testing::RunEngine(box, header, offsets, "C:\\", AnyKey());
        EXPECT_EQ(r.exitCode, 0) << r.err << r.Last().Row(25);
        const std::vector<std::string> lines = r.WorkLines();
        const bool test = command == "test";
        for (const Entry& e : ref.entries) {
            const std::string name = e.dosPath.substr(e.dosPath.rfind('\\') + 1);
            std::string shown =
                test ? name : out + "\\" + (command == "extract" ? name : e.dosPath);
            shown += e.whole ? "   CRC OK"
                             : (test ? "   Bad CRC!" : "   Bad CRC! Datei wird nicht entpackt.");
            EXPECT_NE(std::find(lines.begin(), lines.end(), shown), lines.end())
                << shown << "\n"
                << testing::Join(lines);
        }
        if (test)
            EXPECT_TRUE(fs::is_empty(box.Host(out)));
        else
            ExpectWholeEntries(box.Host(out), command == "extractpath");
    }
}

TEST_P(ReferenceArchives, TheWritersWriteThemByteForByte) {
    const Reference& ref = GetParam();
    if (ref.zebArgs.empty()) {
        // Not a writer's output: the damaged archive is NORMAL.ZEB with one byte inverted.
        Bytes normal = Kept("NORMAL.ZEB");
        normal[500] ^= 0xFF;
        EXPECT_EQ(Kept(ref.archive), normal);
        return;
    }
    PutInputs();
    const ChildResult r = Zeb(ref.zebArgs);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    if (ref.archive == "SFX.EXE") {
        Bytes joined = stub;
        const Bytes part = Kept("SFX.PRT");
        joined.insert(joined.end(), part.begin(), part.end());
        EXPECT_TRUE(testing::ReadHostFile(C("SFX.EXE")) == joined);
    } else {
        for (const std::string& name : VolumeFiles())
            EXPECT_TRUE(testing::ReadHostFile(C(name)) == Kept(name)) << name;
    }
    if (ref.engineMethod == 0) return;
    RequestHeader header = testing::MakeHeader("add", "C:\\ENGINE.ZEB");
    header.options.methodLetter = ref.engineMethod;
    header.password = ref.password;
    if (ref.archive == "COMMENT.ZEB") header.commentFile = "COMMENT.TXT";
    std::vector<std::string> list;
    for (const Entry& e : ref.entries) list.push_back(e.dosPath);
    const RunResult engine = testing::RunEngine(box, header, list, "C:\\");
    ASSERT_EQ(engine.exitCode, 0) << engine.err;
    EXPECT_TRUE(testing::ReadHostFile(C("ENGINE.ZEB")) == Kept(ref.archive));
}

template <class Predicate>
std::vector<Reference> Where(Predicate keep) {
    std::vector<Reference> chosen;
    for (const Reference& ref : References())
        if (keep(ref)) chosen.push_back(ref);
    return chosen;
}

std::string ParamName(const ::testing::TestParamInfo<Reference>& info) {
    return Stem(info.param.archive);
}
INSTANTIATE_TEST_SUITE_P(Kept, ReferenceArchives, ::testing::ValuesIn(References()), ParamName);

// The stub reads only the archive behind itself: the self-extracting file alone.
class SelfExtractingReference : public ReferenceArchives {};

TEST_P(SelfExtractingReference, TheStubUnpacksItsOwnFile) {
    PutArchive();
    fs::create_directories(C("OUT"));
    testing::WriteHostFile(C("zebos.cnf"), box.ConfigText());
    const RunResult r = testing::RunProgram(box, C("SFX.EXE"), {"C:\\OUT"}, box.Drive('C'),
                                            testing::Keys({"\r", "x"}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ExpectWholeEntries(C("OUT"), true);
}

INSTANTIATE_TEST_SUITE_P(Kept, EngineReference, ::testing::ValuesIn(Where([](const Reference& ref) {
                             return ref.archive != "SFX.EXE";
                         })),
                         ParamName);
INSTANTIATE_TEST_SUITE_P(Kept, SelfExtractingReference,
                         ::testing::ValuesIn(Where([](const Reference& ref) {
                             return ref.archive == "SFX.EXE";
                         })),
                         ParamName);

}  // namespace
}  // namespace zeb
