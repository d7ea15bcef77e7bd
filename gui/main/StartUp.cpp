// Start-up: the splash is painted before any other window exists, the main window is made before
// the holder of the main connection, and only then is data/main.mdb (or the server) opened.
#include "StartUp.h"

#include "AppLocation.h"
#include "AppSettings.h"
#include "DbDamaged.h"
#include "DbError.h"
#include "DbUnavailable.h"
#include "ErrorText.h"
#include "TConn.h"
#include "TMainFrm.h"
#include "TSplashFrm.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>

namespace tarvik {

StartUp::StartUp() = default;

StartUp::~StartUp() = default;

QString StartUp::AppDirFrom(const QStringList& arguments) {
    const qsizetype at = arguments.indexOf(QStringLiteral("--app-dir"));
    std::optional<std::string> explicitDir;
    if (at >= 0 && at + 1 < arguments.size()) {
        explicitDir = QDir(arguments[at + 1]).absolutePath().toStdString();
    }
    const auto dir = AppLocation::Resolve(QCoreApplication::applicationDirPath().toStdString(),
                                          explicitDir, AppLocation::ProcessEnvironment());
    return QString::fromStdString(dir.string());
}

bool StartUp::Run(const QString& appDir) {
    auto* splash = new TSplashFrm;
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();

    AppSettings& settings = AppSettings::Global();
    settings.SetAppPath(QDir::toNativeSeparators(appDir).toStdString());
    m_mainFrm = std::make_unique<TMainFrm>(settings);
    m_mainFrm->SetSplash(splash);
    if (!OpenMainDatabase(settings, *splash)) {
        delete splash;
        m_mainFrm.reset();
        return false;
    }
    m_mainFrm->SetConnection(&m_conn->sConn());
    m_mainFrm->show();
    m_mainFrm->activateWindow();
    // Without a window manager no activation may come: the first activation's work is due
    // now all the same (it runs once).
    m_mainFrm->FormActivate();
    return true;
}

std::string StartUp::OpenFailedText(const AppSettings& settings, const DbError& error) {
    const std::string path = TConn::MainPath(settings.AppPath());
    if (error.Cause().empty()) {
        // Nothing says the file or its folder is at fault: the file itself is taken for broken.
        return std::string(TConn::OpenFailedMessage) + "\n（" + path + "：" + error.what() + "）";
    }
    return FailureText("无法打开系统数据库", error); // the cause names the file or folder
}

bool StartUp::OpenMainDatabase(const AppSettings& settings, QWidget& splash) {
    std::string url = settings.DatabaseUrl();
    for (;;) {
        try {
            m_conn = std::make_unique<TConn>(settings.AppPath(), url);
            m_conn->Open();
            return true;
        } catch (const DbUnavailable& error) {
            // Nothing was made on the server; the options dialog of a start on the files is
            // where the address is put right.
            m_conn.reset();
            splash.hide();
            const QString text = QString::fromStdString(FailureText(ServerFailedMessage, error)) +
                                 QStringLiteral("\n\n") + QString::fromUtf8(UseFilesQuestion);
            if (QMessageBox::critical(nullptr, QStringLiteral("Tarvik网搜"), text,
                                      QMessageBox::Yes | QMessageBox::No,
                                      QMessageBox::No) != QMessageBox::Yes) {
                return false;
            }
            url.clear();
            splash.show();
        } catch (const DbDamaged& error) {
            // Said with the file and its damage; nothing was written to it.
            m_conn.reset();
            splash.hide();
            QMessageBox::critical(nullptr, QStringLiteral("Tarvik网搜"),
                                  QString::fromStdString(error.what()));
            return false;
        } catch (const DbError& error) {
            m_conn.reset();
            splash.hide();
            QMessageBox::critical(nullptr, QStringLiteral("Tarvik网搜"),
                                  QString::fromStdString(OpenFailedText(settings, error)));
            return false;
        }
    }
}

} // namespace tarvik
