/*
 * Checks which glyph set glyphs_for_locale() returns for given values of three locale variables,
 * and that the call leaves the process's own LC_CTYPE setting alone. Each test first builds a
 * LocaleEnvironment, which changes the real environment of the process, and then makes the call
 * while that object is alive. Its destructor puts the old values back, so no test sees the values
 * of another.
 */
#include "term/locale_glyphs.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "support/case_name.hpp"

namespace plebix {
namespace {

constexpr std::array<const char*, 3> kLocaleVariables = {"LC_ALL", "LC_CTYPE", "LANG"};

// Sets the locale variables for one test and puts back what the test run had.
class LocaleEnvironment {
public:
    LocaleEnvironment(const char* lc_all, const char* lc_ctype, const char* lang) {
        const std::array<const char*, 3> values = {lc_all, lc_ctype, lang};
        for (std::size_t i = 0; i < kLocaleVariables.size(); ++i) {
            // The old value is copied into a string before setenv runs, because the pointer from
            // getenv may stop being valid once the environment changes.
            if (const char* found = std::getenv(kLocaleVariables[i])) saved_[i] = found;
            if (values[i] != nullptr) {
                setenv(kLocaleVariables[i], values[i], 1);
            } else {
                unsetenv(kLocaleVariables[i]);
            }
        }
    }
    ~LocaleEnvironment() {
        for (std::size_t i = 0; i < kLocaleVariables.size(); ++i) {
            if (saved_[i]) {
                setenv(kLocaleVariables[i], saved_[i]->c_str(), 1);
            } else {
                unsetenv(kLocaleVariables[i]);
            }
        }
    }
    // A copy would restore the environment a second time, at the end of its own life.
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

private:
    // An empty optional means the variable was not set, so the destructor unsets it; a variable
    // set to "" is kept as an empty string and set again.
    std::array<std::optional<std::string>, 3> saved_;
};

struct LocaleCase {
    const char* name;
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    GlyphSet expected;
};

class LocaleGlyphsTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleGlyphsTest, UnicodeOnlyWhenTheLocalesCodesetIsUtf8) {
    const LocaleCase& c = GetParam();
    LocaleEnvironment environment(c.lc_all, c.lc_ctype, c.lang);
    EXPECT_EQ(glyphs_for_locale(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Environments, LocaleGlyphsTest,
                         ::testing::Values(LocaleCase{"NothingSet", nullptr, nullptr, nullptr, GlyphSet::kAscii},
                                           LocaleCase{"LangUtf8", nullptr, nullptr, "C.UTF-8", GlyphSet::kUnicode},
                                           LocaleCase{"CtypeUtf8", nullptr, "C.UTF-8", "C", GlyphSet::kUnicode},
                                           LocaleCase{"LcAllOverridesUtf8", "C", nullptr, "C.UTF-8", GlyphSet::kAscii},
                                           LocaleCase{"Posix", nullptr, nullptr, "POSIX", GlyphSet::kAscii},
                                           LocaleCase{"NotInstalled", nullptr, nullptr, "xx_NO.UTF-8",
                                                      GlyphSet::kAscii}),
                         testing::CaseName{});

TEST(LocaleGlyphsTest, LeavesTheProcesssLocaleAsItIs) {
    LocaleEnvironment environment(nullptr, nullptr, "C.UTF-8");
    // With a null second argument setlocale only reports the setting. The answer is copied because
    // a later setlocale call may overwrite the text it points to.
    const std::string before = setlocale(LC_CTYPE, nullptr);
    glyphs_for_locale();
    EXPECT_EQ(setlocale(LC_CTYPE, nullptr), before);
}

}  // namespace
}  // namespace plebix
