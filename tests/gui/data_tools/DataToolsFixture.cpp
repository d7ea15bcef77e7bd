// Databases through the store's own layer, and answers to the file dialog and message box.
#include "DataToolsFixture.h"

#include "DbTransaction.h"
#include "TaskFiles.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

namespace tarvik::test {
namespace {
std::unique_ptr<DbConnection> Open(const QString& path) {
    // The connection text comes from TaskFiles, the same way task files build theirs, and the
    // connection is opened before it is returned.
    auto connection = DbConnection::Create(TaskFiles::FileConnectionText(path.toStdString()));
    connection->Open();
    return connection;
}
} // namespace

void MakeDatabase(const QString& path, const std::vector<std::string>& statements) {
    QFile file(path);
    // Truncate empties an existing file too, so the statements always run on an empty database.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error("cannot create " + path.toStdString());
    }
    // The file is closed before the database connection opens it.
    file.close();
    const auto connection = Open(path);
    for (const std::string& statement : statements) {
        connection->Execute(statement);
    }
}

void InsertRow(const QString& path, const std::string& table,
               const DbConnection::ColumnValues& values) {
    // The connection lives only for this one statement.
    Open(path)->Insert(table, values);
}

std::vector<std::vector<std::string>> ReadRows(const QString& path, const std::string& sql) {
    const auto connection = Open(path);
    const auto query = connection->OpenQuery(sql);
    std::vector<std::vector<std::string>> rows;
    for (; !query->Eof(); query->Next()) {
        auto& row = rows.emplace_back();
        for (int i = 0; i < query->FieldCount(); ++i) {
            // Null fields become "<null>" so that they differ from empty text.
            row.push_back(query->Field(i).IsNull() ? "<null>" : query->Field(i).AsText());
        }
    }
    return rows;
}

void MakeResultDatabase(const QString& path,
                        const std::vector<std::pair<std::string, std::string>>& titleAndContent) {
    MakeDatabase(path, {"Create Table data(ID counter, [标题1] Memo, [内容2] Memo, 搜集时间3 "
                        "Char(20))"});
    const auto connection = Open(path);
    // All rows are inserted inside one transaction, which Commit completes.
    DbTransaction transaction(*connection);
    for (const auto& [title, content] : titleAndContent) {
        connection->Insert(
            "data", {{"标题1", title}, {"内容2", content}, {"搜集时间3", "2024/5/1 8:00:00"}});
    }
    transaction.Commit();
}

void ChooseFileInNextDialog(const QString& path, QWidget* except) {
    // Any modal window that is not a file dialog is closed without a choice.
    WhenShown(ModalWindow("QWidget", except), [path](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        if (dialog == nullptr) {
            modal.close();
            return;
        }
        // A focused file name box would keep its old text: the dialog is used again.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            name->clearFocus();
        }
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, which checks the path
    });
}

void CloseNextMessageBox(QString* text, QWidget* except) {
    WhenShown(ModalWindow("QWidget", except), [text](QWidget& modal) {
        // The text is stored only for a message box when a place for it was given; the window is
        // closed in every case.
        if (auto* box = qobject_cast<QMessageBox*>(&modal); box != nullptr && text != nullptr) {
            *text = box->text();
        }
        modal.close();
    });
}

void AddHundredByteCutRows() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    // 100 one-byte characters fit whole, and 101 are cut to 100 plus "...". At two bytes a
    // character, "a" plus 49 characters is 99 bytes, so the 100th byte is half a character and
    // shows as U+FFFD before the "...".
    const QString hundred(100, QLatin1Char('a'));
    QTest::newRow("100 bytes whole") << hundred << hundred;
    QTest::newRow("101 bytes cut") << hundred + QLatin1Char('b') << hundred + QStringLiteral("...");
    QTest::newRow("50 two-byte characters whole")
        << QString(50, QChar(0x4E2D)) << QString(50, QChar(0x4E2D));
    QTest::newRow("cut inside a two-byte character")
        << QStringLiteral("a") + QString(50, QChar(0x4E2D))
        << QStringLiteral("a") + QString(49, QChar(0x4E2D)) + QChar(0xFFFD) + QStringLiteral("...");
}

} // namespace tarvik::test
