// The record list: its columns and shortened values, its count line, reading afresh, and the
// commands that open the viewer, the merge window and the CSV export.
#include "ViewReporter.h"
#include "DataToolsFixture.h"
#include "Expdb.h"
#include "RecordCsvWriter.h"
#include "Viewer.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace tarvik {

using namespace tarvik::test;

class ViewReporterTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    static QString CountText(TviewReporterFrm& frm) {
        return frm.findChild<QStatusBar*>(QStringLiteral("Bar1"))->findChild<QLabel*>()->text();
    }
    static QTableWidget* List(TviewReporterFrm& frm) {
        return frm.findChild<QTableWidget*>(QStringLiteral("rList"));
    }
    static QAction* Action(TviewReporterFrm& frm, const char* name) {
        return frm.findChild<QAction*>(QString::fromLatin1(name));
    }

    // The record list shown over a database, beside the merge window it hands records to.
    struct ShownList {
        explicit ShownList(const QString& db) {
            frm.SetDbPath(db);
            frm.show();
        }
        TExpdbFrm expdb;
        TviewReporterFrm frm{expdb};
    };

private slots:
    void emptyDatabaseListsOnlyColumns() {
        const QString db = Path(QStringLiteral("empty.mdb"));
        MakeResultDatabase(db, {});
        ShownList window(db);
        TviewReporterFrm& frm = window.frm;
        QCOMPARE(CountText(frm), QStringLiteral("共 0 条记录。"));
        QTableWidget* list = List(frm);
        QCOMPARE(list->rowCount(), 0);
        QStringList captions;
        for (int i = 0; i < list->columnCount(); ++i) {
            captions << list->horizontalHeaderItem(i)->text();
        }
        QCOMPARE(captions, (QStringList{QString(), QStringLiteral("ID"), QStringLiteral("标题1"),
                                        QStringLiteral("内容2"), QStringLiteral("搜集时间3")}));
        QCOMPARE(list->columnWidth(0), 1);
    }

    void valuesAreShortenedToHundredBytes_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        const QString hundred(100, QLatin1Char('a'));
        QTest::newRow("100 bytes whole") << hundred << hundred;
        QTest::newRow("101 bytes cut")
            << hundred + QLatin1Char('b') << hundred + QStringLiteral("...");
        QTest::newRow("50 two-byte characters whole")
            << QString(50, QChar(0x4E2D)) << QString(50, QChar(0x4E2D));
        QTest::newRow("cut inside a two-byte character")
            << QStringLiteral("a") + QString(50, QChar(0x4E2D))
            << QStringLiteral("a") + QString(49, QChar(0x4E2D)) + QChar(0xFFFD) +
                   QStringLiteral("...");
    }
    void valuesAreShortenedToHundredBytes() {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        const QString db = Path(QStringLiteral("cut.mdb"));
        MakeResultDatabase(db, {{value.toStdString(), "x"}});
        ShownList window(db);
        TviewReporterFrm& frm = window.frm;
        QCOMPARE(CountText(frm), QStringLiteral("共 1 条记录。"));
        QCOMPARE(List(frm)->item(0, 1)->text(), QStringLiteral("1"));
        QCOMPARE(List(frm)->item(0, 2)->text(), shown);
    }

    void listIsReadAfreshAtEachShowing() {
        const QString db = Path(QStringLiteral("afresh.mdb"));
        MakeResultDatabase(db, {{"一", "1"}});
        ShownList window(db);
        TviewReporterFrm& frm = window.frm;
        QCOMPARE(List(frm)->rowCount(), 1);
        frm.hide();
        InsertRow(db, "data", {{"标题1", "二"}});
        frm.show();
        QCOMPARE(List(frm)->rowCount(), 2);
        QCOMPARE(CountText(frm), QStringLiteral("共 2 条记录。"));
    }

    void view1OpensTheFirstSelectedRecord() {
        const QString db = Path(QStringLiteral("view.mdb"));
        MakeResultDatabase(db, {{"一", "1"}, {"二", "2"}, {"三", "3"}});
        ShownList window(db);
        TviewReporterFrm& frm = window.frm;
        Action(frm, "View1")->trigger(); // nothing selected: nothing opens
        QTableWidget* list = List(frm);
        list->setRangeSelected(QTableWidgetSelectionRange(2, 0, 2, 4), true);
        list->setRangeSelected(QTableWidgetSelectionRange(1, 0, 1, 4), true);
        QString shown;
        WhenShown(ModalWindow(), [&shown](QWidget& modal) {
            shown = modal.findChild<QPlainTextEdit*>(QStringLiteral("Txt1"))->toPlainText();
            modal.close();
        });
        Action(frm, "View1")->trigger();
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
        QCOMPARE(texts,
                 (QStringList{QStringLiteral("详细内容(&V)..."), QStringLiteral("导出数据(&E)..."),
                              QStringLiteral("导出CSV文件(&C)..."), QStringLiteral("-"),
                              QStringLiteral("关闭窗口(&X)")}));
        QCOMPARE(popup->defaultAction(), Action(frm, "View1"));
    }

    void csvFieldQuoting_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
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
        Action(frm, "ExportCsv1")->trigger();
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray expected = "\xEF\xBB\xBF"
                                    "ID,标题1,内容2,搜集时间3\r\n"
                                    "1,\"标题,一\",\"内容\"\"引号\"\"\",2024/5/1 8:00:00\r\n"
                                    "2,二,\"多\r\n行\",2024/5/1 8:00:00\r\n"
                                    "3,三,,\r\n";
        QCOMPARE(file.readAll(), expected);
    }
};

} // namespace tarvik

QTEST_MAIN(tarvik::ViewReporterTest)
#include "ViewReporterTest.moc"
