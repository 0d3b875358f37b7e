#include <gtest/gtest.h>

#include <functional>

#include "readout/ArchiveCsv.h"
#include "readout/PlcTime.h"
#include "support/AnsiCodePage.h"
#include "support/BufferedLineReader.h"
#include "testsupport/ScriptedPrompter.h"
#include "testsupport/TempDir.h"

using namespace quillon;

namespace {

// The Jednotky row quotes a unit that contains the delimiter; it must come back as the one cell
// k;Wh. The Seriove c. row is what makes serialRowPos nonzero.
std::string Header(const std::string& format, const std::string& order) {
    return ";Popis:;;Meter A;Meter A;Meter B\n"
           ";Jednotky:;;\"k;Wh\";m3;\n"
           ";Adresa:;;1;1;2\n"
           ";Seriove c.:;;;;\n"
           ";C. kanalu:;;0;0;0\n"
           ";Format:;;" + format + "\n"
           ";ArchOrd:;;" + order + "\n"
           "id;datum;cas;;;\n";
}

// Three column formats; the first reads as code 4 with scale 0.01, as ParsesValidFiles checks.
const std::string kFormat3 = "0x4|4|0.01;0xC|4|1;0x5|4|1";

// A run's verdict and state, together with the prompter that recorded its messages and gave the
// scripted answers.
struct Parsed {
    bool ok;
    test::CScriptedPrompter prompter;
    ArchCsvState state;
};

// numValues bounds the ArchOrd numbers: with the default of 4, slots 1 to 4 are accepted, and 0
// and 5 are refused.
void Parse(Parsed& p, const std::string& text, unsigned numValues = 4) {
    test::TempDir dir;
    p.ok = ParseArchiveCsv(dir.Write("a.csv", text), p.state, numValues, ";", p.prompter);
}

}  // namespace

TEST(ArchiveCsv, CellErrorsNameLineAndColumn) {
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {Header("0x4|4|0.01x;0xC|4|1;0x5|4|1", "1;2;3"),
         "Neodpovída formát obsahu souboru (řádek 6, sloupec 4):\n  -> chybný obsah buňky, očekávána specifikace "
         "formátu hodnoty záznamu.."},
        {Header(kFormat3, "1;x;3"),
         "Neodpovída formát obsahu souboru (řádek 7, sloupec 5):\n  -> chybný obsah buňky, očekáváno pořadové číslo.."},
        {Header(kFormat3, "0;2;3"),
         "Neodpovída formát obsahu souboru (řádek 7, sloupec 4):\n  -> nalezená hodnota pořadí v archivu je mimo "
         "platný rozsah.."},
        {Header(kFormat3, "1;2;5"),
         "Neodpovída formát obsahu souboru (řádek 7, sloupec 6):\n  -> nalezená hodnota pořadí v archivu je mimo "
         "platný rozsah.."},
        {Header("0x4|4|1;;0x5|4|1", "1;2;3"),
         "Neodpovída formát obsahu souboru (řádek 6, sloupec 6):\n  -> předchozí buňka řádku je prazdná.."},
        {Header(kFormat3 + ";0x4|4|1", "1;2;3"),
         "Neodpovída formát obsahu souboru (řádek 7, sloupec 1):\n  -> nesouhlasí počty položek ve významných "
         "řádcích hlavičky.."},
        {Header(kFormat3, "1;2;3") + "\n", "Neodpovída formát obsahu souboru (řádek 9, sloupec 1):\n  -> nalezen "
                                           "prázdný řádek, neplatný CSV soubor.."},
        {";Format:;;" + kFormat3 + ";0x4|4|1\n;ArchOrd:;;1;2;3\n", "Nesouhlasí počty položek ve významných řádcích hlavičky."},
        {";ArchOrd:;;1;2;3\n", "V souboru chybí definice formátu hodnot ('Format:')."},
        {";Format:;;\n", "Hlavička nedefinuje uložení alespoň jedné hodnoty z archivu."},
    };
    // Each bad file is refused with exactly one message and leaves no file open.
    for (const auto& c : cases) {
        Parsed p;
        Parse(p, c.text);
        EXPECT_FALSE(p.ok) << c.text;
        ASSERT_EQ(p.prompter.messages.size(), 1u) << c.text;
        EXPECT_EQ(p.prompter.messages[0].text, c.message);
        EXPECT_EQ(p.prompter.messages[0].title, "a.csv");
        EXPECT_FALSE(p.state.file.IsOpen());
    }
}

TEST(ArchiveCsv, OrderOfRows) {
    // IDs may wrap from 65535 to 0, restart or fall, as long as the time goes on. A row timed the
    // same as the one before it, or earlier, makes the reader ask, and the scripted answer No then
    // fails the parse.
    struct Case {
        const char* rows;
        bool asks;
    } cases[] = {
        {"65535;01.02.2023;10:00:00;1;2;3\n00;01.02.2023;10:01:00;1;2;3\n", false},
        {"55;01.02.2023;10:00:00;1;2;3\n00;01.02.2023;10:15:00;1;2;3\n", false},  // IDs restarted
        {"07;01.02.2023;10:00:00;1;2;3\n05;01.02.2023;10:01:00;1;2;3\n", false},
        {"07;01.02.2023;10:00:00;1;2;3\n05;01.02.2023;10:00:00;1;2;3\n", true},
        {"07;01.02.2023;10:00:00;1;2;3\n08;01.02.2023;09:00:00;1;2;3\n", true},
    };
    for (const auto& c : cases) {
        Parsed p;
        p.prompter.messageAnswers.push_back({0, true});  // "Ne"
        Parse(p, Header(kFormat3, "1;2;3") + c.rows);
        EXPECT_EQ(p.ok, !c.asks) << c.rows;
        EXPECT_EQ(p.prompter.messages.size(), c.asks ? 1u : 0u) << c.rows;
    }
}

TEST(ArchiveCsv, DataRowRecognitionAndNames) {
    std::uint16_t id;
    std::uint32_t t;
    // A data row is recognised by its ID, date and time alone. Trailing cells may be missing, the
    // delimiter may be several characters long, and the date may use slashes or a two-digit year.
    EXPECT_TRUE(ParseDataRow("12;01.02.23;10:00:00;5", ";", id, t));
    EXPECT_TRUE(ParseDataRow("12;01.02.23;10:00:00", ";", id, t)) << "a spreadsheet drops empty cells at the end";
    EXPECT_FALSE(ParseDataRow("x;01.02.23;10:00:00;5", ";", id, t));
    // 01/02/2023 is read day first, as 1 February, and 1:2:3 as 01:02:03. DataRowPrefix writes the
    // ID with at least two digits and pads the date and time.
    EXPECT_TRUE(ParseDataRow("3||01/02/2023||1:2:3||x", "||", id, t));
    EXPECT_EQ(t, MakePlcTime(2023, 2, 1, 1, 2, 3));
    EXPECT_EQ(DataRowPrefix(3, t, ";"), "03;01.02.2023;01:02:03");

    // Backup and check files put their mark before the extension, and the new file appends its
    // mark to the whole name. A dot in a directory name is not taken for an extension.
    EXPECT_EQ(BackupPath("/d/data.csv"), "/d/data.bak.csv");
    EXPECT_EQ(NewPath("/d/data.csv"), "/d/data.csv.new");
    EXPECT_EQ(CheckPath("/d/data.csv"), "/d/data.eck.csv");
    EXPECT_EQ(CheckPath("/d.x/data"), "/d.x/data.eck");
}

// A 64-byte buffer against a 200000-byte line: Next must still return the whole line.
TEST(BufferedLineReader, LinesOfAnyLengthWithPositions) {
    test::TempDir dir;
    std::string longLine(200000, 'x');
    auto path = dir.Write("f", "a\n" + longLine + "\n\nlast");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    BufferedLineReader r(f, 64);
    std::string_view line;
    std::vector<std::string> lines;
    std::vector<std::uint64_t> positions;
    // After each line, Position is the offset just past its line feed: 2, then 2 + 200000 + 1 =
    // 200003, then 200004 for the empty line, and 200008 for the last line, which has no line
    // feed.
    while (r.Next(line)) {
        lines.emplace_back(line);
        positions.push_back(r.Position());
    }
    std::fclose(f);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", longLine, "", "last"}));
    EXPECT_EQ(positions, (std::vector<std::uint64_t>{2, 200003, 200004, 200008}));
}

// Valid files: the header's columns, their formats and order, and the data rows' first and last
// ID and last time, whatever the delimiter, the decimal separator or the line ends.
TEST(ArchiveCsv, ParsesValidFiles) {
    // The first case checks that ArchOrd 1;2;4 becomes slots {0, 1, 3}, reads a two-digit year in
    // the last row and unquotes the unit. The second has no ArchOrd and a 0xE column that counts
    // as two-slot. The last two differ only in delimiter and decimal separator.
    struct Case {
        const char* name;
        std::string text;
        unsigned numValues;
        std::string delimiter;
        std::uint32_t columns, rows, twoSlot;
        std::vector<std::uint16_t> order;
        std::uint16_t firstId, lastId;
        std::uint32_t lastTime;
        std::string firstUnit;  // the first column's unit, code and scale
        int firstCode;
        double firstScale;
        bool serialRow;
    } cases[] = {
        {"every header row, a two-digit year", Header(kFormat3, "1;2;4") +
             "07;01.02.2023;10:00:00;1;2;3\n08;01.02.23;11:00:00;1;2;3\n",
         4, ";", 3, 2, 0, {0, 1, 3}, 7, 8, MakePlcTime(2023, 2, 1, 11, 0, 0), "k;Wh", 4, 0.01, true},
        {"no ArchOrd: the order is the identity; CR LF", ";Format:;;0x4|4|1;0xE|6|0.001\r\n01;02.03.2024;04:05:06;1;2\r\n",
         3, ";", 2, 1, 1, {0, 1}, 1, 1, MakePlcTime(2024, 3, 2, 4, 5, 6), "", 4, 1, false},
        {"decimal comma",
         ";Format:;;0x4|4|0.01;0x5|4|1\n07;01.02.2023;10:00:00;12,34;1,5\n08;01.02.2023;10:15:00;12,35;1,5\n", 2,
         ";", 2, 2, 0, {0, 1}, 7, 8, MakePlcTime(2023, 2, 1, 10, 15, 0), "", 4, 0.01, false},
        {"decimal point",
         ",Format:,,0x4|4|0.01,0x5|4|1\n07,01.02.2023,10:00:00,12.34,1.5\n08,01.02.2023,10:15:00,12.35,1.5\n", 2,
         ",", 2, 2, 0, {0, 1}, 7, 8, MakePlcTime(2023, 2, 1, 10, 15, 0), "", 4, 0.01, false},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::CScriptedPrompter prompter;
        ArchCsvState state;
        ASSERT_TRUE(ParseArchiveCsv(dir.Write("a.csv", c.text), state, c.numValues, c.delimiter, prompter))
            << c.name << ": " << ::testing::PrintToString(prompter.MessageTexts());
        EXPECT_EQ(state.numColumns, c.columns) << c.name;
        EXPECT_EQ(state.numRows, c.rows) << c.name;
        EXPECT_EQ(state.numTwoSlot, c.twoSlot) << c.name;
        // state.order may hold more entries than there are columns; only the first of them are
        // compared.
        ASSERT_GE(state.order.size(), c.order.size()) << c.name;
        EXPECT_EQ(std::vector<std::uint16_t>(state.order.begin(), state.order.begin() + c.order.size()), c.order)
            << c.name << ": the slot of each column";
        EXPECT_EQ(state.firstId, c.firstId) << c.name;
        EXPECT_EQ(state.lastId, c.lastId) << c.name;
        EXPECT_EQ(state.lastTime, c.lastTime) << c.name;
        ASSERT_FALSE(state.columns.empty()) << c.name;
        EXPECT_EQ(state.columns[0].unit, c.firstUnit) << c.name << ": a quoted header cell is its text without the quotes";
        EXPECT_EQ(state.columns[0].code, c.firstCode) << c.name;
        EXPECT_DOUBLE_EQ(state.columns[0].scale, c.firstScale) << c.name;
        EXPECT_EQ(state.serialRowPos != 0, c.serialRow) << c.name;
        EXPECT_TRUE(state.file.IsOpen()) << c.name;
    }
}

// A file written with another delimiter than the settings give now (a scheduled read-out in
// another environment, say) is named as such, not as a file without a format row.
TEST(ArchiveCsv, AnotherDelimiterIsNamedPlainly) {
    // When the Format row is found under another delimiter, the file's own delimiter is named: a
    // tab is shown as \t, and a quoted Format: cell is still found. With no Format row at all, the
    // plain missing-format message is given instead.
    struct Case {
        std::string text, settings, message;
    } cases[] = {
        {Header(kFormat3, "1;2;4"), ",", "Soubor používá oddělovač sloupců ';', nastavení ale určuje ','."},
        {"\t\"Format:\"\t\t0x4|4|1\n", ";", "Soubor používá oddělovač sloupců '\\t', nastavení ale určuje ';'."},
        {";Popis:;;A\n", ",", "V souboru chybí definice formátu hodnot ('Format:')."},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::CScriptedPrompter prompter;
        ArchCsvState state;
        EXPECT_FALSE(ParseArchiveCsv(dir.Write("a.csv", c.text), state, 4, c.settings, prompter));
        EXPECT_EQ(prompter.MessageTexts(), std::vector<std::string>{c.message});
    }
}

// New files are in Windows-1250; files older versions wrote in UTF-8 still read, and a delimiter
// outside ASCII is matched in the file's own encoding.
TEST(ArchiveCsv, ReadsWindows1250AndUtf8Files) {
    // The settings give § in UTF-8. In the file it is one byte in Windows-1250 and two in UTF-8,
    // with or without a byte-order mark, and delimiterBytes must hold the file's own form.
    struct Case {
        std::string text;
        bool cp1250;
        std::string delimiterBytes;
    } cases[] = {
        {"\xA7Popis:\xA7\xA7" "Elekt\xF8ina\n\xA7" "Format:\xA7\xA7" "0x4|4|1\n07\xA7" "01.02.2023\xA7" "10:00:00\xA7" "1\n", true, "\xA7"},
        {"\xC2\xA7Popis:\xC2\xA7\xC2\xA7" "Elektřina\n\xC2\xA7" "Format:\xC2\xA7\xC2\xA7" "0x4|4|1\n07\xC2\xA7" "01.02.2023\xC2\xA7"
         "10:00:00\xC2\xA7" "1\n", false, "\xC2\xA7"},
        {std::string(kUtf8Bom) + std::string("\xC2\xA7" "Format:\xC2\xA7\xC2\xA7" "0x4|4|1\n07\xC2\xA7" "01.02.2023\xC2\xA7" "10:00:00\xC2\xA7" "1\n"), false, "\xC2\xA7"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::CScriptedPrompter prompter;
        ArchCsvState st;
        ASSERT_TRUE(ParseArchiveCsv(dir.Write("a.csv", c.text), st, 1, "§", prompter)) << prompter.MessageTexts()[0];
        EXPECT_EQ(st.cp1250, c.cp1250);
        EXPECT_EQ(st.delimiterBytes, c.delimiterBytes);
        EXPECT_EQ(st.numRows, 1u);
    }
}

// Of a long file only the header, the first data row and the last rows are read. What it gives
// must be what reading every row gives: the last ID and time (IDs that wrap on the way are no
// disorder), a disorder or an empty line among the last rows, with the line number counted over
// the rows not read, and a last line longer than the part read at the end.
TEST(ArchiveCsv, LongFilesAreReadAtTheirHeadAndTail) {
    constexpr unsigned kRows = 6000;  // about 200 KiB of rows
    auto row = [](unsigned i) {
        return DataRowPrefix(static_cast<std::uint16_t>(62000 + i), 1700000000 + 900 * i, ";") +
               ";12345.67;890123;45\n";
    };
    std::string rows;
    for (unsigned i = 0; i < kRows; ++i) rows += row(i);
    const std::string header = Header(kFormat3, "1;2;3");
    const unsigned lastLine = 8 + kRows;
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        std::string message;
        unsigned lastRow;
    } cases[] = {
        {"every row in order", header + rows, true, "", kRows - 1},
        {"no line feed at the end", header + rows.substr(0, rows.size() - 1), true, "", kRows - 1},
        {"a last line longer than the part read at the end",
         header + rows + row(kRows).substr(0, row(kRows).size() - 1) + std::string(100000, '7') + "\n", true, "",
         kRows},
        {"an empty line among the last rows", header + rows + "\n" + row(kRows), false,
         "Neodpovída formát obsahu souboru (řádek " + std::to_string(lastLine + 1) +
             ", sloupec 1):\n  -> nalezen prázdný řádek, neplatný CSV soubor..",
         0},
        {"a row out of order among the last rows", header + rows + row(kRows - 10), false,
         "Záznamy v souboru nejsou ve správném pořadí, přesto pokračovat ? ", 0},
    };
    for (const Case& c : cases) {
        Parsed p;
        // Answers No to the disorder question, so that case fails.
        p.prompter.messageAnswers.push_back({0, true});  // "Ne"
        Parse(p, c.text);
        EXPECT_EQ(p.ok, c.ok) << c.name;
        EXPECT_EQ(p.prompter.MessageTexts(), c.ok ? std::vector<std::string>{} : std::vector<std::string>{c.message})
            << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(p.state.firstId, 62000) << c.name;
        EXPECT_EQ(p.state.lastId, static_cast<std::uint16_t>(62000 + c.lastRow)) << c.name;
        EXPECT_EQ(p.state.lastTime, 1700000000 + 900 * c.lastRow) << c.name;
        // numRows is checked only when the last row is one of the 6000. Fewer than 1500 rows
        // counted shows that the middle of the file was skipped.
        if (c.lastRow < kRows) {
            EXPECT_LT(p.state.numRows, kRows / 4) << c.name << ": the rows between are not read";
        }
    }
}

namespace {

// An archive file as a read-out leaves it: eight header rows, then six records a quarter of an
// hour apart.
std::string SavedArchive() {
    std::string text = ";Popis:;;Teplo byt 1;Teplo byt 1\n;Jednotky:;;m3;kWh\n;Adresa:;;1;1\n"
                       ";Seriove c.:;;12345678;12345678\n;C. kanalu:;;0;0\n;Format:;;0x4|4|0.001;0x4|4|0.01\n"
                       ";ArchOrd:;;1;2\nid;datum;cas;;\n";
    for (unsigned k = 0; k < 6; ++k)
        text += DataRowPrefix(static_cast<std::uint16_t>(20 + k), 1767225600 + 900 * k, ";") + ";49089.6" +
                std::to_string(k) + ";1234.5\n";
    return text;
}

// Each line changed by `f(index, line)` (index 8 on: the data rows).
std::string EachLine(const std::string& text, const std::function<std::string(std::size_t, std::string)>& f) {
    std::string out;
    std::size_t index = 0;
    // Splits at each line feed and writes every line back with one; the index counts from 0.
    for (std::size_t at = 0; at < text.size(); ++index) {
        const std::size_t end = text.find('\n', at);
        out += f(index, text.substr(at, end - at)) + "\n";
        at = end + 1;
    }
    return out;
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains from is not
    // replaced again.
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
    return s;
}

std::string QuoteCells(const std::string& line) {
    // Splits with the archive's own row splitter and wraps each cell in double quotes, keeping the
    // delimiters between them.
    std::vector<std::string_view> cells;
    SplitCsvRow(line, ";", cells);
    std::string out;
    for (std::size_t i = 0; i < cells.size(); ++i) out += (i ? ";\"" : "\"") + std::string(cells[i]) + "\"";
    return out;
}

}  // namespace

// What a spreadsheet does to an archive file saved again as CSV: every change either reads as the
// original did (same rows, last ID and time) or is refused with its line and column; never is a
// data row passed over (the file would look empty and every record would be appended again).
TEST(ArchiveCsv, SpreadsheetSavesReadRightOrAreRefused) {
    const std::string original = SavedArchive();
    // data and header apply a change to the data rows only (index 8 on) or to the eight header
    // rows only.
    const auto data = [](std::function<std::string(std::string)> f) {
        return [f](std::size_t i, std::string line) { return i >= 8 ? f(line) : line; };
    };
    const auto header = [](std::function<std::string(std::string)> f) {
        return [f](std::size_t i, std::string line) { return i < 8 ? f(line) : line; };
    };
    // Czech dates and times as a spreadsheet writes them: no leading zeros.
    const auto czechDate = [](std::string l) {
        // Drops the leading zero of the day, month and hour only, while the minutes keep theirs:
        // ;01.01.2026;00:15:00 becomes ;1.1.2026;0:15:00.
        return Replace(Replace(Replace(l, ";01.01.2026;", ";1.1.2026;"), ";00:", ";0:"), ";01:", ";1:");
    };
    struct Case {
        const char* name;
        std::string text;
        std::string refused;  // the start of the message; empty: read as the original
    } cases[] = {
        {"as written", original, ""},
        {"CR LF", Replace(original, "\n", "\r\n"), ""},
        {"byte-order mark and CR LF", "\xEF\xBB\xBF" + Replace(original, "\n", "\r\n"), ""},
        {"every cell quoted", EachLine(original, [](std::size_t, std::string l) { return QuoteCells(l); }), ""},
        {"header cells quoted", EachLine(original, header(QuoteCells)), ""},
        {"data cells quoted", EachLine(original, data(QuoteCells)), ""},
        {"dates and times without leading zeros", EachLine(original, data(czechDate)), ""},
        {"dates with spaces", EachLine(original, data([](std::string l) { return Replace(l, "01.01.2026", "1. 1. 2026"); })),
         ""},
        {"times without seconds",
         EachLine(original, data([](std::string l) { return l.substr(0, 19) + l.substr(22); })), ""},
        {"ISO dates", EachLine(original, data([](std::string l) { return Replace(l, "01.01.2026", "2026-01-01"); })),
         ""},
        {"decimal comma", EachLine(original, data([](std::string l) { return l.substr(0, 23) + Replace(l.substr(23), ".", ","); })), ""},
        {"decimal comma and Czech dates, quoted",
         EachLine(original, data([&](std::string l) { return QuoteCells(czechDate(l.substr(0, 23)) + Replace(l.substr(23), ".", ",")); })), ""},
        {"empty cells at the ends of rows", EachLine(original, [](std::size_t, std::string l) { return l + ";;;"; }),
         ""},
        {"rows of empty cells at the end", original + ";;;;\n;;;;\n\"\";\"\";\"\"\n", ""},
        {"date and time in one cell",
         EachLine(original, data([](std::string l) { return l.substr(0, 13) + " " + l.substr(14); })),
         "Neodpovída formát obsahu souboru (řádek 9, sloupec 2):\n  -> buňka obsahuje datum i čas, očekáváno "
         "samotné datum."},
        {"ISO date and time in one cell",
         EachLine(original, data([](std::string l) { return Replace(l.substr(0, 13), "01.01.2026", "2026-01-01") + "T" + l.substr(14); })),
         "Neodpovída formát obsahu souboru (řádek 9, sloupec 2):"},
        {"the date as a serial number", EachLine(original, data([](std::string l) { return Replace(l, "01.01.2026", "46023"); })),
         "Neodpovída formát obsahu souboru (řádek 9, sloupec 2):"},
        {"the time as a fraction of a day",
         Replace(original, "25;01.01.2026;01:15:00", "25;01.01.2026;0,052083333"),
         "Neodpovída formát obsahu souboru (řádek 14, sloupec 3):\n  -> chybný obsah buňky, očekáván čas ve tvaru "
         "hodina:minuta:sekunda."},
        {"the ID as a decimal number", Replace(original, "\n23;", "\n23,0;"),
         "Neodpovída formát obsahu souboru (řádek 12, sloupec 1):"},
        {"the ID column left out", EachLine(original, data([](std::string l) { return l.substr(3); })),
         "Neodpovída formát obsahu souboru (řádek 9, sloupec 1):"},
        {"a month 13 (month first)", Replace(original, "\n22;01.01.2026", "\n22;01.13.2026"),
         "Neodpovída formát obsahu souboru (řádek 11, sloupec 2):"},
        {"a note below the rows", original + "Celkem;;;;\n",
         "Neodpovída formát obsahu souboru (řádek 15, sloupec 1):\n  -> řádek za hlavičkou souboru není datovým "
         "řádkem archivu."},
        {"another delimiter", Replace(original, ";", ","), "Soubor používá oddělovač sloupců ',', nastavení ale určuje ';'."},
        {"an empty line at the end", original + "\n",
         "Neodpovída formát obsahu souboru (řádek 15, sloupec 1):\n  -> nalezen prázdný řádek, neplatný CSV soubor.."},
    };
    // The file as written is the reference: six rows, and the IDs and last time that every
    // accepted variant must give again.
    Parsed expected;
    Parse(expected, original);
    ASSERT_TRUE(expected.ok);
    ASSERT_EQ(expected.state.numRows, 6u);
    for (const Case& c : cases) {
        Parsed p;
        Parse(p, c.text);
        if (c.refused.empty()) {
            EXPECT_TRUE(p.ok) << c.name << ": " << ::testing::PrintToString(p.prompter.MessageTexts());
            EXPECT_EQ(p.state.numRows, expected.state.numRows) << c.name;
            EXPECT_EQ(p.state.firstId, expected.state.firstId) << c.name;
            EXPECT_EQ(p.state.lastId, expected.state.lastId) << c.name;
            EXPECT_EQ(p.state.lastTime, expected.state.lastTime) << c.name;
            EXPECT_EQ(p.state.numColumns, 2u) << c.name;
        } else {
            EXPECT_FALSE(p.ok) << c.name;
            ASSERT_EQ(p.prompter.messages.size(), 1u) << c.name;
            // Only the start of the message is compared, so a case may give just the line and
            // column.
            EXPECT_EQ(p.prompter.messages[0].text.rfind(c.refused, 0), 0u) << c.name << ": " << p.prompter.messages[0].text;
        }
    }
}
