// The start-up order of the desktop program: splash, windows, main database, main window.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace tarvik {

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

    // Shows the splash, makes the windows, opens data/main.mdb and shows the main window. When
    // the database cannot be opened it says so and returns false: no main window is shown.
    bool Run(const QString& appDir);

    TMainFrm* MainFrm() const { return m_mainFrm.get(); }
    TConn* Conn() const { return m_conn.get(); }

private:
    std::unique_ptr<TMainFrm> m_mainFrm;
    std::unique_ptr<TConn> m_conn;
};

} // namespace tarvik
