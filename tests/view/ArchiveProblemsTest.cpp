// Rows and cells the viewer cannot read (an impossible date, "abc" for a number) are problems
// with their line and column: such a row is left out, such a cell holds no value, and the rest of
// the file is shown. The read-out still refuses such a file.

#include <gtest/gtest.h>

#include <cmath>

#include "readout/ArchiveCsv.h"
#include "testsupport/CliRun.h"
#include "testsupport/ScriptedPrompter.h"
#include "testsupport/TempDir.h"
#include "view/ArchiveLoader.h"
#include "view/ArchiveSummary.h"
#include "view/CsvNumber.h"
#include "view/ViewCsv.h"

namespace quillon::view {
namespace {

using test::CScriptedPrompter;
using test::TempDir;

// The header of Csv() takes 8 lines: the first data row is line 9.
constexpr std::size_t kFirstDataLine = 9;

struct ProblemCase {
    const char* name;
    std::vector<std::string> rows;
    bool dateTimeColumn;              // the second value column holds date-time values
    std::vector<std::uint16_t> ids;   // the rows shown
    std::vector<std::string> second;  // the second column's cells as shown ("" no value)
    std::vector<std::string> problems;
};

void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.name; }

class Problems : public testing::TestWithParam<ProblemCase> {};

TEST_P(Problems, AreListedAndTheRestIsShown) {
    const ProblemCase& c = GetParam();
    TempDir dir;
    std::string text = Csv(";", 2, c.rows);
    if (c.dateTimeColumn) text.replace(text.find(";m3"), 3, ";date-time");
    const auto csv = dir.Write("a.csv", text);
    CScriptedPrompter prompter;
    CArchiveData data;
    ASSERT_TRUE(LoadArchive(csv, data, prompter)) << ::testing::PrintToString(prompter.MessageTexts());
    EXPECT_TRUE(prompter.messages.empty());
    std::vector<std::uint16_t> ids;
    std::vector<std::string> second;
    for (std::size_t r = 0; r < data.Rows(); ++r) {
        ids.push_back(data.ids[r]);
        const double v = data.values[1][r];
        second.push_back(std::isnan(v) ? "" : c.dateTimeColumn ? FormatCsvDateTime(v) : FormatViewValue(v));
    }
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(second, c.second);
    std::vector<std::string> problems;
    for (const ArchiveProblem& p : data.problems)
        problems.push_back(std::to_string(p.line - kFirstDataLine + 1) + ":" + std::to_string(p.column) + " row " +
                           std::to_string(p.row) + " " + p.text);
    EXPECT_EQ(problems, c.problems);
    EXPECT_EQ(data.problemCount, c.problems.size());
    const CArchiveSummary s(data);
    EXPECT_EQ(s.problems, c.problems.size());
    EXPECT_EQ(s.rows, c.ids.size());
}

// Lines in the cases count from the first data row (1).
INSTANTIATE_TEST_SUITE_P(
    Files, Problems,
    testing::Values(
        ProblemCase{"ImpossibleDateAndTimeRowsAreLeftOut",
                    {"1;01.03.2026;10:00:00;1;2", "2;32.13.2026;25:00:00;1;2", "3;01.03.2026;24:00:00;1;2",
                     "4;29.02.2026;10:45:00;1;2", "5;01.03.2026;11:00:00;1;5"},
                    false,
                    {1, 5},
                    {"2", "5"},
                    {"2:2 row 1 chybný obsah buňky, očekáváno datum ve tvaru den.měsíc.rok („32.13.2026“)",
                     "3:3 row 1 chybný obsah buňky, očekáván čas ve tvaru hodina:minuta:sekunda („24:00:00“)",
                     "4:2 row 1 chybný obsah buňky, očekáváno datum ve tvaru den.měsíc.rok („29.02.2026“)"}},
        ProblemCase{"ANonNumberCellHoldsNoValueAndIsListed",
                    {"1;01.03.2026;10:00:00;1;abc", "2;01.03.2026;10:15:00;x1;2,5", "3;01.03.2026;10:30:00;;\"1 2\"",
                     "4;01.03.2026;10:45:00;3;4"},
                    false,
                    {1, 2, 3, 4},
                    {"", "2.5", "", "4"},
                    {"1:5 row 0 chybný obsah buňky, očekáváno číslo („abc“)", "2:4 row 1 chybný obsah buňky, očekáváno číslo („x1“)",
                     "3:5 row 2 chybný obsah buňky, očekáváno číslo („1 2“)"}},
        // What the writer itself puts where it has no number is no problem.
        ProblemCase{"EmptyAndUnpresentableCellsAreNoProblems",
                    {"1;01.03.2026;10:00:00;;??", "2;01.03.2026;10:15:00;nan;-inf", "3;01.03.2026;10:30:00;1;-1.#IND",
                     "4;01.03.2026;10:45:00;1"},
                    false,
                    {1, 2, 3, 4},
                    {"", "", "", ""},
                    {}},
        ProblemCase{"AnImpossibleDateTimeValueIsNotAnotherDate",
                    {"1;01.03.2026;10:00:00;1;28.02.2026 10:00", "2;01.03.2026;10:15:00;1;31.02.2026 10:00 {not valid}",
                     "3;01.03.2026;10:30:00;1;"},
                    true,
                    {1, 2, 3},
                    {"28.02.2026 10:00", "", ""},
                    {"2:5 row 1 chybný obsah buňky, očekáváno datum a čas („31.02.2026 10:00 {not valid}“)"}}),
    [](const testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.name); });

// The summary lists the problems with the gaps, a hundred at most.
TEST(ViewCli, SummaryListsProblems) {
    std::vector<std::string> rows;
    for (unsigned r = 0; r < 105; ++r) rows.push_back(DataRowPrefix(static_cast<std::uint16_t>(r), 1772359200 + 900 * r, ";") + ";?x;1");
    rows[3] = "3;01.03.2026;10:45:61;1;1";
    TempDir dir;
    const auto csv = dir.Write("a.csv", Csv(";", 2, rows));
    const auto r = test::RunCliCaptured({"view", csv.string(), "--summary"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("problémy\t105\n"
                         "\třádek 9, sloupec 4: chybný obsah buňky, očekáváno číslo („?x“)\n"
                         "\třádek 10, sloupec 4: chybný obsah buňky, očekáváno číslo („?x“)\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\třádek 12, sloupec 3: chybný obsah buňky, očekáván čas ve tvaru hodina:minuta:sekunda "
                         "(„10:45:61“)\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("\třádek 108, sloupec 4: chybný obsah buňky, očekáváno číslo („?x“)\n\t… a dalších 5\nsloupce\t2\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("mezery\t1\n"), std::string::npos) << "the row left out is a gap of one ID";
}

// The read-out appends to the file: it still refuses a row it cannot read.
TEST(ArchiveLoad, TheReadOutStillRefusesAnImpossibleDate) {
    TempDir dir;
    const auto csv = dir.Write("a.csv", Csv(";", 2, {"1;01.03.2026;10:00:00;1;2", "2;32.13.2026;25:00:00;1;2"}));
    CScriptedPrompter prompter;
    ArchCsvState state;
    EXPECT_FALSE(ParseArchiveCsv(csv, state, 2, ";", prompter));
    ASSERT_EQ(prompter.MessageTexts().size(), 1u);
    EXPECT_NE(prompter.MessageTexts()[0].find("(řádek 10, sloupec 2)"), std::string::npos) << prompter.MessageTexts()[0];
}

}  // namespace
}  // namespace quillon::view
