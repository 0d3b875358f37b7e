#include "readout/ArchiveReadout.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <fmt/format.h>

#include "readout/ArchivePaths.h"
#include "readout/CheckFileRepair.h"
#include "readout/InterruptedSwap.h"
#include "readout/MbusValue.h"
#include "readout/PlcTime.h"
#include "readout/RecordSink.h"
#include "support/Prompter.h"
#include "support/FileIdentity.h"
#include "support/FileRangeCopy.h"
#include "support/FileSwap.h"
#include "support/StdioFileOE.h"
#include "support/SystemErrorText.h"
#include "support/Utf8Path.h"

namespace fs = std::filesystem;

namespace quillon {

namespace {

constexpr std::uint32_t kValueSlot = 6;
constexpr const char* kRetryWrite = "\n\nOpakovat pokus o otevření souboru pro zápis ?";

// Writes everything or reports why not.
class OutFile {
public:
    bool Open(const fs::path& path, const char* mode) { return file_.Open(path, mode); }
    bool CreateNew(const fs::path& path, const fs::path& like) { return file_.CreateNew(path, like); }
    bool OpenForAppend(const fs::path& path) { return file_.OpenForAppend(path); }
    const std::string& OpenError() const { return file_.ErrorText(); }
    bool IsOpen() const { return file_.IsOpen(); }
    void Write(std::string_view text) {
        if (ok_ && std::fwrite(text.data(), 1, text.size(), file_.Handle()) != text.size()) Failed();
    }
    std::FILE* Handle() { return file_.Handle(); }
    // Flushes to disk and closes; false when any write failed.
    bool Finish(bool sync) {
        if (ok_ && std::fflush(file_.Handle()) != 0) Failed();
        if (ok_ && sync && !SyncFile(file_.Handle())) Failed();
        file_.Close();
        return ok_;
    }
    void Abandon() { file_.Close(); }
    const std::string& Error() const { return error_; }
    bool Ok() const { return ok_; }
    void Failed(int error = 0) {
        if (!error) error = errno ? errno : EIO;
        if (ok_) error_ = ErrnoText(error);
        ok_ = false;
    }
    // Appends bytes [offset, offset + count) of `in`, in the kernel where it can.
    void CopyFrom(std::FILE* in, std::uint64_t offset, std::uint64_t count) {
        int error = 0;
        if (ok_ && !CopyFileRange(in, offset, count, file_.Handle(), error)) Failed(error);
    }

private:
    CStdioFileOE file_;
    bool ok_ = true;
    std::string error_;
};

// "\r\n" when the file's first line ends so, else "\n".
std::string FileLineEnd(std::FILE* file) {
    if (!file || !SeekFile(file, 0)) return "\n";
    std::string head(1 << 16, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), file));
    const auto lf = head.find('\n');
    return lf != std::string::npos && lf > 0 && head[lf - 1] == '\r' ? "\r\n" : "\n";
}

std::string RenameText(const fs::path& current, const fs::path& fresh, int error) {
    return fmt::format("puvodní:  '{}'\nnový:  '{}'\n(rename errno {})", current.string(), fresh.string(), error);
}

}  // namespace

namespace {

// The raw bytes of a value cell and the code to present them with; false when the column's slots
// lie outside the record.
bool CellRaw(const ArchCsvState& csv, unsigned column, const std::uint8_t* record, unsigned numValues, unsigned& code,
             std::uint8_t (&raw)[8]) {
    const CsvColumn& c = csv.columns[column];
    const unsigned slot = csv.order[column];
    const std::uint8_t* values = record + 6;
    std::fill(std::begin(raw), std::end(raw), std::uint8_t{0});
    code = static_cast<unsigned>(c.code);
    if (IsTwoSlot(code, c.length)) {
        if (slot + 1 >= numValues) return false;
        std::copy_n(values + slot * kValueSlot, 4, raw);
        std::copy_n(values + (slot + 1) * kValueSlot, 4, raw + 4);
        return true;
    }
    if (slot >= numValues) return false;
    if (code == 1 || code == 2 || code == 3 || code == 6 || code == 7) code = 4;
    else if (code == 9 || code == 10 || code == 11 || code == 13 || code == 14 || code == 15) code = 12;
    std::copy_n(values + slot * kValueSlot, 4, raw);
    return true;
}

}  // namespace

std::string ValueCellText(const ArchCsvState& csv, unsigned column, const std::uint8_t* record, unsigned numValues,
                          const std::string& sep) {
    unsigned code;
    std::uint8_t raw[8];
    std::string text;
    if (!CellRaw(csv, column, record, numValues, code, raw)) return "??";
    const CsvColumn& c = csv.columns[column];
    return PresentValue(code, raw, c.scale, c.unit.c_str(), sep, text) ? text : "??";
}

ValueData ValueCellData(const ArchCsvState& csv, unsigned column, const std::uint8_t* record, unsigned numValues) {
    unsigned code;
    std::uint8_t raw[8];
    if (!CellRaw(csv, column, record, numValues, code, raw)) return {};
    const CsvColumn& c = csv.columns[column];
    return PresentValueData(code, raw, c.scale, c.unit.c_str());
}

std::optional<std::size_t> MeterOfSlot(const MeterInfoState& info, unsigned slot) {
    unsigned first = 0;
    for (std::size_t m = 0; m < info.valueCounts.size(); ++m) {
        if (slot >= first && slot < first + info.valueCounts[m]) return m;
        first += info.valueCounts[m];
    }
    return std::nullopt;
}

namespace {

// The records j down to just above endK, as the appending loop walked them, to the record sink,
// with the columns they belong to.
template <typename Record>
void HandOverRecords(const ReadoutContext& ctx, const _arch_rdout_struct& rdout, std::int64_t j, std::int64_t endK,
                     Record record, unsigned numValues) {
    const ArchCsvState& csv = ctx.csv;
    StoredArchive archive;
    archive.archiveNumber = rdout.job->archiveIndex + 1;
    archive.file = rdout.job->csvPath;
    for (unsigned i = 0; i < csv.numColumns; ++i) {
        StoredColumn c;
        c.column = i + 1;
        if (i < csv.descriptions.size()) c.description = csv.descriptions[i];
        c.unit = csv.columns[i].unit;
        if (auto m = MeterOfSlot(ctx.meterInfo, csv.order[i]); m && *m < ctx.meterInfo.meters.size()) {
            c.meterAddress = ctx.meterInfo.meters[*m].address;
            c.meterSerial = ctx.meterInfo.meters[*m].id;
        }
        archive.columns.push_back(std::move(c));
    }
    StoredValueRecord stored;
    for (std::int64_t k = j; k > endK; --k) {
        const std::uint8_t* rec = record(k);
        const std::uint32_t t = GetU32(rec);
        if (t >= kNoRecordTime) continue;
        stored.id = GetU16(rec + 4);
        stored.time = t;
        stored.values.clear();
        for (unsigned i = 0; i < csv.numColumns; ++i) stored.values.push_back(ValueCellData(csv, i, rec, numValues));
        ctx.recordSink->ValueRecord(archive, stored);
    }
}

}  // namespace

namespace {

// Appending the new value records of one archive to its CSV file: a new copy of the file with the
// records after its last row, flushed to disk, then swapped in (the old file becomes the backup).
class CsvAppend {
public:
    CsvAppend(const _archHeader& header, const _arch_rdout_struct& rdout, ReadoutContext& ctx)
        : rdout_(rdout), ctx_(ctx), p_(*ctx.prompter), csv_(ctx.csv),
          delim_(csv_.delimiterBytes.empty() ? ctx.csvDelim : csv_.delimiterBytes),  // the file's own encoding
          numValues_(header.numValues), S_(header.RecordSize()), csvPath_(Utf8Path(rdout.job->csvPath)),
          writePath_(FollowSymlinks(csvPath_)), newPath_(NewPath(writePath_)), backupPath_(BackupPath(writePath_)),
          checkPath_(CheckPath(csvPath_)), eol_(FileLineEnd(csv_.file.Handle())) {}

    // One buffer of all records read, oldest first. False when they are not all there.
    bool JoinRecords() {
        std::size_t valueRanges = 0;
        for (const RangeEntry& r : rdout_.ranges) valueRanges += r.kind == 0;
        if (valueRanges == 1) {
            for (const RangeEntry& r : rdout_.ranges)
                if (r.kind == 0) buffer_ = &r.data;
        } else {
            for (const RangeEntry& r : rdout_.ranges)
                if (r.kind == 0) joined_.insert(joined_.end(), r.data.begin(), r.data.end());
            buffer_ = &joined_;
        }
        const std::uint32_t count = ctx_.valueRing.count;
        return buffer_ && count > 0 && buffer_->size() >= std::uint64_t{count} * S_;
    }

    // The first record to append (k counts back from the newest, 0). False when none is newer than
    // the file's last row.
    bool FindFirstNew() {
        std::int64_t j = static_cast<std::int64_t>(ctx_.valueRing.count) - 1;
        if (j > 0 && TimeOf(j) > TimeOf(0)) j = j - 1;  // the oldest slot is being overwritten
        while (j >= 0 && TimeOf(j) >= kNoRecordTime) --j;  // slots never written hold no record
        if (j < 0) return false;
        if (csv_.numRows > 0 && InFile(j)) {
            std::int64_t k = j - 1;
            while (k >= 0 && InFile(k)) --k;
            if (k < 0) return false;
            j = k;
        }
        first_ = j;
        return true;
    }

    // Records the PLC overwrote before this read-out: the IDs between the file's last row and the
    // first record appended.
    void ReportOverwritten() {
        if (!ctx_.mayHaveLost || csv_.numRows == 0) return;
        const std::uint16_t firstId = GetU16(Record(first_) + 4);
        const std::uint16_t lost = static_cast<std::uint16_t>(firstId - csv_.lastId - 1);
        if (lost == 0) return;
        ctx_.lostRecords = lost;
        p_.Message(MsgKind::Warning,
                   fmt::format("Záznamy s ID {} až {} ({} záznamů) byly v automatu přepsány dříve, než byly vyčteny: "
                               "mezi posledním řádkem souboru a nejstarším záznamem v automatu chybí.",
                               static_cast<std::uint16_t>(csv_.lastId + 1), static_cast<std::uint16_t>(firstId - 1),
                               lost),
                   "OK");
    }

    // The check file in step with the CSV before anything is added to either: rows of records that
    // an interrupted read-out never got into the CSV are cut off. Told when anything was changed.
    void RepairCheckFile() {
        CheckFileSubject subject{csv_.file.Handle(), csv_.dataStart, csv_.numRows > 0, delim_, csv_.numColumns, eol_};
        CheckFileRepair done;
        std::string error;
        if (!quillon::RepairCheckFile(subject, checkPath_, done, error)) {
            p_.Message(MsgKind::Warning,
                       fmt::format("'{}': {}\n\nKontrolní soubor nejde sladit se souborem archivu.", checkPath_.string(),
                                   error),
                       "OK");
        } else if (done.kind == CheckFileRepair::Trimmed && done.rows > 0) {
            p_.Message(MsgKind::Notice,
                       fmt::format("Kontrolní soubor '{}' obsahoval {} stavových řádků záznamů, které v souboru "
                                   "archivu nejsou (přerušené vyčtení); byly odstraněny.",
                                   checkPath_.string(), done.rows),
                       "OK");
        } else if (done.kind == CheckFileRepair::Padded) {
            p_.Message(MsgKind::Notice,
                       fmt::format("Kontrolní soubor '{}' neobsahoval stavové řádky {} záznamů souboru archivu; byly "
                                   "doplněny řádky s neznámým stavem (?).",
                                   checkPath_.string(), done.rows),
                       "OK");
        }
    }

    // The new copy (required) and the check file (the user may do without). False when the user
    // gave up: the CSV and its backup stay as they were.
    bool OpenFiles() {
        while (!out_.CreateNew(newPath_, writePath_))
            if (!p_.AskRetry(fmt::format("'{}': {}{}", newPath_.string(), out_.OpenError(), kRetryWrite))) return false;
        // Only a plain file is appended to: a pipe or device there would swallow the rows or hang.
        while (!check_.OpenForAppend(checkPath_))
            if (!p_.AskRetry(fmt::format("'{}': {}\n\nOpakovat pokus o otevření kontrolního souboru ?",
                                         checkPath_.string(), check_.OpenError())))
                break;
        if (check_.IsOpen() && SeekFile(check_.Handle(), 0, SEEK_END)) checkSize_ = TellFile(check_.Handle());
        return true;
    }

    // The file as it is into the new copy, with a fresh serial-number row; the unchanged bytes
    // are copied by the kernel where it can. False when a column's meter is unknown (the new copy
    // stays on disk, nothing is renamed).
    bool CopyFile() {
        std::FILE* in = csv_.file.Handle();
        std::uint64_t restFrom = 0;
        if (csv_.serialRowPos != 0) {
            out_.CopyFrom(in, 0, csv_.serialRowStart);
            std::string row = std::string() + delim_ + QuoteCsvCell("Seriove c.:", delim_) + delim_;
            for (unsigned i = 0; i < csv_.numColumns; ++i) {
                const std::optional<std::size_t> m = MeterOfSlot(ctx_.meterInfo, csv_.order[i]);
                if (!m) {
                    out_.Finish(false);
                    return false;
                }
                row += delim_ +
                       fmt::format("{}", *m < ctx_.meterInfo.meters.size() ? ctx_.meterInfo.meters[*m].id : 0);
            }
            out_.Write(row + eol_);
            restFrom = csv_.serialRowPos;
        }
        out_.CopyFrom(in, restFrom, kToFileEnd);
        // The rows appended start on a line of their own.
        if (const int last = LastFileByte(in, restFrom); last != -1 && last != '\n') out_.Write(eol_);
        return true;
    }

    // The new records as rows, their status bytes into the check file after a marker row. A record
    // older than the one before it (the PLC's clock went back) ends the rows: it would break the
    // file's order.
    void AppendRecords() {
        status_ = CheckMarkerRow(GetU16(Record(first_) + 4), TimeOf(first_), delim_, csv_.numColumns) + eol_;
        std::uint32_t lastAppended = 0;
        std::string row, statusRow;
        for (std::int64_t k = first_; k >= 0; --k) {
            const std::uint8_t* rec = Record(k);
            const std::uint32_t t = GetU32(rec);
            if (t >= kNoRecordTime) continue;
            if (t < lastAppended) {
                skipped_ = static_cast<std::uint32_t>(k + 1);
                skippedFromId_ = GetU16(rec + 4);
                end_ = k;
                break;
            }
            lastAppended = t;
            row = DataRowPrefix(GetU16(rec + 4), t, delim_);
            statusRow.clear();
            for (unsigned i = 0; i < csv_.numColumns; ++i) {
                row += delim_;
                row += ValueCellText(csv_, i, rec, numValues_, ctx_.decimalSeparator);
                const CsvColumn& c = csv_.columns[i];
                unsigned slot = csv_.order[i] + (IsTwoSlot(static_cast<unsigned>(c.code), c.length) ? 1 : 0);
                if (slot >= numValues_) slot = csv_.order[i];
                const std::uint8_t* st = rec + 6 + slot * kValueSlot + 4;
                if (i) statusRow += delim_;
                statusRow += fmt::format("{}|0x{:02X}", st[0], st[1]);
            }
            row += eol_;
            out_.Write(row);
            ++appended_;
            status_ += statusRow + eol_;
        }
    }

    // Everything closed; the new copy reaches the disk before any rename, and so do the records'
    // status rows in the check file: a crash before the swap leaves the check file ahead of the CSV,
    // which the next read-out trims (rows missing from it could not be made again). False (told)
    // when the new copy could not be written: the CSV and the check file stay as they were.
    bool Finish() {
        csv_.file.Close();
        if (out_.Finish(true)) {
            if (check_.IsOpen()) {
                check_.Write(status_);
                if (!check_.Finish(true)) {
                    TrimCheckFile();
                    p_.Message(MsgKind::Warning,
                               fmt::format("'{}': {}\n\nStavové řádky záznamů nebyly do kontrolního souboru zapsány.",
                                           checkPath_.string(), check_.Error()),
                               "OK");
                }
            }
            ctx_.skippedRecords = skipped_;
            return true;
        }
        check_.Abandon();
        std::error_code ec;
        fs::remove(newPath_, ec);
        p_.Error(fmt::format("{}\n\nZápis nové kopie souboru archivu se nezdařil, soubor '{}' zůstal beze změny.",
                             out_.Ok() ? SystemErrorText(EIO) : out_.Error(), csvPath_.string()));
        return false;
    }

    // The new copy in place of the CSV, whose content becomes the backup; then the records stored
    // go to the record sink, and the user hears of records left out and of a swap that failed. A
    // failed swap leaves the CSV as it was (the records wait in the new copy, which the next
    // read-out replaces) and is a failure: false.
    bool Swap() {
        std::string renameText;
        const FileSwapResult swap = SwapInFreshCopy(writePath_, newPath_, backupPath_);
        if (!swap.Ok()) {
            renameText = RenameText(writePath_, newPath_, swap.error);
            TrimCheckFile();
        } else {
            ctx_.newRecordsSaved = true;
            ctx_.appendedRecords = appended_;
        }
        if (renameText.empty() && ctx_.recordSink)
            HandOverRecords(ctx_, rdout_, first_, end_, [this](std::int64_t k) { return Record(k); }, numValues_);
        if (ctx_.skippedRecords)
            p_.Message(MsgKind::Warning,
                       fmt::format("Záznam s ID {} má dřívější čas než záznam uložený před ním (hodiny automatu byly "
                                   "nejspíš posunuty zpět): {} záznamů od něj dál nebylo uloženo.",
                                   skippedFromId_, ctx_.skippedRecords),
                       "OK");
        if (!renameText.empty()) {
            p_.Message(MsgKind::Warning,
                       "Uložení dat archivu probehlo v pořádku, nezdařilo se ale přejmenování některého souboru (je "
                       "otevřen v jiném programu ?).\n\nNyní platí jména souborů:\n" +
                           renameText,
                       "Zavřít");
        } else if (rdout_.Interactive()) {
            p_.Message(MsgKind::Info, "Uložení dat archivu probehlo v pořádku.", "Zavřít");
        }
        return renameText.empty();
    }

private:
    // Whether record k is one the file holds already: not later than its last row, or, when a
    // spreadsheet dropped the last row's seconds, in that row's minute and not after its ID.
    bool InFile(std::int64_t k) const {
        const std::uint32_t t = TimeOf(k);
        if (t <= csv_.lastTime) return true;
        if (!csv_.lastTimeWithoutSeconds || t - csv_.lastTime >= 60) return false;
        const auto after = static_cast<std::uint16_t>(GetU16(Record(k) + 4) - csv_.lastId);
        return after == 0 || after >= 0x8000;
    }

    // The check file as it was before this read-out added to it.
    void TrimCheckFile() {
        check_.Abandon();
        if (checkSize_ < 0) return;
        std::error_code ec;
        fs::resize_file(checkPath_, static_cast<std::uint64_t>(checkSize_), ec);
        FlushFileAndFolder(checkPath_);
    }

    const std::uint8_t* Record(std::int64_t k) const { return buffer_->data() + ctx_.valueRing.newestOffset - k * S_; }
    std::uint32_t TimeOf(std::int64_t k) const { return GetU32(Record(k)); }

    const _arch_rdout_struct& rdout_;
    ReadoutContext& ctx_;
    CPrompter& p_;
    ArchCsvState& csv_;
    const std::string delim_;
    const unsigned numValues_;
    const std::uint32_t S_;
    const fs::path csvPath_;
    const fs::path writePath_;  // the CSV's own file (a link's target)
    const fs::path newPath_, backupPath_, checkPath_;
    const std::string eol_;     // the file's line end: what a spreadsheet saved on Windows has stays
    std::string status_;        // the check file's rows for the records appended
    std::int64_t checkSize_ = -1;
    std::vector<std::uint8_t> joined_;
    const std::vector<std::uint8_t>* buffer_ = nullptr;
    std::int64_t first_ = -1;  // the first record appended
    std::int64_t end_ = -1;    // the records appended run from first_ down to just above this
    std::uint32_t appended_ = 0;  // rows written into the new copy
    std::uint32_t skipped_ = 0;   // records left out after the PLC's clock went back
    std::uint16_t skippedFromId_ = 0;
    OutFile out_, check_;
};

}  // namespace

int ProcArch_DRUV_v1(const _archHeader& header, const _arch_rdout_struct& rdout, ReadoutContext& ctx) {
    if (!ctx.meterInfo.readValues) return WriteChangeRecords(header, rdout, ctx);
    CPrompter& p = *ctx.prompter;
    struct CloseCsv {
        ArchCsvState& csv;
        ~CloseCsv() { csv.Reset(); }
    } closeCsv{ctx.csv};
    // Loading the settings keeps them apart; equal ones here would split every value in two.
    if (ctx.csvDelim.empty() || ctx.csvDelim == ctx.decimalSeparator) {
        QUILLON_PROGRAM_ERROR(p);
        return 0;
    }
    CsvAppend append(header, rdout, ctx);
    if (!append.JoinRecords()) {
        QUILLON_PROGRAM_ERROR(p);
        return 0;
    }
    append.RepairCheckFile();
    if (!append.FindFirstNew()) {
        if (rdout.Interactive())
            p.Message(MsgKind::Info, "V automatu není k dispozici žádný novější záznam oproti obsahu souboru.", "OK");
        return 1;
    }
    append.ReportOverwritten();
    if (!append.OpenFiles() || !append.CopyFile()) return 0;
    append.AppendRecords();
    if (!append.Finish()) return 0;
    return append.Swap() ? 1 : 0;
}

void ChangeRecordTexts(const std::uint8_t* r, std::string& event, std::string& value) {
    value.clear();
    switch (r[5]) {
        case 1:
            event = "Nove ID merice.";
            value = fmt::format("{:08}", GetU32(r + 6));
            break;
        case 2:
            event = "!Zmena ID merice.";
            value = fmt::format("{:08}", GetU32(r + 6));
            break;
        case 3: event = fmt::format("!Chybny stav merice (DataErr={},AppErr=0x{:02X}).", r[6], r[7]); break;
        default: event = "!Nedefinovana udalost."; break;
    }
}

int WriteChangeRecords(const _archHeader& header, const _arch_rdout_struct& rdout, ReadoutContext& ctx) {
    CPrompter& p = *ctx.prompter;
    ctx.csv.Reset();
    if (rdout.ranges.size() != 1 || rdout.ranges[0].kind != 1) {
        QUILLON_PROGRAM_ERROR(p);
        return 0;
    }
    const std::vector<std::uint8_t>& data = rdout.ranges[0].data;
    ChangeRingInfo ring = ChangeRing(header);
    ring.count = ctx.meterInfo.changeCount;
    // Every record walked must lie inside what was read.
    for (std::uint32_t k = 0; k < ring.count; ++k) {
        if (std::uint64_t{ring.OffsetOf(k)} + kChangeRecordSize > data.size()) {
            QUILLON_PROGRAM_ERROR(p);
            return 0;
        }
    }
    auto record = [&](std::int64_t k) { return data.data() + ring.OffsetOf(static_cast<std::uint32_t>(k)); };
    std::int64_t j = static_cast<std::int64_t>(ring.count) - 1;
    if (ring.count > 1 && GetU32(record(j)) > GetU32(record(0))) j = ring.count - 2;

    bool named = false;
    const std::optional<fs::path> chosen = ChooseChangeFile(p, rdout.cfg, named);
    if (!chosen) return named ? 0 : 1;  // a file named but not written is a failure
    const fs::path path = *chosen;
    // Through a symlink to its target: the link stays and names the records.
    const fs::path target = FollowSymlinks(path);
    fs::path temp = target;
    temp += ".new";
    OutFile out;
    while (!out.Open(temp, "wb"))
        if (!p.AskRetry(out.OpenError() + kRetryWrite)) return 0;
    // In the ANSI code page like the archive files (the texts are plain ASCII; the delimiter may not be).
    const std::string d = CsvFileText(ctx.csvDelim, NewCsvFileIsCp1250(ctx.csvDelim));
    auto cell = [&](const std::string& text) { return QuoteCsvCell(text, d); };
    out.Write(cell("Datum") + d + cell("Cas") + d + cell("M-Bus adresa") + d + cell("Udalost") + d + cell("Hodnota"));
    std::string event, value;
    for (std::int64_t k = j; k >= 0; --k) {
        const std::uint8_t* r = record(k);
        PlcDateTime dt = BreakDownPlcTime(GetU32(r));
        ChangeRecordTexts(r, event, value);
        out.Write(fmt::format("\n{}{}{}{}{}{}{}{}{}", FormatPlcDate(dt), d, FormatPlcTime(dt), d, r[4], d, cell(event), d,
                              value));
    }
    std::error_code ec;
    if (!out.Finish(true)) {
        fs::remove(temp, ec);
        p.Error(out.Error() + "\n\nZápis souboru se nezdařil: '" + path.string() + "'.");
        return 0;
    }
    if (const fs::file_status old = fs::status(target, ec); fs::is_regular_file(old))
        fs::permissions(temp, old.permissions(), ec);
    fs::rename(temp, target, ec);
    if (ec) {
        p.Error(SystemErrorText(ec.value()) + "\n\nZápis souboru se nezdařil: '" + path.string() + "'.");
        fs::remove(temp, ec);
        return 0;
    }
    if (ctx.recordSink) {
        StoredArchive archive;
        archive.archiveNumber = rdout.job->archiveIndex + 1;
        archive.file = PathUtf8(path);
        StoredChangeRecord stored;
        for (std::int64_t k = j; k >= 0; --k) {
            const std::uint8_t* r = record(k);
            stored.time = GetU32(r);
            stored.meterAddress = r[4];
            stored.event = r[5];
            ChangeRecordTexts(r, stored.eventText, value);
            stored.meterSerial.reset();
            if (r[5] == 1 || r[5] == 2) stored.meterSerial = GetU32(r + 6);
            ctx.recordSink->ChangeRecord(archive, stored);
        }
    }
    p.Message(MsgKind::Notice, "Uložení archivu změn proběhlo v pořádku.", "Zavřít");
    return 1;
}

}  // namespace quillon
