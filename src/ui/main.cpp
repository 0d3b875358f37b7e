// quillon: the program's windows. `quillon --view FILE.csv` opens only the archive viewer.

#include <QApplication>
#include <QStyleFactory>

#include <cstdio>

#include "ui/AppDlg.h"
#include "ui/ArchiveViewDlg.h"
#include "ui/CommandLine.h"
#include "ui/Pictures.h"
#include "ui/QtTranslations.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillon"));
    QApplication::setDesktopFileName(QStringLiteral("quillon"));
    QApplication::setWindowIcon(quillon::ui::ProgramIcon());
    quillon::ui::InstallQtTranslations(app);
    std::vector<std::string> args;
    const QStringList arguments = QApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) args.push_back(arguments[i].toStdString());
    bool missing = false;
    if (const auto csv = quillon::ui::ViewArgument(args, missing)) {
        auto* viewer = new quillon::ui::CArchiveViewDlg;
        viewer->show();
        viewer->Open(QString::fromStdString(*csv));
        return app.exec();
    }
    if (missing) {
        std::fputs("quillon --view FILE.csv: the archive CSV file is missing\n", stderr);
        return 2;
    }
    quillon::ui::CAppDlg dialog(quillon::ui::ControlFileArgument(args));
    dialog.show();
    return app.exec();
}
