/*
 * Converts units done into a percentage capped at 100 and posts it only when it changes or reaches
 * 100.
 */
#include "support/DlgProgressParam.h"

namespace quillon {

unsigned PostProgress(CDlgProgressParam& param, unsigned long long done, unsigned long long total,
                      unsigned lastPosted) {
    unsigned long long divisor = total * 10;
    if (divisor == 0) divisor = 10;
    // 2 of 3 gives 2005 / 30 = 66; a total of 0 divides by 10.
    unsigned long long p = (done * 1000 + 5) / divisor;
    if (p > 100) p = 100;
    if (total != 0 && done >= total) p = 100;
    auto percent = static_cast<unsigned>(p);
    if (percent != lastPosted || percent == 100) {
        if (param.hwnd && param.hwnd->IsWindow()) param.hwnd->PostPercent(percent);
    }
    return percent;
}

}  // namespace quillon
