// quillon: the program's windows.

#include <QApplication>
#include <QStyleFactory>

#include "ui/AppDlg.h"
#include "ui/CommandLine.h"
#include "ui/Pictures.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillon"));
    QApplication::setDesktopFileName(QStringLiteral("quillon"));
    QApplication::setWindowIcon(quillon::ui::ProgramIcon());
    std::vector<std::string> args;
    const QStringList arguments = QApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) args.push_back(arguments[i].toStdString());
    quillon::ui::CAppDlg dialog(quillon::ui::ControlFileArgument(args));
    dialog.show();
    return app.exec();
}
