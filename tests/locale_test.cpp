// SPDX-License-Identifier: MIT
// Names, numbers and dates as the user writes them: the settings' initial
// values and their reset, and what qox1_use_locale reads from the
// environment.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "form/use_locale.h"
#include "host/asan.h"

#if QOX1_ASAN
#include <sanitizer/lsan_interface.h>
#endif

using namespace qox1::detail;

namespace {

TEST(use_locale, the_decimal_point_is_a_comma_only_when_the_locale_says_so) {
    struct {
        const char *radix;
        char point;
    } cases[] = {
        {".", '.'}, {",", ','}, {"", '.'}, {",,", '.'}, {"\xd9\xab", '.'},  // the Arabic decimal separator
    };
    for (auto &k : cases)
        EXPECT_EQ(point_of_radix(k.radix), k.point) << k.radix;
}

TEST(use_locale, the_date_order_is_that_of_the_date_formats_conversions) {
    struct {
        const char *format;
        int order;
    } cases[] = {
        {"%m/%d/%y", DATE_MDY},                                    // C, POSIX
        {"%m/%d/%Y", DATE_MDY},                                    // en_US
        {"%d/%m/%y", DATE_DMY},                                    // en_GB
        {"%d.%m.%Y", DATE_DMY},                                    // de_DE
        {"%e.%m.%Y", DATE_DMY},                                    // bg_BG: the day without a leading 0
        {"%d-%m-%y", DATE_DMY},                                    // nl_NL
        {"%Y-%m-%d", DATE_YMD},                                    // sv_SE, hu_HU
        {"%Y\xe5\xb9\xb4%m\xe6\x9c\x88%d\xe6\x97\xa5", DATE_YMD},  // ja_JP
        {"%Oy/%Om/%Od", DATE_YMD},                                 // fa_IR: the alternative digits
        {"%Ey/%m/%d", DATE_YMD},
        {"%-d.%-m.%Y", DATE_DMY},     // flags
        {"%_2d/%02m/%4Y", DATE_DMY},  // and widths
        {"%A %e %B %Y", DATE_DMY},    // names of the day and month
        {"%b %d, %Y", DATE_MDY},
        {"%F", DATE_YMD},
        {"%D", DATE_MDY},
        {"%d %D", DATE_DMY},      // the first place of each part counts
        {"%%d %m %d", DATE_MDY},  // "%%" is a percent sign, not a conversion
        {"%m", DATE_MDY},
        {"%d", DATE_DMY},
        {"%Y", DATE_YMD},
        {"%y %d", DATE_YMD},
        {"", DATE_MDY},
        {"%x", DATE_MDY},
        {"%d.%m.%", DATE_DMY},  // a '%' at the end
        {"%", DATE_MDY},
    };
    for (auto &k : cases)
        EXPECT_EQ(order_of_date_format(k.format), k.order) << k.format;
}

// qox1_use_locale() as the tests call it. With LOCPATH set, glibc's
// newlocale never frees the list of folders it makes from it: the leak
// checker looks away while the test's own locales are read.
void use_locale() {
#if QOX1_ASAN
    __lsan_disable();
#endif
    qox1_use_locale();
#if QOX1_ASAN
    __lsan_enable();
#endif
}

// The environment's variables, put back as they were at the end.
class environment {
public:
    ~environment() {
        for (auto &[name, value] : saved_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    void set(const char *name, const char *value) {
        save(name);
        setenv(name, value, 1);
    }
    void unset(const char *name) {
        save(name);
        unsetenv(name);
    }

private:
    void save(const char *name) {
        for (auto &entry : saved_)
            if (entry.first == name) return;
        const char *v = std::getenv(name);
        saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct locale_test : machine_test {
    environment env;
    void SetUp() override {
        machine_test::SetUp();
        for (const char *name : {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG", "LOCPATH"})
            env.unset(name);
    }
    // Every setting away from its initial value.
    static void unusual() {
        pic_national = 1;
        field_point = ',';
        date_order = DATE_YMD;
        date_sep = '.';
    }
};

TEST_F(locale_test, the_four_settings_start_and_reset_to_their_initial_values) {
    auto initial = [] {
        EXPECT_EQ(pic_national, 0);
        EXPECT_EQ(field_point, '.');
        EXPECT_EQ(date_order, DATE_MDY);
        EXPECT_EQ(date_sep, '/');
    };
    initial();
    unusual();
    script_power_on();
    initial();
    unusual();
    qox1_reset();
    initial();
    unusual();
    form_reset();
    EXPECT_EQ(pic_national, 0);
    EXPECT_EQ(field_point, '.');
    EXPECT_EQ(date_order, DATE_YMD);  // each module resets its own
    date_reset();
    initial();
}

// The C locale has a point and the month first; the call sets those two
// settings and leaves the others alone.
TEST_F(locale_test, the_c_locale_gives_a_point_and_the_month_first) {
    for (const char *name : {"LC_ALL", "LANG"}) {
        unusual();
        env.set(name, "C");
        use_locale();
        EXPECT_EQ(field_point, '.') << name;
        EXPECT_EQ(date_order, DATE_MDY) << name;
        EXPECT_EQ(pic_national, 1) << name;
        EXPECT_EQ(date_sep, '.') << name;
        env.unset(name);
    }
    // Nothing in the environment is the C locale too.
    unusual();
    use_locale();
    EXPECT_EQ(field_point, '.');
    EXPECT_EQ(date_order, DATE_MDY);
}

TEST_F(locale_test, a_locale_the_system_lacks_leaves_the_settings_as_they_were) {
    unusual();
    env.set("LC_ALL", "xx_XX.UTF-8");
    use_locale();
    EXPECT_EQ(field_point, ',');
    EXPECT_EQ(date_order, DATE_YMD);
}

// Real locales, compiled for the test into a directory of its own (the
// machine need not have them installed).
struct installed_locales : locale_test {
    std::string dir;
    // False when this machine cannot compile one of them.
    bool make(std::initializer_list<const char *> names) {
        std::string path = testing::TempDir() + "qox1-locales-XXXXXX";
        if (!mkdtemp(path.data())) return false;
        dir = path;
        env.set("LOCPATH", dir.c_str());
        for (const char *name : names) {
            std::string cmd =
                "localedef -i " + std::string(name) + " -f UTF-8 " + dir + "/" + name + ".UTF-8 >/dev/null 2>&1";
            if (std::system(cmd.c_str()) != 0) return false;
        }
        return true;
    }
    void TearDown() override {
        if (!dir.empty()) std::filesystem::remove_all(dir);
        locale_test::TearDown();
    }
};

TEST_F(installed_locales, each_category_is_read_from_its_own_variable) {
    if (!make({"de_DE", "sv_SE", "en_US"})) GTEST_SKIP() << "localedef cannot make the locales here";
    struct {
        const char *all, *lang, *numeric, *time;  // null: unset
        char point;
        int order;
    } cases[] = {
        {"de_DE.UTF-8", nullptr, nullptr, nullptr, ',', DATE_DMY},
        {"sv_SE.UTF-8", nullptr, nullptr, nullptr, ',', DATE_YMD},
        {"en_US.UTF-8", nullptr, nullptr, nullptr, '.', DATE_MDY},
        {nullptr, "de_DE.UTF-8", nullptr, nullptr, ',', DATE_DMY},
        {nullptr, nullptr, "de_DE.UTF-8", "en_US.UTF-8", ',', DATE_MDY},
        {nullptr, nullptr, "en_US.UTF-8", "sv_SE.UTF-8", '.', DATE_YMD},
        {nullptr, "en_US.UTF-8", "de_DE.UTF-8", nullptr, ',', DATE_MDY},        // a category's own before LANG
        {"en_US.UTF-8", nullptr, "de_DE.UTF-8", "sv_SE.UTF-8", '.', DATE_MDY},  // LC_ALL before both
    };
    for (auto &k : cases) {
        SCOPED_TRACE(testing::Message() << "LC_ALL " << (k.all ? k.all : "-") << " LANG " << (k.lang ? k.lang : "-")
                                        << " LC_NUMERIC " << (k.numeric ? k.numeric : "-") << " LC_TIME "
                                        << (k.time ? k.time : "-"));
        const std::pair<const char *, const char *> vars[] = {
            {"LC_ALL", k.all}, {"LANG", k.lang}, {"LC_NUMERIC", k.numeric}, {"LC_TIME", k.time}};
        for (auto &[name, value] : vars)
            value ? env.set(name, value) : env.unset(name);
        script_power_on();
        date_sep = '-';
        use_locale();
        EXPECT_EQ(field_point, k.point);
        EXPECT_EQ(date_order, k.order);
        EXPECT_EQ(pic_national, 0);
        EXPECT_EQ(date_sep, '-');
    }
}

// The program's own C locale is not changed: printf still writes a point,
// so the format fields read back what they show.
TEST_F(installed_locales, the_programs_own_locale_stays_as_it_was) {
    if (!make({"de_DE"})) GTEST_SKIP() << "localedef cannot make the locale here";
    env.set("LC_ALL", "de_DE.UTF-8");
    use_locale();
    EXPECT_EQ(field_point, ',');
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", 12.5);
    EXPECT_STREQ(text, "12.50");
    EXPECT_EQ(std::strtod("12.5", nullptr), 12.5);
}

}  // namespace
