// The files of a control file's archives, checked before any work with the PLC.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "readout/ArchivePaths.h"
#include "support/FileIdentity.h"
#include "testsupport/TempDir.h"

using namespace quillon;
namespace fs = std::filesystem;

namespace {

struct Checked {
    bool ok;
    std::string error;
};

// Reads a control file whose archive lines (from line 3 on) are `lines` and checks its paths.
Checked Check(const test::TempDir& dir, const std::string& lines) {
    ReadoutCfg cfg;
    std::string error;
    if (!ReadReadoutCfg(dir.Write("r.cfg", "[TZ8-MBUS]\n-connection USB\n" + lines), error, 1, cfg))
        return {false, "read: " + error};
    const bool ok = CheckArchivePaths(cfg, error);
    return {ok, error};
}

}  // namespace

// A control character in a path (a NUL would cut every derived name to one file) names its line
// and archive; the NUL survives the line reader and is found.
TEST(ArchivePaths, ControlCharactersAreRefusedWithLineAndArchive) {
    test::TempDir dir;
    for (char c : {'\0', '\t', '\x01', '\x1f', '\x7f'}) {
        const std::string path = (dir / "z").string() + std::string(1, c) + ".old.csv";
        Checked r = Check(dir, "1=\"" + (dir / "a.csv").string() + "\"\n2=\"" + path + "\"\n");
        EXPECT_FALSE(r.ok) << int(c);
        EXPECT_EQ(r.error,
                  fmt::format("řádek 4, archiv 2: cesta k souboru archivu obsahuje řídící znak (kód {}).",
                              static_cast<unsigned char>(c)))
            << int(c);
    }
    EXPECT_TRUE(Check(dir, "1=\"" + (dir / "ž a.csv").string() + "\"\n2=\"\"\n").ok);
}

// Two archives whose CSV, backup, new copy or check file are one file, by name, by spelling, by
// a link; each case names both archive lines.
TEST(ArchivePaths, CollidingArchiveFilesAreRefused) {
    test::TempDir dir;
    const std::string d = dir.Path().string();
    fs::create_directories(dir / "sub");
    dir.Write("y.csv", "x");
    fs::create_hard_link(dir / "y.csv", dir / "hard.csv");
    fs::create_symlink(dir / "y.csv", dir / "soft.csv");
    fs::create_directory_symlink(dir / "sub", dir / "alias");
    const fs::path cwd = fs::current_path();
    fs::current_path(dir.Path());
    struct Case {
        std::string first, second;
        bool collides;
    } cases[] = {
        {"x.csv", "x.bak.csv", true},        // the second is the first's backup
        {"x.csv", "x.eck.csv", true},        // ... its check file
        {"x.csv", "x.csv.new", true},        // ... its new copy
        {"x.bak.csv", "x.csv", true},        // the same the other way round
        {"y.csv", d + "/y.csv", true},       // one file, relative and absolute
        {"y.csv", "sub/../y.csv", true},     // ... with a detour
        {"sub/n.csv", "alias/n.csv", true},  // a new file, through a symlinked folder
        {"y.csv", "hard.csv", true},         // a hard link
        {"y.csv", "soft.csv", true},         // a symlink
        {"x.csv", "X.csv", false},           // case matters here
        {"x.csv", "x.bak2.csv", false},     {"a/x.csv", "b/x.csv", false},
    };
    for (const Case& c : cases) {
        Checked r = Check(dir, "1=\"" + c.first + "\"\n\n2=\"" + c.second + "\"\n");
        EXPECT_EQ(r.ok, !c.collides) << c.first << " / " << c.second << ": " << r.error;
        if (c.collides) {
            EXPECT_EQ(
                r.error.rfind("řádek 3, archiv 1 a řádek 5, archiv 2: archivy používají tentýž soubor", 0),
                0u)
                << r.error;
        }
    }
    fs::current_path(cwd);
}

// The change records go only to a plain or new file that belongs to no archive.
TEST(ArchivePaths, ChangeFileTargets) {
    test::TempDir dir;
    dir.Write("x.csv", "x");
    dir.Write("other.csv", "x");
    fs::create_symlink(dir / "x.csv", dir / "link-to-csv");
    fs::create_symlink(dir / "other.csv", dir / "link-to-other");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ReadoutCfg cfg;
    cfg.archives = {{0, (dir / "x.csv").string()}, {1, ""}};
    cfg.archiveLines = {3, 4};
    struct Case {
        fs::path path;
        bool refused;
    } cases[] = {
        {"/dev/null", true},        {dir.Path(), true},
        {dir / "fifo", true},       {dir / "x.csv", true},
        {dir / "x.bak.csv", true},  {dir / "x.eck.csv", true},
        {dir / "x.csv.new", true},  {dir / "link-to-csv", true},
        {dir / "other.csv", false}, {dir / "link-to-other", false},
        {dir / "new.csv", false},
    };
    for (const Case& c : cases) {
        auto refusal = ChangeFileRefusal(c.path, &cfg);
        EXPECT_EQ(refusal.has_value(), c.refused) << c.path << ": " << refusal.value_or("");
    }
}
