// The window that deletes tasks for good: their rows, their rules and, when ticked, their result
// databases.
#pragma once

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;

namespace tarvik {

class AppSettings;
class DbConnection;

class TDelTaskFrm final : public QDialog {
    Q_OBJECT
public:
    TDelTaskFrm(const AppSettings& settings, QWidget* parent = nullptr);

    void SetConnection(DbConnection* connection) { m_connection = connection; }
    // The ids to delete, one a line (TIDList).
    void ClearIds();
    void AddId(const QString& id);
    QStringList Ids() const;

private:
    void BitBtn1Click();

    const AppSettings& m_settings;
    DbConnection* m_connection = nullptr;
    QCheckBox* m_deleteFiles = nullptr;
    QPlainTextEdit* m_ids = nullptr;
};

} // namespace tarvik
