// The process-wide settings: the application directory, the two limits and how tasks reach
// the sites (politeness, retries, proxy, user agent), kept in data/option.ini, section "Options";
// the database server, if any, in its section "Database".
#pragma once

#include "FetchSettings.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik {

class AppSettings final {
public:
    static constexpr std::int32_t DefaultMaxRunTasks = 5;
    static constexpr std::int32_t DefaultMaxTaskThreads = 3;
    static constexpr std::string_view Section = "Options";
    static constexpr std::string_view KeyMaxRunTasks = "Max_Run_Tasks";
    static constexpr std::string_view KeyMaxTaskThreads = "Max_Task_Threads";
    static constexpr std::int32_t DefaultHostDelayMs = 0;
    static constexpr std::int32_t DefaultHostMaxConnections = 0;
    static constexpr std::int32_t DefaultRetryCount = 2;
    static constexpr std::string_view KeyHostDelayMs = "Host_Delay_Ms";
    static constexpr std::string_view KeyHostMaxConnections = "Host_Max_Connections";
    static constexpr std::string_view KeyRetryCount = "Retry_Count";
    static constexpr std::string_view KeyProxy = "Proxy";
    static constexpr std::string_view KeyUserAgent = "User_Agent";
    // The largest values the options dialog accepts.
    static constexpr std::int32_t MaxHostDelayMs = 600000;
    static constexpr std::int32_t MaxHostMaxConnections = 1000;
    static constexpr std::int32_t MaxRetryCount = 10;
    static constexpr std::size_t MaxUserAgentLength = 512;
    // Both limits lie between 1 and this: more tasks or threads only queue behind each other on
    // one machine, and a thread per page of a large list would exhaust it.
    static constexpr std::int32_t MaxLimit = 64;
    static constexpr std::int32_t MaxLeaseSeconds = 86400;
    // Section "Database": the server's URL (empty: the SQLite files under data/) and how long a
    // page claimed by a process stays its own without a sign of life.
    static constexpr std::string_view DatabaseSection = "Database";
    static constexpr std::string_view KeyDatabaseUrl = "Url";
    static constexpr std::string_view KeyLeaseSeconds = "Lease_Seconds";
    static constexpr std::int32_t DefaultLeaseSeconds = 120;

    using OptionTexts = std::vector<std::pair<std::string_view, std::string>>;

    // appPath is the application directory; a trailing separator is added when missing.
    explicit AppSettings(std::string appPath = {});

    // The one instance of the running program (set its AppPath at start-up).
    static AppSettings& Global();

    const std::string& AppPath() const { return m_appPath; }
    void SetAppPath(std::string appPath);
    // AppPath + "data/option.ini".
    std::string IniFileName() const;

    std::int32_t MaxRunTasks() const { return m_maxRunTasks.load(); }
    std::int32_t MaxTaskThreads() const { return m_maxTaskThreads.load(); }
    void SetMaxRunTasks(std::int32_t value) { m_maxRunTasks.store(value); }
    void SetMaxTaskThreads(std::int32_t value) { m_maxTaskThreads.store(value); }

    // The database server's URL, "" for the SQLite files; set at start-up (LoadLimits reads the
    // options file as it stands; tarvik-cli's --db and TARVIK_DB replace it, and it checks the
    // URL with CheckOption), before any other thread.
    const std::string& DatabaseUrl() const { return m_databaseUrl; }
    void SetDatabaseUrl(std::string url) { m_databaseUrl = std::move(url); }
    std::int32_t LeaseSeconds() const { return m_leaseSeconds; }
    void SetLeaseSeconds(std::int32_t seconds) { m_leaseSeconds = seconds; }

    // How the tasks started from now on reach the sites (no extra headers: those are a task's).
    FetchSettings SiteSettings() const;
    void SetSiteSettings(const FetchSettings& settings);

    // Start-up: the two limits, the site settings and the database section from the options file; a
    // missing file or key, or a value CheckOption refuses, gives the default, "0x…" is read as
    // hexadecimal. The file is not created. Returns a warning in Chinese for every value that
    // stands in the file and was refused (also kept for LoadWarnings).
    std::vector<std::string> LoadLimits();
    // The warnings of the last LoadLimits: the front ends print them, and every run of a task
    // writes them into its log.
    std::vector<std::string> LoadWarnings() const;
    // The warning for a refused value of key: what is wrong and the default used instead.
    static std::string FallbackWarning(std::string_view key, std::string_view problem,
                                       std::string_view defaultText);

    // Whether text is a value the option key takes: "" when it is, else what is wrong with it
    // in Chinese. Checks the two limits, the five site settings, the lease and the database
    // URL; other keys are not checked here.
    static std::string CheckOption(std::string_view key, std::string_view text);

    // The options dialog: a key's text as it stands in the file, or the default text.
    std::string ReadOptionText(std::string_view key, std::string_view defaultText,
                               std::string_view section = Section) const;
    // Writes both texts as they stand, creating the file and the section when missing; other
    // lines of the file stay. Throws std::runtime_error when the file cannot be written.
    void WriteOptionTexts(std::string_view maxRunTasks, std::string_view maxTaskThreads) const;
    // The same for any keys of a section, in the order given.
    void WriteOptionTexts(const OptionTexts& entries, std::string_view section = Section) const;

    // An option text as an integer: decimal with an optional sign, or "0x" and hex digits;
    // anything else (or a number outside 32 bits) gives fallback.
    static std::int32_t ParseInteger(std::string_view text, std::int32_t fallback);

    // A system path ("/" and "\" name the same files) as a path of this platform.
    static std::filesystem::path NativePath(std::string_view systemPath);

private:
    std::string m_appPath;
    std::atomic<std::int32_t> m_maxRunTasks{DefaultMaxRunTasks};
    std::atomic<std::int32_t> m_maxTaskThreads{DefaultMaxTaskThreads};
    std::string m_databaseUrl;
    std::int32_t m_leaseSeconds = DefaultLeaseSeconds;
    mutable std::mutex m_siteMutex; // also guards m_loadWarnings
    std::vector<std::string> m_loadWarnings;
    FetchSettings m_site{
        DefaultHostDelayMs, DefaultHostMaxConnections, DefaultRetryCount, {}, {}, {}};
};

} // namespace tarvik
