// Qt's own windows speak the user's language: under a Czech locale the file dialog, an edit's
// context menu and the standard buttons are Czech, as every other text of the program.

#include <memory>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "ui/QtTranslations.h"

using namespace quillon::ui;

class CzechTextsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void qtWindowsAreCzech() {
        QCOMPARE(QLocale::system().language(), QLocale::Czech);
        QVERIFY2(InstallQtTranslations(*qApp), "qtbase_cs.qm is missing (Debian: qt6-translations-l10n)");

        QFileDialog files(nullptr, QStringLiteral("Otevřít"));
        files.setOption(QFileDialog::DontUseNativeDialog, true);
        auto* lookIn = files.findChild<QLabel*>(QStringLiteral("lookInLabel"));
        auto* fileName = files.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
        QVERIFY(lookIn && fileName);
        QVERIFY2(!lookIn->text().contains(QLatin1String("Look in")), qPrintable(lookIn->text()));
        QVERIFY2(!fileName->text().contains(QLatin1String("File name")), qPrintable(fileName->text()));

        QLineEdit edit(QStringLiteral("text"));
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList entries;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) entries << a->text();
        QVERIFY2(!entries.join(QLatin1Char('|')).contains(QLatin1String("Select All")), qPrintable(entries.join('|')));
        QVERIFY2(!entries.join(QLatin1Char('|')).contains(QLatin1String("Copy")), qPrintable(entries.join('|')));

        QDialogButtonBox box(QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Zrušit"));
    }
};

int main(int argc, char** argv) {
    // The user's locale as a Czech desktop sets it; read by Qt when the application starts.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qputenv("LANG", "cs_CZ.UTF-8");
    QApplication app(argc, argv);
    CzechTextsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "CzechTextsTest.moc"
