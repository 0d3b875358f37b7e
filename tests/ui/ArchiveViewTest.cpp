// The archive viewer: it opens on the offscreen platform, charts the expected series, tables the
// rows with their check-file statuses, lists the gaps, exports the chart, shows the reader's
// message for a file that does not parse, never writes the CSV, and keeps its window responsive
// while a larger file loads.

#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <fmt/format.h>

#include "readout/ArchiveCsv.h"
#include "testsupport/TempDir.h"
#include "ui/AppDlg.h"
#include "ui/ArchiveChartView.h"
#include "ui/ArchiveViewDlg.h"
#include "ModalScript.h"

using namespace quillon;
using namespace quillon::ui;

namespace {

// Four meters' columns, the fourth a date-time value, with ";" and decimal comma.
std::string Fixture() {
    return ";Popis:;;Teplo;Teplo;Voda;Teplo;Elektřina\n"
           ";Jednotky:;;kWh;m3;m3;date-time;kWh\n"
           ";Adresa:;;1;1;2;1;3\n"
           ";Seriove c.:;;111;111;222;111;333\n"
           ";C. kanalu:;;0;0;0;0;1\n"
           ";Format:;;0x4|4|0.01;0x4|4|0.001;0x4|4|0.001;0x4|4|1;0x4|4|0.01\n"
           ";ArchOrd:;;1;2;3;4;5\n"
           "id;datum;cas;;;;;\n"
           "65534;01.01.2026;00:00:00;1,5;2,25;3;01.01.26 00:00;10\n"
           "65535;01.01.2026;00:15:00;1,75;2,5;3,5;01.01.26 00:15;11\n"
           "00;01.01.2026;00:30:00;2;2,75;4;01.01.26 00:30;12\n"
           "03;01.01.2026;01:15:00;2,5;3;5;01.01.26 01:15;13\n"
           "04;01.01.2026;01:30:00;3;3,25;6;01.01.26 01:30;14\n";
}

bool WaitLoaded(CArchiveViewDlg& viewer) {
    QSignalSpy done(&viewer, &CArchiveViewDlg::loaded);
    QSignalSpy failed(&viewer, &CArchiveViewDlg::failed);
    for (int i = 0; i < 600 && done.isEmpty() && failed.isEmpty(); ++i) QTest::qWait(20);
    return !done.isEmpty();
}

}  // namespace

class ArchiveViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ShowsChartTableAndGaps() {
        test::TempDir dir;
        const auto csv = dir.Write("a.csv", Fixture());
        dir.Write("a.eck.csv", "[3] Thu Jan  1 01:15:00 2026;;;;\n0|0x00;0|0x00;2|0x1A;0|0x00;0|0x00\n");
        // The viewer is created on the heap and deleted on the test's last line.
        auto* viewer = new CArchiveViewDlg;
        viewer->show();
        viewer->Open(QString::fromStdString(csv.string()));
        // Open is called before WaitLoaded creates its spies.
        QVERIFY(WaitLoaded(*viewer));
        // The first four columns that hold numbers are charted, named by column, description, address,
        // serial and unit: the two columns of one meter are told apart.
        QCOMPARE(viewer->Chart()->SeriesNames(),
                 QStringList({QStringLiteral("1 [kWh]: Teplo (adr. 1, v.č. 111)"),
                              QStringLiteral("2 [m3]: Teplo (adr. 1, v.č. 111)"),
                              QStringLiteral("3 [m3]: Voda (adr. 2, v.č. 222)")}));
        QVERIFY(viewer->Chart()->PointCount() > 0);
        // The summary counts the five data rows. It starts at the date and time of the first row,
        // which is ID 65534, not ID 00.
        QVERIFY(viewer->SummaryLine()->text().contains(QStringLiteral("Záznamů: 5")));
        QVERIFY(viewer->SummaryLine()->text().contains(QStringLiteral("od 01.01.2026 00:00:00")));
        // IDs 65534 and 65535 are followed by 00, and no gap is reported there. IDs 00 and 03 are
        // 45 minutes apart, three 15-minute steps, so IDs 1 and 2 are missing and appear as the
        // range 1–2 with a count of 2.
        QCOMPARE(viewer->Gaps()->count(), 1);
        QVERIFY(viewer->Gaps()->item(0)->text().startsWith(QStringLiteral("chybí ID 1–2 (2)")));
        // The table: ID, date, time, five values, five statuses.
        QAbstractItemModel* m = viewer->Table()->model();
        QCOMPARE(m->rowCount(), 5);
        // The 13 columns are 3 columns of ID, date and time, then 5 value columns, then 5 status
        // columns. The value columns are 3 to 7 and the status columns are 8 to 12.
        QCOMPARE(m->columnCount(), 13);
        // The second row's first value keeps the decimal comma it has in the file.
        QCOMPARE(m->index(1, 3).data().toString(), QStringLiteral("1,75"));
        QCOMPARE(m->index(3, 1).data().toString(), QStringLiteral("01.01.2026"));
        // The file holds "01.01.26 01:15" here, but the table shows a four-digit year.
        QCOMPARE(m->index(3, 6).data().toString(), QStringLiteral("01.01.2026 01:15"));  // a date-time value
        // Item 3 of the column list is the fourth value column, the date-time one.
        QVERIFY(!(viewer->Columns()->item(3)->flags() & Qt::ItemIsEnabled));  // and not one to chart
        // Column 10 is the status of the third value column. Row 3 is the record with ID 03, and
        // the check file's third cell appears here as it was written.
        QCOMPARE(m->index(3, 10).data().toString(), QStringLiteral("2|0x1A"));
        // Row 2 (ID 00) has no line in the check file, so its status cell holds no data at all,
        // not even an empty string.
        QVERIFY(!m->index(2, 10).data().isValid());
        // Ticking the electricity column adds its series on the kWh axis.
        viewer->Columns()->item(4)->setCheckState(Qt::Checked);
        QCOMPARE(viewer->Chart()->SeriesNames().size(), 4);
        QCOMPARE(viewer->Chart()->SeriesNames().last(), QStringLiteral("5 [kWh]: Elektřina (adr. 3, v.č. 333)"));
        // Keys: Home shows everything, + halves the span, the right arrow moves to later times.
        CArchiveChartView* chart = viewer->Chart();
        // Home sets the span to every record, so From equals the summary's first time.
        QTest::keyClick(chart, Qt::Key_Home);
        const std::uint32_t from = chart->From(), span = chart->To() - chart->From();
        QCOMPARE(from, viewer->Summary()->firstTime);
        QTest::keyClick(chart, Qt::Key_Plus);
        // The span is an unsigned 32-bit count, so an odd span is halved with the remainder
        // dropped.
        QCOMPARE(chart->To() - chart->From(), span / 2);
        QTest::keyClick(chart, Qt::Key_Right);
        QVERIFY(chart->From() > from);
        // Home undoes both the zoom and the move, not just the move.
        QTest::keyClick(chart, Qt::Key_Home);
        QCOMPARE(chart->To() - chart->From(), span);
        // A gap picked in the list brings the chart around it.
        viewer->Gaps()->setCurrentRow(0);
        const auto& gap = viewer->Summary()->gaps[0];
        QVERIFY(viewer->Chart()->From() <= gap.timeBefore && viewer->Chart()->To() >= gap.timeAfter);
        QCOMPARE(viewer->Table()->currentIndex().row(), 3);
        // Export.
        const QString png = QString::fromStdString((dir / "chart.png").string());
        const QString svg = QString::fromStdString((dir / "chart.svg").string());
        // Both exports must report success. The PNG must be larger than 100 × 100, and the SVG
        // text must contain an svg element.
        QVERIFY(viewer->ExportPng(png));
        QVERIFY(viewer->ExportSvg(svg));
        QImage image(png);
        QVERIFY(image.width() > 100 && image.height() > 100);
        QVERIFY(QString::fromStdString(test::ReadFile(dir / "chart.svg")).contains(QStringLiteral("<svg")));
        // Viewing, ticking, zooming and exporting must leave the CSV byte for byte as the fixture
        // wrote it.
        QCOMPARE(test::ReadFile(csv), Fixture());
        delete viewer;
    }

    void AFileThatDoesNotParseGetsTheReadersMessage() {
        test::TempDir dir;
        std::string text = Fixture();
        text.replace(text.find(";5\n"), 3, ";x\n");
        const auto csv = dir.Write("bad.csv", text);
        uitest::ModalScript script;
        // The script presses OK on the reader's message so that the modal box does not block the
        // test.
        script.Press(QStringLiteral("OK"));
        CArchiveViewDlg viewer;
        viewer.show();
        QSignalSpy failed(&viewer, &CArchiveViewDlg::failed);
        viewer.Open(QString::fromStdString(csv.string()));
        QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 10000);
        QCOMPARE(script.messages, QStringList(QStringLiteral(
                                      "Neodpovída formát obsahu souboru (řádek 7, sloupec 8):\n  -> chybný obsah "
                                      "buňky, očekáváno pořadové číslo..")));
        // A load that fails must not rewrite the file either.
        QCOMPARE(test::ReadFile(csv), text);
    }

    void TheSettingsMenuOpensTheViewer() {
        test::TempDir dir;
        const auto csv = dir.Write("a.csv", Fixture());
        // XDG_CONFIG_HOME points into the temporary directory, so the main window's configuration
        // is looked up there while the test runs.
        test::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
        CAppDlg main("");
        const QList<QAction*> items = main.SettingsMenu()->actions();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[2]->text(), QStringLiteral("&Zobrazit archiv CSV..."));
        // OnViewArchive is called with the path directly, so no file dialog appears.
        main.OnViewArchive(QString::fromStdString(csv.string()));
        // The viewer is a child of the main window, so findChild can reach it.
        auto* viewer = main.findChild<CArchiveViewDlg*>();
        QVERIFY(viewer);
        QVERIFY(WaitLoaded(*viewer));
        QCOMPARE(viewer->Chart()->SeriesNames().size(), 3);
    }

    // The window's thread keeps ticking while a file of 200 000 rows and 20 columns loads.
    void TheWindowStaysResponsiveWhileLoading() {
        test::TempDir dir;
        const auto csv = dir / "big.csv";
        {
            std::string text, format, order;
            // There are 20 value columns with the same format. Their ArchOrd numbers run from 1 to
            // 20.
            for (int i = 0; i < 20; ++i) format += ";0x4|4|0.01", order += fmt::format(";{}", i + 1);
            text = ";Popis:;" + std::string(20, ';') + "\n;Format:;" + format + "\n;ArchOrd:;" + order + "\n";
            std::FILE* f = std::fopen(csv.c_str(), "wb");
            std::fwrite(text.data(), 1, text.size(), f);
            std::string row;
            for (std::uint32_t r = 0; r < 200000; ++r) {
                // The ID is r cast to 16 bits, so it wraps to 0 three times over the 200 000 rows.
                // Each row is 60 seconds after the one before.
                row = DataRowPrefix(static_cast<std::uint16_t>(r), 1700000000 + 60 * r, ";");
                // The values use a decimal point and two decimals. For example, r = 1234 and i = 3
                // give ";237.03".
                for (int i = 0; i < 20; ++i) row += fmt::format(";{}.{:02}", r % 1000 + i, i);
                row += '\n';
                std::fwrite(row.data(), 1, row.size(), f);
            }
            std::fclose(f);
        }
        CArchiveViewDlg viewer;
        viewer.show();
        QElapsedTimer clock;
        qint64 last = 0, longest = 0;
        // The timer runs on the window's thread every 5 ms. The largest time between two ticks
        // therefore shows the longest stretch when that thread could not run events.
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        QSignalSpy done(&viewer, &CArchiveViewDlg::loaded);
        clock.start();
        tick.start(5);
        viewer.Open(QString::fromStdString(csv.string()));
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 60000);
        // The 50 ms wait lets the timer tick after loaded is emitted, so a stall just after
        // loading is also measured.
        QTest::qWait(50);
        tick.stop();
        qInfo("longest wait of the window's thread: %lld ms", longest);
        QVERIFY2(longest < 50, qPrintable(QStringLiteral("%1 ms").arg(longest)));
        QCOMPARE(viewer.Data()->Rows(), std::size_t{200000});
        // The memory the loaded data holds must stay within three times its binary size.
        QVERIFY(viewer.Data()->HeldBytes() <= 3 * viewer.Data()->BinaryBytes());
    }
};

QTEST_MAIN(ArchiveViewTest)
#include "ArchiveViewTest.moc"
