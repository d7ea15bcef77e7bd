// Test helpers for the collected data windows: small databases made in a temporary folder, and
// the handling of the modal windows that a command opens.
#pragma once

#include "Child.h"
#include "DbConnection.h"
#include "ModalWindows.h"

#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace tarvik::test {

// A new database file at path (an empty file is an empty SQLite database) after running the
// statements on it.
void MakeDatabase(const QString& path, const std::vector<std::string>& statements);
// One row appended to table.
void InsertRow(const QString& path, const std::string& table,
               const DbConnection::ColumnValues& values);
// Every row of sql as texts (null as "<null>").
std::vector<std::vector<std::string>> ReadRows(const QString& path, const std::string& sql);
// A result database with the table data(ID, 标题1, 内容2, 搜集时间3) and the given rows.
void MakeResultDatabase(const QString& path,
                        const std::vector<std::pair<std::string, std::string>>& titleAndContent);

// The rows value → shown of a data-driven test of the list's 100-byte cut.
void AddHundredByteCutRows();

// The next modal window is a file dialog: choose path in it.
void ChooseFileInNextDialog(const QString& path, QWidget* except = nullptr);
// The next modal window is a message box: remember its text and close it.
void CloseNextMessageBox(QString* text, QWidget* except = nullptr);

} // namespace tarvik::test
