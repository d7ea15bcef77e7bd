// The rule editor: controls enabled by rule type, the completeness check, the extraction method
// (markers or a selector checked as it is typed), and the replacement list shown with "□" for
// spaces and handed back in its stored encoding.
#include "EditorFixture.h"
#include "TRuleEditFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// Radio buttons for the rule types, indexed by type number: 0 data, 1 page, 2 fixed value, so
// TypeButtons[RuleType::Fixed] picks the fixed-value button. A key rule has no button of its own
// and is chosen as a data rule with bKey ticked.
const char* const TypeButtons[] = {"G2_0", "G2_1", "G2_2"};

// Joins a row's two columns with '>' so one comparison covers the whole row, e.g. "a□b>x|y". Both
// items of the row must exist.
QString Row(QTableWidget& list, int row) {
    return list.item(row, 0)->text() + QLatin1Char('>') + list.item(row, 1)->text();
}

// Adds a pair the way a user does, through the two text boxes and the add button. An empty old
// text adds no row, as replacementListRoundTrip shows.
void AddPair(TRuleEditFrm& editor, const QString& oldText, const QString& newText) {
    Child<QPlainTextEdit>(editor, "bText").setPlainText(oldText);
    Child<QPlainTextEdit>(editor, "eText").setPlainText(newText);
    Child<QPushButton>(editor, "addBtn").click();
}

} // namespace

class RuleEditFrmTest final : public QObject {
    Q_OBJECT
private slots:
    void enablingByType_data();
    void enablingByType();
    void completenessCheck_data();
    void completenessCheck();
    void replacementListRoundTrip();
    void hiddenFieldsAreCarried();
    void cancelKeepsTheEncodedList();
    void newRulesCleanExistingRulesKeepTheirSwitches();
    void selectorTakesTheMarkersPlace();
    void selectorIsCheckedAsTyped_data();
    void selectorIsCheckedAsTyped();
    void selectorRuleRoundTrip();
};

// Each row names the controls that must be enabled for one type; every other control named in
// enablingByType must then be disabled.
void RuleEditFrmTest::enablingByType_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("enabled");
    const QString dataControls = QStringLiteral(
        "rName rlBegin rlEnd bExt eExt dHtml kHtml repChar repList bText eText addBtn bUrl "
        "bThunder bEntity bTrim bKey");
    // The data type enables everything except editBtn and DelBtn, which no type enables while no
    // replacement row is selected.
    QTest::newRow("数据") << 0 << dataControls;
    QTest::newRow("网页") << 1 << QStringLiteral("rlBegin rlEnd bExt eExt");
    QTest::newRow("固定值") << 2 << QStringLiteral("rName rlBegin");
}

void RuleEditFrmTest::enablingByType() {
    QFETCH(int, type);
    QFETCH(QString, enabled);
    TRuleEditFrm editor;
    editor.show();
    // Clicking the button must also change TypeIndex, so the enabling is checked against the type
    // the editor itself reports.
    Child<QRadioButton>(editor, TypeButtons[type]).click();
    QCOMPARE(editor.TypeIndex(), type);
    const QStringList all =
        QStringLiteral("rName rlBegin rlEnd bExt eExt dHtml kHtml repChar repList bText "
                       "eText addBtn bUrl bThunder bEntity bTrim bKey editBtn DelBtn")
            .split(QLatin1Char(' '));
    // The control list in this row compared case by case: a name counts as expected only if it is
    // an exact word of the space-separated list.
    const QStringList expected = enabled.split(QLatin1Char(' '));
    for (const QString& name : all) {
        // The QByteArray from toUtf8 lives until the end of the full statement, which is long
        // enough for the lookup by object name.
        QWidget& control = Child<QWidget>(editor, name.toUtf8().constData());
        QVERIFY2(control.isEnabled() == expected.contains(name), qPrintable(name));
    }
}

// For the data type the name and both markers must hold text other than blanks; a page rule needs
// only the markers and ignores the name; a fixed rule needs a name and a value, and the value is
// typed into rlBegin.
void RuleEditFrmTest::completenessCheck_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("ok");
    QTest::newRow("data complete")
        << 0 << QStringLiteral("标题") << QStringLiteral("<b>") << QStringLiteral("</b>") << true;
    QTest::newRow("data blank name")
        << 0 << QStringLiteral("  ") << QStringLiteral("<b>") << QStringLiteral("</b>") << false;
    QTest::newRow("data no end") << 0 << QStringLiteral("标题") << QStringLiteral("<b>")
                                 << QStringLiteral(" ") << false;
    QTest::newRow("page needs both markers")
        << 1 << QString() << QStringLiteral("<a>") << QStringLiteral("</a>") << true;
    QTest::newRow("page without end")
        << 1 << QString() << QStringLiteral("<a>") << QString() << false;
    QTest::newRow("fixed name and value")
        << 2 << QStringLiteral("来源") << QStringLiteral("新闻") << QString() << true;
    QTest::newRow("fixed without value")
        << 2 << QStringLiteral("来源") << QStringLiteral(" ") << QString() << false;
}

// The OK button is read straight after the texts are set, with no click, so the completeness check
// has to run as each field changes.
void RuleEditFrmTest::completenessCheck() {
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(bool, ok);
    TRuleEditFrm editor;
    editor.show();
    Child<QRadioButton>(editor, TypeButtons[type]).click();
    Child<QLineEdit>(editor, "rName").setText(name);
    Child<QLineEdit>(editor, "rlBegin").setText(begin);
    Child<QLineEdit>(editor, "rlEnd").setText(end);
    QCOMPARE(Child<QPushButton>(editor, "okBtn").isEnabled(), ok);
}

// Traces one list through adding, encoding, reloading, editing and deleting. In the expected
// encoding each pair ends with "|" and old and new are split by "$"; a "|" inside a new text is
// written "#@#", an old text of "$" is written "<-@->", and a space is kept as "□".
void RuleEditFrmTest::replacementListRoundTrip() {
    TRuleEditFrm editor;
    editor.SetIsNewRule(true);
    editor.show();
    QCOMPARE(editor.windowTitle(), QStringLiteral("规则编辑器 - 添加规则"));
    QTableWidget& list = Child<QTableWidget>(editor, "repList");
    AddPair(editor, QStringLiteral("a b"), QStringLiteral("x|y"));
    AddPair(editor, QStringLiteral("$"), QString());
    // The third pair makes no row, so only two rows are expected.
    AddPair(editor, QString(), QStringLiteral("ignored")); // an empty old text adds nothing
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(Row(list, 0), QStringLiteral("a□b>x|y"));
    Child<QLineEdit>(editor, "rName").setText(QStringLiteral("标题"));
    Child<QLineEdit>(editor, "rlBegin").setText(QStringLiteral("<b>"));
    Child<QLineEdit>(editor, "rlEnd").setText(QStringLiteral("</b>"));
    Child<QPushButton>(editor, "okBtn").click();
    // Pair one gives "a□b$x#@#y|" and pair two, "$" with an empty new text, gives "<-@->$|".
    QCOMPARE(editor.EditRepText(), QStringLiteral("a□b$x#@#y|<-@->$|"));

    // Switching to editing without FillControls keeps the list, retitles the window and disables
    // the type group G2, so an existing rule cannot change its type.
    editor.SetIsNewRule(false);
    editor.show();
    QCOMPARE(editor.windowTitle(), QStringLiteral("规则编辑器 - 编辑规则"));
    QVERIFY(!Child<QWidget>(editor, "G2").isEnabled());
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(Row(list, 0), QStringLiteral("a□b>x|y"));
    QCOMPARE(Row(list, 1), QStringLiteral("$>"));
    // Selecting a row copies its old text back with "□" turned into a space, and enables editBtn.
    list.selectRow(0);
    QCOMPARE(Child<QPlainTextEdit>(editor, "bText").toPlainText(), QStringLiteral("a b"));
    QVERIFY(Child<QPushButton>(editor, "editBtn").isEnabled());
    // The edited new text "x | y" is shown with its spaces as "□" and stored with its "|" as
    // "#@#", giving "x□#@#□y".
    Child<QPlainTextEdit>(editor, "eText").setPlainText(QStringLiteral("x | y"));
    Child<QPushButton>(editor, "editBtn").click();
    QCOMPARE(Row(list, 0), QStringLiteral("a□b>x□|□y"));
    Child<QPushButton>(editor, "okBtn").click();
    QCOMPARE(editor.EditRepText(), QStringLiteral("a□b$x□#@#□y|<-@->$|"));

    editor.show();
    // Row 0 is selected again before each delete, since the first delete leaves the former row 1
    // at index 0.
    for (int i = 0; i < 2; ++i) {
        list.selectRow(0);
        Child<QPushButton>(editor, "DelBtn").click();
    }
    Child<QPushButton>(editor, "okBtn").click();
    // An empty list hands back an empty string, not a lone "|".
    QCOMPARE(editor.EditRepText(), QString());
}

// A key rule loads as a data rule with bKey ticked, and ControlValues hands back RuleType::Data;
// repChar is hidden yet its ";" and bThunder still come back unchanged.
void RuleEditFrmTest::hiddenFieldsAreCarried() {
    TRuleEditFrm editor;
    RlTNode rule;
    rule.rType = RuleType::Key;
    rule.rName = "编号";
    rule.rlBegin = "<i>";
    rule.rlEnd = "</i>";
    rule.repChar = ";";
    rule.bThunder = true;
    editor.SetIsNewRule(false);
    editor.FillControls(rule);
    editor.show();
    QVERIFY(!Child<QLineEdit>(editor, "repChar").isVisible());
    QVERIFY(Child<QCheckBox>(editor, "bKey").isVisible());
    QVERIFY(Child<QCheckBox>(editor, "bKey").isEnabled());
    QVERIFY(editor.KeyFieldTicked());
    const RlTNode back = editor.ControlValues();
    QCOMPARE(back.rType, RuleType::Data);
    QCOMPARE(back.repChar, std::string(";"));
    QVERIFY(back.bThunder);
    editor.hide();
    editor.SetIsNewRule(true); // adding unticks the key field and keeps the rest
    editor.show();
    QVERIFY(!editor.KeyFieldTicked());
    QCOMPARE(Child<QLineEdit>(editor, "rName").text(), QStringLiteral("编号"));
    for (const int type : {RuleType::Page, RuleType::Fixed}) { // only a data rule can be the key
        Child<QRadioButton>(editor, TypeButtons[type]).click();
        QVERIFY(!Child<QCheckBox>(editor, "bKey").isEnabled());
    }
}

// After a row is deleted, BitBtn2 closes the editor and the encoded list stays as it was set,
// "a$b|".
void RuleEditFrmTest::cancelKeepsTheEncodedList() {
    TRuleEditFrm editor;
    editor.SetIsNewRule(false);
    editor.SetEditRepText(QStringLiteral("a$b|"));
    editor.show();
    Child<QTableWidget>(editor, "repList").selectRow(0);
    Child<QPushButton>(editor, "DelBtn").click();
    Child<QPushButton>(editor, "BitBtn2").click();
    QCOMPARE(editor.EditRepText(), QStringLiteral("a$b|"));
}

// A rule being added starts with both cleaning switches ticked, whatever the rule shown before;
// an existing rule shows and hands back what it stores.
void RuleEditFrmTest::newRulesCleanExistingRulesKeepTheirSwitches() {
    TRuleEditFrm editor;
    auto& entity = Child<QCheckBox>(editor, "bEntity");
    auto& trim = Child<QCheckBox>(editor, "bTrim");
    // The two switches' captions are fixed texts that the checks below rely on.
    QCOMPARE(entity.text(), QStringLiteral("解码 HTML 实体"));
    QCOMPARE(trim.text(), QStringLiteral("整理空白"));

    RlTNode old;
    old.rName = "旧规则";
    old.rlBegin = "<i>";
    old.rlEnd = "</i>";
    editor.SetIsNewRule(false);
    editor.FillControls(old);
    editor.show();
    QVERIFY(entity.isVisible() && trim.isVisible());
    // An RlTNode left at its defaults shows both switches unticked and hands them back unticked.
    QVERIFY(!entity.isChecked() && !trim.isChecked());
    QVERIFY(!editor.ControlValues().bEntity && !editor.ControlValues().bTrim);
    editor.hide();

    editor.SetIsNewRule(true);
    editor.show();
    // Adding ticks both switches, although the rule shown just before had neither.
    QVERIFY(entity.isChecked() && trim.isChecked());
    trim.setChecked(false); // the user may still turn one off
    RlTNode added = editor.ControlValues();
    QVERIFY(added.bEntity && !added.bTrim);
    editor.hide();

    // Only bTrim is set here, so only trim is shown ticked, proving each switch is loaded on its
    // own.
    RlTNode cleaned = old;
    cleaned.bTrim = true;
    editor.SetIsNewRule(false);
    editor.FillControls(cleaned);
    editor.show();
    QVERIFY(!entity.isChecked() && trim.isChecked());
}

// Choosing a selector hides and disables the marker fields and shows the selector field; a fixed
// value has no extraction method.
void RuleEditFrmTest::selectorTakesTheMarkersPlace() {
    TRuleEditFrm editor;
    editor.show();
    // Index 0 is the start and end markers, 1 a CSS selector, 2 XPath.
    auto& method = Child<QComboBox>(editor, "rlSelType");
    QCOMPARE(Child<QLabel>(editor, "LabelSelType").text(), QStringLiteral("提取方式："));
    QCOMPARE(method.count(), 3);
    QCOMPARE(method.itemText(0), QStringLiteral("起止标记"));
    QCOMPARE(method.itemText(1), QStringLiteral("CSS 选择器"));
    QCOMPARE(method.itemText(2), QStringLiteral("XPath"));
    QCOMPARE(method.currentIndex(), 0);
    // True only when both marker labels and both marker fields are visible.
    const auto markersShown = [&editor] {
        for (const char* name : {"Label2", "rlBegin", "Label3", "rlEnd"}) {
            if (!Child<QWidget>(editor, name).isVisible()) {
                return false;
            }
        }
        return true;
    };
    auto& selector = Child<QLineEdit>(editor, "rlSelector");
    QVERIFY(markersShown());
    QVERIFY(!selector.isVisible());

    // Each pass ends with XPath chosen, so the next type's pass switches from XPath to CSS and the
    // fixed type below is clicked while XPath is still chosen.
    for (const int type : {RuleType::Data, RuleType::Page}) {
        Child<QRadioButton>(editor, TypeButtons[type]).click();
        method.setCurrentIndex(1);
        QVERIFY(Child<QLabel>(editor, "LabelSelector").isVisible());
        QVERIFY(selector.isVisible() && selector.isEnabled());
        for (const char* name : {"Label2", "rlBegin", "Label3", "rlEnd"}) {
            QVERIFY2(!Child<QWidget>(editor, name).isVisible(), name);
        }
        QVERIFY(!Child<QLineEdit>(editor, "rlBegin").isEnabled());
        QVERIFY(Child<QLineEdit>(editor, "bExt").isEnabled()); // affixes apply to a selector too
        method.setCurrentIndex(0);
        QVERIFY(markersShown());
        QVERIFY(!selector.isVisible());
        method.setCurrentIndex(2);
    }
    Child<QRadioButton>(editor, TypeButtons[RuleType::Fixed]).click();
    QVERIFY(!method.isEnabled());
    // Even with XPath still in the combo box, the fixed type shows and enables the markers, and
    // ControlValues reports method 0.
    QVERIFY(markersShown() && Child<QLineEdit>(editor, "rlBegin").isEnabled());
    QVERIFY(!selector.isVisible());
    QCOMPARE(editor.ControlValues().rlSelType, 0);
}

// Index 1 checks the text as CSS and 2 as XPath; an empty selector is not readable yet has no
// reason to show.
void RuleEditFrmTest::selectorIsCheckedAsTyped_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<bool>("readable");
    QTest::newRow("css") << 1 << QStringLiteral("ul.list > li:nth-child(2n+1) a::attr(href)")
                         << true;
    QTest::newRow("css :has") << 1 << QStringLiteral("tr:has(td.title)") << true;
    QTest::newRow("css open bracket") << 1 << QStringLiteral("a[href") << false;
    QTest::newRow("css dangling combinator") << 1 << QStringLiteral("ul >") << false;
    QTest::newRow("xpath") << 2 << QStringLiteral("//a[contains(text(), '下一页')]/@href") << true;
    QTest::newRow("xpath open predicate") << 2 << QStringLiteral("//a[@href") << false;
    QTest::newRow("empty") << 1 << QString() << false;
}

// The reason stands in the label under the field while the text cannot be read, and the rule
// cannot be stored until then; markers are not asked for.
void RuleEditFrmTest::selectorIsCheckedAsTyped() {
    // The name is filled and the markers are left empty, so OK depends on the selector alone.
    QFETCH(int, method);
    QFETCH(QString, selector);
    QFETCH(bool, readable);
    TRuleEditFrm editor;
    editor.show();
    Child<QLineEdit>(editor, "rName").setText(QStringLiteral("链接"));
    Child<QComboBox>(editor, "rlSelType").setCurrentIndex(method);
    Child<QLineEdit>(editor, "rlSelector").setText(selector);
    auto& problem = Child<QLabel>(editor, "SelectorProblem");
    QCOMPARE(Child<QPushButton>(editor, "okBtn").isEnabled(), readable);
    // The reason label is shown only for a non-empty text that cannot be read, and holds text
    // exactly in that case.
    QCOMPARE(problem.isVisible(), !readable && !selector.isEmpty());
    QCOMPARE(problem.text().isEmpty(), readable || selector.isEmpty());
    if (!problem.text().isEmpty()) {
        QVERIFY2(
            problem.text().contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))),
            qPrintable(problem.text())); // said in Chinese
    }
    // The other language reads the same text differently: the check follows the method.
    Child<QComboBox>(editor, "rlSelType").setCurrentIndex(0);
    // With markers chosen no selector is checked, so the reason is hidden again.
    QVERIFY(!problem.isVisible());
}

// A page rule with an XPath selector and no markers loads, enables OK and comes back with its
// method and selector.
void RuleEditFrmTest::selectorRuleRoundTrip() {
    TRuleEditFrm editor;
    RlTNode rule;
    rule.rType = RuleType::Page;
    rule.rName = "@";
    rule.rlSelType = 2;
    rule.rlSelector = "//td[1]/a/@href";
    editor.SetIsNewRule(false);
    editor.FillControls(rule);
    editor.show();
    QCOMPARE(Child<QComboBox>(editor, "rlSelType").currentIndex(), 2);
    QCOMPARE(Child<QLineEdit>(editor, "rlSelector").text(), QStringLiteral("//td[1]/a/@href"));
    QVERIFY(!Child<QLineEdit>(editor, "rlBegin").isVisible());
    QVERIFY(Child<QPushButton>(editor, "okBtn").isEnabled());
    const RlTNode back = editor.ControlValues();
    QCOMPARE(back.rlSelType, 2);
    QCOMPARE(back.rlSelector, rule.rlSelector);

    rule.rlSelType = 0; // a marker rule shows markers again
    rule.rlBegin = "<b>";
    rule.rlEnd = "</b>";
    // FillControls on the shown editor switches the controls back to markers at once, without
    // hiding and showing it.
    editor.FillControls(rule);
    QCOMPARE(Child<QComboBox>(editor, "rlSelType").currentIndex(), 0);
    QVERIFY(Child<QLineEdit>(editor, "rlBegin").isVisible());
    QCOMPARE(editor.ControlValues().rlSelType, 0);
}

// QTEST_MAIN creates the application object and runs every private slot; the .moc include is
// needed because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(RuleEditFrmTest)
#include "RuleEditFrmTest.moc"
