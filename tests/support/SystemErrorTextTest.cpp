// The C library's error texts come in the user's language, inside the program's Czech sentences.

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>

#include "support/SystemErrorText.h"
#include "testsupport/TempDir.h"

using namespace quillon;

TEST(SystemErrorText, InTheUsersLanguage) {
    // Probes for the Czech locale with newlocale and frees it at once; without it the Czech
    // expectations cannot hold, so the test is skipped.
    locale_t czech = newlocale(LC_ALL_MASK, "cs_CZ.UTF-8", static_cast<locale_t>(nullptr));
    if (!czech) GTEST_SKIP() << "the cs_CZ.UTF-8 locale is not installed (scripts/install-deps.sh makes it)";
    freelocale(czech);
    struct Case {
        const char* lcAll;
        const char* lang;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"cs_CZ.UTF-8", "", ECONNREFUSED, "Spojení odmítnuto"},
        {"", "cs_CZ.UTF-8", ENOENT, "Adresář nebo soubor neexistuje"},
        {"", "cs_CZ", ENOENT, "Adresář nebo soubor neexistuje"},  // UTF-8 whatever the codeset
        {"C", "cs_CZ.UTF-8", ECONNREFUSED, "Connection refused"},
        {"", "", ECONNREFUSED, "Connection refused"},
        {"xx_YY.UTF-8", "", ECONNREFUSED, "Connection refused"},  // not installed
    };
    for (const Case& c : cases) {
        // LC_MESSAGES is emptied in every case so only LC_ALL and LANG decide the language, and
        // the three guards restore the old values at the end of each iteration.
        test::ScopedEnv all("LC_ALL", c.lcAll), messages("LC_MESSAGES", ""), lang("LANG", c.lang);
        // Both functions must give the same text; an empty, C or uninstalled locale falls back to
        // the English texts.
        EXPECT_EQ(SystemErrorText(c.code), c.text) << c.lcAll << "/" << c.lang;
        EXPECT_EQ(ErrnoText(c.code), c.text) << c.lcAll << "/" << c.lang;
    }
}
