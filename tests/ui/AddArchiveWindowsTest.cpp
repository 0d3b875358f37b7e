// Adding an archive from windows: the value tree's check rules, the archiving times' checks, the
// record count's estimate, and the whole chain through the real windows, compared byte for byte
// with what quillon-cli add-archive writes, then uploaded and read out from the main window.

#include <fstream>

#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>

#include <fmt/format.h>

#include "ModalScript.h"
#include "app/AppSettings.h"
#include "cli/CliApp.h"
#include "sim/PlcSim.h"
#include "testsupport/ScriptedPrompter.h"
#include "testsupport/TempDir.h"
#include "ui/AppDlg.h"
#include "ui/CustomTreeCtrlDlg.h"
#include "ui/DlgArchSelNumRec.h"
#include "ui/DlgArchTimeSetup.h"
#include "ui/EditNumeric.h"
#include "ui/VersatileTreeCtrl.h"

using namespace quillon;
using namespace quillon::ui;
namespace fs = std::filesystem;
using Mode = ArchiveTimesRequest::Mode;

namespace {

// Meter 1: channel 0 with two continuation items; channel 1 not in use, with a continuation
// item in use under it. Meter 2: one channel.
struct Lists {
    // The data items point back at these meters by raw pointer, so meters must live as long as
    // datas.
    CMyPList<_mbus_meterDsc> meters;
    CMyPList<_mbus_dataDsc> datas;
    Lists() {
        for (unsigned address : {1u, 2u}) {
            auto m = std::make_unique<_mbus_meterDsc>();
            m->label = fmt::format("M{}", address);
            m->descriptor[0] = address << 8;
            m->channelCount = 2;
            meters.push_back(std::move(m));
        }
        // Appends a data item for the meter at index meter; items that follow one with the same
        // meter and channel show as its "+4B" continuation items in the tree.
        auto add = [&](int meter, int channel, int inUse, std::uint32_t word) {
            auto d = std::make_unique<_mbus_dataDsc>();
            d->meter = meters[static_cast<std::size_t>(meter)].get();
            d->channel = channel;
            d->inUse = inUse;
            d->descriptor = word;
            d->text = fmt::format("c{}", channel);
            datas.push_back(std::move(d));
        };
        add(0, 0, 1, 4), add(0, 0, 1, 4), add(0, 0, 1, 4);  // 0: channel, 1-2: "+4B"
        add(0, 1, 0, 5), add(0, 1, 1, 5);                    // 3: channel not in use, 4: "+4B" in use
        add(1, 0, 1, 6);                                     // 5
    }
    // inUse of every item in list order, in the form the data rows give it.
    std::vector<int> InUse() const {
        std::vector<int> v;
        for (const auto& d : datas) v.push_back(d->inUse);
        return v;
    }
};

// The table for the marks as they are now, over the items as the dialog saw them when it opened.
QString TableFor(const Lists& now) {
    Lists opened;
    std::vector<SelectableItem> items = SelectableItems(opened.datas);
    // The indexes line up because both Lists build the same items in the same order.
    for (std::size_t i = 0; i < items.size(); ++i) items[i].data = now.datas[i].get();
    return QString::fromStdString(MakeValueTable(items).text).remove(QLatin1Char('\r'));
}

// Builds argv as RunCliCaptured does, but leaves the streams alone and returns only the exit code.
int Cli(std::vector<std::string> args) {
    args.insert(args.begin(), "quillon-cli");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return cli::RunCli(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

class AddArchiveWindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives an action on the tree, whether channel 0 stays expanded, and the expected
    // inUse of all six items afterwards.
    void valueTree_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<std::vector<int>>("inUse");
        QTest::newRow("collapsed channel passes its state on") << "untick 0" << false << std::vector<int>{0, 0, 0, 0, 0, 1};
        QTest::newRow("expanded channel changes alone") << "untick 0" << true << std::vector<int>{0, 1, 1, 0, 0, 1};
        QTest::newRow("a continuation item alone") << "untick 1" << true << std::vector<int>{1, 0, 1, 0, 0, 1};
        QTest::newRow("space toggles the current item") << "space 5" << false << std::vector<int>{1, 1, 1, 0, 0, 0};
        QTest::newRow("menu: clear two selected") << "menu clear 0 5" << false << std::vector<int>{0, 0, 0, 0, 0, 0};
        // Channel 0 is first unticked alone while expanded, leaving 0,1,1; marking items 0 and 5
        // then sets the collapsed channel, which passes the mark on to its continuation items.
        QTest::newRow("menu: item already clear passes it on")
            << "menu mark 0 5 after untick 0 expanded" << false << std::vector<int>{1, 1, 1, 0, 0, 1};
    }
    void valueTree() {
        QFETCH(QString, action);
        QFETCH(bool, expanded);
        QFETCH(std::vector<int>, inUse);
        Lists lists;
        // The request points into lists, so the dialog's ticks go straight into the descriptors'
        // inUse, which the test reads back.
        ValueSelectionRequest request{"dir/meters.mmbc", &lists.meters, &lists.datas};
        CCustomTreeCtrlDlg d(request);
        QVERIFY(d.Filled());
        // The title is the request path's file name without its folder.
        QCOMPARE(d.windowTitle(), QStringLiteral("meters.mmbc"));
        d.show();
        auto* tree = d.Tree();
        auto item = [&](int i) { return d.ItemOf(lists.datas[static_cast<std::size_t>(i)].get()); };
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("\"M1\" Adresa 1  ( Update 0s, DataTout 0s )"));
        QCOMPARE(item(0)->text(0), QStringLiteral("kanál (0) \tc0"));
        QCOMPARE(item(1)->text(0), QStringLiteral("+4B"));
        QCOMPARE(item(1)->toolTip(0), QStringLiteral("Pokračování hodnoty kanálu 0: c0"));
        // Not in use in the configuration: cannot be ticked, also below such a channel item.
        QVERIFY(!CVersatileTreeCtrl::IsItemEnabled(item(3)) && !CVersatileTreeCtrl::IsItemEnabled(item(4)));
        QVERIFY(!CVersatileTreeCtrl::IsChecked(item(4)));
        QCOMPARE(lists.datas[4]->inUse, 0);  // shown unticked: not archived
        // The expand box expands the tree; rows that want channel 0 collapsed close it again
        // afterwards.
        d.ExpandBox()->setChecked(true);
        if (!expanded) item(0)->setExpanded(false);

        const QStringList words = action.split(QLatin1Char(' '));
        if (words[0] == QLatin1String("untick")) {
            item(words[1].toInt())->setCheckState(0, Qt::Unchecked);  // as the user's click does
        } else if (words[0] == QLatin1String("space")) {
            // Space toggles the current item, so the item is made current and the tree gets focus
            // before the key goes to the viewport.
            tree->setCurrentItem(item(words[1].toInt()));
            tree->setFocus();
            QTest::keyClick(tree->viewport(), Qt::Key_Space);
        } else {
            // The "after" row first unticks channel 0 while it is expanded, so it changes alone,
            // then collapses it again.
            if (action.contains(QLatin1String("after"))) {
                item(0)->setExpanded(true);
                item(0)->setCheckState(0, Qt::Unchecked);
                item(0)->setExpanded(false);
            }
            tree->clearSelection();
            item(words[2].toInt())->setSelected(true);
            QCOMPARE(d.MenuEntries().size(), 0);  // one selected item offers nothing
            // With two items selected the menu offers the matching entry; MarkSelected is then
            // called directly instead of opening the menu.
            item(words[3].toInt())->setSelected(true);
            const bool mark = words[1] == QLatin1String("mark");
            QVERIFY(d.MenuEntries().contains(mark ? QStringLiteral("Označit") : QStringLiteral("Zrušit označení")));
            d.MarkSelected(mark);
        }
        QCOMPARE(lists.InUse(), inUse);
        // The tree shows what the descriptors hold, and the table follows once the clicks settle.
        for (std::size_t i = 0; i < lists.datas.size(); ++i)
            if (CVersatileTreeCtrl::IsItemEnabled(item(static_cast<int>(i))))
                QCOMPARE(CVersatileTreeCtrl::IsChecked(item(static_cast<int>(i))), inUse[i] != 0);
        // Polled for up to 2000 ms and compared with the table TableFor builds from the same live
        // descriptors.
        QTRY_COMPARE_WITH_TIMEOUT(d.Table()->toPlainText(), TableFor(lists), 2000);
    }

    // The mouse as the user uses it on the tree: a double-click in a check box toggles it once
    // and does not expand; a disabled item can be collapsed, not expanded.
    void treeMouse() {
        CVersatileTreeCtrl tree;
        // off and its child differ from on only in two flags, and form the disabled branch the
        // test then collapses and expands.
        QTreeWidgetItem* on = tree.InsertItem(nullptr, QStringLiteral("kanál (0)"), true, true, true, false);
        tree.InsertItem(on, QStringLiteral("+4B"), true, true, true, false);
        QTreeWidgetItem* off = tree.InsertItem(nullptr, QStringLiteral("kanál (1)"), true, false, false, false);
        tree.InsertItem(off, QStringLiteral("+4B"), true, false, false, false);
        int toggles = 0;
        // Counts only signals whose reason is UserToggle, so a second toggle from the double-click
        // would show as 2.
        connect(&tree, &CVersatileTreeCtrl::checkChanged, &tree, [&](QTreeWidgetItem*, bool, int reason) {
            toggles += reason == CVersatileTreeCtrl::UserToggle;
        });
        tree.resize(300, 200);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));

        // A null centre would mean no box rectangle was found for the item, and the clicks would
        // miss it.
        const QPoint box = tree.CheckBoxRect(on).center();
        QVERIFY(!box.isNull());
        // What the system sends for a double-click: press, release, double-click, release.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, box);
        // Built by hand and sent to the viewport at the same point with the same button, as the
        // second event of the sequence.
        QMouseEvent twice(QEvent::MouseButtonDblClick, box, tree.viewport()->mapToGlobal(box), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &twice);
        QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, box);
        // The whole sequence toggles once: on starts ticked and ends unticked, and the
        // double-click does not expand it.
        QCOMPARE(toggles, 1);
        QVERIFY(!CVersatileTreeCtrl::IsChecked(on));
        QVERIFY(!on->isExpanded());

        // The branch sign left of the row.
        auto branch = [&](QTreeWidgetItem* item) {
            // The branch sign sits in the indentation column, so the point is half an indentation
            // left of the row, at its vertical centre.
            const QRect row = tree.visualItemRect(item);
            return QPoint(row.left() - tree.indentation() / 2, row.center().y());
        };
        // off starts collapsed, and neither a click on its branch sign nor a double-click on its
        // row expands it.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, branch(off));
        QVERIFY(!off->isExpanded());
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(off).center());
        QVERIFY(!off->isExpanded());
        tree.expandAll();  // as "Rozbalit strom" does
        QVERIFY(off->isExpanded());
        // Once expanded, the disabled item still collapses from its branch sign.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, branch(off));
        QVERIFY(!off->isExpanded());
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, branch(on));  // an enabled item as ever
        QVERIFY(!on->isExpanded());
        // The second click expands on again, so the enabled item toggles both ways.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, branch(on));
        QVERIFY(on->isExpanded());
    }

    // Clicking into a time field and typing digits replaces the section under the click.
    void timeFieldTakesDigitsAfterAClick() {
        ArchiveTimesRequest r;
        test::CScriptedPrompter p;
        CDlgArchTimeSetup d(r, p);
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        auto* line = d.IntervalTime()->findChild<QLineEdit*>();
        QVERIFY(line);
        line->setCursorPosition(4);  // inside the minutes of "00:00:00"
        // The screen point of the cursor inside the minutes is taken, then the cursor goes back to
        // 0, so only the click itself can put it in the minutes.
        const QPoint minutes = line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        line->setCursorPosition(0);
        QTest::mouseClick(line, Qt::LeftButton, {}, minutes);
        // A short wait lets the click be handled before the typing starts.
        QTest::qWait(20);
        // Typed into whatever has focus, because the click must be what gave the field focus and
        // chose the section.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("15"));
        QCOMPARE(d.IntervalTime()->time(), QTime(0, 15, 0));
    }

    void archiveTimes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("count");      // days, months or weeks by the mode
        QTest::addColumn<QTime>("interval");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<QString>("repDays");
        QTest::addColumn<QTime>("repTime");
        QTest::addColumn<QString>("repCount");
        QTest::addColumn<QString>("message");     // empty: accepted
        QTest::addColumn<QString>("focus");       // the field the message puts the user in
        // rptPar and rptSampPar are the packed values stored in the request on acceptance; refused
        // rows give 0 for both.
        QTest::addColumn<qulonglong>("rptPar");
        QTest::addColumn<qulonglong>("rptSampPar");
        const QTime zero(0, 0, 0);
        // 1073741884 is 2^30 + 60, the same form as the two-week row: 1 << 30 plus the interval in
        // seconds.
        QTest::newRow("one minute") << int(Mode::Interval) << "0" << QTime(0, 1, 0) << false << "0" << zero << "1" << ""
                                    << "" << 1073741884ull << 0ull;
        QTest::newRow("59 seconds") << int(Mode::Interval) << "0" << QTime(0, 0, 59) << false << "0" << zero << "1"
                                    << "Interval archivace nemůže být menší nebo roven 59 sekund." << "interval" << 0ull << 0ull;
        QTest::newRow("zero") << int(Mode::Interval) << "0" << zero << false << "0" << zero << "1"
                              << "Interval archivace je nastaven na 0 sekund." << "interval" << 0ull << 0ull;
        QTest::newRow("days 3x") << int(Mode::Interval) << "3x" << zero << false << "0" << zero << "1"
                                 << "Zadaný počet 'dnů' u intervalu archivace není hodnota z rozsahu 0 až 2190." << "days" << 0ull
                                 << 0ull;
        // 2147483649 is 2^31 plus the count of one month.
        QTest::newRow("one month") << int(Mode::Months) << "1" << zero << false << "0" << zero << "1" << "" << ""
                                   << 2147483649ull << 0ull;
        // Thirty-one repetitions 10 h apart: the count is shifted left by 27 and the 36000 seconds
        // of 10 h are added.
        QTest::newRow("two weeks, 31 x 10 h") << int(Mode::Weeks) << "2" << zero << true << "0" << QTime(10, 0, 0)
                                              << "31" << "" << "" << (1ull << 30) + 1209600 << (31ull << 27) + 36000;
        // 31 × 11 h is 1227600 s, and adding 59 s gives 1227659 s, more than the 1209600 s of two
        // weeks, so the row is refused; at 10 h the total is 1116059 s, which fits.
        QTest::newRow("two weeks, 31 x 11 h") << int(Mode::Weeks) << "2" << zero << true << "0" << QTime(11, 0, 0) << "31"
                                              << "Interval všech zopakování archivace a zvětšený o 59 sekund je delší než "
                                                 "hlavní interval archivace."
                                              << "repCount" << 0ull << 0ull;
        QTest::newRow("32 repetitions") << int(Mode::Weeks) << "2" << zero << true << "0" << QTime(1, 0, 0) << "32"
                                        << "Pocet zopakování archivace není hodnota z rozsahu 1 až 31." << "repCount" << 0ull
                                        << 0ull;
        // The repetition days are checked in the Once mode too while the repeat box is ticked.
        QTest::newRow("repetition days") << int(Mode::Once) << "0" << zero << true << "48" << zero << "1"
                                         << "Pocet dnů intervalu zopakování archivace není hodnota z rozsahu 0 až 47."
                                         << "repDays" << 0ull << 0ull;
        // Once ignores the count and interval fields, so "9x" passes and both packed values stay
        // 0.
        QTest::newRow("once ignores the fields") << int(Mode::Once) << "9x" << zero << false << "0" << zero << "1" << ""
                                                 << "" << 0ull << 0ull;
    }
    void archiveTimes() {
        QFETCH(int, mode);
        QFETCH(QString, count);
        QFETCH(QTime, interval);
        QFETCH(bool, repeat);
        QFETCH(QString, repDays);
        QFETCH(QTime, repTime);
        QFETCH(QString, repCount);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(qulonglong, rptPar);
        QFETCH(qulonglong, rptSampPar);
        ArchiveTimesRequest r;
        test::CScriptedPrompter p;
        CDlgArchTimeSetup d(r, p);
        // Defaults: zero days, one repetition, and repetition days disabled until the repeat box
        // is ticked.
        QCOMPARE(d.Days()->text(), QStringLiteral("0"));
        QCOMPARE(d.RepetitionCount()->text(), QStringLiteral("1"));
        QVERIFY(!d.RepetitionDays()->isEnabled());
        d.StartDate()->setDate(QDate(2026, 1, 1));
        d.StartTime()->setTime(QTime(0, 0, 0));
        // The mode's radio button is checked, then the count goes into that mode's field; Interval
        // and Once use the days field.
        d.ModeButton(static_cast<Mode>(mode))->setChecked(true);
        (mode == int(Mode::Months) ? d.Months() : mode == int(Mode::Weeks) ? d.Weeks() : d.Days())->setText(count);
        d.IntervalTime()->setTime(interval);
        d.RepeatBox()->setChecked(repeat);
        QCOMPARE(d.RepetitionDays()->isEnabled(), repeat);
        d.RepetitionDays()->setText(repDays);
        d.RepetitionTime()->setTime(repTime);
        d.RepetitionCount()->setText(repCount);
        // Runs the checks directly; a refusal shows one message through the prompter and leaves
        // the dialog unaccepted.
        d.OnContinue();
        if (message.isEmpty()) {
            // On failure the first message's text is printed, to show why a row meant to pass was
            // refused.
            QVERIFY2(p.messages.empty(), p.messages.empty() ? "" : p.messages[0].text.c_str());
            QCOMPARE(d.result(), int(QDialog::Accepted));
            // Every accepted row starts at the date and time set above, which Time0 holds as
            // 1767225600.
            QCOMPARE(r.Time0, 1767225600u);
            QCOMPARE(qulonglong(r.RptPar), rptPar);
            QCOMPARE(qulonglong(r.RptSampPar), rptSampPar);
        } else {
            QCOMPARE(p.MessageTexts(), std::vector<std::string>{message.toStdString()});
            QVERIFY(d.result() != QDialog::Accepted);
            QWidget* expected = focus == QLatin1String("interval") ? static_cast<QWidget*>(d.IntervalTime())
                                : focus == QLatin1String("days")   ? d.Days()
                                : focus == QLatin1String("repDays") ? d.RepetitionDays()
                                                                    : d.RepetitionCount();
            // Each refusal puts focus in the field at fault, as the row's focus column names.
            QCOMPARE(d.focusWidget(), expected);
        }
    }

    void recordCountEstimate() {
        // Only the title and the numbers behind the estimate are given; enteredText, the last
        // field, is filled on OK.
        RecordCountRequest r{"Max. počet uložených záznamu", 0, 10, 3, {}};
        CDlgArchSelNumRec d(r);
        QCOMPARE(d.windowTitle(), QStringLiteral("Max. počet uložených záznamu"));
        QCOMPARE(d.Estimate()->text(), QStringLiteral("-- zadej číslo od 1 d 65535 --"));  // empty at first
        d.Edit()->setText(QStringLiteral("1000"));  // updated while typing
        QCOMPARE(d.Estimate()->text(), QStringLiteral("Archivy celkem zaplní:\n26% DATAMEM, 66300 bajtů"));
        // Above 65535, or with a non-digit, the estimate falls back to the prompt text.
        for (const char* bad : {"65536", "12a"}) {
            d.Edit()->setText(QString::fromLatin1(bad));
            QCOMPARE(d.Estimate()->text(), QStringLiteral("-- zadej číslo od 1 d 65535 --"));
        }
        RecordCountRequest full{"", 200000, 1, 5, {}};
        CDlgArchSelNumRec f(full);
        f.Edit()->setText(QStringLiteral("10000"));
        // At 125% the line ends with " !!!", which the 26% line lacks; OK still accepts the count
        // and stores the typed text.
        QCOMPARE(f.Estimate()->text(), QStringLiteral("Archivy celkem zaplní:\n125% DATAMEM, 320000 bajtů !!!"));
        f.OkButton()->click();
        QCOMPARE(full.enteredText, std::string("10000"));
    }

    void wholeChainMatchesTheCommandLine() {
        // Settings go to a fresh data folder, so the window reads the values saved below and not
        // the user's own.
        test::ScopedDataHome home;
        test::TempDir dir;
        test::CScriptedPrompter quiet;
        AppSettings settings;
        // A fixed delimiter and decimal point keep the window's CSV independent of the machine's
        // locale, so it can match the command line's byte for byte.
        settings.delimiterFromSystem = 0;
        settings.csvDelim = ";";
        settings.decimalLocale = LocaleInfo::kPoint;
        QVERIFY(SaveAppSettings(settings, quiet));
        const fs::path mmbc = fs::path(QUILLON_SOURCE_DIR) / "examples" / "meters.mmbc";

        // The command line's archive: every value, 300 records every 15 minutes from 01.01.2026.
        const fs::path cliArcm = dir / "cli" / "demo.arcm", cliCsv = dir / "cli" / "heat.csv";
        fs::create_directories(dir / "cli");
        QCOMPARE(Cli({"add-archive", cliArcm.string(), "--meters", mmbc.string(), "--values", "all", "--records", "300",
                      "--period", "900", "--start", "2026-01-01 00:00:00", "--csv", cliCsv.string()}),
                 0);

        // The same from windows.
        fs::create_directories(dir / "gui");
        const fs::path arcm = dir / "gui" / "demo.arcm", csv = dir / "gui" / "heat.csv";
        CAppDlg w({});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Returns a handler that types the path into the dialog's name field and queues accept, so
        // accept arrives once the dialog's own event loop is running.
        auto typeFile = [](const fs::path& path) {
            return [path](QFileDialog& d) {
                auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                name->setText(QString::fromStdString(path.string()));
                QMetaObject::invokeMethod(&d, "accept", Qt::QueuedConnection);
            };
        };
        // The script gives the expected modal windows and buttons in the order the add-archive
        // flow opens them: the archive file, the meters file, the value tree, the record count
        // twice, the times, the CSV file, then the final OK.
        uitest::ModalScript script;
        script.On<QFileDialog>(typeFile(arcm));
        script.On<QFileDialog>(typeFile(mmbc));
        script.On<CCustomTreeCtrlDlg>([](CCustomTreeCtrlDlg& d) { d.OkButton()->click(); });  // as configured: all
        script.On<CDlgArchSelNumRec>([](CDlgArchSelNumRec& d) {
            d.Edit()->setText(QStringLiteral("0"));  // refused first: "Opravit" opens it again
            d.OkButton()->click();
        });
        // Presses "Opravit" on the message refusing 0 records, which reopens the count dialog.
        script.Press(QStringLiteral("Opravit"));
        script.On<CDlgArchSelNumRec>([](CDlgArchSelNumRec& d) {
            // The reopened dialog starts empty, not with the refused 0.
            QVERIFY(d.Edit()->text().isEmpty());
            d.Edit()->setText(QStringLiteral("300"));
            // What quillon-cli add-archive reports for the same archive.
            QCOMPARE(d.Estimate()->text(), QStringLiteral("Archivy celkem zaplní:\n8% DATAMEM, 20100 bajtů"));
            d.OkButton()->click();
        });
        script.On<CDlgArchTimeSetup>([](CDlgArchTimeSetup& d) {
            // The same start and the same 900-second period as the command line's --start and
            // --period.
            d.StartDate()->setDate(QDate(2026, 1, 1));
            d.StartTime()->setTime(QTime(0, 0, 0));
            d.IntervalTime()->setTime(QTime(0, 15, 0));
            d.ContinueButton()->click();
        });
        script.On<QFileDialog>(typeFile(csv));
        script.Press(QStringLiteral("OK"));
        QTest::mouseClick(w.Button(CAppDlg::IdAddArchive), Qt::LeftButton);
        // The task runs in the background, so the window is polled for up to 20 s until it ends.
        QTRY_VERIFY_WITH_TIMEOUT(!w.TaskRunning(), 20000);
        // On failure the messages seen so far are joined with '|' to show where the script went
        // astray.
        QVERIFY2(script.Done(), qPrintable(script.messages.join(QLatin1Char('|'))));
        QCOMPARE(script.messages.back(), QStringLiteral("Přidání archivu do souboru proběhlo."));
        QCOMPARE(script.messages.front(), QStringLiteral("Počet záznamů musí být hodnota z rozsahu 1 až 65535."));

        // Byte for byte what the command line wrote (the CSV file names its archive file alike).
        QCOMPARE(test::ReadFile(arcm), test::ReadFile(cliArcm));
        QCOMPARE(test::ReadFile(csv), test::ReadFile(cliCsv));

        // Upload it from the main window and read it out.
        plcsim::PlcSim sim{plcsim::FamilyConfig("ordinary")};
        sim.Start();
        // One second before 1767225600, the start given to both archives.
        sim.SetClock(1767225600 - 1);
        auto& cs = w.State().connectSettings;
        cs.Type = ConnectSettings::TypeTcp;
        cs.tcpIP = "127.0.0.1";
        // tcpPortNumber, tcpPort and tcpService all carry the simulator's port, once as a number
        // and twice as text.
        cs.tcpPortNumber = sim.Port();
        cs.tcpPort = cs.tcpService = std::to_string(sim.Port());
        // Settle waits are set to zero so the test does not wait for them.
        w.State().flashSettleMs = 0;
        w.State().pauseSettleMs = 0;
        {
            uitest::ModalScript upload;
            upload.Press(QStringLiteral("Ano"));  // the settings file just made
            upload.Press(QStringLiteral("OK"));
            QTest::mouseClick(w.Button(CAppDlg::IdUpload), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!w.TaskRunning(), 20000);
            QCOMPARE(upload.messages, (QStringList{QStringLiteral("Použít naposled vytvořený souboru s nastavením archivů ?"),
                                                   QStringLiteral("Zápis nastavení archivu dokončen.")}));
        }
        // Moving 3601 s on from one second before the start lands exactly on start + 3600, the
        // last of the five 15-minute points counted below.
        sim.AdvanceClock(3600 + 1);
        // A control file naming the simulator's connection and, as entry 1, the CSV the readout
        // appends to.
        w.State().controlFilePath =
            dir.Write("r.cfg", fmt::format("[TZ8-MBUS]\n-connection TCP 127.0.0.1:{} 0\n1=\"{}\"\n", sim.Port(), csv.string()))
                .string();
        // The lines already in the CSV; the stream is a temporary and closes at the end of the
        // statement.
        const auto rowsBefore = std::count(std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(csv)),
                                           std::istreambuf_iterator<char>(), '\n');
        {
            uitest::ModalScript readout;
            readout.Press(QStringLiteral("OK"));
            QTest::mouseClick(w.Button(CAppDlg::IdReadout), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!w.TaskRunning(), 20000);
            QCOMPARE(readout.messages, QStringList{QStringLiteral("Vyčítání archivu ukončeno, nové záznamy uloženy.")});
        }
        std::ifstream in(csv);
        const auto rows = std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
        QCOMPARE(rows - rowsBefore, 5);  // 00:00, 00:15, 00:30, 00:45, 01:00
    }
};

// Creates the application and runs each private slot as a test, with each _data slot feeding the
// slot of the same name.
QTEST_MAIN(AddArchiveWindowsTest)
#include "AddArchiveWindowsTest.moc"
