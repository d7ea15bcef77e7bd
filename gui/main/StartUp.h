// The start-up order of the desktop program: splash, windows, main database, main window.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

#include <memory>
#include <string>

namespace tarvik {

class AppSettings;
class DbError;
class TConn;
class TMainFrm;
class TSplashFrm;

class StartUp final {
public:
    StartUp();
    ~StartUp();
    StartUp(const StartUp&) = delete;
    StartUp& operator=(const StartUp&) = delete;

    // The value of "--app-dir DIR", else the directory of the executable when it holds a
    // writable data/, else the user's folder (see AppLocation).
    static QString AppDirFrom(const QStringList& arguments);

    // The box of a server that cannot be used: this, the reason (its URL masked), then the
    // question whether to go on with the files.
    static constexpr const char* ServerFailedMessage = "无法使用数据库服务器";
    static constexpr const char* UseFilesQuestion =
        "是否改用本机的数据库文件继续？（可在“工具 - 选项”中改正数据库服务器的地址，"
        "下次启动时生效）";

    // Shows the splash, makes the windows, opens data/main.mdb (or, with [Database] Url, the
    // server's main tables) and shows the main window. When the database cannot be opened it
    // says so and returns false: no main window is shown. A server that cannot be used is
    // offered to be replaced by the files for this run.
    bool Run(const QString& appDir);

    TMainFrm* MainFrm() const { return m_mainFrm.get(); }
    TConn* Conn() const { return m_conn.get(); }

    // The box of a main database that cannot be opened: what could not be read and why (a
    // folder without permission, a missing file, a locked one), or, when nothing names a cause,
    // the system's own "系统数据库被破坏，请重新安装本程序！" with the path and the detail.
    static std::string OpenFailedText(const AppSettings& settings, const DbError& error);

private:
    // Opens m_conn on the server or the files; false when the program cannot go on.
    bool OpenMainDatabase(const AppSettings& settings, QWidget& splash);

    std::unique_ptr<TMainFrm> m_mainFrm;
    std::unique_ptr<TConn> m_conn;
};

} // namespace tarvik
