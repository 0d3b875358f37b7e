// The program from its windows, against the simulated PLC on 127.0.0.1: an upload and read-outs
// started with the main window's buttons and answered in the real dialogs, closing during a
// read-out, and the main window staying responsive while a read-out copies a large CSV file.

#include <chrono>
#include <ctime>
#include <fstream>
#include <set>

#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <fmt/format.h>

#include "ModalScript.h"
#include "app/AddArchive.h"
#include "config/ArchiveTimes.h"
#include "config/RecordCount.h"
#include "config/ValueSelection.h"
#include "sim/PlcSim.h"
#include "testsupport/ScriptedPrompter.h"
#include "testsupport/TempDir.h"
#include "ui/AppDlg.h"
#include "ui/DlgDruvMeterInfo.h"
#include "ui/DlgProgress.h"

using namespace quillon;
using namespace quillon::ui;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kStart = 1767225600;  // 01.01.2026 00:00:00

// std::getline strips the line ends, so the count equals the number of lines in the file.
std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// An archive settings file with one archive of every value each 15 minutes, and its CSV file.
bool MakeSettings(const fs::path& arcm, const fs::path& csv, unsigned records) {
    test::CScriptedPrompter p;
    CAppState app(p);
    app.appSettings.csvDelim = ";";
    app.appSettings.decimalLocale = -1;
    p.onSelectValues = [](ValueSelectionRequest& r) {
        // Every item that can be selected and is enabled gets inUse 1, and the rest get 0.
        for (const SelectableItem& item : SelectableItems(*r.datas)) item.data->inUse = item.enabled ? 1 : 0;
        return true;
    };
    p.onRecordCount = [records](RecordCountRequest& r) {
        r.enteredText = std::to_string(records);
        return true;
    };
    p.onArchiveTimes = [](ArchiveTimesRequest& t) {
        // The archive starts on 01.01.2026 with a 15-minute interval. It is the date kStart stands
        // for.
        t.year = 2026, t.month = 1, t.day = 1;
        t.intervalMinutes = 15, t.intervalHours = 0;
        std::string error;
        return EncodeArchiveTimes(t, error);
    };
    // The three file answers are the archive settings file, the example meter description from the
    // source tree, and the CSV file.
    p.fileAnswers = {arcm, fs::path(QUILLON_SOURCE_DIR) / "examples" / "meters.mmbc", csv};
    return AddArchive(app);
}

struct Plc {
    plcsim::PlcSim sim{plcsim::FamilyConfig("ordinary")};
    Plc() {
        sim.Start();
        // The simulated clock starts one second before kStart. Advancing it by 6 × 3600 + 1
        // seconds then lands exactly on 06:00, which gives records at 00:00, 00:15 and so on up to
        // 06:00: 24 steps plus the first, 25 records.
        sim.SetClock(kStart - 1);
    }
};

}  // namespace

class MainWindowE2eTest : public QObject {
    Q_OBJECT

    test::TempDir dir;
    std::unique_ptr<test::ScopedDataHome> home;

    // Uploads `arcm` from the main window and answers its windows.
    void UploadFromWindows(CAppDlg& w, Plc& plc, const fs::path& arcm) {
        auto& cs = w.State().connectSettings;
        cs.Type = ConnectSettings::TypeTcp;
        cs.tcpIP = "127.0.0.1";
        cs.tcpPortNumber = plc.sim.Port();
        // The port is kept both as a number and as text, in tcpPort and in tcpService.
        cs.tcpPort = cs.tcpService = std::to_string(plc.sim.Port());
        uitest::ModalScript script;
        // The handler types the path into the dialog's own field and then queues accept, so that
        // accept runs from the dialog's event loop after the handler returns.
        script.On<QFileDialog>([&](QFileDialog& d) {
            // Typed into the dialog's file name field, as a user would.
            auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(QString::fromStdString(arcm.string()));
            QMetaObject::invokeMethod(&d, "accept", Qt::QueuedConnection);
        });
        QTest::mouseClick(w.Button(CAppDlg::IdUpload), Qt::LeftButton);
        QVERIFY(w.TaskRunning());
        // While the upload runs, all five task buttons must be disabled.
        for (int id : {CAppDlg::IdAddArchive, CAppDlg::IdCfgText, CAppDlg::IdUpload, CAppDlg::IdReadout, CAppDlg::IdChanges})
            QVERIFY(!w.Button(id)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!w.TaskRunning(), 20000);
        QVERIFY(script.Done());
        // The last message of the run reports that writing the archive settings is complete.
        QCOMPARE(script.messages.back(), QStringLiteral("Zápis nastavení archivu dokončen."));
        QVERIFY(w.Button(CAppDlg::IdReadout)->isEnabled());
    }

    // A main window whose control file reads `csv` from the PLC, after uploading `arcm` from it.
    std::unique_ptr<CAppDlg> WindowWithArchive(Plc& plc, const fs::path& arcm, const fs::path& csv) {
        // The control file is named after the CSV. It has a TZ8-MBUS section, a TCP connection to
        // the simulator's port, and entry 1 naming the CSV.
        const fs::path cfg = dir.Write(csv.stem().string() + ".cfg",
                                       fmt::format("[TZ8-MBUS]\n-connection TCP 127.0.0.1:{} 0\n1=\"{}\"\n",
                                                   plc.sim.Port(), csv.string()));
        auto w = std::make_unique<CAppDlg>(cfg.string());
        w->State().appSettings.csvDelim = ";";
        w->State().appSettings.decimalLocale = -1;
        w->State().flashSettleMs = 0;
        w->State().pauseSettleMs = 0;
        w->show();
        UploadFromWindows(*w, plc, arcm);
        return w;
    }

private Q_SLOTS:
    void init() { home = std::make_unique<test::ScopedDataHome>(); }
    void cleanup() { home.reset(); }

    void uploadAndReadOutFromWindows() {
        const fs::path arcm = dir / "demo.arcm", csv = dir / "heat.csv";
        QVERIFY(MakeSettings(arcm, csv, 300));
        // headerRows is the number of lines AddArchive wrote before any record, which lets the
        // later counts measure records only.
        const std::size_t headerRows = Lines(csv).size();
        Plc plc;

        // This control file has the -archsel line, so the read-out opens the meter overview first.
        const fs::path cfg = dir.Write("r.cfg", fmt::format("[TZ8-MBUS]\n-connection TCP 127.0.0.1:{} 0\n-archsel\n1=\"{}\"\n",
                                                            plc.sim.Port(), csv.string()));
        CAppDlg w(cfg.string());
        w.State().appSettings.csvDelim = ";";
        w.State().appSettings.decimalLocale = -1;
        w.State().flashSettleMs = 0;
        w.State().pauseSettleMs = 0;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.StatusLine()->text().isEmpty() && w.ArchiveCounter()->text().isEmpty());

        UploadFromWindows(w, plc, arcm);
        plc.sim.AdvanceClock(6 * 3600 + 1);  // 25 records: 00:00 .. 06:00

        // The read-out with the meter overview (the control file lets the user choose).
        auto script = std::make_unique<uitest::ModalScript>();
        QString overview;
        script->On<CDlgDruvMeterInfo>([&](CDlgDruvMeterInfo& d) {
            overview = d.Edit()->toPlainText();
            // The overview's values option must be hidden.
            QVERIFY(d.ValuesRadio()->isHidden());
            d.GoButton()->click();
        });
        QTest::mouseClick(w.Button(CAppDlg::IdReadout), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.TaskRunning(), 20000);
        QVERIFY2(script->Done(), qPrintable(script->messages.join(QLatin1Char('|'))));
        QCOMPARE(script->messages, QStringList{QStringLiteral("Uložení dat archivu probehlo v pořádku.")});
        script.reset();
        // The overview must report 25 records, with IDs 0 to 24.
        QVERIFY2(overview.contains(QStringLiteral("Dostupných záznamů hodnot: 25 (záznamy s ID 0 až 24)")),
                 qPrintable(overview));
        auto lines = Lines(csv);
        QCOMPARE(lines.size(), headerRows + 25);
        // "24;01.01.2026;06:00:00;" is 23 characters: ID 24, then kStart plus 24 × 15 minutes.
        QCOMPARE(lines.back().substr(0, 23), std::string("24;01.01.2026;06:00:00;"));
        // The main window as the run leaves it.
        QVERIFY(w.StatusLine()->text().isEmpty());
        QVERIFY(w.ArchiveCounter()->text().isEmpty());
        // The progress bar must not be left in its error state.
        QVERIFY(!w.ProgressBar()->property("errorState").toBool());

        // Later, without the choice: only the new records, and the summary message.
        plc.sim.AdvanceClock(3600);
        // This control file has no -archsel line, so the second read-out shows no overview and
        // only the final message.
        w.State().controlFilePath =
            dir.Write("r2.cfg", fmt::format("[TZ8-MBUS]\n-connection TCP 127.0.0.1:{} 0\n1=\"{}\"\n", plc.sim.Port(),
                                            csv.string()))
                .string();
        uitest::ModalScript second;
        second.Press(QStringLiteral("OK"));
        QTest::mouseClick(w.Button(CAppDlg::IdReadout), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.TaskRunning(), 20000);
        QVERIFY(second.Done());
        QCOMPARE(second.messages, QStringList{QStringLiteral("Vyčítání archivu ukončeno, nové záznamy uloženy.")});
        lines = Lines(csv);
        QCOMPARE(lines.size(), headerRows + 29);
        std::set<std::string> ids;
        for (std::size_t i = headerRows; i < lines.size(); ++i) ids.insert(lines[i].substr(0, lines[i].find(';')));
        // 29 distinct IDs in 29 lines means no record was appended twice.
        QCOMPARE(ids.size(), std::size_t{29});  // none repeated
    }

    void closingDuringAReadOutAsksAndStopsCleanly() {
        const fs::path arcm = dir / "c.arcm", csv = dir / "c.csv";
        QVERIFY(MakeSettings(arcm, csv, 300));
        Plc plc;
        auto window = WindowWithArchive(plc, arcm, csv);
        CAppDlg& w = *window;
        plc.sim.AdvanceClock(6 * 3600 + 1);
        const std::string before = test::ReadFile(csv);

        // The "delay" fault slows the simulator's answers, so the read-out is still communicating
        // when close is called.
        plc.sim.AddFault("delay:100");  // a slow PLC: the read-out is still talking when we close
        QTest::mouseClick(w.Button(CAppDlg::IdReadout), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.State().communicating.load(), 5000);
        // "Ne" (here: Alt+F4 on the question, which counts as "Ne") keeps the window and the task.
        {
            uitest::ModalScript no;
            no.On<CDialogPictTxtBtn>([&](CDialogPictTxtBtn& d) {
                no.messages << d.text;
                // The question is closed rather than answered, and the main window must treat that
                // as "Ne".
                d.close();
            });
            w.close();
            QCOMPARE(no.messages, QStringList{QStringLiteral("Probíhá komunikace s automatem, opravdu zavřít ?")});
        }
        QVERIFY(w.isVisible());
        QVERIFY(w.TaskRunning());
        // After "Ne", stopRequest must still be 0.
        QCOMPARE(w.State().stopRequest.load(), 0);
        {
            uitest::ModalScript yes;
            yes.Press(QStringLiteral("Ano"));
            w.close();
            QVERIFY(yes.Done());
        }
        // "Ano" must set stopRequest to 1 while the task keeps running.
        QCOMPARE(w.State().stopRequest.load(), 1);
        // This script is created after "Ano", so any message the stopping run shows is recorded,
        // and none is allowed.
        uitest::ModalScript after;  // whatever the stopping run still says
        QTRY_VERIFY_WITH_TIMEOUT(!w.TaskRunning(), 10000);
        QVERIFY2(after.messages.isEmpty(), qPrintable(after.messages.join(QLatin1Char('|'))));
        QTRY_VERIFY(!w.isVisible());  // closed once the task had ended
        plc.sim.ClearFaults();
        // Nothing half-written: the file is as it was, or has every record of the job once.
        const auto lines = Lines(csv);
        // `old` counts the line ends in the file as it was before the read-out.
        const auto old = std::count(before.begin(), before.end(), '\n');
        // The file must be either unchanged or longer by exactly the 25 records the read-out had
        // available.
        QVERIFY2(lines.size() == std::size_t(old) || lines.size() == std::size_t(old + 25), qPrintable(QString::number(lines.size())));
        // No ".new" file may be left beside the CSV.
        QVERIFY(!fs::exists(csv.string() + ".new"));
        // The archive was resumed: its pause bit is clear.
        QCOMPARE(plc.sim.ReadArchiveHeader(0).control & plcsim::ArchiveHeader::kPause, 0);
    }

    void staysResponsiveWhileAReadOutCopiesALargeFile() {
        const fs::path arcm = dir / "big.arcm", csv = dir / "big.csv";
        QVERIFY(MakeSettings(arcm, csv, 500));
        Plc plc;
        // 300 000 older rows before the records: the read-out copies them all (about 30 MB).
        {
            // The file is rewritten with its header lines first and 300 000 old rows after them.
            // The rows are one minute apart, from 2020, and their IDs wrap at 65536.
            auto lines = Lines(csv);
            std::ofstream out(csv, std::ios::trunc);
            for (const auto& l : lines) out << l << "\n";
            for (int i = 0; i < 300000; ++i) {
                const std::time_t t = 1577836800 + std::time_t{i} * 60;  // from 01.01.2020, a minute apart
                std::tm tm{};
                gmtime_r(&t, &tm);
                out << fmt::format("{};{:02}.{:02}.{};{:02}:{:02}:00;1;2;3;01.01.2020 00:00;5;6;7;8\n", i % 65536,
                                   tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour, tm.tm_min);
            }
        }
        auto window = WindowWithArchive(plc, arcm, csv);
        CAppDlg& w = *window;
        // A whole day of records becomes available.
        plc.sim.AdvanceClock(24 * 3600);

        QElapsedTimer clock;
        qint64 last = 0, longest = 0;
        // The 10 ms timer runs on the window's thread, so the longest time between ticks is the
        // longest time the window could not handle events.
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        uitest::ModalScript script;
        // OK is pressed on the final message so that the run can finish.
        script.Press(QStringLiteral("OK"));
        clock.start();
        beat.start(10);
        QTest::mouseClick(w.Button(CAppDlg::IdReadout), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.TaskRunning(), 60000);
        beat.stop();
        QCOMPARE(script.messages, QStringList{QStringLiteral("Vyčítání archivu ukončeno, nové záznamy uloženy.")});
        qInfo("read-out of 97 records into a CSV of %lld bytes took %lld ms; longest UI stall %lld ms",
              static_cast<long long>(fs::file_size(csv)), static_cast<long long>(clock.elapsed()),
              static_cast<long long>(longest));
        // The window's thread may stall for at most 50 ms while the read-out copies the file.
        QVERIFY2(longest <= 50, qPrintable(QStringLiteral("the UI thread stalled %1 ms").arg(longest)));
    }
};

QTEST_MAIN(MainWindowE2eTest)
#include "MainWindowE2eTest.moc"
