// The category editor: creates a category, renames one or moves one below another parent.
// The caller chooses the mode through the hidden fields ThisID, ThisFID and ThisFName.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tarvik {

class DbConnection;

class TtaskTypeFrm final : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* RootText = "根类";

    explicit TtaskTypeFrm(QWidget* parent = nullptr);

    void SetConnection(DbConnection* connection) { m_connection = connection; }

    // The hidden fields and the name, as the caller sets them before showing.
    void SetThisID(const QString& id);
    void SetThisFID(const QString& id);
    void SetThisFName(const QString& name);
    void SetTypeName(const QString& name);

    // The three ways the category tree opens the dialog (set, then exec()).
    void PrepareNew();
    void PrepareRename(int id, int parentId, const QString& name);
    void PrepareMove(int id, int parentId, const QString& name);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
    void typeNameChange();
    void okBtnClick();
    void StoreCategory();

    DbConnection* m_connection = nullptr;
    QLineEdit* m_typeName = nullptr;
    QComboBox* m_tType = nullptr;
    QComboBox* m_tTypeID = nullptr;
    QLineEdit* m_thisID = nullptr;
    QLineEdit* m_thisFID = nullptr;
    QLineEdit* m_thisFName = nullptr;
    QPushButton* m_okBtn = nullptr;
};

} // namespace tarvik
