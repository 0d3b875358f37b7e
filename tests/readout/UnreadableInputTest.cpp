// The control file and the archive CSV are read only when they are plain files, and a line longer
// than the readers take ends the reading with a message naming the file and the line.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "readout/ArchiveCsv.h"
#include "readout/ReadoutCfg.h"
#include "support/BufferedLineReader.h"
#include "testsupport/ScriptedPrompter.h"
#include "testsupport/TempDir.h"

using namespace quillon;
namespace fs = std::filesystem;

namespace {

const std::string kCfgStart = "[TZ8-MBUS]\n-connection USB\n";
const std::string kCsvStart = ";Format:;;0x4|4|1\nid;datum;cas;\n01;02.03.2024;04:05:06;7\n";

struct Input {
    const char* name;
    fs::path path;
    std::string message;  // for the control file; the CSV's message starts the same
};

}  // namespace

TEST(UnreadableInput, NonRegularFilesAndOverlongLines) {
    test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // The long line is one byte over kMaxLineBytes.
    const std::string longLine(kMaxLineBytes + 1, 'x');
    const fs::path cfgLong = dir.Write("long.cfg", kCfgStart + longLine + "\n1=\"a.csv\"\n");
    const fs::path cfgLongLast = dir.Write("longlast.cfg", kCfgStart + "1=\"a.csv\"\n" + longLine);
    const fs::path csvLong = dir.Write("long.csv", kCsvStart + "02;02.03.2024;04:20:06;" + longLine + "\n");
    const std::string notPlain = "není obyčejný soubor (je to složka, zařízení nebo roura), nelze jej číst.";
    // A character device, a directory and a FIFO are each refused with the same message, by both
    // readers.
    for (const fs::path& path : {fs::path("/dev/zero"), dir.Path(), dir / "fifo"}) {
        ReadoutCfg cfg;
        std::string error;
        EXPECT_FALSE(ReadReadoutCfg(path, error, 1, cfg)) << path;
        // The control-file reader gives only the reason, and its caller adds the file name.
        EXPECT_EQ(error, notPlain) << "the message around it names the file";

        // The CSV reader reports through the prompter instead: one message holding the quoted
        // path, the reason and a question asking whether to retry.
        test::CScriptedPrompter prompter;
        ArchCsvState state;
        EXPECT_FALSE(ParseArchiveCsv(path, state, 4, ";", prompter)) << path;
        ASSERT_EQ(prompter.messages.size(), 1u) << path;
        EXPECT_EQ(prompter.messages[0].text, "'" + path.string() + "': " + notPlain +
                                                 "\n\nOpakovat pokus o otevření souboru pro zápis ?");
    }
    for (const auto& [path, line] : {std::pair{cfgLong, 3}, std::pair{cfgLongLast, 4}}) {
        ReadoutCfg cfg;
        std::string error;
        EXPECT_FALSE(ReadReadoutCfg(path, error, 1, cfg)) << path;
        // The expected text holds the limit as a literal, so changing kMaxLineBytes means changing
        // these strings too.
        EXPECT_EQ(error,
                  fmt::format("řádek {} je delší než 1048576 bajtů, nejde o řídící soubor vyčtení.", line));
    }
    test::CScriptedPrompter prompter;
    ArchCsvState state;
    EXPECT_FALSE(ParseArchiveCsv(csvLong, state, 4, ";", prompter));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].title, "long.csv");
    EXPECT_EQ(
        prompter.messages[0].text,
        "Neodpovída formát obsahu souboru (řádek 4, sloupec 1):\n  -> řádek je delší než 1048576 bajtů.");

    // A line just within the limit is read.
    const std::string within(kMaxLineBytes - 40, '7');
    // Taking 40 bytes off the limit leaves room for the 23-byte "02;02.03.2024;04:20:06;" prefix
    // and the newline.
    EXPECT_TRUE(
        ParseArchiveCsv(dir.Write("within.csv", kCsvStart + "02;02.03.2024;04:20:06;" + within + "\n"), state,
                        4, ";", prompter));
    // The two rows are the one in kCsvStart and the long one added after it.
    EXPECT_EQ(state.numRows, 2u);
}
