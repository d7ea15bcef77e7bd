// The record list: its columns and shortened values, its count line, reading afresh, search,
// sort, copy, and the commands that open the viewer, the merge window and the exports, whose
// dialogs propose the task's name and start where the last export went.
#include "ViewReporter.h"
#include "AppSettings.h"
#include "DataToolsFixture.h"
#include "Expdb.h"
#include "FileFolders.h"
#include "RecordCsvWriter.h"
#include "Viewer.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace tarvik {

using namespace tarvik::test;

namespace {

// Closes the note an export ends with (only a message box: the file dialog comes first).
void CloseNextExportNote(QString* text) {
    // Waits for the next message box, keeps its text when asked, and closes it, so the export call
    // returns.
    WhenShown(ModalWindow("QMessageBox"), [text](QWidget& modal) {
        if (text != nullptr) {
            *text = static_cast<QMessageBox&>(modal).text();
        }
        modal.close();
    });
}

} // namespace

class ViewReporterTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    static QString CountText(TviewReporterFrm& frm) {
        // The count line is the first label in the status bar Bar1.
        return frm.findChild<QStatusBar*>(QStringLiteral("Bar1"))->findChild<QLabel*>()->text();
    }
    static QTableView* List(TviewReporterFrm& frm) {
        return frm.findChild<QTableView*>(QStringLiteral("rList"));
    }
    static QString Cell(TviewReporterFrm& frm, int row, int column) {
        const QAbstractItemModel* model = List(frm)->model();
        return model->data(model->index(row, column)).toString();
    }
    static void SelectRow(TviewReporterFrm& frm, int row) {
        QTableView* list = List(frm);
        // Adds a whole row to the selection without clearing it, so two calls leave two rows
        // selected.
        list->selectionModel()->select(list->model()->index(row, 1),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    static void Search(TviewReporterFrm& frm, const QString& text) {
        auto* box = frm.findChild<QLineEdit*>(QStringLiteral("Search1"));
        // The search is run by Return, not by typing the text.
        box->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    static QAction* Action(TviewReporterFrm& frm, const char* name) {
        return frm.findChild<QAction*>(QString::fromLatin1(name));
    }

    // The record list shown over a database, beside the merge window it hands records to.
    struct ShownList {
        // The path is set before show, since each showing reads the list.
        explicit ShownList(const QString& db) {
            frm.SetDbPath(db);
            frm.show();
        }
        // Declared before frm, so it is built first and destroyed last, and the reference frm
        // keeps to it stays valid.
        TExpdbFrm expdb;
        TviewReporterFrm frm{expdb};
    };

private slots:
    void emptyDatabaseListsOnlyColumns() {
        const QString db = Path(QStringLiteral("empty.mdb"));
        MakeResultDatabase(db, {});
        ShownList window(db);
        TviewReporterFrm& frm = window.frm;
        // With no records the count line still reads 0 and the list keeps its five column headers.
        QCOMPARE(CountText(frm), QStringLiteral("共 0 条记录。"));
        const QAbstractItemModel* model = List(frm)->model();
        QCOMPARE(model->rowCount(), 0);
        QStringList captions;
        for (int i = 0; i < model->columnCount(); ++i) {
            captions << model->headerData(i, Qt::Horizontal).toString();
        }
        QCOMPARE(captions, (QStringList{QString(), QStringLiteral("ID"), QStringLiteral("标题1"),
                                        QStringLiteral("内容2"), QStringLiteral("搜集时间3")}));
        // The empty leading column is kept one pixel wide.
        QCOMPARE(List(frm)->columnWidth(0), 1);
    }

    void valuesAreShortenedToHundredBytes_data() { AddHundredByteCutRows(); }
    void valuesAreShortenedToHundredBytes() {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        const QString db = Path(QStringLiteral("cut.mdb"));
        MakeResultDatabase(db, {{value.toStdString(), "x"}});
        ShownList window(db);
        TviewReporterFrm& frm = window.frm;
        QCOMPARE(CountText(frm), QStringLiteral("共 1 条记录。"));
        QCOMPARE(Cell(frm, 0, 1), QStringLiteral("1"));
        QCOMPARE(Cell(frm, 0, 2), shown);
    }

    void listIsReadAfreshAtEachShowing() {
        const QString db = Path(QStringLiteral("afresh.mdb"));
        MakeResultDatabase(db, {{"一", "1"}});
        ShownList window(db);
        TviewReporterFrm& frm = window.frm;
        QCOMPARE(List(frm)->model()->rowCount(), 1);
        frm.hide();
        // The record is added while the list is hidden; only the next showing reads it.
        InsertRow(db, "data", {{"标题1", "二"}});
        frm.show();
        QCOMPARE(List(frm)->model()->rowCount(), 2);
        QCOMPARE(CountText(frm), QStringLiteral("共 2 条记录。"));
    }

    void view1OpensTheFirstSelectedRecord() {
        const QString db = Path(QStringLiteral("view.mdb"));
        MakeResultDatabase(db, {{"一", "1"}, {"二", "2"}, {"三", "3"}});
        ShownList window(db);
        TviewReporterFrm& frm = window.frm;
        Action(frm, "View1")->trigger(); // nothing selected: nothing opens
        SelectRow(frm, 2);
        SelectRow(frm, 1);
        QString shown;
        WhenShown(ModalWindow(), [&shown](QWidget& modal) {
            shown = modal.findChild<QPlainTextEdit*>(QStringLiteral("Txt1"))->toPlainText();
            modal.close();
        });
        Action(frm, "View1")->trigger();
        // Trace: rows 2 and 1 were selected in that order, yet the viewer opens row 1, ID 2, the
        // upper one; each field is shown as its name with a full-width colon, the value, and a
        // blank line.
        QVERIFY(shown.startsWith(QStringLiteral("ID：\n2\n\n标题1：\n二\n")));
    }

    void export1PresetsTheMergeSource() {
        const QString db = Path(QStringLiteral("export.mdb"));
        MakeResultDatabase(db, {{"一", "1"}});
        ShownList window(db);
        TviewReporterFrm& frm = window.frm;
        QString sourceDb;
        QString sourceTb;
        QStringList fields;
        QWidget* opened = nullptr;
        WhenShown(ModalWindow(), [&](QWidget& modal) {
            opened = &modal;
            sourceDb = modal.findChild<QLineEdit*>(QStringLiteral("SourceDb"))->text();
            sourceTb = modal.findChild<QComboBox*>(QStringLiteral("SourceTb"))->currentText();
            auto* list = modal.findChild<QListWidget*>(QStringLiteral("SourceField"));
            for (int i = 0; i < list->count(); ++i) {
                fields << list->item(i)->text();
            }
            modal.close();
        });
        Action(frm, "Export1")->trigger();
        // Export1 opens the merge window that was given to the list, not a new one, already set to
        // this database, its table data and all four columns.
        QCOMPARE(opened, static_cast<QWidget*>(&window.expdb));
        QCOMPARE(sourceDb, db);
        QCOMPARE(sourceTb, QStringLiteral("data"));
        QCOMPARE(fields, (QStringList{QStringLiteral("ID"), QStringLiteral("标题1"),
                                      QStringLiteral("内容2"), QStringLiteral("搜集时间3")}));
    }

    void menusOfferEveryCommand() {
        TExpdbFrm expdb;
        TviewReporterFrm frm(expdb);
        auto* popup = frm.findChild<QMenu*>(QStringLiteral("PopupMenu1"));
        QStringList texts;
        for (const QAction* action : popup->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        // The merge tool is no export: its entry says where the records go, apart from the
        // exports.
        QCOMPARE(texts, (QStringList{QStringLiteral("详细内容(&V)..."),
                                     QStringLiteral("导出CSV文件(&C)..."),
                                     QStringLiteral("导出Excel文件(&X)..."),
                                     QStringLiteral("导出JSON Lines文件(&J)..."),
                                     QStringLiteral("复制选定记录(&Y)"), QStringLiteral("-"),
                                     QStringLiteral("合并到其他数据库(&M)..."), QStringLiteral("-"),
                                     QStringLiteral("关闭窗口(&X)")}));
        // View1 is the menu's default action.
        QCOMPARE(popup->defaultAction(), Action(frm, "View1"));
    }

    void csvFieldQuoting_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        // A field is quoted only when it holds a comma, a quote, LF or CR, and quotes inside are
        // doubled; an empty value stays empty.
        QTest::newRow("plain") << QStringLiteral("中文 text") << QStringLiteral("中文 text");
        QTest::newRow("comma") << QStringLiteral("a,b") << QStringLiteral("\"a,b\"");
        QTest::newRow("quote") << QStringLiteral("say \"hi\"")
                               << QStringLiteral("\"say \"\"hi\"\"\"");
        QTest::newRow("line feed") << QStringLiteral("a\nb") << QStringLiteral("\"a\nb\"");
        QTest::newRow("carriage return") << QStringLiteral("a\rb") << QStringLiteral("\"a\rb\"");
        QTest::newRow("empty") << QString() << QString();
    }
    void csvFieldQuoting() {
        QFETCH(QString, value);
        QFETCH(QString, field);
        QCOMPARE(QString::fromStdString(RecordCsvWriter::Field(value.toStdString())), field);
    }

    void csvExportWritesEveryRecord() {
        const QString db = Path(QStringLiteral("csv.mdb"));
        MakeResultDatabase(db, {{"标题,一", "内容\"引号\""}, {"二", "多\r\n行"}});
        InsertRow(db, "data", {{"标题1", "三"}}); // null content and time
        ShownList window(db);
        TviewReporterFrm& frm = window.frm;
        const QString csv = Path(QStringLiteral("records.csv"));
        ChooseFileInNextDialog(csv);
        QString done;
        CloseNextExportNote(&done);
        Action(frm, "ExportCsv1")->trigger();
        // The export says where it wrote and how many records.
        QCOMPARE(done, QStringLiteral("已导出 3 条记录到：\n") + QDir::toNativeSeparators(csv));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A UTF-8 byte order mark, then CRLF after every record; a line break inside a value stays
        // inside its quotes, and the null content and time of record 3 are empty fields.
        const QByteArray expected = "\xEF\xBB\xBF"
                                    "ID,标题1,内容2,搜集时间3\r\n"
                                    "1,\"标题,一\",\"内容\"\"引号\"\"\",2024/5/1 8:00:00\r\n"
                                    "2,二,\"多\r\n行\",2024/5/1 8:00:00\r\n"
                                    "3,三,,\r\n";
        QCOMPARE(file.readAll(), expected);
        // No ".part" file is left next to the export.
        QVERIFY(!QFile::exists(csv + QStringLiteral(".part")));
    }

    void exportsProposeTheTaskNameAndStartWhereTheLastWent() {
        const QString app = Path(QStringLiteral("app"));
        QVERIFY(QDir().mkpath(app + QStringLiteral("/data")));
        // Points the settings at a program folder with a data subfolder, so the export folder can
        // be kept; it is reset at the end so other tests do not inherit it.
        AppSettings::Global().SetAppPath(app.toStdString());
        const QString folder = Path(QStringLiteral("导出"));
        QVERIFY(QDir().mkpath(folder));
        const QString db = Path(QStringLiteral("named.mdb"));
        MakeResultDatabase(db, {{"一", "1"}});
        QString proposed;
        QString started;
        // Arms an answer for the next modal window: any window that is not a file dialog is
        // closed, and a file dialog has its proposed name and its starting folder recorded, then
        // is cancelled for an empty choice or accepted with the chosen file.
        const auto answer = [&proposed, &started](const QString& chosen) {
            WhenShown(ModalWindow(), [&proposed, &started, chosen](QWidget& modal) {
                auto* dialog = qobject_cast<QFileDialog*>(&modal);
                if (dialog == nullptr) {
                    modal.close();
                    return;
                }
                auto& name = Child<QLineEdit>(*dialog, "fileNameEdit");
                proposed = name.text();
                started = dialog->directory().absolutePath();
                name.clearFocus(); // a focused name box keeps its text
                if (chosen.isEmpty()) {
                    dialog->reject();
                    return;
                }
                dialog->selectFile(chosen);
                static_cast<QDialog*>(dialog)->accept();
            });
        };
        {
            // This window is destroyed at the end of the block, so the second export starts from a
            // new window.
            ShownList window(db);
            window.frm.setWindowTitle(QStringLiteral("周报/第1期")); // the task's name
            answer(folder + QStringLiteral("/周报.csv"));
            CloseNextExportNote(nullptr);
            Action(window.frm, "ExportCsv1")->trigger();
            // The slash in the title cannot be part of a file name, so 周报/第1期 is proposed as
            // 周报_第1期.csv.
            QCOMPARE(proposed, QStringLiteral("周报_第1期.csv"));
            QVERIFY(QFile::exists(folder + QStringLiteral("/周报.csv")));
        }
        // Another showing, another format: the dialog starts in the folder the last export went
        // to, which the options file keeps for the next start of the program.
        ShownList window(db);
        window.frm.setWindowTitle(QStringLiteral("月报"));
        // The dialog is cancelled: only the proposal and the starting folder matter, and nothing
        // is written.
        answer(QString());
        Action(window.frm, "ExportJson1")->trigger();
        QCOMPARE(proposed, QStringLiteral("月报.jsonl"));
        // The JSON Lines dialog starts in the folder of the CSV export made from the other window,
        // and the options file holds that folder under FileFolders::Exports.
        QCOMPARE(QDir(started), QDir(folder));
        QCOMPARE(QDir(QString::fromStdString(AppSettings::Global().ReadOptionText(
                     FileFolders::Exports, "", FileFolders::Section))),
                 QDir(folder));
        AppSettings::Global().SetAppPath({});
    }

    void excelExportWritesAWorkbookAndReadsTheListAgain() {
        const QString db = Path(QStringLiteral("xlsx.mdb"));
        MakeResultDatabase(db, {{"一", "1"}});
        ShownList window(db);
        TviewReporterFrm& frm = window.frm;
        // Added after the list was shown, so the export and the count line can only include it if
        // the table is read again.
        InsertRow(db, "data", {{"标题1", "二"}});
        const QString xlsx = Path(QStringLiteral("records.xlsx"));
        ChooseFileInNextDialog(xlsx);
        QString done;
        CloseNextExportNote(&done);
        Action(frm, "ExportXlsx1")->trigger();
        QCOMPARE(done, QStringLiteral("已导出 2 条记录到：\n") + QDir::toNativeSeparators(xlsx));
        QFile file(xlsx);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // An xlsx workbook is a zip archive, whose first two bytes are "PK".
        QVERIFY(file.read(2) == "PK");
        QVERIFY(!QFile::exists(xlsx + QStringLiteral(".part")));
        QCOMPARE(CountText(frm), QStringLiteral("共 2 条记录。"));
    }

    void searchFiltersAndCountsBoth() {
        const QString db = Path(QStringLiteral("search.mdb"));
        MakeResultDatabase(db,
                           {{"涨了 50%", "a"}, {"涨了 50 点", "b"}, {"x_y", "c"}, {"xzy", "%"}});
        ShownList window(db);
        TviewReporterFrm& frm = window.frm;
        Search(frm, QStringLiteral("50%"));
        // "50%" finds just 涨了 50%, and the count line gives the total it was filtered from.
        QCOMPARE(CountText(frm), QStringLiteral("共 1 条记录（筛选自 4 条）。"));
        QCOMPARE(Cell(frm, 0, 2), QStringLiteral("涨了 50%"));
        Search(frm, QStringLiteral("%"));
        QCOMPARE(CountText(frm), QStringLiteral("共 2 条记录（筛选自 4 条）。"));
        // "%" matches the title of record 1 and the content of record 4, which is second in the
        // list.
        QCOMPARE(Cell(frm, 1, 1), QStringLiteral("4"));
        Search(frm, QString());
        QCOMPARE(CountText(frm), QStringLiteral("共 4 条记录。"));
    }

    void headerClickSorts() {
        const QString db = Path(QStringLiteral("sort.mdb"));
        MakeResultDatabase(db, {{"b", "1"}, {"c", "2"}, {"a", "3"}});
        ShownList window(db);
        TviewReporterFrm& frm = window.frm;
        QHeaderView* header = List(frm)->horizontalHeader();
        const auto click = [header](int column) {
            QTest::mouseClick(
                header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                       header->height() / 2));
        };
        // Clicking the title header sorts ascending: a, b, c gives IDs 3, 1, 2; a second click
        // sorts descending, giving 2, 1, 3.
        click(2);
        QCOMPARE((QStringList{Cell(frm, 0, 1), Cell(frm, 1, 1), Cell(frm, 2, 1)}),
                 (QStringList{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")}));
        click(2);
        // Sorting leaves the leading column at one pixel wide.
        QCOMPARE(List(frm)->columnWidth(0), 1);
        QCOMPARE((QStringList{Cell(frm, 0, 1), Cell(frm, 1, 1), Cell(frm, 2, 1)}),
                 (QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("3")}));
        // Read afresh after the viewer, the order stays.
        SelectRow(frm, 0);
        WhenShown(ModalWindow(), [](QWidget& modal) { modal.close(); });
        Action(frm, "View1")->trigger();
        // After the viewer closes the list is read again, still in descending title order.
        QCOMPARE(Cell(frm, 0, 1), QStringLiteral("2"));
    }

    void ctrlCCopiesSelectedRowsAsTsv() {
        const QString db = Path(QStringLiteral("copy.mdb"));
        MakeResultDatabase(db, {{"一", "1"}, {"二\t二", "两\n行"}, {"三", "say \"hi\""}});
        ShownList window(db);
        TviewReporterFrm& frm = window.frm;
        QApplication::clipboard()->clear();
        SelectRow(frm, 2);
        SelectRow(frm, 1);
        // The window must be active and the list focused for Ctrl+C to reach the list.
        frm.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frm));
        List(frm)->setFocus();
        QTest::keyClick(List(frm), Qt::Key_C, Qt::ControlModifier);
        // Rows 2 and 1 were selected in that order, yet they come out in list order under the
        // header; a value with a tab, a line feed or a quote is quoted, and its quotes are
        // doubled.
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("ID\t标题1\t内容2\t搜集时间3\n"
                                "2\t\"二\t二\"\t\"两\n行\"\t2024/5/1 8:00:00\n"
                                "3\t三\t\"say \"\"hi\"\"\"\t2024/5/1 8:00:00\n"));
    }
};

} // namespace tarvik

QTEST_MAIN(tarvik::ViewReporterTest)
#include "ViewReporterTest.moc"
