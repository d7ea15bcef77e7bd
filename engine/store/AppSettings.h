// The process-wide settings: the application directory and the two limits kept in
// data/option.ini, section "Options".
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarvik {

class AppSettings final {
public:
    static constexpr std::int32_t DefaultMaxRunTasks = 5;
    static constexpr std::int32_t DefaultMaxTaskThreads = 3;
    static constexpr std::string_view Section = "Options";
    static constexpr std::string_view KeyMaxRunTasks = "Max_Run_Tasks";
    static constexpr std::string_view KeyMaxTaskThreads = "Max_Task_Threads";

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

    // Start-up: both limits from the options file; a missing file, key or number gives the
    // default, "0x…" is read as hexadecimal. The file is not created.
    void LoadLimits();

    // The options dialog: a key's text as it stands in the file, or the default text.
    std::string ReadOptionText(std::string_view key, std::string_view defaultText) const;
    // Writes both texts as they stand, creating the file and the section when missing; other
    // lines of the file stay. Throws std::runtime_error when the file cannot be written.
    void WriteOptionTexts(std::string_view maxRunTasks, std::string_view maxTaskThreads) const;

    // An option text as an integer: decimal with an optional sign, or "0x" and hex digits;
    // anything else (or a number outside 32 bits) gives fallback.
    static std::int32_t ParseInteger(std::string_view text, std::int32_t fallback);

    // A system path ("/" and "\" name the same files) as a path of this platform.
    static std::filesystem::path NativePath(std::string_view systemPath);

private:
    std::string m_appPath;
    std::atomic<std::int32_t> m_maxRunTasks{DefaultMaxRunTasks};
    std::atomic<std::int32_t> m_maxTaskThreads{DefaultMaxTaskThreads};
};

} // namespace tarvik
