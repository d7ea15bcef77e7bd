// The merge wizard: the rules of "下一步", the pairing of columns, the direct merge and the ASP
// script, with names that carry quotes and other characters the files may hold; only Esc cancels.
#include "Expdb.h"
#include "AspMergeScript.h"
#include "DataToolsFixture.h"
#include "TableMerge.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace tarvik {

using namespace tarvik::test;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Number of lines in the script template; a written script ends every one of these lines with
// CRLF, so its counts of "\r\n" and of bare '\n' must both equal this number.
constexpr int TemplateLineCount = 50;

// The wizard shown without a preset source, driven through its controls.
class Wizard final {
public:
    // The form is shown when the wizard is built, so tests can check that a successful "完成" or Esc
    // hides it and that a failed merge leaves it visible.
    Wizard() { m_frm.show(); }
    TExpdbFrm& Form() { return m_frm; }
    // Looks the control up by object name among the form's children and returns its address, so
    // tests reach each page's widgets without keeping pointers.
    template <typename T> T* Get(const char* name) { return &Child<T>(m_frm, name); }
    // Goes through QAbstractButton so that the same call clicks push buttons, tool buttons and the
    // radio buttons R1 and R2.
    void Click(const char* name) { Get<QAbstractButton>(name)->click(); }
    bool NextEnabled() { return Get<QPushButton>("nBtn")->isEnabled(); }
    // Each file dialog is modal, so its answer is armed before the click that opens it; otherwise
    // the click would block with the dialog still waiting.
    void ChooseFiles(const QString& source, const QString& dest) {
        ChooseFileInNextDialog(source);
        Click("SelSource");
        ChooseFileInNextDialog(dest);
        Click("SpeedButton2");
    }
    // findText gives -1 for a name not in the list, and setting -1 leaves the combo with no
    // current table; nextNeedsTwoTablesOfDifferentFiles uses this to leave DestTb empty.
    void ChooseTables(const QString& source, const QString& dest) {
        auto* sourceTb = Get<QComboBox>("SourceTb");
        auto* destTb = Get<QComboBox>("DestTb");
        sourceTb->setCurrentIndex(sourceTb->findText(source));
        destTb->setCurrentIndex(destTb->findText(dest));
    }
    // Collects the entries in their shown order, so tests see reordering as well as removal.
    QStringList Entries(const char* list) {
        QStringList entries;
        auto* widget = Get<QListWidget>(list);
        for (int i = 0; i < widget->count(); ++i) {
            entries << widget->item(i)->text();
        }
        return entries;
    }
    // Selects the entry of a list and clicks one of its buttons.
    void Edit(const char* list, int row, const char* button) {
        // The row is made current before the click, because the step table below shows each button
        // acting on the selected entry.
        Get<QListWidget>(list)->setCurrentRow(row);
        Click(button);
    }
    // Clicks "完成" and returns the text of the message box that follows.
    QString Finish() {
        // The box is modal, so the handler that reads and closes it is armed before the click that
        // raises it.
        QString message;
        CloseNextMessageBox(&message);
        Click("okBtn");
        return message;
    }

private:
    // Held by value: the form lives as long as the wizard, so a test can show it again after it
    // has closed.
    TExpdbFrm m_frm;
};

} // namespace

class ExpdbTest : public QObject {
    Q_OBJECT

private:
    // Every database and script of this class is created here and goes away with the directory.
    QTemporaryDir m_dir;
    // Set by MakeFiles, or directly in failedMergeKeepsTheRowsBeforeTheError; PairTitleAndBody
    // reads both paths, so they must be set before it runs.
    QString m_source;
    QString m_dest;

    // Source data(ID, 标题1, 内容2, 搜集时间3) with two records, the second without content;
    // destination news(id, title, body) without rows.
    void MakeFiles(const QString& tag) {
        // The tag keeps each test's files apart; it also appears in the script's file constants,
        // as with "asp_src.mdb".
        m_source = m_dir.filePath(tag + QStringLiteral("_src.mdb"));
        m_dest = m_dir.filePath(tag + QStringLiteral("_dst.mdb"));
        MakeResultDatabase(m_source, {{"甲", "内容甲"}});
        // Inserting only 标题1 leaves the other columns of the second record null, which ReadRows
        // returns as an empty cell.
        InsertRow(m_source, "data", {{"标题1", "乙"}});
        // id is a counter, so the database numbers the merged rows itself, starting at 1 in an
        // empty table.
        MakeDatabase(m_dest, {"Create Table news(id counter, title Memo, body Memo)"});
    }
    // Pairs 标题1 -> title and 内容2 -> body and goes to the last page.
    void PairTitleAndBody(Wizard& wizard) {
        // Trace: the source list ID, 标题1, 内容2, 搜集时间3 loses row 3 and then row 0, leaving 标题1, 内容2;
        // the destination list id, title, body loses row 0, leaving title, body; with two entries
        // on each side the second click on nBtn reaches the last page.
        wizard.ChooseFiles(m_source, m_dest);
        wizard.ChooseTables(QStringLiteral("data"), QStringLiteral("news"));
        wizard.Click("nBtn");
        wizard.Edit("SourceField", 3, "SpeedButton3");
        wizard.Edit("SourceField", 0, "SpeedButton3");
        wizard.Edit("DestField", 0, "SpeedButton6");
        wizard.Click("nBtn");
    }
    static QByteArray ReadFile(const QString& path) {
        QFile file(path);
        // An unreadable file gives an empty array, so the checks fail on its content rather than
        // on an exception.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    // Every test writes into m_dir, so a directory that could not be made fails all of them here.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Next is enabled only when the two files differ and a table is chosen in each; each row
    // varies one of the two conditions.
    void nextNeedsTwoTablesOfDifferentFiles_data() {
        QTest::addColumn<bool>("sameFile");
        QTest::addColumn<bool>("bothTables");
        QTest::addColumn<bool>("nextEnabled");
        QTest::newRow("different files, both tables") << false << true << true;
        QTest::newRow("same file, both tables") << true << true << false;
        QTest::newRow("different files, one table") << false << false << false;
    }
    void nextNeedsTwoTablesOfDifferentFiles() {
        QFETCH(bool, sameFile);
        QFETCH(bool, bothTables);
        QFETCH(bool, nextEnabled);
        MakeFiles(QStringLiteral("rules"));
        Wizard wizard;
        QVERIFY(!wizard.NextEnabled());
        // With sameFile the source path is chosen a second time as the destination.
        wizard.ChooseFiles(m_source, sameFile ? m_source : m_dest);
        QCOMPARE(wizard.Get<QLineEdit>("SourceDb")->text(), m_source);
        // Choosing the files selects no source table, so ChooseTables has to pick both tables
        // itself.
        QCOMPARE(wizard.Get<QComboBox>("SourceTb")->currentIndex(), -1);
        wizard.ChooseTables(
            QStringLiteral("data"),
            bothTables ? (sameFile ? QStringLiteral("data") : QStringLiteral("news")) : QString());
        QCOMPARE(wizard.NextEnabled(), nextEnabled);
    }

    void pairingEditsAndNextOnThePairingPage() {
        MakeFiles(QStringLiteral("pairing"));
        Wizard wizard;
        wizard.ChooseFiles(m_source, m_dest);
        wizard.ChooseTables(QStringLiteral("data"), QStringLiteral("news"));
        QCOMPARE(wizard.Entries("SourceField"),
                 (QStringList{QStringLiteral("ID"), QStringLiteral("标题1"),
                              QStringLiteral("内容2"), QStringLiteral("搜集时间3")}));
        wizard.Click("nBtn");
        QVERIFY(!wizard.NextEnabled()); // 4 source columns, 3 destination columns
        // pBtn leads back to the first page and stays usable while Next is disabled.
        QVERIFY(wizard.Get<QPushButton>("pBtn")->isEnabled());

        // One edit of a list and the contents of both lists and the state of Next expected after
        // it.
        struct Step {
            const char* list;
            int row;
            const char* button;
            QStringList source;
            QStringList dest;
            bool next;
        };
        const QString id = QStringLiteral("ID"), title = QStringLiteral("标题1"),
                      body = QStringLiteral("内容2"), time = QStringLiteral("搜集时间3"),
                      did = QStringLiteral("id"), dtitle = QStringLiteral("title"),
                      dbody = QStringLiteral("body");
        // Read from the rows: SpeedButton3 and SpeedButton6 remove from the source and destination
        // lists, SpeedButton4 and SpeedButton7 move an entry up, and SpeedButton5 and SpeedButton8
        // move it down; moving the top entry up or the bottom entry down changes nothing. Next
        // follows the list lengths: 3:3 and 2:2 enable it, while 2:3, 2:1 and 2:0 disable it.
        const Step steps[] = {
            {"SourceField", 3, "SpeedButton3", {id, title, body}, {did, dtitle, dbody}, true},
            {"SourceField", 2, "SpeedButton3", {id, title}, {did, dtitle, dbody}, false},
            {"DestField", 2, "SpeedButton6", {id, title}, {did, dtitle}, true},
            {"SourceField", 1, "SpeedButton4", {title, id}, {did, dtitle}, true},
            {"SourceField", 0, "SpeedButton4", {title, id}, {did, dtitle}, true},
            {"DestField", 0, "SpeedButton8", {title, id}, {dtitle, did}, true},
            {"DestField", 1, "SpeedButton8", {title, id}, {dtitle, did}, true},
            {"SourceField", 0, "SpeedButton5", {id, title}, {dtitle, did}, true},
            {"DestField", 1, "SpeedButton7", {id, title}, {did, dtitle}, true},
            {"DestField", 1, "SpeedButton6", {id, title}, {did}, false},
            {"DestField", 0, "SpeedButton6", {id, title}, {}, false},
        };
        for (const Step& step : steps) {
            wizard.Edit(step.list, step.row, step.button);
            QCOMPARE(wizard.Entries("SourceField"), step.source);
            QCOMPARE(wizard.Entries("DestField"), step.dest);
            QCOMPARE(wizard.NextEnabled(), step.next);
        }
        // A removal keeps an entry selected: the one that took the place, or the new last.
        wizard.Edit("SourceField", 1, "SpeedButton3");
        // Trace: the source list was ID, 标题1; removing row 1 leaves only ID, so the selection
        // falls back to the new last row, 0.
        QCOMPARE(wizard.Get<QListWidget>("SourceField")->currentRow(), 0);
    }

    void directMergeRunTwiceCopiesTheRowsTwice() {
        MakeFiles(QStringLiteral("direct"));
        Wizard wizard;
        PairTitleAndBody(wizard);
        // On the last page "完成" is enabled and R1, the direct merge, is checked without any click.
        QVERIFY(wizard.Get<QPushButton>("okBtn")->isEnabled());
        QVERIFY(wizard.Get<QRadioButton>("R1")->isChecked());
        // Says how many records went where.
        QCOMPARE(wizard.Finish(), QStringLiteral("操作成功！已把 2 条记录并入 %1 的表“news”。")
                                      .arg(QDir::toNativeSeparators(m_dest)));
        QVERIFY(!wizard.Form().isVisible());
        // The ids come from the destination counter; the second record had no content, so its body
        // reads back empty.
        const Rows once = {{"1", "甲", "内容甲"}, {"2", "乙", ""}};
        QCOMPARE(ReadRows(m_dest, "Select id, title, body From news"), once);

        // Shown again, the wizard kept its lists and its finished state.
        wizard.Form().show();
        // A second merge appends the same two records again, with no check for rows already
        // present, and the counter carries on at 3 and 4.
        QCOMPARE(wizard.Finish(), QStringLiteral("操作成功！已把 2 条记录并入 %1 的表“news”。")
                                      .arg(QDir::toNativeSeparators(m_dest)));
        const Rows twice = {
            {"1", "甲", "内容甲"}, {"2", "乙", ""}, {"3", "甲", "内容甲"}, {"4", "乙", ""}};
        QCOMPARE(ReadRows(m_dest, "Select id, title, body From news"), twice);
    }

    void failedMergeKeepsTheRowsBeforeTheError() {
        m_source = m_dir.filePath(QStringLiteral("fail_src.mdb"));
        m_dest = m_dir.filePath(QStringLiteral("fail_dst.mdb"));
        // The title 甲 appears in the first and the third record; in the destination title is
        // Unique, so the third insert has to fail.
        MakeResultDatabase(m_source, {{"甲", "一"}, {"乙", "二"}, {"甲", "三"}, {"丙", "四"}});
        MakeDatabase(m_dest, {"Create Table news(id counter, title Memo Unique, body Memo)"});
        Wizard wizard;
        PairTitleAndBody(wizard);
        QString message;
        // Armed before the click, for the same reason as in Wizard::Finish.
        CloseNextMessageBox(&message);
        wizard.Click("okBtn");
        // Chinese first, the database's own words in parentheses.
        QVERIFY2(message.startsWith(QStringLiteral("操作未能完成（")) &&
                     message.endsWith(QStringLiteral("）")) &&
                     message.contains(QStringLiteral("UNIQUE")),
                 qPrintable(message));
        // A failed merge leaves the wizard open, so the user can change the choices and try again.
        QVERIFY(wizard.Form().isVisible());
        // Only the two records inserted before the failing one are present: they are not undone,
        // and 丙 after the error is never inserted.
        QCOMPARE(ReadRows(m_dest, "Select title, body From news"),
                 (Rows{{"甲", "一"}, {"乙", "二"}}));
    }

    void aspScriptIsWrittenFromTheTemplate() {
        MakeFiles(QStringLiteral("asp"));
        Wizard wizard;
        PairTitleAndBody(wizard);
        // R2 selects writing the script instead of merging, which also makes the script name
        // editable.
        wizard.Click("R2");
        QVERIFY(wizard.Get<QLineEdit>("AspFName")->isEnabled());
        const QString script = m_dir.filePath(QStringLiteral("merge.asp"));
        wizard.Get<QLineEdit>("AspFName")->setText(script);
        // The next modal window is the success box, naming the script: no file dialog came first.
        QCOMPARE(wizard.Finish(),
                 QStringLiteral("操作成功！合并脚本已写到：\n") + QDir::toNativeSeparators(script));

        const QByteArray bytes = ReadFile(script);
        // The first and the last line of the template are the script block's delimiters, and the
        // last line ends with CRLF as well.
        QVERIFY(bytes.startsWith("<%\r\n"));
        QVERIFY(bytes.endsWith("\r\n%>\r\n"));
        QCOMPARE(bytes.count("\r\n"), TemplateLineCount);
        // Equal counts of "\r\n" and '\n' show that no line ends with a bare line feed.
        QCOMPARE(bytes.count('\n'), TemplateLineCount);
        // Not one brace remains, so every placeholder in the template was filled.
        QCOMPARE(bytes.count('{'), 0);
        // The script is written in GBK; a clean decode with no replacement character shows that
        // the Chinese comments and values came through whole.
        auto decoder = QStringDecoder("GBK");
        const QString text = decoder(bytes);
        QVERIFY(!decoder.hasError());
        QVERIFY(!text.contains(QChar::ReplacementCharacter));
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        // After the split on CRLF, index 0 is "<%", so the comment is the template's second line.
        QCOMPARE(lines.at(1), QStringLiteral(" '合并数据库脚本"));
        QCOMPARE(lines.mid(2, 6),
                 (QStringList{QStringLiteral("const sFile = \"asp_src.mdb\" '源数据库文件"),
                              QStringLiteral("const dFile = \"asp_dst.mdb\" '目标数据库文件"),
                              QStringLiteral("const sTbName = \"data\" '源数据表名"),
                              QStringLiteral("const dTbName = \"news\" '目标数据表名"),
                              QStringLiteral("const sFields = \"标题1,内容2\" '源字段列表"),
                              QStringLiteral("const dFields = \"title,body\" '目标字段列表")}));
        // Spot checks of lines that begin with a tab or end with spaces show that whitespace in
        // the template is written unchanged.
        QCOMPARE(lines.at(28), QStringLiteral("\tif Trim(dList(i)) <> \"\" then"));
        QCOMPARE(lines.at(24), QStringLiteral("  CurPos = 0  "));
        // Writing the script leaves the destination table empty: nothing is merged.
        QVERIFY(ReadRows(m_dest, "Select * From news").empty());
    }

    void namesWithQuotesMergeAndScript() {
        // (A quote in a file name is covered below: the file dialog reads a typed quote as the
        // start of a list of names, so this test cannot type one.)
        const QString source = m_dir.filePath(QStringLiteral("odd_src.mdb"));
        const QString dest = m_dir.filePath(QStringLiteral("odd_dst.mdb"));
        // The table t"q and the column say "hi" are written with doubled quotes inside quoted
        // names; x'y is bracketed.
        MakeDatabase(source, {"Create Table \"t\"\"q\" (\"say \"\"hi\"\"\" Memo, [x'y] Memo)",
                              "Insert Into \"t\"\"q\" Values ('一', '二')"});
        // The destination table d]t has a bracket in its name, and its columns hold an apostrophe
        // and a quote.
        MakeDatabase(dest, {"Create Table \"d]t\" (id counter, [it's] Memo, \"b\"\"\" Memo)"});
        Wizard wizard;
        wizard.ChooseFiles(source, dest);
        wizard.ChooseTables(QStringLiteral("t\"q"), QStringLiteral("d]t"));
        QCOMPARE(wizard.Entries("SourceField"),
                 (QStringList{QStringLiteral("say \"hi\""), QStringLiteral("x'y")}));
        wizard.Click("nBtn");
        // Removing the id entry leaves two destination columns for the two source columns, so Next
        // is enabled.
        wizard.Edit("DestField", 0, "SpeedButton6");
        wizard.Click("nBtn");
        QCOMPARE(wizard.Finish(), QStringLiteral("操作成功！已把 1 条记录并入 %1 的表“d]t”。")
                                      .arg(QDir::toNativeSeparators(dest)));
        // One source record lands with counter id 1, its two values in the paired columns.
        QCOMPARE(ReadRows(dest, "Select * From \"d]t\""), (Rows{{"1", "一", "二"}}));

        // Shown again, the wizard keeps its pairing, so switching to R2 is all that is needed to
        // write a script for the same names.
        wizard.Form().show();
        wizard.Click("R2");
        const QString script = m_dir.filePath(QStringLiteral("odd.asp"));
        wizard.Get<QLineEdit>("AspFName")->setText(script);
        QCOMPARE(wizard.Finish(),
                 QStringLiteral("操作成功！合并脚本已写到：\n") + QDir::toNativeSeparators(script));
        // The decoder's result is turned into a QString explicitly before it is split.
        const QStringList lines = QStringDecoder("GBK")(ReadFile(script))
                                      .
                                      operator QString()
                                      .split(QStringLiteral("\r\n"));
        // Inside the script's string constants a double quote is doubled, as in "t""q", while ],
        // an apostrophe and a comma-free name are written as they are.
        QCOMPARE(lines.mid(2, 6),
                 (QStringList{QStringLiteral("const sFile = \"odd_src.mdb\" '源数据库文件"),
                              QStringLiteral("const dFile = \"odd_dst.mdb\" '目标数据库文件"),
                              QStringLiteral("const sTbName = \"t\"\"q\" '源数据表名"),
                              QStringLiteral("const dTbName = \"d]t\" '目标数据表名"),
                              QStringLiteral("const sFields = \"say \"\"hi\"\",x'y\" '源字段列表"),
                              QStringLiteral("const dFields = \"it's,b\"\"\" '目标字段列表")}));
    }

    // Rows: placeholders match in any letter case; text put in is not searched again, so a file
    // named "{dFile}.mdb" stays as it is; a quote is doubled; and with all six the parts follow in
    // order: s.mdb + d.mdb + st + dt + a,b + c,d gives "s.mdbd.mdbstdta,bc,d".
    void placeholdersAreFilledOnce_data() {
        QTest::addColumn<QString>("templateText");
        QTest::addColumn<QString>("sourceFile");
        QTest::addColumn<QString>("filled");
        QTest::newRow("any letter case")
            << QStringLiteral("{SFILE}|{sfile}|{sFile}") << QStringLiteral("a.mdb")
            << QStringLiteral("a.mdb|a.mdb|a.mdb");
        QTest::newRow("a value is not searched again")
            << QStringLiteral("{sFile}/{dFile}") << QStringLiteral("{dFile}.mdb")
            << QStringLiteral("{dFile}.mdb/d.mdb");
        QTest::newRow("quote in a file name")
            << QStringLiteral("x = \"{sFile}\"") << QStringLiteral("a\"b.mdb")
            << QStringLiteral("x = \"a\"\"b.mdb\"");
        QTest::newRow("every placeholder")
            << QStringLiteral("{sFile}{dFile}{sTbName}{dTbName}{sFields}{dFields}")
            << QStringLiteral("s.mdb") << QStringLiteral("s.mdbd.mdbstdta,bc,d");
    }
    void placeholdersAreFilledOnce() {
        QFETCH(QString, templateText);
        QFETCH(QString, sourceFile);
        QFETCH(QString, filled);
        // The fields are, in order, source file, destination file, source table, destination
        // table, source columns and destination columns, as the "every placeholder" row shows.
        const AspMergeNames names{
            sourceFile.toStdString(), "d.mdb", "st", "dt", {"a", "b"}, {"c", "d"}};
        QCOMPARE(QString::fromStdString(AspMergeScript::Fill(templateText.toStdString(), names)),
                 filled);
    }

    // Rows: a line feed, a carriage return, the "%>" that ends a script block, or a comma, which
    // would split the column list; each makes Fill throw std::invalid_argument.
    void namesTheScriptCannotCarryAreRefused_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::newRow("line feed in a table") << QStringLiteral("a\nb") << QStringLiteral("c");
        QTest::newRow("carriage return in a column")
            << QStringLiteral("t") << QStringLiteral("c\r");
        QTest::newRow("end of the script block") << QStringLiteral("t%>x") << QStringLiteral("c");
        QTest::newRow("comma in a column") << QStringLiteral("t") << QStringLiteral("a,b");
    }
    void namesTheScriptCannotCarryAreRefused() {
        QFETCH(QString, table);
        QFETCH(QString, column);
        // The row's table becomes the source table and its column the only source column, so both
        // reach the two placeholders that are filled.
        const AspMergeNames names{
            "s.mdb", "d.mdb", table.toStdString(), "dt", {column.toStdString()}, {"c"}};
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 AspMergeScript::Fill("{sTbName}{sFields}", names));
    }

    // The directory is dropped whether it ends in a slash or in a backslash; a bare name comes
    // back unchanged.
    void scriptFileNamesDropTheirDirectory_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("slashes") << QStringLiteral("/app/data/Task_5.mdb")
                                 << QStringLiteral("Task_5.mdb");
        QTest::newRow("the task list's backslash")
            << QStringLiteral("/app/data\\Task_5.mdb") << QStringLiteral("Task_5.mdb");
        QTest::newRow("bare name") << QStringLiteral("合并.mdb") << QStringLiteral("合并.mdb");
    }
    void scriptFileNamesDropTheirDirectory() {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(QString::fromStdString(TableMerge::FileName(path.toStdString())), name);
    }

    void enterDoesNotCancel_data() {
        QTest::addColumn<QString>("control");
        // The controls cover every page: the script name, both table lists, both column lists, a
        // button and a radio button.
        for (const char* name :
             {"AspFName", "SourceTb", "DestTb", "SourceField", "DestField", "BitBtn1", "R1"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }
    void enterDoesNotCancel() {
        QFETCH(QString, control);
        Wizard wizard;
        // On each of these controls Return and keypad Enter must leave the dialog open.
        wizard.Click("R2"); // enables AspFName
        auto* target = wizard.Form().findChild<QWidget*>(control);
        QVERIFY(target != nullptr);
        // -1 is no QDialog result, so it shows that finished was never emitted.
        int finished = -1;
        connect(&wizard.Form(), &QDialog::finished, this,
                [&finished](int result) { finished = result; });
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(target, key);
        }
        QVERIFY(wizard.Form().isVisible());
        QCOMPARE(finished, -1);
        // Esc rejects the dialog: finished is emitted with Rejected and the form is hidden.
        QTest::keyClick(target, Qt::Key_Escape);
        QVERIFY(!wizard.Form().isVisible());
        QCOMPARE(finished, int(QDialog::Rejected));
    }

    void templateHasItsFiftyLines() {
        // The template's own lines, without line ends: fifty, opening with "<%" and closing with
        // "%>".
        const auto& lines = AspMergeScript::TemplateLines();
        QCOMPARE(static_cast<int>(lines.size()), TemplateLineCount);
        QCOMPARE(lines.front(), std::string("<%"));
        QCOMPARE(lines.back(), std::string("%>"));
    }
};

} // namespace tarvik

QTEST_MAIN(tarvik::ExpdbTest)
#include "ExpdbTest.moc"
