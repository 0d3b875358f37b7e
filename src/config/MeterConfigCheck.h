#pragma once
// Checks the meters and data items below a node — the root of a meter configuration file or an
// archive item of an archive settings file — and fills the descriptor lists.

#include <string>

#include <pugixml.hpp>

#include "config/MeterDsc.h"

namespace quillon {

class CPrompter;

inline constexpr unsigned kMaxArchivedValues = 255;
inline constexpr unsigned kMaxArchivedMeters = 96;

class _xmlwalk_load_rdout_cfg : public pugi::xml_tree_walker {
public:
    _xmlwalk_load_rdout_cfg(CMyPList<_mbus_meterDsc>& meters, CMyPList<_mbus_dataDsc>& datas)
        : meters_(meters), datas_(datas) {}

    bool for_each(pugi::xml_node& node) override;
    bool end(pugi::xml_node& node) override;

    // Back to the state before the first walk (the lists are the caller's to clear).
    void Reset();

    const std::string& Reason() const { return reason_; }
    unsigned MeterCount() const { return meterCount_; }
    unsigned DataItemCount() const { return dataCount_; }
    unsigned ArchivedMeters() const { return archivedMeters_; }
    unsigned Values() const { return values_; }
    bool Failed() const { return failed_; }

private:
    bool Fail(std::string reason);
    bool OpenMeter(const pugi::xml_node& node);
    bool CloseMeter();
    bool ReadDescr(const pugi::xml_node& node);
    bool ReadDataItem(const pugi::xml_node& node);

    CMyPList<_mbus_meterDsc>& meters_;
    CMyPList<_mbus_dataDsc>& datas_;
    std::string reason_;
    bool failed_ = false;
    bool usedAddress_[256] = {};
    unsigned meterCount_ = 0, dataCount_ = 0, archivedMeters_ = 0, values_ = 0;
    _mbus_meterDsc* meter_ = nullptr;
    bool descrSeen_ = false, meterHasValue_ = false;
    unsigned channelRuns_ = 0;
    long long lastChannel_ = -1;
    unsigned address_ = 0;
};

// Runs the check from `start`. On failure shows "Chyba při ověřování předpisu vyčítání
// měřičů:\n\n<reason>." and returns false.
bool CheckMeterConfig(const pugi::xml_node& start, _xmlwalk_load_rdout_cfg& checker, CPrompter& prompter);

// Formats of the file's values.
bool ParseDecimal(const char* text, std::uint32_t& value);
bool ParseHexWord(std::string_view text, std::uint32_t& value);
bool ParseFloatExactly(std::string_view text, double& value);

}  // namespace quillon
