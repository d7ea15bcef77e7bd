// The category editor: its three modes, parent choices without the category's own subtree,
// and the row it writes.
#include "EditorFixture.h"
#include "TtaskTypeFrm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// The two combo boxes run in step: tType shows a category's path and tTypeID holds its id at the
// same index. Each pair is shown as "path=id", for example "根类 -> A=1", joined with "|".
QString Choices(TtaskTypeFrm& editor) {
    QComboBox& names = Child<QComboBox>(editor, "tType");
    QComboBox& ids = Child<QComboBox>(editor, "tTypeID");
    QStringList shown;
    for (int i = 0; i < names.count(); ++i) {
        shown << names.itemText(i) + QLatin1Char('=') + ids.itemText(i);
    }
    return shown.join(QLatin1Char('|'));
}

} // namespace

class TaskTypeFrmTest final : public QObject {
    Q_OBJECT
private slots:
    void parentChoicesLeaveOutTheSubtree_data();
    void parentChoicesLeaveOutTheSubtree();
    void newCategory();
    void renameAndMove();
};

void TaskTypeFrmTest::parentChoicesLeaveOutTheSubtree_data() {
    QTest::addColumn<QString>("moved");
    QTest::addColumn<QString>("choices");
    // A(1) > B(2) > C(3); D(4) at the top.
    QTest::newRow("new") << QStringLiteral("-1")
                         << QStringLiteral("根类=0|根类 -> A=1|根类 -> A -> B=2|"
                                           "根类 -> A -> B -> C=3|根类 -> D=4");
    // Moving B leaves out B and its child C, so B cannot become a parent of itself or of its own
    // subtree.
    QTest::newRow("move B") << QStringLiteral("2")
                            << QStringLiteral("根类=0|根类 -> A=1|根类 -> D=4");
    // A's subtree holds A, B and C, so only the root and D remain as choices.
    QTest::newRow("move A") << QStringLiteral("1") << QStringLiteral("根类=0|根类 -> D=4");
    // C has no children, so only C itself is left out.
    QTest::newRow("move C") << QStringLiteral("3")
                            << QStringLiteral("根类=0|根类 -> A=1|根类 -> A -> B=2|根类 -> D=4");
}

void TaskTypeFrmTest::parentChoicesLeaveOutTheSubtree() {
    QFETCH(QString, moved);
    QFETCH(QString, choices);
    EditorFixture fixture;
    const std::int64_t a = fixture.AddCategory("A", 0);
    const std::int64_t b = fixture.AddCategory("B", a);
    fixture.AddCategory("C", b);
    fixture.AddCategory("D", 0);
    TtaskTypeFrm editor;
    editor.SetConnection(&fixture.Main());
    // "-1" stands for a new category, which has no subtree to leave out. The other rows name the
    // category being moved.
    editor.SetThisID(moved);
    editor.SetThisFName(QString());
    editor.SetTypeName(QStringLiteral("X"));
    editor.show();
    QCOMPARE(Choices(editor), choices);
}

void TaskTypeFrmTest::newCategory() {
    EditorFixture fixture;
    const std::int64_t a = fixture.AddCategory("A", 0);
    TtaskTypeFrm editor;
    editor.SetConnection(&fixture.Main());
    editor.PrepareNew();
    editor.show();
    QCOMPARE(editor.windowTitle(), QStringLiteral("新建任务类别"));
    QPushButton& ok = Child<QPushButton>(editor, "okBtn");
    QCOMPARE(ok.text(), QStringLiteral("新建"));
    QCOMPARE(Child<QComboBox>(editor, "tType").currentText(), QStringLiteral("根类"));
    QLineEdit& name = Child<QLineEdit>(editor, "typeName");
    // A name of blanks only disables OK.
    name.setText(QStringLiteral("   "));
    QVERIFY(!ok.isEnabled());
    // Only A exists afterwards, so pressing Return in the name box stored no row.
    QTest::keyClick(&name, Qt::Key_Return); // a disabled default button stores nothing
    QCOMPARE(fixture.Column("Select count(*) From category"), std::string("1"));
    name.setText(QStringLiteral(" 新闻 "));
    // Index 1 is "根类 -> A", so the new category's fid must be A's id.
    Child<QComboBox>(editor, "tType").setCurrentIndex(1);
    ok.click();
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    // The name is stored exactly as typed, with its surrounding blanks.
    QCOMPARE(
        fixture.Column("Select name || '/' || fid From category where id <> " + std::to_string(a)),
        " 新闻 /" + std::to_string(a));
}

void TaskTypeFrmTest::renameAndMove() {
    EditorFixture fixture;
    const std::int64_t a = fixture.AddCategory("A", 0);
    const std::int64_t b = fixture.AddCategory("B", a);
    TtaskTypeFrm editor;
    editor.SetConnection(&fixture.Main());

    // The arguments are the category's id, its present parent and its name. The parent combo
    // starts on that parent.
    editor.PrepareRename(static_cast<int>(b), static_cast<int>(a), QStringLiteral("B"));
    editor.show();
    QCOMPARE(editor.windowTitle(), QStringLiteral("编辑任务类别 - B"));
    QCOMPARE(Child<QComboBox>(editor, "tType").currentText(), QStringLiteral("根类 -> A"));
    Child<QLineEdit>(editor, "typeName").setText(QStringLiteral("B2"));
    Child<QPushButton>(editor, "okBtn").click();
    QCOMPARE(
        fixture.Column("Select name || '/' || fid From category where id = " + std::to_string(b)),
        "B2/" + std::to_string(a));

    // In move mode the name cannot be edited. Index 0 is the root, so B ends with fid 0.
    editor.PrepareMove(static_cast<int>(b), static_cast<int>(a), QStringLiteral("B2"));
    editor.show();
    QCOMPARE(editor.windowTitle(), QStringLiteral("将类别 [B2] 移动到..."));
    QCOMPARE(Child<QPushButton>(editor, "okBtn").text(), QStringLiteral("移动"));
    QVERIFY(Child<QLineEdit>(editor, "typeName").isReadOnly());
    Child<QComboBox>(editor, "tType").setCurrentIndex(0);
    Child<QPushButton>(editor, "okBtn").click();
    QCOMPARE(
        fixture.Column("Select name || '/' || fid From category where id = " + std::to_string(b)),
        std::string("B2/0"));

    // A new category after a move is proposed below the parent used there.
    editor.PrepareNew();
    // The proposed parent is A, the parent passed to PrepareMove, not the root chosen there. The
    // name box is editable again.
    editor.show();
    QCOMPARE(Child<QComboBox>(editor, "tType").currentText(), QStringLiteral("根类 -> A"));
    QVERIFY(!Child<QLineEdit>(editor, "typeName").isReadOnly());
}

QTEST_MAIN(TaskTypeFrmTest)
#include "TaskTypeFrmTest.moc"
