// Renders the program's windows into PNG files, for the README and for a look at them without a
// desktop: quillon-screenshots FOLDER (run with QT_QPA_PLATFORM=offscreen). Also writes the
// program icon as quillon.ico for the Windows build.

#include <atomic>
#include <chrono>
#include <thread>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QTimeEdit>
#include <QComboBox>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include "config/MeterConfigCheck.h"
#include "ui/AppDlg.h"
#include "ui/ArchiveChartView.h"
#include "ui/ArchiveViewDlg.h"
#include "ui/CustomTreeCtrlDlg.h"
#include "ui/DlgArchSelNumRec.h"
#include "ui/DlgArchTimeSetup.h"
#include "ui/DialogPictTxtBtn.h"
#include "ui/DlgAppSettings.h"
#include "ui/DlgDispText.h"
#include "ui/DlgDruvMeterInfo.h"
#include "ui/DlgProgress.h"
#include "ui/DlgVrxConnectSettings.h"
#include "ui/Pictures.h"
#include "ui/QtPrompter.h"
#include "ui/EditNumeric.h"
#include "ui/StaticProgress.h"

using namespace quillon;
using namespace quillon::ui;

namespace {

// The window with a plain caption bar drawn over it, as a desktop would frame it.
QImage Framed(QWidget& w) {
    // Showing the window and processing events first lets it lay out and paint before grab()
    // copies it.
    w.show();
    QApplication::processEvents();
    const QPixmap client = w.grab();
    const int bar = 26;
    // The frame adds one pixel left, right and below, plus a 26-pixel caption bar whose top row is
    // the border: a 400×300 client gives a 402×327 image.
    QImage image(client.width() + 2, client.height() + bar + 1, QImage::Format_ARGB32);
    image.fill(QColor(0x5a, 0x6a, 0x7a));
    QPainter p(&image);
    // The bar is filled inside the border, rows 1 to 25, leaving the outer frame colour around it.
    p.fillRect(QRect(1, 1, image.width() - 2, bar - 1), QColor(0x2f, 0x5f, 0x96));
    // A window whose icon is null gets the program icon at 16×16.
    const QPixmap icon = w.windowIcon().isNull() ? ProgramIcon().pixmap(16, 16) : w.windowIcon().pixmap(16, 16);
    p.drawPixmap(6, 5, icon);
    p.setPen(Qt::white);
    QFont f = w.font();
    f.setBold(true);
    p.setFont(f);
    // The title starts at x 28, past the 16-pixel icon drawn at x 6, and is centred vertically in
    // the bar.
    p.drawText(QRect(28, 1, image.width() - 30, bar - 1), Qt::AlignVCenter | Qt::AlignLeft, w.windowTitle());
    // The client is drawn at (1, 26), right under the bar and inside the left border.
    p.drawPixmap(1, bar, client);
    return image;
}

bool Save(QWidget& w, const QDir& dir, const QString& name) {
    return Framed(w).save(dir.filePath(name));
}

// Lets the window's own timers run for `ms` milliseconds.
void LetTimersRun(int ms) {
    QElapsedTimer t;
    t.start();
    // Each round handles events for up to 10 ms and then sleeps 5 ms, so timers fire against real
    // elapsed time until ms have passed.
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(ProgramIcon());
    // The output folder is the first argument, else docs under the working directory; mkpath
    // creates it with any missing parents.
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs"));
    QDir().mkpath(dir.path());
    // Every failed save or load clears ok, which makes the exit code 1, without stopping the
    // remaining shots.
    bool ok = true;

    // The main window opens with no control file, and its status line, archive counter and bar are
    // filled as if a read-out were under way.
    CAppDlg main({});
    main.StatusLine()->setText(QStringLiteral("čtení záznamů archivu..."));
    main.ArchiveCounter()->setText(QStringLiteral("archiv 1/2"));
    main.ProgressBar()->setValue(62);
    ok &= Save(main, dir, QStringLiteral("main-window.png"));
    main.move(0, 0);

    CDialogPictTxtBtn message;
    const QString no = QStringLiteral("Ne");
    ConfigureMessage(message, MsgKind::Warning, QStringLiteral("Probíhá komunikace s automatem, opravdu zavřít ?"),
                     QStringLiteral("Ano"), &no, nullptr, {}, true);
    // Build runs after ConfigureMessage, so the dialog is laid out from those settings before it
    // is grabbed.
    message.Build();
    ok &= Save(message, dir, QStringLiteral("message.png"));
    const struct {
        MsgKind kind;
        const char* name;
        const char* text;
    } samples[] = {{MsgKind::Error, "error", "Chybně zadaná adresa ZERoze."},
                   {MsgKind::Notice, "notice", "Zápis nastavení archivu dokončen."},
                   {MsgKind::Info, "info", "Vyčítání archivu ukončeno, nové záznamy uloženy."}};
    // Each remaining kind gets one single-button message, saved as message-error.png,
    // message-notice.png and message-info.png.
    for (const auto& [kind, name, sample] : samples) {
        CDialogPictTxtBtn m;
        ConfigureMessage(m, kind, QString::fromUtf8(sample), QStringLiteral("OK"), nullptr, nullptr, {}, false);
        m.Build();
        ok &= Save(m, dir, QStringLiteral("message-%1.png").arg(QString::fromLatin1(name)));
    }

    {
        CDlgProgressParam param;
        // Static storage lets the captureless operation read the flag; it holds the operation at
        // 42 percent until the shot is taken.
        static std::atomic<bool> release{false};
        CDlgProgress progress(&main);
        progress.title = QStringLiteral("čtení záznamů archivu...");
        progress.operation = [](CDlgProgressParam* p) {
            p->hwnd->PostPercent(42);
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            p->ok = 1;
        };
        progress.param = &param;
        progress.Open();
        progress.show();
        // Waits at most 50 rounds of about 5 ms for the bar to show the posted 42 percent, then
        // shoots whatever it shows.
        for (int i = 0; i < 50 && progress.Bar()->percent != 42; ++i) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ok &= Save(progress, dir, QStringLiteral("progress.png"));
        // Releasing the operation lets it set ok and end; events are then processed until the
        // dialog has hidden itself, before it leaves scope.
        release = true;
        while (progress.isVisible()) QApplication::processEvents();
    }

    ConnectSettings cs = ConnectSettings::StartupDefaults();
    cs.Type = ConnectSettings::TypeTcp;
    cs.tcpIP = "192.168.1.10";
    cs.tcpPort = "10001";
    cs.tcpPasswd = "1234";
    ConnectDialogRequest request;
    request.title = "Spojení na automat s archivy";
    request.tcpAllowed = request.usbAllowed = true;
    // The request allows both TCP and USB, and the dialog shares the main window's prompter.
    CDlgVrxConnectSettings connection(cs, request, main.Prompter(), &main);
    ok &= Save(connection, dir, QStringLiteral("connection.png"));

    CDlgAppSettings csv(main.State().appSettings, main.Prompter(), &main);
    ok &= Save(csv, dir, QStringLiteral("csv-settings.png"));

    CDlgDruvMeterInfo info(1,
                           QStringLiteral("Nahrán soubor nastavení:\r\n'demo.arcm'\r\nčas souboru: 01.01.2026 "
                                          "00:00:00\r\n\r\nBrána M-Bus v programu automatu pracuje.\r\n\r\nPřehled k "
                                          "archivu 1\r\n--------------------\r\nDostupných záznamů hodnot: 25 (záznamy "
                                          "s ID 0 až 24)\r\n\r\nMěřič 1:\r\nAdr    1 | ID  12345678 | Bd  2400\r\n"
                                          "Status  0x00 | Medium  'Teplo'\r\nArchValues  1-4 (4) | DataErr  0\r\n"),
                           {}, &main);
    ok &= Save(info, dir, QStringLiteral("meter-info.png"));

    CDlgDispText text(true, &main);
    text.SetText(QStringLiteral("Text ke zkopírovaní do řídícího souboru vyčtení archivů"),
                 QStringLiteral("[TZ8-MBUS]\r\n-connection TCP 192.168.1.10:10001 0 ;parametry spojeni\r\n-tovdev 31 "
                                ";adresa automatu, hodnota 31 znamena prime spojeni\r\n"));
    text.resize(620, 220);
    ok &= Save(text, dir, QStringLiteral("control-file-text.png"));

    // The windows of adding an archive, over the example meter configuration.
    {
        pugi::xml_document doc;
        // The example configuration is read from the source tree, so the program must run where
        // QUILLON_SOURCE_DIR still exists.
        const std::string mmbc = std::string(QUILLON_SOURCE_DIR) + "/examples/meters.mmbc";
        CMyPList<_mbus_meterDsc> meters;
        CMyPList<_mbus_dataDsc> datas;
        _xmlwalk_load_rdout_cfg checker(meters, datas);
        // The tree dialog is made only when the file loads and passes CheckMeterConfig, which
        // fills meters and datas; otherwise ok turns false and no value-selection.png is written.
        if (doc.load_file(mmbc.c_str()) && CheckMeterConfig(doc.document_element(), checker, main.Prompter())) {
            ValueSelectionRequest request{mmbc, &meters, &datas};
            CCustomTreeCtrlDlg tree(request, &main);
            tree.ExpandBox()->setChecked(true);
            tree.resize(640, 520);
            tree.show();
            // With the expand box ticked, the dialog's timers get 400 ms to run before the grab.
            LetTimersRun(400);
            ok &= Save(tree, dir, QStringLiteral("value-selection.png"));
        } else {
            ok = false;
        }
    }
    {
        ArchiveTimesRequest times;
        CDlgArchTimeSetup dialog(times, main.Prompter(), &main);
        dialog.StartDate()->setDate(QDate(2026, 1, 1));
        dialog.StartTime()->setTime(QTime(0, 0, 0));
        dialog.IntervalTime()->setTime(QTime(0, 15, 0));
        ok &= Save(dialog, dir, QStringLiteral("archive-times.png"));
        RecordCountRequest count{"Max. počet uložených záznamu", 0, 10, 3, {}};
        CDlgArchSelNumRec records(count, &main);
        records.Edit()->setText(QStringLiteral("1000"));
        ok &= Save(records, dir, QStringLiteral("record-count.png"));
    }

    // The archive viewer on the demo archive (./run.sh makes it), when the caller names it.
    if (const QString archive = qEnvironmentVariable("QUILLON_DEMO_ARCHIVE"); !archive.isEmpty()) {
        CArchiveViewDlg viewer;
        // The viewer lives on the stack, so it must not delete itself when closed.
        viewer.setAttribute(Qt::WA_DeleteOnClose, false);
        viewer.resize(1100, 720);
        viewer.show();
        bool loaded = false;
        QObject::connect(&viewer, &CArchiveViewDlg::loaded, [&loaded] { loaded = true; });
        viewer.Open(archive);
        // Polls in 20 ms steps, at most 500 of them (about 10 s), stopping once loaded fires or
        // the viewer no longer loads; 100 ms more follow for its timers.
        for (int i = 0; i < 500 && !loaded && viewer.Loading(); ++i) LetTimersRun(20);
        LetTimersRun(100);
        // Heat, power, cold water and electricity: series of different shapes. (The heating
        // water of the heat meter grows in step with its energy and would look the same.)
        if (loaded && viewer.Columns()->count() >= 8) {
            viewer.Columns()->item(1)->setCheckState(Qt::Unchecked);
            viewer.Columns()->item(5)->setCheckState(Qt::Checked);
            viewer.Columns()->item(6)->setCheckState(Qt::Checked);
            LetTimersRun(50);
        }
        // Without the loaded signal nothing is saved and ok turns false, through the short-circuit
        // of &&.
        ok &= loaded && Save(viewer, dir, QStringLiteral("archive-viewer.png"));
        // The crosshair in the middle of the chart.
        CArchiveChartView* chart = viewer.Chart();
        const QPointF middle = chart->PlotArea().center();
        // A mouse move with no buttons, sent straight to the chart at its plot area's centre,
        // draws the crosshair.
        QMouseEvent move(QEvent::MouseMove, middle, chart->mapToGlobal(middle), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(chart, &move);
        LetTimersRun(50);
        ok &= Save(viewer, dir, QStringLiteral("archive-crosshair.png"));
        // Consumption per day.
        QMouseEvent away(QEvent::MouseMove, QPointF(2, 2), chart->mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // The move to (2, 2) and a Leave event take the crosshair away before the next shot.
        QCoreApplication::sendEvent(chart, &away);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(chart, &leave);
        viewer.CounterView()->setCurrentIndex(2);
        LetTimersRun(50);
        ok &= Save(viewer, dir, QStringLiteral("archive-consumption.png"));
    }

    // The icon is also saved as a 256-pixel PNG and a 64-pixel ICO; the ICO save fails, clearing
    // ok, when Qt has no ICO writer.
    QImage icon = ProgramIcon().pixmap(256, 256).toImage();
    ok &= icon.save(dir.filePath(QStringLiteral("quillon.png")));
    QImage ico = ProgramIcon().pixmap(64, 64).toImage();
    ok &= ico.save(dir.filePath(QStringLiteral("quillon.ico")), "ICO");
    return ok ? 0 : 1;
}
