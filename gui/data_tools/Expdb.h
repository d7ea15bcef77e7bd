// The database merge tool: a three-step wizard that copies the rows of one table into a table of
// another database file, directly or through an ASP script that does it on a web server.
#pragma once

#include "KeptFileDialog.h"

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;

namespace tarvik {

// Made once at start-up and reused; it keeps every choice between showings.
//   Open empty:       frm->SetPresetSourceDb(QString()); frm->exec();
//   Open with source: frm->SetPresetSourceDb(resultDatabasePath); frm->exec();
class TExpdbFrm final : public QDialog {
    Q_OBJECT

public:
    explicit TExpdbFrm(QWidget* parent = nullptr);

    // The path of a database to preset as the source; empty for none.
    void SetPresetSourceDb(const QString& path) { m_presetSourceDb = path; }
    // The name the merge script's save dialog proposes (the source task's name); empty for none.
    void SetPresetName(const QString& name) { m_presetName = name; }
    const QString& PresetSourceDb() const { return m_presetSourceDb; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // One side of the wizard: its file edit, table list and column list.
    struct Side {
        QLineEdit* db = nullptr;
        QComboBox* table = nullptr;
        QListWidget* fields = nullptr;
    };

    QWidget* MakeFilePage();
    QWidget* MakeFieldPage();
    QWidget* MakeModePage();
    QWidget* MakeSideGroup(const QString& title, Side& side, const QString& dbName,
                           const QString& buttonName, const QString& tableName, QWidget* parent);
    QWidget* MakeFieldColumn(const QString& title, Side& side, const QString& listName,
                             int firstButton, QWidget* parent);

    void FormActivate();
    void ChooseFile(Side& side);
    void TableChange(Side& side);
    void CheckTablesChosen();
    void FillTables(Side& side, const QString& file);
    void FillFields(Side& side, const QString& table);
    void pBtnClick();
    void nBtnClick();
    void RemoveField(QListWidget* list);
    void MoveField(QListWidget* list, int step);
    void EnableNextForFields(const QListWidget* edited);
    void SetAspEnabled(bool enabled);
    void sAspFileClick();
    void okBtnClick();
    static std::vector<std::string> Entries(const QListWidget* list);
    // Runs a handler, showing its error in the error box; the wizard stays open.
    template <typename Handler> void Guarded(Handler handler);

    QString m_presetSourceDb;
    QString m_presetName;
    QStackedWidget* m_steps = nullptr;
    Side m_source;
    Side m_dest;
    QPushButton* m_pBtn = nullptr;
    QPushButton* m_nBtn = nullptr;
    QPushButton* m_okBtn = nullptr;
    QRadioButton* m_r1 = nullptr;
    QRadioButton* m_r2 = nullptr;
    QLineEdit* m_aspFName = nullptr;
    QToolButton* m_sAspFile = nullptr;
    KeptFileDialog m_od1;
    KeptFileDialog m_sd1;
    QPlainTextEdit* m_memo1 = nullptr;
    QPlainTextEdit* m_memo2 = nullptr;
};

} // namespace tarvik
