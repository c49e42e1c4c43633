// Setting suffixes split off CIF symbols, and full symbols reduced to the
// short ones of the International Tables.
#include <gtest/gtest.h>

#include "crystal/symbol_settings.hpp"

using namespace korvane::crystal;

// A colon starts the setting suffix. Blanks around it are dropped, and a lower-case "r" is
// returned upper-cased. Without a colon the suffix is empty, and only the trailing blank of the
// symbol is trimmed, so its case stays as given.
TEST(SymbolSettings, SuffixIsSplitOff) {
    struct Case {
        const char* text;
        const char* symbol;
        const char* suffix;
    } cases[] = {
        {"F d -3 m :1", "F d -3 m", "1"},
        {"P n -3 n:2", "P n -3 n", "2"},
        {"R -3 :H", "R -3", "H"},
        {"R -3 c :r", "R -3 c", "R"},
        {"I 41/a : 1 ", "I 41/a", "1"},
        {"P 21/c", "P 21/c", ""},
        {"P M N M ", "P M N M", ""},
    };
    for (const Case& c : cases) {
        const SymbolSetting s = SplitSettingSuffix(c.text);
        // Each failure message carries the input text, so the failing case can be told apart
        // within the loop.
        EXPECT_EQ(s.symbol, c.symbol) << c.text;
        EXPECT_EQ(s.suffix, c.suffix) << c.text;
    }
}

// Full symbols as the International Tables give them, with their short symbols.
TEST(SymbolSettings, FullSymbolsAreReduced) {
    // In the reduced cases, each axis written as rotation/plane keeps only its plane letter, while
    // a bare "1" or "-3" stays. Monoclinic full symbols, short symbols and unspaced symbols such
    // as "Fd-3m" come back unchanged.
    struct Case {
        const char* full;
        const char* reduced;
    } cases[] = {
        {"I 2/b 2/a 2/m", "I b a m"},             // 72
        {"P 21/n 21/m 21/a", "P n m a"},          // 62
        {"C 2/m 2/c 21/m", "C m c m"},            // 63
        {"F 2/d 2/d 2/d", "F d d d"},             // 70
        {"P 4/n 21/m 2/m", "P 4/n m m"},          // 129
        {"P 42/m 21/n 2/m", "P 42/m n m"},        // 136
        {"I 41/a 2/m 2/d", "I 41/a m d"},         // 141
        {"P 63/m 2/m 2/c", "P 63/m m c"},         // 194
        {"P 6/m 2/c 2/c", "P 6/m c c"},           // 192
        {"R -3 2/m", "R -3 m"},                   // 166
        {"P -3 2/m 1", "P -3 m 1"},               // 164
        {"P -3 1 2/c", "P -3 1 c"},               // 163
        {"F 41/d -3 2/m", "F d -3 m"},            // 227
        {"F 4/m -3 2/m", "F m -3 m"},             // 225
        {"I 41/a -3 2/d", "I a -3 d"},            // 230
        {"P 2/n -3", "P n -3"},                   // 201
        {"P 42/n -3 2/m", "P n -3 m"},            // 224
        // Short and monoclinic symbols stay as they are.
        {"P 1 21/c 1", "P 1 21/c 1"},
        {"C 2/c", "C 2/c"},
        {"P -1", "P -1"},
        {"P n m a", "P n m a"},
        {"I 41/a", "I 41/a"},
        {"P 63/m", "P 63/m"},
        {"Fd-3m", "Fd-3m"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReduceFullSymbol(c.full), c.reduced) << c.full;
}
