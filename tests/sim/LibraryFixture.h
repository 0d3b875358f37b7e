/*
 * Runs a simulated PLC of either family, selected by the test parameter, and reads its archive
 * library the way the PC reads it. Addr works out the family's addresses, either as fixed values
 * or from the reference block. H, Rec, Chg and Meters then use those addresses to decode headers,
 * value records, change records and meter descriptors. They use the Header ring rules from
 * LibraryRules.h. Boot replaces the simulator, so every read after it sees the new instance.
 */
#pragma once
// A simulated PLC of either family with its archive library, read the way the PC reads it.
#include <gtest/gtest.h>

#include <memory>

#include "LibraryRules.h"
#include "sim/PlcCalendar.h"
#include "sim/PlcSim.h"

namespace simtest {

// value() throws if the text does not parse, so a typo in a test time fails loudly.
inline std::uint32_t PlcTime(const char* text) {
    return plcsim::ParsePlcTime(text).value();
}

struct Family {
    const char* name;
    // Selects family A when true and the ordinary family otherwise.
    bool a;
};
inline void PrintTo(const Family& f, std::ostream* os) {
    *os << f.name;
}
inline std::string FamilyName(const ::testing::TestParamInfo<Family>& info) {
    return info.param.a ? "A" : "ordinary";
}

class LibraryFixture : public ::testing::TestWithParam<Family> {
protected:
    static constexpr std::uint32_t kStart = 1780300800;  // 2026-06-01 08:00:00

    void SetUp() override { Boot({}); }

    // The running simulator is stopped before a new one is built from the family config with this
    // clock start and state file.
    void Boot(const std::string& stateFile, std::uint32_t clock = kStart) {
        if (sim) sim->Stop();
        plcsim::SimConfig config = plcsim::FamilyConfig(GetParam().a ? "A" : "ordinary");
        config.clockStart = clock;
        config.stateFile = stateFile;
        sim = std::make_unique<plcsim::PlcSim>(config);
        sim->Start();
    }

    // The five addresses, derived from the reference block as the read-out does.
    Addresses Addr() const {
        // Ordinary family: the settings area sits at 0x30000000 plus the u32 at reference offset
        // 5, and the table follows it after the u16 at offset 9. For example, 0x800 and 0x700 give
        // cfg 0x30000800 and table 0x30000F00. Record data is addressed from the table too.
        if (GetParam().a) return {true, 0x23000000, 0x30000600, 0x2300003E, 0x95000000, 0x3FF00};
        const auto ref = sim->Read(0x30000040, 62);
        const std::uint32_t cfg = 0x30000000 + U32At(ref, 5), table = cfg + U16At(ref, 9);
        return {false, 0x30000040, cfg, table, table, U32At(sim->Read(0x24000158, 4), 0)};
    }
    std::uint32_t CfgWriteAddr() const {
        // Family A writes its settings at an address in 0x95000000 built from the same reference
        // field. The ordinary family writes where it reads.
        return GetParam().a ? 0x95000000 + U32At(Ref(), 5) : Addr().cfgReadAddr;
    }
    std::vector<std::uint8_t> Ref() const { return sim->Read(GetParam().a ? 0x23000000 : 0x30000040, 62); }
    std::string RefProblems() const {
        const Addresses a = Addr();
        return CheckReference(Ref(), sim->Read(a.cfgReadAddr, 3), a.familyA, a.memLimit);
    }
    // Each archive header is 56 bytes, laid end to end from tableAddr.
    Header H(unsigned archive) const { return Header(sim->Read(Addr().tableAddr + 56 * archive, 56)); }

    struct Record {
        std::uint32_t time;
        std::uint16_t id;
        std::vector<std::uint32_t> values;
        std::vector<std::pair<std::uint8_t, std::uint8_t>> status;
    };
    // Record k back from the newest.
    Record Rec(unsigned archive, std::uint32_t k) const {
        const Header h = H(archive);
        // A record is a u32 time, a u16 id, then 6 bytes per value: a u32 and two status bytes.
        // With 2 values, S is 18 and the second value sits at offset 12 with its status at 16 and
        // 17.
        const auto b = sim->Read(Addr().dataBase + h.begin + h.Offset(k), h.S());
        Record r{U32At(b, 0), std::uint16_t(U16At(b, 4)), {}, {}};
        for (std::uint32_t i = 0; i < h.numValues; ++i) {
            r.values.push_back(U32At(b, 6 + 6 * i));
            r.status.emplace_back(b[10 + 6 * i], b[11 + 6 * i]);
        }
        return r;
    }
    struct Change {
        std::uint32_t time;
        unsigned address, event;
        std::uint32_t id;  // events 1, 2; event 3: data error counter | application error << 8
    };
    // Change record k back from the newest.
    Change Chg(std::uint32_t k) const {
        const Header h = H(0);
        const auto b = sim->Read(Addr().dataBase + h.chgBegin + h.ChangeOffset(k), 10);
        // Change records are 10 bytes in archive 0's change ring. For event 3 only 16 bits of the
        // id field are read.
        return {U32At(b, 0), b[4], b[5], b[5] == 3 ? U16At(b, 6) : U32At(b, 6)};
    }
    struct Meter {
        unsigned address, medium, dataErr;
        std::uint32_t id;
        bool operator==(const Meter&) const = default;
    };
    // The meter descriptors of the t-th archive, found as the status check finds them.
    std::vector<Meter> Meters(unsigned t) const {
        const Addresses a = Addr();
        const std::uint32_t L = U16At(sim->Read(a.cfgReadAddr, 3), 0);
        std::uint32_t walked = 0;
        unsigned archive = 0;
        // Each settings block starts with its u16 length. A zero length ends the walk so it cannot
        // loop. Only blocks with type byte 1 count as archives, because archive++ runs only when
        // head[2] is 1.
        while (walked < L) {
            const std::uint32_t block = a.cfgReadAddr + 3 + walked;
            const auto head = sim->Read(block, 3);
            if (U16At(head, 0) == 0) break;
            if (head[2] == 1 && archive++ == t) {
                const unsigned c = sim->Read(block + 21, 1)[0];
                // The descriptor count is at block offset 21. Family A keeps the 14-byte
                // descriptors at a fixed address instead of just after the count.
                const auto d = sim->Read(a.familyA ? 0x230001FE : block + 22 + c, 14 * c);
                std::vector<Meter> out;
                for (unsigned i = 0; i < c; ++i)
                    out.push_back({d[14 * i + 1], d[14 * i + 2], d[14 * i + 12], U32At(d, 14 * i + 8)});
                return out;
            }
            walked += U16At(head, 0);
        }
        ADD_FAILURE() << "no archive block " << t;
        return {};
    }

    std::unique_ptr<plcsim::PlcSim> sim;
};

}  // namespace simtest
