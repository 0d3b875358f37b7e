#pragma once
// The silent prompter for benchmarks and fuzz targets, which decide only what a message answers;
// it lets a meter overview go on. Header-only, so programs that do not link the test library can
// use it.

#include "support/NullPrompter.h"

namespace quillon::test {

class CNullPrompter : public quillon::CNullPrompter {
public:
    bool MeterInfo(MeterInfoRequest&) override { return true; }
};

}  // namespace quillon::test
