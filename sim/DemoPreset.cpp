/*
 * Builds the demo's two archives with kind 1 (seconds) in bits 30-31; the meter count and value
 * counts stay empty, so Image fills them in from the gateway.
 */
#include "sim/DemoPreset.h"

namespace plcsim {

ArchiveSettings DemoSettings(std::uint32_t start) {
    ArchiveSettings s;
    ArchiveSetup heat;
    heat.time0 = start;
    heat.rptPar = 1u << 30 | 900;
    heat.numRecs = 200;
    heat.orderNumbers = {0, 1, 2, 3, 4};
    ArchiveSetup rest;
    rest.time0 = start;
    rest.rptPar = 1u << 30 | 3600;
    rest.rptSampPar = 2u << 27 | 600;
    rest.numRecs = 1000;
    rest.orderNumbers = {5, 6, 7, 8, 9};
    s.archives = {heat, rest};
    return s;
}

}  // namespace plcsim
