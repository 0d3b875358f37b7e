/*
 * Writes an archive settings file into the PLC's archive library. The task first locks the PLC and
 * opens the library connection. It then judges the reference block as one of four cases: an
 * interrupted upload, a running library, an idle library or the wrong library. Next it loads the
 * XML file, assembles a binary image and checks that the image fits the room the PLC program
 * reserved. The writes go in a fixed order: stop, settings, signature, then an optional name and
 * time, then start. ReadLibraryAnswer then polls until the library accepts or refuses.
 */
#include "app/UploadRun.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "config/ArchiveAssembly.h"
#include "config/ArchiveSettingsFile.h"
#include "device/KVDev.h"
#include "app/LibraryConnection.h"
#include "app/RunLocks.h"
#include "device/ValueType.h"
#include "readout/ArchLibLayout.h"
#include "support/AnsiCodePage.h"
#include "support/Prompter.h"

namespace fs = std::filesystem;

namespace quillon {

namespace {

constexpr const char* kWrongLibrary = "Program automatu nepoužívá správnou archivační knihovnu ?";

// Marks the app as communicating for the task's lifetime and clears the status on every return
// path.
struct TaskScope {
    CAppState& app;
    explicit TaskScope(CAppState& a) : app(a) {
        app.communicating = true;
        app.prompter.SetProgress({0, 1, 0, false});
    }
    ~TaskScope() {
        app.prompter.SetStatus({});
        app.communicating = false;
    }
};

constexpr const char* kInterruptedQuestion =
    "Předchozí zápis nastavení archivu do automatu nebyl dokončen, archivy v automatu nyní nic "
    "nezaznamenávají. Má se nastavení zapsat znovu ?";
// Bytes each archived meter adds to the settings length at run time in the non-A family.
constexpr std::uint64_t kMeterDescriptorSize = 14;
// How long the library may take to answer the start command.
constexpr auto kLibraryAnswerTime = std::chrono::seconds(2);
constexpr auto kLibraryPoll = std::chrono::milliseconds(50);

// Meters with archived values, over all archive blocks of the settings.
std::uint64_t ArchivedMeters(const _VRX_Arch& arch) {
    std::uint64_t meters = 0;
    const std::uint8_t* b = arch.blocks.data();
    // Walks blocks that each begin with a 16-bit length and have a kind byte at offset 2. A kind-1
    // block longer than 21 bytes adds its byte at offset 21. The walk stops at a length below 3 or
    // one running past arch.length or the buffer, so a zero length cannot loop forever. Example:
    // kind-1 blocks of lengths 30 and 25, carrying 4 and 2, give 6.
    for (std::uint32_t at = 0; at + 3 <= arch.length && at + 3 <= arch.blocks.size();) {
        const std::uint32_t length = GetU16(b + at);
        if (length < 3 || at + length > arch.length || at + length > arch.blocks.size()) break;
        if (b[at + 2] == 1 && length > 21) meters += b[at + 21];
        at += length;
    }
    return meters;
}

// The reference block once the library has taken the start command (or the time for that is up).
bool ReadLibraryAnswer(CKVDev& dev, CPrompter& p, std::uint32_t refAddr, _archLibRef& ref) {
    // The wait is bounded: after two seconds the last read is returned whatever it shows, and the
    // caller judges it.
    const auto deadline = std::chrono::steady_clock::now() + kLibraryAnswerTime;
    for (;;) {
        auto bytes = dev.ReadMem(refAddr, static_cast<std::int32_t>(kLibRefSize), VtByte, false, &p);
        if (!bytes) return false;
        ref = _archLibRef::Decode(bytes.get());
        // The poll ends early once the command byte is no longer start, or once state 2 comes with
        // archives. A failed read returns false at once.
        if (ref.command != kCmdStart || (ref.libState == 2 && ref.numArchives > 0) ||
            std::chrono::steady_clock::now() >= deadline)
            return true;
        std::this_thread::sleep_for(kLibraryPoll);
    }
}

}  // namespace

bool UploadArchiveSettings(CAppState& app) {
    CPrompter& p = app.prompter;
    TaskScope scope(app);

    RunLocks locks;  // no read-out of this PLC meanwhile
    // No CSV files take part; only the PLC's lock is taken.
    if (!LockTask(app, app.connectSettings, {}, locks)) return false;
    LibraryConnection lib;
    if (!OpenLibraryConnection(app, app.connectSettings, lib)) return false;
    CKVDev& dev = *lib.device;
    // Shows the device's error and yields false, so each failed device call ends in a single
    // return.
    auto deviceFailure = [&] {
        lib.ReportDeviceFailure(app);
        return false;
    };
    const ArchLibAddrs& addrs = lib.addrs;
    const _archLibRef& ref = lib.ref;
    const std::uint8_t* refImage = lib.refImage.data();

    const std::string cancel = "Zrušit";
    if (ref.UploadInterrupted()) {
        // Nothing runs that the upload could spoil: the last one stopped the library and was cut
        // off. Its settings address must still lie where the library keeps the settings.
        if (!LibMemoryFits(ref, addrs)) {
            p.Error(kWrongLibrary);
            return false;
        }
        // Only the first button goes on; any other answer returns with nothing written.
        if (p.Message(MsgKind::Warning, kInterruptedQuestion, "Pokračovat", &cancel).result != 1) return false;
    } else if (ref.SignatureValid() && ref.numArchives > 0) {
        // The memory rules first: a settings address that breaks them may point anywhere, and
        // reading there would only give a device error.
        if (CheckLibRef(ref, addrs, nullptr) != LibRefCheck::Valid) {
            p.Error(kWrongLibrary);
            return false;
        }
        auto head = dev.ReadMem(addrs.cfgReadAddr, 3, VtByte, false, &p);
        if (!head) return deviceFailure();
        // The three-byte head read from the settings address is checked together with the
        // reference.
        if (CheckLibRef(ref, addrs, head.get()) != LibRefCheck::Valid) {
            p.Error(kWrongLibrary);
            return false;
        }
        if (p.Message(MsgKind::Warning,
                      "Zdá se, že v programu již probíhá obsluha archivů, má se pokračovat ?\n\n    Při volbě "
                      "'Pokračovat' dojde k zneplatnění existujících archivů.",
                      "Pokračovat", &cancel)
                .result != 1)
            return false;
    } else if (ref.SignatureValid()) {
        // A signed reference without archives is accepted only when its state is neither 1 nor 2.
        if (ref.libState == 1 || ref.libState == 2) {
            p.Error(kWrongLibrary);
            return false;
        }
    } else if (ref.numArchives != 0 || ref.libState != 0) {
        p.Error(kWrongLibrary);
        return false;
    }

    // The file.
    fs::path file;
    std::error_code ec;
    // The remembered file is offered only while it still exists. The error code keeps a bad path
    // from throwing.
    if (!app.rememberedSettingsFile.empty() && fs::exists(app.rememberedSettingsFile, ec)) {
        std::string other = "Jiny";
        MessageAnswer a =
            p.Message(MsgKind::Info, "Použít naposled vytvořený souboru s nastavením archivů ?", "Ano", &other);
        // The first button takes the remembered file. The second falls through to the file dialog.
        // Closing the message other than by a button cancels the task.
        if (a.result == 1) file = app.rememberedSettingsFile;
        else if (!a.closedByButton) return false;
    }
    if (file.empty()) {
        auto chosen =
            p.OpenFile({"Vyber soubor s nastavením archivů", "Soubory (*.arcm)|*.arcm||", "arcm", {}, true, false});
        if (!chosen) return false;
        file = *chosen;
    }
    pugi::xml_document doc;
    if (pugi::xml_parse_result r = doc.load_file(file.c_str()); !r) {
        p.Error(XmlStatusText(r));
        return false;
    }
    pugi::xml_node root = doc.child("VRX_Archives");
    // The document must hold exactly one VRX_Archives root carrying a NumItems attribute.
    if (!root || root.next_sibling("VRX_Archives") || !root.attribute("NumItems")) {
        p.Error("Chybný obsah souboru.");
        return false;
    }
    unsigned count = 0;
    // Counts the ArchItem elements at the document's top level, siblings of the root. The count
    // must equal NumItems and must not be zero.
    for (pugi::xml_node item = doc.child("ArchItem"); item; item = item.next_sibling("ArchItem")) ++count;
    if (count != root.attribute("NumItems").as_uint()) {
        p.Error("Chybny údaj o počtu archivů.");
        return false;
    }
    if (count == 0) {
        p.Error("Soubor neobsahuje žádné nastavení archivu.");
        return false;
    }
    _VRX_Arch arch;
    {
        std::string error;
        // Assembly starts from the first top-level ArchItem. An empty error text still gets a
        // generic message.
        if (!AssembleArchiveSettings(error, nullptr, arch, doc.child("ArchItem"), p)) {
            p.Error(error.empty() ? "Blíže neurčená chyba." : error);
            return false;
        }
    }
    if (arch.blockCount > kMaxArchives) {
        p.Error(fmt::format("Soubor obsahuje {} archivů, knihovna v automatu jich přijme nejvýše {}.", arch.blockCount,
                            kMaxArchives));
        return false;
    }
    const std::uint64_t L = arch.length;
    // The room the settings take while the library runs: in the ordinary family it keeps the
    // descriptors of each archive's meters inside the archive's block.
    const std::uint64_t runTimeL = addrs.familyA ? L : L + kMeterDescriptorSize * ArchivedMeters(arch);
    // Three limits must hold. The reserved settings room must fit the run-time length plus the
    // 3-byte head. The reserved archive room must fit the memory need. The memory limit must cover
    // the data address plus the memory need, the run-time length and 3. The sums are 64-bit and
    // cannot wrap.
    if (!(ref.cfgSize >= runTimeL + 3 && ref.archSize >= arch.memoryNeed &&
          std::uint64_t{addrs.memLimit} >= std::uint64_t{arch.memoryNeed} + ref.dataAddr + runTimeL + 3)) {
        p.Error("Konfigurační data svou délkou přesahují vyhrazenou pamět programem v automatu.");
        return false;
    }

    // The writes: stop, settings, signature, file name and time, start.
    const std::uint8_t stop = kCmdStop, none = 0, start = kCmdStart;
    p.SetStatus("zápis CMD...");
    // Stop is written before the settings, and start only after every other write has succeeded.
    if (!dev.WriteMem(addrs.refAddr, &stop, 1, VtByte, false, &p)) return deviceFailure();
    if (!dev.WriteMem(addrs.refAddr + 15, &none, 1, VtByte, false, &p)) return deviceFailure();
    const std::vector<std::uint8_t> image = arch.SettingsImage();
    p.SetStatus("zápis nastavení...");
    p.SetProgress({0, static_cast<unsigned>(image.size()), 0, false});
    if (!dev.WriteMemProgress("zápis nastavení...", addrs.cfgWriteAddr, image.data(),
                              static_cast<std::int32_t>(image.size()), VtByte, false, &p))
        return deviceFailure();
    std::uint8_t signature[4];
    // The signature is derived from the settings length: L = 100 gives 6553700, cut to 32 bits.
    PutU32(signature, static_cast<std::uint32_t>(L * 65537));
    if (!dev.WriteMem(addrs.refAddr + 1, signature, 4, VtByte, false, &p)) return deviceFailure();
    // Name and file time are written only from library level 2 up.
    if (ref.libLevel >= 2) {
        std::uint8_t name[40];
        // Starts from the 40 bytes the reference image already holds there, so bytes past the
        // terminator stay as the PLC had them.
        std::copy_n(refImage + 18, 40, name);
        std::string ansi;
        Utf8ToCp1250(file.filename().string(), ansi);
        // The name is converted to code page 1250 and cut to 39 bytes, leaving room for the zero
        // in the 40-byte field.
        if (ansi.size() > 39) ansi.resize(39);
        std::memcpy(name, ansi.data(), ansi.size());
        name[ansi.size()] = 0;
        if (!dev.WriteMem(addrs.refAddr + 18, name, 40, VtByte, false, &p)) return deviceFailure();
        // An unreadable file time is written as zero. Otherwise the value is the system-clock
        // seconds since the epoch, cut to 32 bits.
        std::uint32_t mtime = 0;
        auto when = fs::last_write_time(file, ec);
        if (!ec) {
            auto since = std::chrono::file_clock::to_sys(when).time_since_epoch();
            mtime = static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
        }
        std::uint8_t timeBytes[4];
        PutU32(timeBytes, mtime);
        if (!dev.WriteMem(addrs.refAddr + 58, timeBytes, 4, VtByte, false, &p)) return deviceFailure();
    }
    if (!dev.WriteMem(addrs.refAddr, &start, 1, VtByte, false, &p)) return deviceFailure();
    // A short pause before the answer is polled gives the library time to take the start command.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    // The library's own word decides: it may refuse settings that passed every check here.
    _archLibRef after;
    if (!ReadLibraryAnswer(dev, p, addrs.refAddr, after)) return deviceFailure();
    // Success needs state 2 and exactly the number of archives that were assembled.
    if (after.libState != 2 || after.numArchives != arch.blockCount) {
        p.SetProgress({0, 1, 1, true});
        p.Error(fmt::format("Zápis nastavení archivu se nezdařil, knihovna v automatu nastavení nepřijala a "
                            "reportuje chybový kód '{}' (počet archivů {}).",
                            after.libState, after.numArchives));
        return false;
    }
    p.SetStatus({});
    // Cleared after a successful upload, so the next upload does not offer the same file again.
    app.rememberedSettingsFile.clear();
    p.Notice("Zápis nastavení archivu dokončen.");
    return true;
}

}  // namespace quillon
