// The rule editor: one extraction rule's type, name, markers, affixes, tag lists, switches and
// replacement list. It stores nothing; the task editor fills it and reads it back.
#pragma once

#include "Rule.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace tarvik {

class SelectorEdit;

class TRuleEditFrm final : public QDialog {
    Q_OBJECT
public:
    // Rule editor fields are limited as the rules table expects.
    static constexpr int NameMaxLength = 200;
    static constexpr int MarkerMaxLength = 255;

    explicit TRuleEditFrm(QWidget* parent = nullptr);

    // Adding (true, the controls keep the previous rule, except that the entity and blank
    // switches start ticked) or editing.
    void SetIsNewRule(bool isNewRule) { m_isNewRule = isNewRule; }
    bool IsNewRule() const { return m_isNewRule; }
    // The encoded replacement list: handed in before an edit, the rows' encoding after OK.
    void SetEditRepText(const QString& text) { m_editRepText = text; }
    const QString& EditRepText() const { return m_editRepText; }

    // Fills the controls from a rule: the type group (a key field selects "数据" and ticks
    // bKey), the edits, the switches and EditRepText.
    void FillControls(const RlTNode& rule);
    // The controls as they stand: rType is the selected type index (0..2), every text and
    // switch is read whatever the type, repText is EditRepText; rlSelType is the extraction
    // method (0 for a fixed value, which has none).
    RlTNode ControlValues() const;
    bool KeyFieldTicked() const;

    // The type group's selection; changing it enables the controls as the type needs.
    int TypeIndex() const;
    void SetTypeIndex(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
    void G2Click();
    // The rule cuts by a CSS selector or XPath rather than by markers.
    bool SelectorChosen() const;
    void rNameChange();
    void repListClick();
    void addBtnClick();
    void editBtnClick();
    void DelBtnClick();
    void okBtnClick();
    QWidget* CreateFields();
    void AppendPair(const QString& oldText, const QString& newText);
    void SetRow(int row, const QString& oldText, const QString& newText);

    bool m_isNewRule = true;
    QString m_editRepText;

    QButtonGroup* m_types = nullptr;
    QWidget* m_g2 = nullptr;
    QLineEdit* m_rName = nullptr;
    QLineEdit* m_rlBegin = nullptr;
    QLineEdit* m_rlEnd = nullptr;
    QComboBox* m_rlSelType = nullptr;
    QLabel* m_selectorLabel = nullptr;
    SelectorEdit* m_rlSelector = nullptr;
    QLineEdit* m_bExt = nullptr;
    QLineEdit* m_eExt = nullptr;
    QLineEdit* m_dHtml = nullptr;
    QLineEdit* m_kHtml = nullptr;
    QLineEdit* m_repChar = nullptr;
    QCheckBox* m_bUrl = nullptr;
    QCheckBox* m_bThunder = nullptr;
    QCheckBox* m_bEntity = nullptr;
    QCheckBox* m_bTrim = nullptr;
    QCheckBox* m_bKey = nullptr;
    QTableWidget* m_repList = nullptr;
    QPlainTextEdit* m_bText = nullptr;
    QPlainTextEdit* m_eText = nullptr;
    QPushButton* m_addBtn = nullptr;
    QPushButton* m_editBtn = nullptr;
    QPushButton* m_delBtn = nullptr;
    QPushButton* m_okBtn = nullptr;
};

} // namespace tarvik
