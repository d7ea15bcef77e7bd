// The compaction dialog: the chosen file compacts through the store with the main connection
// closed, and the outcome is said in the system's words.
#include "CompactDatabase.h"

#include "DbConnection.h"
#include "Prompts.h"

namespace tarvik {

CompactDatabase::Result CompactDatabase::CompactAndReport(QWidget* parent,
                                                          DbConnection& mainConnection,
                                                          const std::string& path,
                                                          const InUsePredicate& inUse) {
    // The main connection is closed before compacting, so this program does not hold the file open
    // itself; the next query opens it again.
    mainConnection.Close();
    const Result result = Compact(path, inUse);
    // Each of the three results gets its own message: information on success, critical for a file
    // in use or a failed replacement. The result is also returned to the caller.
    switch (result) {
    case Result::Compacted:
        Prompts::Message(parent, QMessageBox::Information, QString::fromUtf8(SucceededMessage));
        break;
    case Result::InUse:
        Prompts::Message(parent, QMessageBox::Critical, QString::fromUtf8(InUseMessage));
        break;
    case Result::ReplaceFailed:
        Prompts::Message(parent, QMessageBox::Critical, QString::fromUtf8(ReplaceFailedMessage));
        break;
    }
    return result;
}

// An empty file name means the dialog was cancelled. In that case the connection is not closed and
// nothing is compacted.
void CompactDatabase::S3Click(QWidget* parent, DbConnection& mainConnection,
                              const std::string& appPath, const InUsePredicate& inUse) {
    Prompts::FileChoice choice;
    choice.caption = QStringLiteral("压缩修复数据库");
    choice.filter = QString::fromUtf8(FileFilter);
    choice.defaultSuffix = QString::fromUtf8(DefaultExtension);
    choice.directory = QString::fromStdString(appPath + "data/");
    const QString file = Prompts::ChooseFile(parent, choice);
    if (!file.isEmpty()) {
        CompactAndReport(parent, mainConnection, file.toStdString(), inUse);
    }
}

} // namespace tarvik
