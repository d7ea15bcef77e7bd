// A temporary installation for the editor tests: fresh copies of the built databases, the main
// connection, and hooks that answer message boxes, the input box and file dialogs; with the
// kit's Child and WhileModal, which the editor tests use throughout.
#pragma once

#include "Child.h"
#include "DbConnection.h"
#include "ModalWindows.h"
#include "Prompts.h"
#include "TempInstallation.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>

namespace tarvik::test {

class EditorFixture final {
public:
    EditorFixture();
    ~EditorFixture();
    EditorFixture(const EditorFixture&) = delete;
    EditorFixture& operator=(const EditorFixture&) = delete;

    std::string AppPath() const { return m_installation.AppPath(); }
    std::string DataFile(const std::string& name) const { return m_installation.DataFile(name); }
    DbConnection& Main() { return *m_main; }
    std::unique_ptr<DbConnection> Connect(const std::string& path) const {
        return m_installation.Connect(path);
    }

    // Every message shown, and the answer the hook gives to questions (Ok by default).
    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    // What the input box and the file dialogs return.
    QString typedText;
    QString chosenFile;
    // What the last file dialog was asked to offer.
    Prompts::FileChoice lastChoice;

    // First column of every row, joined by ",".
    std::string Column(const std::string& sql);
    // Adds a category or a rule row; returns its id.
    std::int64_t AddCategory(const std::string& name, std::int64_t parent);
    std::int64_t AddRule(std::int64_t taskId, std::int64_t parent, int type,
                         const std::string& name);
    std::int64_t AddTask(const std::string& name, std::int64_t cid);

private:
    TempInstallation m_installation;
    std::unique_ptr<DbConnection> m_main;
};

} // namespace tarvik::test
