// The archive viewer on a 1 M-row, 20-column archive CSV (about 200 MB, made in a temporary
// folder): the time from opening the file in the viewer window to its first chart on screen,
// against `quillon-cli view --summary` on the same file, against a plain `cp` of it; the longest
// wait of the window's thread while the file loads; the memory the loaded rows take.
//
//   build/bench/bench_view [--rows N] [--dir DIR]
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <fmt/format.h>

#include "readout/ArchiveCsv.h"
#include "ui/ArchiveChartView.h"
#include "ui/ArchiveViewDlg.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr unsigned kValues = 20;
constexpr std::uint32_t kStart = 1767225600;  // 01.01.2026

// Values of the widths meters give: counters with decimals, some with a decimal comma's worth of digits.
void WriteArchive(const fs::path& path, std::uint32_t rows) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::string head, format, order, units, names;
    for (unsigned i = 0; i < kValues; ++i) {
        names += fmt::format(";Měřič {}", i / 4 + 1);
        units += i % 2 ? ";m3" : ";kWh";
        format += ";0x4|4|0.001";
        order += fmt::format(";{}", i + 1);
    }
    head = ";Popis:;" + names + "\n;Jednotky:;" + units + "\n;Adresa:;" + std::string(kValues, ';') +
           "\n;Seriove c.:;" + std::string(kValues, ';') + "\n;C. kanalu:;" + std::string(kValues, ';') +
           "\n;Format:;" + format + "\n;ArchOrd:;" + order + "\nid;datum;cas" + std::string(kValues, ';') + "\n";
    std::fwrite(head.data(), 1, head.size(), out);
    std::string row;
    for (std::uint32_t r = 0; r < rows; ++r) {
        row = quillon::DataRowPrefix(static_cast<std::uint16_t>(r), kStart + 900 * r, ";");
        for (unsigned i = 0; i < kValues; ++i) row += fmt::format(";{}.{:03}", 100000 + r * (i + 1) / 7, (r * 37 + i) % 1000);
        row += '\n';
        std::fwrite(row.data(), 1, row.size(), out);
    }
    std::fclose(out);
}

double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

double Run(const std::string& command) {
    const auto t0 = Clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
    return Seconds(t0);
}

long ChildrenPeakMiB() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_maxrss / 1024;
}

long PeakMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint32_t rows = 1000000;
    fs::path dir = fs::temp_directory_path() / "quillon-bench-view";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rows")) rows = static_cast<std::uint32_t>(std::stoul(argv[i + 1]));
        if (!std::strcmp(argv[i], "--dir")) dir = argv[i + 1];
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    fs::create_directories(dir);
    const fs::path csv = dir / "archive.csv";
    WriteArchive(csv, rows);
    const double mib = static_cast<double>(fs::file_size(csv)) / (1 << 20);
    const std::string q = "'" + csv.string() + "'";

    // The page cache holds the file for every contender.
    Run("cp " + q + " '" + (dir / "warm.csv").string() + "'");
    double copy = 1e9, summary = 1e9;
    for (int round = 0; round < 3; ++round) {
        copy = std::min(copy, Run("cp " + q + " '" + (dir / "copy.csv").string() + "'"));
        fs::remove(dir / "copy.csv");
        summary = std::min(summary, Run(std::string(QUILLON_CLI_PATH) + " view " + q + " --summary >/dev/null"));
    }
    const long cliPeak = ChildrenPeakMiB();

    // The window: from Open() to the chart painted with its series.
    double firstChart = 0;
    qint64 longestWait = 0;
    std::size_t held = 0, binary = 0;
    {
        auto* viewer = new quillon::ui::CArchiveViewDlg;
        viewer->resize(1100, 760);
        viewer->show();
        QApplication::processEvents();
        QElapsedTimer clock;
        qint64 last = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestWait = std::max(longestWait, clock.elapsed() - last);
            last = clock.elapsed();
        });
        bool loaded = false;
        Clock::time_point t0;
        QObject::connect(viewer, &quillon::ui::CArchiveViewDlg::loaded, [&] {
            viewer->Chart()->repaint();  // on screen now, not at the next paint event
            firstChart = Seconds(t0);
            loaded = true;
        });
        QObject::connect(viewer, &quillon::ui::CArchiveViewDlg::failed, [&] { std::exit(1); });
        clock.start();
        tick.start(5);
        t0 = Clock::now();
        viewer->Open(QString::fromStdString(csv.string()));
        while (!loaded) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 100) QApplication::processEvents(QEventLoop::AllEvents, 10);
        tick.stop();
        held = viewer->Data()->HeldBytes();
        binary = viewer->Data()->BinaryBytes();
        delete viewer;
    }

    std::printf("file: %u rows x %u values, %.1f MiB\n", rows, kValues, mib);
    std::printf("cp                          %7.3f s\n", copy);
    std::printf("quillon-cli view --summary  %7.3f s   %.2f x cp (target <= 3)   peak %ld MiB\n", summary,
                summary / copy, cliPeak);
    std::printf("viewer: open to first chart %7.3f s   %.2f x summary (target <= 3)\n", firstChart, firstChart / summary);
    std::printf("viewer: longest wait of the window's thread while loading: %lld ms (target <= 50)\n",
                static_cast<long long>(longestWait));
    std::printf("viewer: rows held %.1f MiB for %.1f MiB of binary values: %.2f x (target <= 3); process peak %ld MiB\n",
                held / 1048576.0, binary / 1048576.0, static_cast<double>(held) / binary, PeakMiB());
    fs::remove_all(dir);
    return 0;
}
