// The task editor: a task's basic fields and its tree of extraction rules; OK stores the task
// row and rewrites the task's rules in the order the tree shows them.
#pragma once

#include "DbConnection.h"
#include "Rule.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarvik {

class ScheduleBox;
class SelectorEdit;
class TRuleEditFrm;

class TTaskEditFrm final : public QDialog {
    Q_OBJECT
public:
    // Each rule node carries its picture index (rule type + 1) under this role.
    static constexpr int ImageIndexRole = Qt::UserRole;
    static constexpr const char* RootText = "规则列表";

    TTaskEditFrm(TRuleEditFrm& ruleEditor, QWidget* parent = nullptr);
    ~TTaskEditFrm() override;

    // The main connection; start-up hands it over once it has opened it.
    void SetConnection(DbConnection* connection) { m_connection = connection; }

    // New mode (true) or editing the task EditedTaskId. After a save in new mode EditedTaskId
    // is the id of the task just created.
    void SetIsNewTask(bool isNewTask) { m_isNewTask = isNewTask; }
    bool IsNewTask() const { return m_isNewTask; }
    void SetEditedTaskId(int id) { m_editedTaskId = id; }
    int EditedTaskId() const { return m_editedTaskId; }
    // In edit mode, the records that saving throws away; above 0 the editor asks before saving.
    void SetRecordsToDiscard(std::int64_t records) { m_recordsToDiscard = records; }

    // The rule record a node of the tree holds (the root's has type -1).
    static const RlTNode& NodeRecord(const QTreeWidgetItem& node);

    // Keeps the dialog's size for its next showing.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
    void LoadTaskFields();
    void ClearTaskFields();
    void ClearRuleTree();
    void LoadRuleNodes(QTreeWidgetItem* node, const std::string& taskId,
                       const std::string& parentId);
    QTreeWidgetItem* AddRuleNode(QTreeWidgetItem* parent, const RlTNode& record);
    void ClearKeyFieldMarks();
    void V1Change();
    void AddBtnClick();
    void EditBtnClick();
    void DelBtnClick();
    void MoveRule(int step);
    void CheckTask();
    void CheckHeaders();
    void OkBtnClick();
    // Above LargeTaskQuestion::PageLimit pages, whether the user still wants the task saved.
    bool LargeTaskConfirmed();
    // In edit mode with gathered records, whether the user lets them go.
    bool DiscardConfirmed();
    void SaveTask();
    DbConnection::ColumnValues WriteTaskFields() const;
    void SaveRuleNodes(QTreeWidgetItem* node, std::int64_t parentId);
    RlTNode RuleFromEditor() const;
    QWidget* CreateBasicPage();
    QWidget* CreateRulePage();

    TRuleEditFrm& m_ruleEditor;
    DbConnection* m_connection = nullptr;
    bool m_isNewTask = true;
    int m_editedTaskId = 0;
    std::int64_t m_recordsToDiscard = 0;
    std::string m_loadedCid; // the edited task's category, kept when it names no choice

    QTabWidget* m_aTaskInfo = nullptr;
    QLineEdit* m_tName = nullptr;
    QComboBox* m_tType = nullptr;
    QComboBox* m_tTypeID = nullptr;
    QLineEdit* m_dUrl = nullptr;
    QLineEdit* m_dUrlb = nullptr;
    QLineEdit* m_dUrle = nullptr;
    QComboBox* m_charSet = nullptr;
    QPlainTextEdit* m_tInfo = nullptr;
    QPlainTextEdit* m_tHeaders = nullptr;
    QComboBox* m_render = nullptr;
    QLineEdit* m_waitFor = nullptr;
    ScheduleBox* m_schedule = nullptr;
    QComboBox* m_recordSelType = nullptr;
    SelectorEdit* m_recordSelector = nullptr;
    QTreeWidget* m_v1 = nullptr;
    QTreeWidgetItem* m_ruleRootNode = nullptr;
    QTreeWidgetItem* m_currentRuleNode = nullptr;
    QPushButton* m_addBtn = nullptr;
    QPushButton* m_editBtn = nullptr;
    QPushButton* m_delBtn = nullptr;
    QPushButton* m_upBtn = nullptr;
    QPushButton* m_downBtn = nullptr;
    QCheckBox* m_bFull = nullptr;
    QPushButton* m_okBtn = nullptr;
    // What is wrong with a field, beside it (empty while nothing is).
    QLabel* m_tNameProblem = nullptr;
    QLabel* m_dUrlProblem = nullptr;
    QLabel* m_dUrlbProblem = nullptr;
    QLabel* m_dUrleProblem = nullptr;
    QLabel* m_tHeadersProblem = nullptr;
    QLabel* m_v1Problem = nullptr;
    QLabel* m_okProblem = nullptr;
};

} // namespace tarvik
