// The program directory's resolution on temporary folders with an injected environment: the
// portable folder, --app-dir, and the user's folder made from a package's shared files.
#include "AppLocation.h"
#include "TempInstallation.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <map>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

class AppLocationTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tarvik-location-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        fs::create_directories(Bin());
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(m_root, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_root);
    }

    fs::path Bin() const { return m_root / "usr" / "bin"; }
    fs::path Home() const { return m_root / "home"; }
    fs::path UserData() const { return Home() / ".local/share/tarvik/data"; }
    // The package's shared files, as /usr/share/tarvik of an installed package.
    void InstallShared() {
        const fs::path data = m_root / "usr/share/tarvik/data";
        fs::create_directories(data);
        Write(data / "main.mdb", "main");
        Write(data / "empty_db.mdb", "empty");
        Write(data / "task_mb.tsk_", "template");
        fs::permissions(data / "main.mdb", fs::perms::owner_read | fs::perms::group_read);
    }
    static void Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    fs::path Resolve(const std::optional<std::string>& explicitDir = std::nullopt) const {
        return AppLocation::Resolve(Bin(), explicitDir, [this](const std::string& name) {
            const auto found = m_env.find(name);
            return found == m_env.end() ? std::nullopt : std::optional(found->second);
        });
    }

    fs::path m_root;
    std::map<std::string, std::string> m_env;
};

TEST_F(AppLocationTest, AppDirOptionWinsOverEveryOtherPlace) {
    Write(Bin() / "data/main.mdb", "portable");
    InstallShared();
    m_env["HOME"] = Home().string();
    EXPECT_EQ(Resolve((m_root / "chosen").string()), m_root / "chosen");
    EXPECT_FALSE(fs::exists(UserData()));
}

TEST_F(AppLocationTest, WritableDataBesideTheProgramIsAPortableInstallation) {
    Write(Bin() / "data/main.mdb", "portable");
    InstallShared();
    m_env["HOME"] = Home().string();
    EXPECT_EQ(Resolve(), Bin());
    EXPECT_FALSE(fs::exists(UserData()));
}

TEST_F(AppLocationTest, ReadOnlyDataBesideTheProgramMovesToTheUsersFolder) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes to read-only folders";
    }
    Write(Bin() / "data/main.mdb", "system");
    InstallShared();
    fs::permissions(Bin() / "data", fs::perms::owner_read | fs::perms::owner_exec);
    m_env["HOME"] = Home().string();
    EXPECT_EQ(Resolve(), Home() / ".local/share/tarvik");
}

TEST_F(AppLocationTest, FirstStartOfAPackageMakesTheUsersDataFromTheSharedFiles) {
    InstallShared();
    m_env["HOME"] = Home().string();
    EXPECT_EQ(Resolve(), Home() / ".local/share/tarvik");
    EXPECT_EQ(test::ReadFile(UserData() / "main.mdb"), "main");
    EXPECT_EQ(test::ReadFile(UserData() / "empty_db.mdb"), "empty");
    EXPECT_EQ(test::ReadFile(UserData() / "task_mb.tsk_"), "template");
    // The copy of a read-only package file is the user's to change.
    EXPECT_EQ(::access((UserData() / "main.mdb").c_str(), W_OK), 0);

    // Later starts keep what the user changed and bring back only what is missing.
    Write(UserData() / "main.mdb", "changed");
    fs::remove(UserData() / "empty_db.mdb");
    EXPECT_EQ(Resolve(), Home() / ".local/share/tarvik");
    EXPECT_EQ(test::ReadFile(UserData() / "main.mdb"), "changed");
    EXPECT_EQ(test::ReadFile(UserData() / "empty_db.mdb"), "empty");
}

TEST_F(AppLocationTest, UsersFolderFollowsXdgDataHomeWhenItIsAbsolute) {
    InstallShared();
    const std::pair<std::string, fs::path> cases[] = {
        {(m_root / "xdg").string(), m_root / "xdg/tarvik"},
        {"relative/xdg", Home() / ".local/share/tarvik"},
        {"", Home() / ".local/share/tarvik"},
    };
    m_env["HOME"] = Home().string();
    for (const auto& [xdg, expected] : cases) {
        m_env["XDG_DATA_HOME"] = xdg;
        EXPECT_EQ(Resolve(), expected) << xdg;
        EXPECT_EQ(test::ReadFile(expected / "data/main.mdb"), "main") << xdg;
    }
}

TEST_F(AppLocationTest, WithoutPackageOrUserDataTheProgramFolderStays) {
    m_env["HOME"] = Home().string();
    EXPECT_EQ(Resolve(), Bin());
    EXPECT_FALSE(fs::exists(UserData()));
    m_env.clear(); // no home known at all, even with a package
    InstallShared();
    EXPECT_EQ(Resolve(), Bin());
}

TEST_F(AppLocationTest, UsersDataIsUsedWhenThePackageIsGone) {
    Write(UserData() / "main.mdb", "kept");
    m_env["HOME"] = Home().string();
    EXPECT_EQ(Resolve(), Home() / ".local/share/tarvik");
}

TEST_F(AppLocationTest, InstalledPagesComeFromTheProgramFolderOrThePackage) {
    const fs::path app = m_root / "app";
    Write(m_root / "usr/share/tarvik/help/index.htm", "shared");
    EXPECT_EQ(AppLocation::InstalledFile(app, Bin(), "help/index.htm"),
              m_root / "usr/share/tarvik/help/index.htm");
    Write(app / "help/index.htm", "own");
    EXPECT_EQ(AppLocation::InstalledFile(app, Bin(), "help/index.htm"), app / "help/index.htm");
    EXPECT_EQ(AppLocation::InstalledFile(app, Bin(), "help/tips.htm"), app / "help/tips.htm");
}

} // namespace
} // namespace tarvik
