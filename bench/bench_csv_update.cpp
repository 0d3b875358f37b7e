// CSV update of an archive file against the system's `cp` of the same file, for files of 10 k,
// 100 k and 1 M rows with 20 value columns and a check file in step: parse, check the check file,
// copy, append 100 records, flush, swap. The
// update flushes its new copy to disk before the swap, so "ratio sync" (against `cp` and a flush)
// compares like with like; "ratio" is against `cp` alone.
//
//   build/bench/bench_csv_update [--max-rows N] [--dir DIR]

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <fmt/format.h>

#include "readout/ArchiveReadout.h"
#include "readout/CheckFileRepair.h"
#include "readout/PlcTime.h"
#include "support/Prompter.h"
#include "BenchSupport.h"

namespace fs = std::filesystem;
using namespace quillon;
using quillon::bench::Clock;
using quillon::bench::QuietPrompter;

namespace {

constexpr unsigned kValues = 20;
constexpr unsigned kNewRecords = 100;
constexpr std::uint32_t kStart = 1700000000;

void WriteArchive(const fs::path& path, std::uint32_t rows) {
    std::ofstream out(path, std::ios::binary);
    std::string format, order, units;
    for (unsigned i = 0; i < kValues; ++i) {
        format += ";0x4|4|0.01";
        order += fmt::format(";{}", i + 1);
        units += ";kWh";
    }
    out << ";Popis:;" << std::string(kValues, ';') << "\n;Jednotky:;" << units << "\n;Seriove c.:;" << std::string(kValues, ';')
        << "\n;Format:;" << format << "\n;ArchOrd:;" << order << "\nid;datum;cas" << std::string(kValues, ';') << "\n";
    std::string row;
    for (std::uint32_t r = 0; r < rows; ++r) {
        row = DataRowPrefix(static_cast<std::uint16_t>(r), kStart + 60 * r, ";");
        for (unsigned i = 0; i < kValues; ++i) row += fmt::format(";{}.{:02}", r + i, i);
        row += '\n';
        out << row;
    }
    // Its check file, in step (a read-out makes sure of that before it appends), as read-outs of
    // kNewRecords records each left it.
    std::ofstream check(CheckPath(path), std::ios::binary);
    std::string status = "0|0x00";
    for (unsigned i = 1; i < kValues; ++i) status += ";0|0x00";
    status += '\n';
    for (std::uint32_t r = 0; r < rows; ++r) {
        if (r % kNewRecords == 0) check << CheckMarkerRow(static_cast<std::uint16_t>(r), kStart + 60 * r, ";", kValues) << "\n";
        check << status;
    }
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

long PeakRssMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// One read-out's CSV work: parse, then append kNewRecords records after the file's last one.
double UpdateOnce(const fs::path& csvPath, std::uint32_t rows) {
    QuietPrompter prompter;
    ReadoutContext ctx;
    ctx.prompter = &prompter;
    ReadoutCfg cfg;
    ReadoutJob job{0, csvPath.string()};
    _arch_rdout_struct rdout;
    rdout.cfg = &cfg;
    rdout.job = &job;
    _archHeader header;
    header.numValues = kValues;
    const std::uint32_t S = header.RecordSize();
    RangeEntry range;
    range.data.resize(kNewRecords * S);
    for (std::uint32_t k = 0; k < kNewRecords; ++k) {
        std::uint8_t* rec = range.data.data() + k * S;
        PutU32(rec, kStart + 60 * (rows + k));
        PutU16(rec + 4, static_cast<std::uint16_t>(rows + k));
        for (unsigned i = 0; i < kValues; ++i) PutU32(rec + 6 + 6 * i, rows + k + i);
    }
    rdout.ranges.push_back(std::move(range));
    ctx.valueRing.count = kNewRecords;
    ctx.valueRing.recordSize = S;
    ctx.valueRing.newestOffset = (kNewRecords - 1) * S;
    ctx.meterInfo.valueCounts = {kValues};
    ctx.meterInfo.meters.resize(1);

    auto t0 = Clock::now();
    if (!ParseArchiveCsv(csvPath, ctx.csv, kValues, ";", prompter)) throw std::runtime_error("parse failed");
    auto t1 = Clock::now();
    if (ProcArch_DRUV_v1(header, rdout, ctx) != 1) throw std::runtime_error("update failed");
    auto t2 = Clock::now();
    if (std::getenv("QUILLON_BENCH_PHASES")) std::cerr << "parse " << Seconds(t0, t1) << " write " << Seconds(t1, t2) << "\n";
    return Seconds(t0, t2);
}

// The baseline: the system's own `cp` (which copies in the kernel where it can), and the same
// followed by flushing the copy to disk, as the update does before it swaps the files.
double SystemCopy(const fs::path& from, const fs::path& to, bool sync = false) {
    auto t0 = Clock::now();
    const std::string command = "cp '" + from.string() + "' '" + to.string() + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("cp failed");
    if (sync) {
        const int fd = ::open(to.c_str(), O_RDONLY);
        ::fsync(fd);
        ::close(fd);
    }
    return Seconds(t0, Clock::now());
}

}  // namespace

int main(int argc, char** argv) {
    std::uint32_t maxRows = 1000000;
    fs::path dir = fs::temp_directory_path() / "quillon-bench-csv";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--max-rows")) maxRows = static_cast<std::uint32_t>(std::stoul(argv[i + 1]));
        if (!std::strcmp(argv[i], "--dir")) dir = argv[i + 1];
    }
    fs::create_directories(dir);
    std::cout << fmt::format("{:>9} {:>8} {:>8} {:>10} {:>9} {:>7} {:>11} {:>9}\n", "rows", "MiB", "cp s",
                             "cp+sync s", "update s", "ratio", "ratio sync", "peak MiB");
    for (std::uint32_t rows : {10000u, 100000u, 1000000u}) {
        if (rows > maxRows) break;
        const fs::path csv = dir / fmt::format("arch_{}.csv", rows), copy = dir / "copy.tmp";
        WriteArchive(csv, rows);
        const double mib = static_cast<double>(fs::file_size(csv)) / (1 << 20);
        const std::uintmax_t checkSize = fs::file_size(CheckPath(csv));
        SystemCopy(csv, copy);  // warm the page cache
        // Best of three, the three alternating so that each sees the same machine. Every update
        // starts from the same file: its backup is put back.
        double copyBest = 1e30, syncBest = 1e30, updateBest = 1e30;
        for (int round = 0; round < 3; ++round) {
            copyBest = std::min(copyBest, SystemCopy(csv, copy));
            syncBest = std::min(syncBest, SystemCopy(csv, copy, true));
            updateBest = std::min(updateBest, UpdateOnce(csv, rows));
            fs::rename(BackupPath(csv), csv);
            fs::resize_file(CheckPath(csv), checkSize);
        }
        std::cout << fmt::format("{:>9} {:>8.1f} {:>8.3f} {:>10.3f} {:>9.3f} {:>7.2f} {:>11.2f} {:>9}\n", rows, mib,
                                 copyBest, syncBest, updateBest, updateBest / copyBest, updateBest / syncBest,
                                 PeakRssMiB());
        fs::remove(copy);
        fs::remove(csv);
        fs::remove(CheckPath(csv));
    }
    fs::remove_all(dir);
    return 0;
}
