// The archive table: a value column is wide enough for a 16-digit counter, and the status columns
// of the check file say what they are, their bits spelled out.

#include <QFontMetrics>
#include <QTableView>
#include <QTest>

#include "testsupport/ScriptedPrompter.h"
#include "testsupport/TempDir.h"
#include "ui/ArchiveTableModel.h"
#include "view/ArchiveLoader.h"

using namespace quillon;
using namespace quillon::ui;

// Checks that a table model built from a loaded archive and its check file makes value columns
// wide enough for long counters and spells out status columns. The CSV and the check file are
// loaded through LoadArchive with a scripted prompter, and the data is wrapped in
// CArchiveTableModel on a QTableView. The test then compares shown text, widths measured with the
// view's font metrics, header tooltips and per-cell tooltips.
class ArchiveTableModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ColumnsFitACounterAndStatusesSayWhatTheyAre() {
        test::TempDir dir;
        // The single row carries a 16-digit counter and its negative, so columns 3 and 4 must show
        // 16 and 17 characters.
        const auto csv = dir.Write("a.csv", ";Popis:;;Teplo;Voda\n;Jednotky:;;Wh;l\n;Adresa:;;1;2\n;Seriove c.:;;111;222\n"
                                            ";C. kanalu:;;0;0\n;Format:;;0x6|6|1;0x7|8|1\n;ArchOrd:;;1;2\n"
                                            "id;datum;cas;;\n"
                                            "07;01.03.2026;10:00:00;1767248001728100;-1767248001728100\n");
        // The check file's record matches the row with ID 07. Its two status pairs, one per value,
        // become columns 5 and 6, after ID, date, time and the two values.
        dir.Write("a.eck.csv", "[7] Sun Mar  1 10:00:00 2026;\n2|0x1A;0|0x00\n");
        test::CScriptedPrompter prompter;
        view::CArchiveData data;
        QVERIFY(view::LoadArchive(csv, data, prompter));
        CArchiveTableModel model(data);
        QTableView table;
        table.setModel(&model);
        const QFontMetrics font = table.fontMetrics();
        for (int c : {3, 4}) {
            const QString shown = model.data(model.index(0, c)).toString();
            QCOMPARE(shown.size(), c == 3 ? 16 : 17);
            // Widths must exceed the shown text by more than 4 pixels, not just equal it.
            QVERIFY2(model.ColumnWidth(c, font) > font.horizontalAdvance(shown) + 4, qPrintable(shown));
        }
        QVERIFY(model.ColumnWidth(1, font) > font.horizontalAdvance(QStringLiteral("01.03.2026")));

        QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("Stav 1"));
        QCOMPARE(model.headerData(5, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QStringLiteral("Stav hodnoty 1 (Teplo (adr. 1, v.č. 111)) z kontrolního souboru a.eck.csv: dva bajty "
                                "stavu, které automat uložil se záznamem (první desítkově, druhý šestnáctkově); jejich "
                                "bity ukazuje popisek buňky."));
        QCOMPARE(model.data(model.index(0, 5)).toString(), QStringLiteral("2|0x1A"));
        // Worked case: 0x1A is 16 + 8 + 2, so bits 4, 3 and 1 are set; 2 sets only bit 1.
        QCOMPARE(model.data(model.index(0, 5), Qt::ToolTipRole).toString(),
                 QStringLiteral("první bajt 2 = 0000 0010 (bit 1)\ndruhý bajt 0x1A = 0001 1010 (bity 1, 3, 4)"));
        QCOMPARE(model.data(model.index(0, 6), Qt::ToolTipRole).toString(),
                 QStringLiteral("první bajt 0 = 0000 0000 (žádný bit)\ndruhý bajt 0x00 = 0000 0000 (žádný bit)"));
        QCOMPARE(model.headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QStringLiteral("1 [Wh]: Teplo (adr. 1, v.č. 111)"));
    }
};

QTEST_MAIN(ArchiveTableModelTest)
#include "ArchiveTableModelTest.moc"
