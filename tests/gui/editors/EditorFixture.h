// A temporary installation for the editor tests: fresh copies of the built databases, the main
// connection, and hooks that answer message boxes, the input box and file dialogs.
#pragma once

#include "DbConnection.h"
#include "Prompts.h"
#include "TempInstallation.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <stdexcept>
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

// Runs action (which opens a modal dialog) and, once that dialog is up, calls
// handle with it (className as the meta-object names it); fails the test when no such dialog
// appeared.
void WhileModal(const char* className, const std::function<void(QWidget&)>& handle,
                const std::function<void()>& action);

// The child of a window by object name; throws when there is none, which fails the test.
template <typename T> T& Child(QWidget& window, const char* name) {
    T* child = window.findChild<T*>(QString::fromUtf8(name));
    if (child == nullptr) {
        throw std::runtime_error(std::string("no control named ") + name);
    }
    return *child;
}

} // namespace tarvik::test
