// quillon: the program's windows. `quillon --view FILE.csv` opens only the archive viewer.

#include <QApplication>
#include <QStyleFactory>

#include <cstdio>
#include <string_view>

#include "support/VersionInfo.h"

#include "ui/AppDlg.h"
#include "ui/ArchiveViewDlg.h"
#include "ui/CommandLine.h"
#include "ui/Pictures.h"
#include "ui/QtTranslations.h"

namespace {

// Printed as is by --help and -h; the exit codes it lists match what main returns.
const char kUsage[] =
    "quillon \u2014 archive read-out and configuration for M-Bus archiving PLCs, in windows\n"
    "Usage: quillon [OPTIONS] [CONTROL.cfg]\n"
    "\n"
    "Opens the main window; CONTROL.cfg is the read-out control file it uses (without it, a file\n"
    "dialog asks when a read-out starts).\n"
    "\n"
    "Options:\n"
    "  -h,--help                   Print this help message and exit\n"
    "  --version                   Display program version information and exit\n"
    "  --view FILE.csv             Open only the archive viewer on an archive CSV file\n"
    "\n"
    "Exit codes: 0 the window was closed, 2 bad arguments.\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts: they need no display (the man page is made from them at build time).
    for (int i = 1; i < argc; ++i) {
        // Any argument position counts and the first match wins: `quillon --version -h` prints the
        // version, and a file named --help still prints the help.
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::puts(QUILLON_PRODUCT_NAME " " QUILLON_PRODUCT_VERSION);
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillon"));
    QApplication::setDesktopFileName(QStringLiteral("quillon"));
    QApplication::setWindowIcon(quillon::ui::ProgramIcon());
    quillon::ui::InstallQtTranslations(app);
    std::vector<std::string> args;
    const QStringList arguments = QApplication::arguments();
    // Index 0, the program name, is skipped; the rest go on as std::string to the argument
    // helpers.
    for (int i = 1; i < arguments.size(); ++i) args.push_back(arguments[i].toStdString());
    bool missing = false;
    // ViewArgument yields the CSV path after --view, or sets missing when --view has no file; with
    // a path only the viewer window opens and the main window is never made.
    if (const auto csv = quillon::ui::ViewArgument(args, missing)) {
        auto* viewer = new quillon::ui::CArchiveViewDlg;
        viewer->show();
        viewer->Open(QString::fromStdString(*csv));
        return app.exec();
    }
    // --view without a file ends with exit code 2 before any window shows.
    if (missing) {
        std::fputs("quillon --view FILE.csv: the archive CSV file is missing\n", stderr);
        return 2;
    }
    // Otherwise the main window starts with whatever ControlFileArgument takes from the same
    // arguments.
    quillon::ui::CAppDlg dialog(quillon::ui::ControlFileArgument(args));
    dialog.show();
    return app.exec();
}
