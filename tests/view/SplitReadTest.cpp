// A long file is read in two parts on two threads, and `view --summary` keeps no values: wherever
// the file is split, the summary and the rows are those of one parse of the whole file.

#include <gtest/gtest.h>

#include <cstring>

#include "testsupport/ScriptedPrompter.h"
#include "testsupport/TempDir.h"
#include "view/ArchiveLoader.h"
#include "view/ArchiveSummary.h"
#include "view/ViewCsv.h"

namespace quillon::view {
namespace {

using test::CScriptedPrompter;
using test::TempDir;

// These tests check that splitting a file changes nothing. Each case file is loaded once whole by
// LoadArchive, and Shown turns the result into one text: summary, problem rows, every row's id,
// time and values, and the decimal-comma flag. LoadArchiveSummary, which keeps column summaries
// instead of values, must then give the same messages and summary text. Next, for every line
// start, LoadOptions::splitAt makes both loaders split the file there, and their messages and text
// must equal the whole-file parse.
struct SplitCase {
    const char* name;
    std::string delimiter;
    std::vector<std::string> rows;
};

// gtest prints the case's name in failure messages.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

// Everything a load gives, as text: the summary, and every row's values (NaN as "-").
std::string Shown(const CArchiveData& data, const CArchiveSummary& summary) {
    std::string text = summary.Text(data);
    for (const ArchiveProblem& p : data.problems) text += "problem of row " + std::to_string(p.row) + "\n";
    // When there are no value columns, no rows are listed.
    for (std::size_t r = 0; r < data.Rows() && !data.values.empty(); ++r) {
        text += std::to_string(data.ids[r]) + " " + std::to_string(data.times[r]);
        for (const auto& v : data.values) text += " " + (std::isnan(v[r]) ? std::string("-") : FormatViewValue(v[r]));
        text += "\n";
    }
    // The flag is shown so a split that misses a decimal comma in the second part changes the
    // text.
    return text + (data.decimalComma ? "comma\n" : "");
}

class SplitRead : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitRead, GivesWhatOneParseGivesWhereverTheFileIsSplit) {
    const SplitCase& c = GetParam();
    TempDir dir;
    const std::string text = Csv(c.delimiter, 2, c.rows);
    const auto csv = dir.Write("a.csv", text);

    CScriptedPrompter onePrompter;
    CArchiveData one;
    const bool oneOk = LoadArchive(csv, one, onePrompter);
    // When the whole-file load fails, only the messages are compared.
    const std::string expected = oneOk ? Shown(one, CArchiveSummary(one)) : "";
    // Filled by LoadArchiveSummary with each column's min, max and last, which CArchiveSummary
    // then uses in place of values.
    std::vector<ColumnSummary> noValues;
    {
        CArchiveData data;
        CScriptedPrompter prompter;
        ASSERT_EQ(LoadArchiveSummary(csv, data, noValues, prompter), oneOk);
        EXPECT_EQ(prompter.MessageTexts(), onePrompter.MessageTexts());
        if (oneOk) {
            EXPECT_EQ(CArchiveSummary(data, noValues).Text(data), CArchiveSummary(one).Text(one));
        }
    }
    // Every line of the file begins the second part once.
    unsigned splits = 0;
    // Positions right after a '\n' are exactly the starts of the second and later lines, header
    // lines included.
    for (std::size_t at = 1; at < text.size(); ++at) {
        if (text[at - 1] != '\n') continue;
        ++splits;
        LoadOptions options;
        options.splitAt = at;
        CScriptedPrompter prompter, summaryPrompter;
        CArchiveData data, summaryData;
        std::vector<ColumnSummary> columns;
        ASSERT_EQ(LoadArchive(csv, data, prompter, options), oneOk) << at;
        ASSERT_EQ(LoadArchiveSummary(csv, summaryData, columns, summaryPrompter, options), oneOk) << at;
        EXPECT_EQ(prompter.MessageTexts(), onePrompter.MessageTexts()) << at;
        EXPECT_EQ(summaryPrompter.MessageTexts(), onePrompter.MessageTexts()) << at;
        if (!oneOk) continue;
        EXPECT_EQ(Shown(data, CArchiveSummary(data)), expected) << "split at byte " << at;
        EXPECT_EQ(CArchiveSummary(summaryData, columns).Text(summaryData), CArchiveSummary(one).Text(one))
            << "split at byte " << at;
    }
    // Header lines are split points too, so there must be more splits than data rows.
    EXPECT_GT(splits, c.rows.size());
}

// The cases cover several files: gaps and equal extremes on many rows; time going back with ids
// wrapping at 65535; bursts with a missing one; decimal commas that first appear late; quoted
// cells, one holding the delimiter "|;"; and rows with bad cells, an impossible date and an id of
// 70000. The last three put a title row, an empty line or a header row among the data.
INSTANTIATE_TEST_SUITE_P(
    Files, SplitRead,
    testing::Values(
        SplitCase{"GapsAndExtremesEverywhere",
                  ";",
                  {"1;01.03.2026;00:00:00;5;1", "2;01.03.2026;00:15:00;5;1", "4;01.03.2026;00:30:00;-3;2",
                   "5;01.03.2026;02:00:00;7;2", "6;01.03.2026;02:15:00;-3;", "7;01.03.2026;02:30:00;7;2",
                   "8;01.03.2026;02:45:00;1;9"}},
        SplitCase{"TimeGoesBackAndIdsRestart",
                  ";",
                  {"7;29.03.2026;01:45:00;1;1", "8;29.03.2026;02:00:00;2;2", "9;29.03.2026;01:00:00;3;3",
                   "0;29.03.2026;01:15:00;4;4", "1;29.03.2026;01:30:00;5;5", "65535;29.03.2026;01:45:00;6;6",
                   "0;29.03.2026;02:00:00;7;7"}},
        SplitCase{"BurstArchive",
                  ";",
                  {"0;03.03.2026;00:00:00;1;1", "1;03.03.2026;00:10:00;2;1", "2;03.03.2026;00:20:00;1;1",
                   "3;03.03.2026;01:00:00;1;1", "4;03.03.2026;01:10:00;1;3", "5;03.03.2026;01:20:00;1;1",
                   "9;03.03.2026;03:00:00;1;1", "10;03.03.2026;03:10:00;1;1", "11;03.03.2026;03:20:00;1;1"}},
        SplitCase{"CommaDecimalsInTheSecondPartOnly",
                  ";",
                  {"1;01.03.2026;10:00:00;1.5;2", "2;01.03.2026;10:15:00;2;3", "3;01.03.2026;10:30:00;2,25;3",
                   "4;01.03.2026;10:45:00;2;3"}},
        SplitCase{"QuotedCellsAndALongDelimiter",
                  "|;",
                  {"\"1\"|;\"1.3.2026\"|;\"10:00\"|;\"1,5\"|;\"2\"", "2|;01.03.2026|;10:15:00|;\"a|;b\"|;3",
                   "\"3\"|;\"1.3.2026\"|;\"10:30\"|;\"0,5\"|;\"\""}},
        SplitCase{"Problems",
                  ";",
                  {"1;01.03.2026;10:00:00;1;abc", "2;32.13.2026;25:00:00;1;2", "3;01.03.2026;10:30:00;x;2",
                   "70000;01.03.2026;10:45:00;1;2", "5;01.03.2026;11:00:00;1;2"}},
        // Rows the second part leaves to one parse of the whole file.
        SplitCase{"ATitleRowAmongTheData",
                  ";",
                  {"1;01.03.2026;10:00:00;1;2", ";;;;", "2;01.03.2026;10:15:00;1;2"}},
        SplitCase{"AnEmptyLineFailsTheSame",
                  ";",
                  {"1;01.03.2026;10:00:00;1;2", "2;01.03.2026;10:15:00;1;2", "", "3;01.03.2026;10:30:00;1;2"}},
        SplitCase{"AHeaderRowAfterTheDataFailsTheSame",
                  ";",
                  {"1;01.03.2026;10:00:00;1;2", ";Format:;;0x4|4|0.01", "2;01.03.2026;10:15:00;1;2"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillon::view
