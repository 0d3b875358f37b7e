// The message dialog: buttons and what they return, closing, keys, and its size rules.

#include <QGuiApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "ui/DialogChooseNumber.h"
#include "ui/DialogPictTxtBtn.h"
#include "ui/DlgDispText.h"
#include "ui/EditNumeric.h"

using namespace quillon;
using namespace quillon::ui;

class MessageDialogTest : public QObject {
    Q_OBJECT

    static void Configure(CDialogPictTxtBtn& d, const QString& text, const QString& a, const QString& b,
                          const QString& c, bool noClose = false) {
        ConfigureMessage(d, MsgKind::Warning, text, a, b.isEmpty() ? nullptr : &b, c.isEmpty() ? nullptr : &c, {},
                         noClose);
        d.Build();
    }

private Q_SLOTS:
    void buttons_data() {
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("third");
        QTest::addColumn<QStringList>("shown");      // from the left
        QTest::addColumn<QList<int>>("results");     // of each shown button
        QTest::newRow("one") << QString() << QString() << QStringList{"OK"} << QList<int>{1};
        QTest::newRow("two") << "Ne" << QString() << QStringList{"OK", "Ne"} << QList<int>{1, 0};
        QTest::newRow("three") << "Ne" << "Jiný" << QStringList{"OK", "Jiný", "Ne"} << QList<int>{1, 2, 0};
        QTest::newRow("third without second") << QString() << "Jiný" << QStringList{"OK"} << QList<int>{1};
    }
    void buttons() {
        QFETCH(QString, second);
        QFETCH(QString, third);
        QFETCH(QStringList, shown);
        QFETCH(QList<int>, results);
        for (int i = 0; i < shown.size(); ++i) {
            CDialogPictTxtBtn d;
            Configure(d, QStringLiteral("Text zprávy."), QStringLiteral("OK"), second, third);
            QCOMPARE(d.Buttons().size(), shown.size());
            for (int j = 0; j < shown.size(); ++j) QCOMPARE(d.Buttons()[j]->text(), shown[j]);
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            d.Buttons()[i]->click();
            QVERIFY(!d.isVisible());
            QCOMPARE(d.result, results[i]);
            QVERIFY(d.closedByButton);
        }
        // Three buttons are centred, fewer sit at the right edge, the last 20 px from it.
        CDialogPictTxtBtn d;
        Configure(d, QStringLiteral("Text."), QStringLiteral("OK"), second, third);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QRect last = d.Buttons().back()->geometry();
        const int right = d.ButtonStrip()->width() - last.right() - 1;
        if (shown.size() == 3) {
            const QRect middle = d.Buttons()[1]->geometry();
            QVERIFY(qAbs(middle.center().x() - d.ButtonStrip()->width() / 2) <= 1);
        } else {
            QCOMPARE(right, 20);
        }
    }

    void closing_data() {
        QTest::addColumn<bool>("noClose");
        QTest::newRow("Close counts as closing") << false;
        QTest::newRow("noClose: Alt+F4 counts as the second button") << true;
    }
    void closing() {
        QFETCH(bool, noClose);
        CDialogPictTxtBtn d;
        Configure(d, QStringLiteral("Opravdu?"), QStringLiteral("Ano"), QStringLiteral("Ne"), {}, noClose);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(bool(d.windowFlags() & Qt::WindowCloseButtonHint), !noClose);
        d.close();
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result, 0);
        QCOMPARE(d.closedByButton, noClose);
    }

    void escapeAndEnterDoNothing() {
        CDialogPictTxtBtn d;
        Configure(d, QStringLiteral("Opravdu?"), QStringLiteral("Ano"), QStringLiteral("Ne"), {});
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.Buttons().front()->setFocus();
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(&d, key);
            QTest::keyClick(d.Buttons().front(), key);
        }
        QVERIFY(d.isVisible());
        QVERIFY(!d.closedByButton);
    }

    void sizeStaysWithinItsLimits() {
        const int screen = QGuiApplication::primaryScreen()->geometry().width();
        const int maxWidth = std::max(200, screen * 3 / 7);
        // A short text: at least the minimum width. A long word: never wider than the maximum.
        // Many lines: never taller than 800.
        const QString texts[] = {QStringLiteral("A"), QString(400, QLatin1Char('W')),
                                 QStringLiteral("řádek\n").repeated(200)};
        for (const QString& text : texts) {
            CDialogPictTxtBtn d;
            Configure(d, text, QStringLiteral("OK"), {}, {});
            QVERIFY2(d.width() >= 200 && d.width() <= maxWidth, qPrintable(QString::number(d.width())));
            QVERIFY(d.height() <= 800);
        }
        // A text that wraps keeps to the wrap width: the dialog grows in height, not width.
        CDialogPictTxtBtn d;
        Configure(d, QStringLiteral("slovo ").repeated(300), QStringLiteral("OK"), {}, {});
        QVERIFY(d.TextLabel()->width() <= maxWidth - 120);
        QVERIFY(d.width() <= maxWidth);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // The text keeps its right margin (it used to run to the edge).
        const int right = d.TextLabel()->mapTo(&d, QPoint(d.TextLabel()->width(), 0)).x();
        QVERIFY2(right <= d.width() - 40, qPrintable(QStringLiteral("%1 of %2").arg(right).arg(d.width())));
    }

    // The text viewer: a fixed font of 10 points ("Courier New" where it is installed) on 0xFDFDF8;
    // the number dialog's edit is the numeric edit.
    void textViewerAndNumberDialog() {
        CDlgDispText view(false);
        const QFontInfo font(view.Edit()->font());
        QVERIFY(font.fixedPitch());
        QCOMPARE(font.pointSize(), 10);
        QCOMPARE(view.Edit()->palette().color(QPalette::Base), QColor(0xFD, 0xFD, 0xF8));
        CDialogChooseNumber number;
        QVERIFY(qobject_cast<CEditNumeric*>(number.Edit()));
    }
};

QTEST_MAIN(MessageDialogTest)
#include "MessageDialogTest.moc"
