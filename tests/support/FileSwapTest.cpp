// The swap that puts a new copy of an archive file in place, and the locks that keep two runs
// apart; on Linux and, cross-built, under wine.

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "support/FileLock.h"
#include "support/FileSwap.h"

using namespace quillon;
namespace fs = std::filesystem;

namespace {

// A randomly named temporary folder; removal uses an error_code, so cleanup never throws from the
// destructor.
struct Folder {
    Folder() {
        std::random_device rd;
        path = fs::temp_directory_path() / ("quillon-swap-" + std::to_string(rd()));
        fs::create_directories(path);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path Write(const std::string& name, const std::string& text) const {
        std::ofstream(path / name, std::ios::binary) << text;
        return path / name;
    }
    fs::path path;
};

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(FileSwap, TheNewCopyTakesTheNameAndTheOldOneBecomesTheBackup) {
    Folder f;
    const fs::path csv = f.Write("a.csv", "old"), fresh = f.Write("a.csv.new", "new"), backup = f.path / "a.bak.csv";
    // The first pass has no backup yet; the second sets up fresh files and an older backup, since
    // the first pass used up the new copy, and checks that the backup is replaced.
    for (const char* backupBefore : {"", "older"}) {
        if (*backupBefore) {
            f.Write("a.csv", "old");
            f.Write("a.csv.new", "new");
            f.Write("a.bak.csv", backupBefore);
        }
        // After the swap the main name holds the new copy, the backup holds the old one, and the
        // new copy's own name is gone.
        ASSERT_TRUE(SwapInFreshCopy(csv, fresh, backup).Ok()) << backupBefore;
        EXPECT_EQ(Read(csv), "new");
        EXPECT_EQ(Read(backup), "old");
        EXPECT_FALSE(fs::exists(fresh));
    }
}

TEST(FileSwap, ABackupThatCannotBeReplacedChangesNothing) {
    Folder f;
    const fs::path csv = f.Write("a.csv", "old"), fresh = f.Write("a.csv.new", "new"), backup = f.path / "a.bak.csv";
    // A folder with something in it cannot be replaced by a file, so the swap must stop at the
    // backup step.
    fs::create_directories(backup / "keep");  // a folder with something in it
    const FileSwapResult r = SwapInFreshCopy(csv, fresh, backup);
    // A failure at the backup step must leave both the main file and the new copy as they were.
    EXPECT_EQ(r.failedAt, FileSwapResult::Backup);
    EXPECT_NE(r.error, 0);
    EXPECT_EQ(Read(csv), "old");
    EXPECT_EQ(Read(fresh), "new");
}

TEST(FileLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
    Folder f;
    const fs::path file = f.path / "a.eck.csv";
    CFileLock first, second;
    std::string error;
    ASSERT_EQ(first.TryLock(file, error), CFileLock::Result::Held) << error;
    // While the first holder keeps the lock, the second is refused, and Held stays false for it.
    EXPECT_EQ(second.TryLock(file, error), CFileLock::Result::Busy);
    EXPECT_FALSE(second.Held());
    first.Release();
    EXPECT_EQ(second.TryLock(file, error), CFileLock::Result::Held) << error;
    // Readers of the locked file are not hindered.
    std::ofstream(file, std::ios::app | std::ios::binary) << "row\n";
    EXPECT_EQ(Read(file), "row\n");
    // A path inside a folder that does not exist gives Failed, not Busy, and a non-empty reason.
    EXPECT_EQ(first.TryLock(f.path / "missing" / "x", error), CFileLock::Result::Failed);
    EXPECT_FALSE(error.empty());
}
