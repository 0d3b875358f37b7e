#pragma once
// When an archive starts recording and how often: the fields of the archiving-times dialog and
// their encoding into Time0, RptPar and RptSampPar.

#include <cstdint>
#include <string>

namespace quillon {

struct ArchiveTimesRequest {
    enum class Mode { Interval, Months, Weeks, Once };

    // In: the limits the caller sets.
    std::uint32_t smallestMainInterval = 59;
    std::uint32_t smallestRepetitionInterval = 59;

    // The fields.
    unsigned year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;  // start
    Mode mode = Mode::Interval;
    std::string days = "0";  // with the interval's hours, minutes, seconds below
    unsigned intervalHours = 0, intervalMinutes = 0, intervalSeconds = 0;
    std::string months = "0";
    std::string weeks = "0";
    bool repeat = false;
    std::string repetitionDays = "0";
    unsigned repetitionHours = 0, repetitionMinutes = 0, repetitionSeconds = 0;
    std::string repetitionCount = "1";

    // Out.
    std::uint32_t Time0 = 0, RptPar = 0, RptSampPar = 0;
};

// Checks the fields in the dialog's order and encodes them. False with the message to show.
bool EncodeArchiveTimes(ArchiveTimesRequest& request, std::string& error);

}  // namespace quillon
