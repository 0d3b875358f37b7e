// The viewer's chart never misstates the file: PLC time is drawn as it stands whatever the PC's
// time zone, a line never crosses a gap or leads back in time, gap marks stay in the plot, an
// empty archive shows no made-up times, and the range stays near the data. And what the operator
// works with: axes per series, legend toggles, the crosshair's values, the zoom history, the link
// between chart and table, rows copied and saved as CSV.

#include <cstdlib>
#include <ctime>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <fmt/format.h>

#include "readout/ArchiveCsv.h"
#include "readout/PlcTime.h"
#include "testsupport/TempDir.h"
#include "ui/ArchiveChartView.h"
#include "ui/ArchiveViewDlg.h"

using namespace quillon;
using namespace quillon::ui;

namespace {

const std::string kHeader =
    ";Popis:;;Teplo;Elektřina;Elektřina\n"
    ";Jednotky:;;kWh;kWh;kWh\n"
    ";Adresa:;;1;3;4\n"
    ";Seriove c.:;;111;333;444\n"
    ";C. kanalu:;;0;0;0\n"
    ";Format:;;0x4|4|0.01;0x4|4|0.01;0x4|4|1\n"
    ";ArchOrd:;;1;2;3\n"
    "id;datum;cas;;;\n";

struct Row {
    unsigned id;
    std::uint32_t time;
    std::string values;  // "a;b;c"
};

std::string Csv(const std::vector<Row>& rows) {
    std::string text = kHeader;
    for (const Row& r : rows) text += DataRowPrefix(static_cast<std::uint16_t>(r.id), r.time, ";") + ";" + r.values + "\n";
    return text;
}

// Every 15 minutes from `start`, IDs from `id`, the same values.
void Add(std::vector<Row>& rows, unsigned id, std::uint32_t start, int count, const std::string& values) {
    for (int i = 0; i < count; ++i) rows.push_back({id + i, start + 900u * i, values});
}

bool Open(CArchiveViewDlg& viewer, const std::filesystem::path& csv) {
    viewer.resize(1100, 760);
    viewer.show();
    QSignalSpy done(&viewer, &CArchiveViewDlg::loaded);
    viewer.Open(QString::fromStdString(csv.string()));
    return done.wait(10000) || !done.isEmpty();
}

QImage Render(CArchiveChartView* chart) {
    test::TempDir dir;
    const QString png = QString::fromStdString((dir / "c.png").string());
    if (!chart->ExportPng(png)) return {};
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// The first series' colour (a blue) at this pixel.
bool Blue(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return c.blue() > 120 && c.red() < 140 && c.blue() - c.red() > 60;
}

// The red of a gap's shade over the white plot.
bool GapShade(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return c.red() > 225 && c.green() > 170 && c.green() < 225 && std::abs(c.green() - c.blue()) < 8 && c.red() - c.green() > 20;
}

}  // namespace

class ArchiveChartTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // 29.03.2026 has no 02:00–03:00 in Prague; the PLC's clock has it, and the chart shows it
    // evenly, labelled as the PLC wrote it.
    void PlcTimeIsDrawnWithoutTheZonesSummerTime() {
        test::ScopedEnv zone("TZ", "Europe/Prague");
        tzset();
        test::TempDir dir;
        std::vector<Row> rows;
        const std::uint32_t start = MakePlcTime(2026, 3, 29, 0, 0, 0);
        Add(rows, 1, start, 21, "1;2;3");
        CArchiveViewDlg viewer;
        QVERIFY(Open(viewer, dir.Write("dst.csv", Csv(rows))));
        CArchiveChartView* chart = viewer.Chart();
        const double step = chart->XOf(start + 900) - chart->XOf(start);
        QVERIFY(step > 10);
        for (const Row& r : rows) QVERIFY(std::abs(chart->XOf(r.time) - chart->XOf(start) - step * (r.time - start) / 900) < 1e-6);
        QVERIFY(chart->TimeLabels().contains(QStringLiteral("02:00")));
        QVERIFY(chart->TimeLabels().contains(QStringLiteral("03:00")));
        const std::uint32_t half = start + 2 * 3600 + 1800;
        QTest::mouseMove(chart, QPoint(static_cast<int>(chart->XOf(half)), static_cast<int>(chart->PlotArea().center().y())));
        QCOMPARE(chart->CrosshairLines().value(0), QStringLiteral("29.03.2026 02:30:00"));
        QVERIFY(chart->Title().contains(QStringLiteral("29.03.2026 00:00:00 – 29.03.2026 05:00:00 (čas PLC)")));
    }

    // A flat line before and after a gap of missing records, then the clock set back one hour with
    // higher values: no line crosses the gap, none leads back in time.
    void LinesBreakAtGapsAndWhereTimeGoesBack() {
        test::TempDir dir;
        std::vector<Row> rows;
        const std::uint32_t start = MakePlcTime(2026, 1, 1, 0, 0, 0);
        Add(rows, 1, start, 9, "10;10;10");                      // 00:00–02:00
        Add(rows, 20, start + 6 * 3600, 9, "10;10;10");          // 06:00–08:00, IDs 10–19 missing
        Add(rows, 29, start + 7 * 3600, 9, "20;20;20");          // back to 07:00–09:00
        CArchiveViewDlg viewer;
        QVERIFY(Open(viewer, dir.Write("gaps.csv", Csv(rows))));
        viewer.Columns()->item(1)->setCheckState(Qt::Unchecked);
        viewer.Columns()->item(2)->setCheckState(Qt::Unchecked);
        CArchiveChartView* chart = viewer.Chart();
        QCOMPARE(chart->SeriesNames().size(), 1);
        QCOMPARE(chart->PointCount(), 27);  // every row, those after the clock went back too
        const QImage image = Render(chart);
        QVERIFY(!image.isNull());
        // Where the flat line would run across the gap (the line is 1.5 px, so look at 3 rows).
        const int y10 = [&] {
            for (int y = static_cast<int>(chart->PlotArea().top()); y < chart->PlotArea().bottom(); ++y)
                if (Blue(image, static_cast<int>(chart->XOf(start + 3600 + 450)), y)) return y;  // between two markers
            return -1;
        }();
        QVERIFY(y10 > 0);
        for (std::uint32_t t = start + 2 * 3600 + 600; t < start + 6 * 3600 - 600; t += 300)
            for (int dy = -1; dy <= 1; ++dy) QVERIFY2(!Blue(image, static_cast<int>(chart->XOf(t)), y10 + dy), qPrintable(view::FormatViewTime(t).c_str()));
        // Between the values 10 and 20, where a line from 08:00 back to 07:00 would pass.
        const int yMid = static_cast<int>(chart->PlotArea().top() + chart->PlotArea().height() / 2);
        for (std::uint32_t t = start + 7 * 3600 + 300; t < start + 8 * 3600 - 300; t += 120)
            QVERIFY2(!Blue(image, static_cast<int>(chart->XOf(t)), yMid), qPrintable(view::FormatViewTime(t).c_str()));
        // The gaps are shaded inside the plot and nowhere else, also when one lies at the edge.
        chart->SetRange(start + 2 * 3600 + 1800, start + 9 * 3600);
        const QImage edge = Render(chart);
        const QRect plot = chart->PlotArea().toAlignedRect().adjusted(-1, -1, 1, 1);
        bool inside = false;
        for (int y = 0; y < edge.height(); ++y)
            for (int x = 0; x < edge.width(); ++x)
                if (GapShade(edge, x, y)) {
                    QVERIFY2(plot.contains(x, y), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                    inside = true;
                }
        QVERIFY(inside);
    }

    void AnEmptyArchiveShowsNoMadeUpTimesAndTheRangeStaysNearTheData() {
        test::TempDir dir;
        CArchiveViewDlg empty;
        QVERIFY(Open(empty, dir.Write("empty.csv", kHeader)));
        QVERIFY(empty.Chart()->TimeLabels().isEmpty());
        QVERIFY(!Render(empty.Chart()).isNull());

        std::vector<Row> rows;
        const std::uint32_t start = MakePlcTime(2026, 1, 1, 0, 0, 0);
        Add(rows, 1, start, 97, "1;2;3");  // one day
        CArchiveViewDlg viewer;
        QVERIFY(Open(viewer, dir.Write("day.csv", Csv(rows))));
        CArchiveChartView* chart = viewer.Chart();
        const std::uint32_t end = start + 86400, margin = 86400 / 20;
        for (int i = 0; i < 50; ++i) chart->Pan(1.0);
        QVERIFY(chart->To() <= end + margin && chart->From() < end);
        for (int i = 0; i < 50; ++i) chart->Pan(-1.0);
        QVERIFY(chart->From() >= start - margin && chart->To() > start);
        for (int i = 0; i < 20; ++i) chart->Zoom(4.0);
        QVERIFY(chart->To() - chart->From() <= 86400 + 2 * margin);
        for (int i = 0; i < 40; ++i) chart->Zoom(0.1);
        QCOMPARE(chart->To() - chart->From(), 60u);
    }

    void AxesLegendAndCrosshair() {
        test::TempDir dir;
        std::vector<Row> rows;
        const std::uint32_t start = MakePlcTime(2026, 1, 1, 0, 0, 0);
        // A 13-digit counter, a small one and a big one of the same unit.
        for (unsigned i = 0; i < 8; ++i)
            rows.push_back({i, start + 900 * i, fmt::format("12,{}5;{};{}", i, 4343450123456ull + 25000 * i, 900000 + 1000 * i)});
        CArchiveViewDlg viewer;
        QVERIFY(Open(viewer, dir.Write("axes.csv", Csv(rows))));
        CArchiveChartView* chart = viewer.Chart();
        QCOMPARE(chart->SeriesNames().size(), 3);
        QCOMPARE(chart->ValueAxisCount(), 3);  // one per series: the kWh series do not share one
        // The counter's ticks: round, distinct, with comma, the offset once in the title.
        const QStringList labels = chart->AxisLabels(1);
        QVERIFY(labels.size() >= 3);
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
        QVERIFY(chart->AxisTitle(1).startsWith(QStringLiteral("+4 343 450 ")));
        QVERIFY(!labels.join(QString()).contains(QLatin1Char('e')));
        QCOMPARE(chart->AxisLabels(0).value(0).contains(QLatin1Char(',')), true);
        // One axis per unit on request.
        viewer.AxisPerSeries()->setChecked(false);
        QCOMPARE(chart->ValueAxisCount(), 1);
        viewer.AxisPerSeries()->setChecked(true);
        // A click on the legend hides a series and its axis; another shows it again.
        const int points = chart->PointCount();
        QTest::mouseClick(chart, Qt::LeftButton, {}, chart->LegendEntry(1).center());
        QVERIFY(!chart->SeriesVisible(1));
        QCOMPARE(chart->ValueAxisCount(), 2);
        QVERIFY(chart->PointCount() < points);
        // The crosshair names the row's time and each visible series' value.
        const std::uint32_t t = start + 900 * 3;
        QTest::mouseMove(chart, QPoint(static_cast<int>(chart->XOf(t)) + 2, static_cast<int>(chart->PlotArea().center().y())));
        QCOMPARE(chart->CrosshairLines(),
                 QStringList({QStringLiteral("01.01.2026 00:45:00"), QStringLiteral("1 [kWh]: Teplo (adr. 1, v.č. 111): 12,35 kWh"),
                              QStringLiteral("3 [kWh]: Elektřina (adr. 4, v.č. 444): 903000 kWh")}));
        QTest::mouseClick(chart, Qt::LeftButton, {}, chart->LegendEntry(1).center());
        QVERIFY(chart->SeriesVisible(1));
        QCOMPARE(chart->PointCount(), points);
    }

    // Counters as consumption bars: per record and per day; a counter that went down is named in
    // the crosshair; a temperature stays a line.
    void ConsumptionView() {
        test::TempDir dir;
        const std::uint32_t start = MakePlcTime(2026, 1, 1, 12, 0, 0);
        std::string text = kHeader;
        text.replace(text.find(";Jednotky:;;kWh;kWh;kWh"), 23, ";Jednotky:;;kWh;°C;m3");
        const char* values[] = {"100;50;7", "110;51;8", "125;52;9", "5;53;10", "15;54;11", "40;55;12"};
        for (unsigned i = 0; i < 6; ++i) text += DataRowPrefix(static_cast<std::uint16_t>(i), start + 6 * 3600 * i, ";") + ";" + values[i] + "\n";
        CArchiveViewDlg viewer;
        QVERIFY(Open(viewer, dir.Write("c.csv", text)));
        CArchiveChartView* chart = viewer.Chart();
        QCOMPARE(chart->PointCount(), 18);
        viewer.CounterView()->setCurrentIndex(1);  // per record
        QCOMPARE(chart->Consumption(), std::optional(view::ConsumptionPeriod::Record));
        QCOMPARE(chart->PointCount(), 5 + 6 + 5);  // five bars, the temperature's six points, five bars
        QCOMPARE(chart->AxisTitle(0), QStringLiteral("kWh za záznam"));
        const std::uint32_t inReset = start + 6 * 3600 * 3 - 600;
        QTest::mouseMove(chart, QPoint(static_cast<int>(chart->XOf(inReset)), static_cast<int>(chart->PlotArea().center().y())));
        QVERIFY(chart->CrosshairLines().value(1).contains(QStringLiteral("počitadlo kleslo")));
        QVERIFY(chart->CrosshairLines().value(1).startsWith(QStringLiteral("1 [kWh]: Teplo (adr. 1, v.č. 111): 0 kWh za záznam")));
        viewer.CounterView()->setCurrentIndex(2);  // per day: 1.1. (from 12:00) and 2.1.
        QCOMPARE(chart->PointCount(), 2 + 6 + 2);
        QVERIFY(!Render(chart).isNull());
        viewer.CounterView()->setCurrentIndex(0);
        QCOMPARE(chart->PointCount(), 18);
    }

    // A cell that is no number is listed after the gaps; picking it goes to its row.
    void AProblemPickedGoesToItsRow() {
        test::TempDir dir;
        std::vector<Row> rows;
        const std::uint32_t start = MakePlcTime(2026, 1, 1, 0, 0, 0);
        Add(rows, 1, start, 40, "1;2;3");
        rows[30].values = "1;abc;3";
        CArchiveViewDlg viewer;
        QVERIFY(Open(viewer, dir.Write("p.csv", Csv(rows))));
        QCOMPARE(viewer.Gaps()->count(), 1);
        QVERIFY(viewer.Gaps()->item(0)->text().startsWith(QStringLiteral("řádek 39, sloupec 5")));
        viewer.Gaps()->setCurrentRow(0);
        QCOMPARE(viewer.Table()->currentIndex().row(), 30);
        QVERIFY(viewer.Chart()->From() < start + 30 * 900 && viewer.Chart()->To() > start + 30 * 900);
        QVERIFY(viewer.Chart()->To() - viewer.Chart()->From() < 40 * 900);
    }

    // A second archive over the first: the time axis spans both, its ticked columns are those
    // ticked for the first, marked "[2]", and the crosshair reads them.
    void SecondArchiveOverTheFirst() {
        test::TempDir dir;
        const std::uint32_t start = MakePlcTime(2026, 1, 1, 0, 0, 0);
        std::vector<Row> before, after;
        Add(before, 1, start, 9, "1;2;3");
        Add(after, 1, start + 3 * 3600, 9, "5;6;7");  // a new meter: IDs from 1 again, later times
        CArchiveViewDlg viewer;
        QVERIFY(Open(viewer, dir.Write("before.csv", Csv(before))));
        viewer.Columns()->item(2)->setCheckState(Qt::Unchecked);
        QSignalSpy overlay(&viewer, &CArchiveViewDlg::overlayLoaded);
        viewer.OpenOverlay(QString::fromStdString((dir.Write("after.csv", Csv(after))).string()));
        QVERIFY(overlay.wait(10000) || !overlay.isEmpty());
        CArchiveChartView* chart = viewer.Chart();
        QCOMPARE(chart->SeriesNames(),
                 QStringList({QStringLiteral("1 [kWh]: Teplo (adr. 1, v.č. 111)"), QStringLiteral("2 [kWh]: Elektřina (adr. 3, v.č. 333)"),
                              QStringLiteral("[2] 1 [kWh]: Teplo (adr. 1, v.č. 111)"),
                              QStringLiteral("[2] 2 [kWh]: Elektřina (adr. 3, v.č. 333)")}));
        QCOMPARE(chart->From(), start);
        QCOMPARE(chart->To(), start + 5 * 3600);
        QVERIFY(chart->Title().startsWith(QStringLiteral("before.csv + [2] after.csv")));
        QTest::mouseMove(chart, QPoint(static_cast<int>(chart->XOf(start + 4 * 3600)), static_cast<int>(chart->PlotArea().center().y())));
        // Only the second archive has rows there: the first one's lines end at 02:00.
        QCOMPARE(chart->CrosshairLines(),
                 QStringList({QStringLiteral("01.01.2026 04:00:00"), QStringLiteral("[2] 1 [kWh]: Teplo (adr. 1, v.č. 111): 5 kWh"),
                              QStringLiteral("[2] 2 [kWh]: Elektřina (adr. 3, v.č. 333): 6 kWh")}));
        // The table stays the first archive's.
        QCOMPARE(viewer.Table()->model()->rowCount(), 9);
        // Opening another first archive takes the second away.
        QVERIFY(Open(viewer, dir / "after.csv"));
        QCOMPARE(chart->SeriesNames().size(), 3);
        QVERIFY(!viewer.Overlay());
    }

    void HistoryChartTableLinkAndCsv() {
        test::TempDir dir;
        std::vector<Row> rows;
        const std::uint32_t start = MakePlcTime(2026, 1, 1, 0, 0, 0);
        Add(rows, 1, start, 97, "1,5;2;3");
        CArchiveViewDlg viewer;
        QVERIFY(Open(viewer, dir.Write("h.csv", Csv(rows))));
        CArchiveChartView* chart = viewer.Chart();
        const auto all = std::pair(chart->From(), chart->To());
        QVERIFY(!chart->CanGoBack());
        chart->SetRange(start + 3600, start + 7200);
        chart->SetRange(start + 4000, start + 5000);
        QVERIFY(viewer.BackButton()->isEnabled());
        QTest::keyClick(chart, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(std::pair(chart->From(), chart->To()), std::pair(start + 3600, start + 7200));
        QVERIFY(viewer.ForwardButton()->isEnabled());
        QTest::keyClick(chart, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(std::pair(chart->From(), chart->To()), std::pair(start + 4000, start + 5000));
        QVERIFY(chart->Back() && chart->Back());
        QCOMPARE(std::pair(chart->From(), chart->To()), all);
        QVERIFY(!chart->Back());
        // A click on a point picks its row; picked rows mark their span on the chart.
        chart->SetRange(start, start + 4 * 3600);
        viewer.Columns()->item(1)->setCheckState(Qt::Unchecked);
        viewer.Columns()->item(2)->setCheckState(Qt::Unchecked);
        const QPoint at(static_cast<int>(chart->XOf(start + 900 * 5)), static_cast<int>(chart->PlotArea().center().y()));
        QTest::mouseClick(chart, Qt::LeftButton, {}, at);
        // The single series is flat: the point is at the plot's middle height.
        QCOMPARE(viewer.Table()->currentIndex().row(), 5);
        viewer.Table()->selectionModel()->select(viewer.Table()->model()->index(7, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(chart->Highlight(), std::optional(std::pair(start + 900 * 5, start + 900 * 7)));
        // Ctrl+C copies the picked rows; the shown span saves as CSV.
        QApplication::clipboard()->clear();
        QTest::keyClick(viewer.Table(), Qt::Key_C, Qt::ControlModifier);
        const QString header = QStringLiteral("ID;Datum;Čas;1 [kWh]: Teplo (adr. 1, v.č. 111);2 [kWh]: Elektřina (adr. 3, v.č. 333);"
                                              "3 [kWh]: Elektřina (adr. 4, v.č. 444)\n");
        QCOMPARE(QApplication::clipboard()->text(),
                 header + QStringLiteral("06;01.01.2026;01:15:00;1,5;2;3\n08;01.01.2026;01:45:00;1,5;2;3\n"));
        chart->SetRange(start + 900 * 95, start + 900 * 96);
        QVERIFY(viewer.ExportSpan(QString::fromStdString((dir / "span.csv").string())));
        QCOMPARE(QString::fromStdString(test::ReadFile(dir / "span.csv")),
                 QString::fromUtf8("\xEF\xBB\xBF") + header +
                     QStringLiteral("96;01.01.2026;23:45:00;1,5;2;3\n97;02.01.2026;00:00:00;1,5;2;3\n"));
    }
};

QTEST_MAIN(ArchiveChartTest)
#include "ArchiveChartTest.moc"
