// The remembered folders: read from the options file each time a dialog opens (the file may
// have been changed meanwhile), held in memory too for a run whose file cannot be written.
#include "FileFolders.h"

#include "AppSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <stdexcept>

namespace tarvik {
namespace {

// The folders chosen in this run.
QHash<QString, QString>& Chosen() {
    static QHash<QString, QString> folders;
    return folders;
}

} // namespace

QString FileFolders::Folder(const char* kind) {
    const AppSettings& settings = AppSettings::Global();
    QString folder = Chosen().value(QString::fromLatin1(kind));
    if (!settings.AppPath().empty()) {
        const std::string stored = settings.ReadOptionText(kind, "", Section);
        if (!stored.empty()) {
            folder = QString::fromStdString(stored);
        }
    }
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void FileFolders::Remember(const char* kind, const QString& file) {
    if (file.isEmpty()) {
        return;
    }
    const QString folder = QDir::cleanPath(QFileInfo(file).absolutePath());
    if (folder.contains(QLatin1Char('\n')) || folder.contains(QLatin1Char('\r'))) {
        return; // a line break would end the option's line
    }
    Chosen().insert(QString::fromLatin1(kind), folder);
    const AppSettings& settings = AppSettings::Global();
    if (settings.AppPath().empty() ||
        settings.ReadOptionText(kind, "", Section) == folder.toStdString()) {
        return;
    }
    try {
        settings.WriteOptionTexts({{kind, folder.toStdString()}}, Section);
    } catch (const std::runtime_error&) {
        // a read-only installation: the folder is kept for this run
    }
}

QString FileFolders::FileName(const QString& name, const QString& suffix) {
    QString base = name.trimmed();
    if (base.isEmpty()) {
        return {};
    }
    for (QChar& c : base) {
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c)) {
            c = QLatin1Char('_');
        }
    }
    return suffix.isEmpty() ? base : base + QLatin1Char('.') + suffix;
}

} // namespace tarvik
