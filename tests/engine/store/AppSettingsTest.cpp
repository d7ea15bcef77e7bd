// The options file: reading the limits at start-up, the dialog's texts, and writing them back.
#include "AppSettings.h"
#include "TempInstallation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace tarvik {
namespace {

class AppSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarvik-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_settings.SetAppPath(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    void WriteIni(const std::string& text) {
        std::filesystem::create_directories(m_dir + "/data");
        std::ofstream(m_settings.IniFileName(), std::ios::binary) << text;
    }
    std::string ReadIni() const { return test::ReadFile(m_settings.IniFileName()); }

    std::string m_dir;
    AppSettings m_settings;
};

TEST(AppSettingsParse, ReadsDecimalAndHexOrFallsBack) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"8", 8},           {" 12 ", 12}, {"-1", -1}, {"+4", 4}, {"0x1F", 31}, {"0X10", 16},
        {"abc", 7},         {"", 7},      {"0x", 7},  {"5a", 7}, {"--5", 7},   {"1.5", 7},
        {"99999999999", 7}, {"0xZZ", 7}};
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(AppSettings::ParseInteger(text, 7), value) << text;
    }
}

TEST_F(AppSettingsTest, AppPathEndsWithASeparator) {
    EXPECT_EQ(m_settings.AppPath(), m_dir + "/");
    EXPECT_EQ(m_settings.IniFileName(), m_dir + "/data/option.ini");
    EXPECT_EQ(AppSettings("/app/").AppPath(), "/app/");
    EXPECT_EQ(AppSettings::NativePath("/app/data\\Task_1.mdb"), "/app/data/Task_1.mdb");
}

TEST_F(AppSettingsTest, MissingFileGivesDefaultsAndIsNotCreated) {
    m_settings.SetMaxRunTasks(1);
    m_settings.LoadLimits();
    EXPECT_EQ(m_settings.MaxRunTasks(), 5);
    EXPECT_EQ(m_settings.MaxTaskThreads(), 3);
    EXPECT_EQ(m_settings.ReadOptionText(AppSettings::KeyMaxRunTasks, "5"), "5");
    EXPECT_FALSE(std::filesystem::exists(m_settings.IniFileName()));
}

TEST_F(AppSettingsTest, ReadsKeysOfTheOptionsSectionInAnyCase) {
    WriteIni("[Other]\r\nMax_Run_Tasks=9\r\n[options]\r\nmax_run_tasks = 0x0A\r\n"
             "Max_Task_Threads=abc\r\n");
    m_settings.LoadLimits();
    EXPECT_EQ(m_settings.MaxRunTasks(), 10);
    EXPECT_EQ(m_settings.MaxTaskThreads(), 3);
    EXPECT_EQ(m_settings.ReadOptionText(AppSettings::KeyMaxTaskThreads, "3"), "abc");
}

TEST_F(AppSettingsTest, WritingCreatesFileAndSectionAndKeepsOtherLines) {
    m_settings.WriteOptionTexts("2", "8");
    EXPECT_EQ(ReadIni(), "[Options]\nMax_Run_Tasks=2\nMax_Task_Threads=8\n");
    m_settings.LoadLimits();
    EXPECT_EQ(m_settings.MaxRunTasks(), 2);
    EXPECT_EQ(m_settings.MaxTaskThreads(), 8);

    WriteIni("; note\n[Options]\nMax_Task_Threads=4\nOther=x\n[Later]\nk=v\n");
    m_settings.WriteOptionTexts("6", "7");
    EXPECT_EQ(ReadIni(),
              "; note\n[Options]\nMax_Task_Threads=7\nOther=x\nMax_Run_Tasks=6\n[Later]\nk=v\n");
}

TEST_F(AppSettingsTest, AnUnwritableFileThrows) {
    std::filesystem::create_directories(m_settings.IniFileName()); // a directory in its place
    EXPECT_THROW(m_settings.WriteOptionTexts("1", "1"), std::runtime_error);
}

TEST_F(AppSettingsTest, AFailedWriteKeepsTheOldFile) {
    WriteIni("[Options]\nMax_Run_Tasks=4\n");
    std::filesystem::create_directories(m_settings.IniFileName() + ".new"); // blocks the new copy
    EXPECT_THROW(m_settings.WriteOptionTexts("1", "1"), std::runtime_error);
    EXPECT_EQ(ReadIni(), "[Options]\nMax_Run_Tasks=4\n");
}

TEST_F(AppSettingsTest, SiteSettingsDefaultToTodaysFetchWithTwoRetries) {
    m_settings.LoadLimits();
    const FetchSettings site = m_settings.SiteSettings();
    EXPECT_EQ(site.hostDelayMs, 0);
    EXPECT_EQ(site.hostMaxConnections, 0);
    EXPECT_EQ(site.retryCount, 2);
    EXPECT_EQ(site.proxy, "");
    EXPECT_EQ(site.userAgent, "");
}

TEST_F(AppSettingsTest, ReadsSiteSettingsAndFallsBackOnRefusedValues) {
    WriteIni("[Options]\nHost_Delay_Ms=0x1f4\nHost_Max_Connections=2\nRetry_Count=11\n"
             "Proxy=socks5h://u:p@127.0.0.1:1080\nUser_Agent=Tarvik/1.0 (X11)\n");
    m_settings.LoadLimits();
    const FetchSettings site = m_settings.SiteSettings();
    EXPECT_EQ(site.hostDelayMs, 500);
    EXPECT_EQ(site.hostMaxConnections, 2);
    EXPECT_EQ(site.retryCount, 2); // 11 is above the most the dialog takes
    EXPECT_EQ(site.proxy, "socks5h://u:p@127.0.0.1:1080");
    EXPECT_EQ(site.userAgent, "Tarvik/1.0 (X11)");
}

// Every numeric option the file holds out of its range (or not a number, or empty) runs with
// its default, and each one is said once, naming the key and the default.
TEST_F(AppSettingsTest, BadNumbersFallBackToTheDefaultWithAWarning) {
    struct Option {
        std::string_view section;
        std::string_view key;
        std::string defaultText;
        std::function<std::int32_t(const AppSettings&)> value;
    };
    const Option options[] = {
        {"Options", AppSettings::KeyMaxRunTasks, "5", &AppSettings::MaxRunTasks},
        {"Options", AppSettings::KeyMaxTaskThreads, "3", &AppSettings::MaxTaskThreads},
        {"Options", AppSettings::KeyHostDelayMs, "0",
         [](const AppSettings& s) { return s.SiteSettings().hostDelayMs; }},
        {"Options", AppSettings::KeyHostMaxConnections, "0",
         [](const AppSettings& s) { return s.SiteSettings().hostMaxConnections; }},
        {"Options", AppSettings::KeyRetryCount, "2",
         [](const AppSettings& s) { return s.SiteSettings().retryCount; }},
        {"Database", AppSettings::KeyLeaseSeconds, "120", &AppSettings::LeaseSeconds},
    };
    const char* badTexts[] = {"0", "-5", "100000", "abc", "", "99999999999", "1.5", "600001"};
    for (const Option& option : options) {
        for (const char* text : badTexts) {
            if ((std::string_view(text) == "0" && option.section == "Options" &&
                 option.key != AppSettings::KeyMaxRunTasks &&
                 option.key != AppSettings::KeyMaxTaskThreads) ||
                (std::string_view(text) == "100000" && option.key == AppSettings::KeyHostDelayMs)) {
                continue; // in these options' ranges (the site settings take 0)
            }
            WriteIni("[" + std::string(option.section) + "]\n" + std::string(option.key) + "=" +
                     text + "\n");
            const std::vector<std::string> warnings = m_settings.LoadLimits();
            EXPECT_EQ(option.value(m_settings), std::stoi(option.defaultText))
                << option.key << "=" << text;
            ASSERT_EQ(warnings.size(), 1u) << option.key << "=" << text;
            EXPECT_NE(warnings[0].find(std::string(option.key) + " 的值无效"), std::string::npos)
                << warnings[0];
            EXPECT_NE(warnings[0].find("已改用默认值 " + option.defaultText), std::string::npos)
                << warnings[0];
            EXPECT_EQ(m_settings.LoadWarnings(), warnings);
        }
    }
}

TEST_F(AppSettingsTest, LimitsTakeOneToSixtyFourAndMissingKeysAreNoWarning) {
    WriteIni("[Options]\nMax_Run_Tasks=1\nMax_Task_Threads=0x40\n");
    EXPECT_TRUE(m_settings.LoadLimits().empty());
    EXPECT_EQ(m_settings.MaxRunTasks(), 1);
    EXPECT_EQ(m_settings.MaxTaskThreads(), 64);
    WriteIni("[Options]\nMax_Run_Tasks=65\n");
    EXPECT_EQ(m_settings.LoadLimits().size(), 1u);
    EXPECT_EQ(m_settings.MaxRunTasks(), 5);
    WriteIni("[Other]\nMax_Run_Tasks=0\n");
    EXPECT_TRUE(m_settings.LoadLimits().empty());
    EXPECT_TRUE(m_settings.LoadWarnings().empty());
    EXPECT_EQ(m_settings.MaxRunTasks(), 5);
}

TEST_F(AppSettingsTest, ARefusedProxyIsNotRepeatedInItsWarning) {
    WriteIni("[Options]\nProxy=ftp://user:secret@host:21\n");
    const std::vector<std::string> warnings = m_settings.LoadLimits();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].find("secret"), std::string::npos);
    EXPECT_EQ(m_settings.SiteSettings().proxy, "");
}

TEST_F(AppSettingsTest, WritesAnyKeysOfTheSection) {
    WriteIni("[Options]\nMax_Run_Tasks=4\n");
    m_settings.WriteOptionTexts({{AppSettings::KeyRetryCount, "0"}, {AppSettings::KeyProxy, ""}});
    EXPECT_EQ(ReadIni(), "[Options]\nMax_Run_Tasks=4\nRetry_Count=0\nProxy=\n");
    // A proxy password may stand in the file: nobody but its owner reads it.
    EXPECT_EQ(std::filesystem::status(m_settings.IniFileName()).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(AppSettingsCheck, AcceptsWhatTheSiteSettingsTake) {
    struct Case {
        std::string_view key;
        std::string text;
        bool good;
    };
    const Case cases[] = {
        {AppSettings::KeyHostDelayMs, "0", true},
        {AppSettings::KeyHostDelayMs, "600000", true},
        {AppSettings::KeyHostDelayMs, "600001", false},
        {AppSettings::KeyHostDelayMs, "-1", false},
        {AppSettings::KeyHostDelayMs, "1.5", false},
        {AppSettings::KeyHostMaxConnections, "1000", true},
        {AppSettings::KeyHostMaxConnections, "x", false},
        {AppSettings::KeyRetryCount, "10", true},
        {AppSettings::KeyRetryCount, "11", false},
        {AppSettings::KeyProxy, "", true},
        {AppSettings::KeyProxy, "http://proxy:3128", true},
        {AppSettings::KeyProxy, "HTTPS://user:pw@proxy:443", true},
        {AppSettings::KeyProxy, "socks5h://127.0.0.1:1080", true},
        {AppSettings::KeyProxy, "proxy:3128", false},
        {AppSettings::KeyProxy, "ftp://proxy:21", false},
        {AppSettings::KeyProxy, "http://a b:1", false},
        {AppSettings::KeyProxy, "http://a:1\r\nX: y", false},
        {AppSettings::KeyUserAgent, "", true},
        {AppSettings::KeyUserAgent, "Mozilla/5.0 (X11; Linux x86_64)", true},
        {AppSettings::KeyUserAgent, "a\nb", false},
        {AppSettings::KeyUserAgent, std::string(513, 'a'), false},
        {AppSettings::KeyMaxRunTasks, "1", true},
        {AppSettings::KeyMaxRunTasks, "64", true},
        {AppSettings::KeyMaxRunTasks, "65", false},
        {AppSettings::KeyMaxTaskThreads, "0", false},
        {AppSettings::KeyMaxTaskThreads, "-1", false},
        {AppSettings::KeyMaxTaskThreads, "", false},
        {AppSettings::KeyLeaseSeconds, "86400", true},
        {AppSettings::KeyLeaseSeconds, "0", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppSettings::CheckOption(c.key, c.text).empty(), c.good)
            << c.key << " " << c.text;
    }
}

} // namespace
} // namespace tarvik
