// The record list's model: pages read at their edges in every order, the 100-byte cut, the
// filter taking %, _ and \ literally, sorting by a column, and rows copied as tab-separated text.
#include "DataToolsFixture.h"
#include "RecordTableModel.h"

#include <QTemporaryDir>
#include <QtTest>

namespace tarvik {

using namespace tarvik::test;

namespace {
// Builds the expected ID lists of the data rows from UTF-8 literals.
QStringList Texts(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts) {
        list << QString::fromUtf8(text);
    }
    return list;
}
} // namespace

class RecordTableModelTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A result database whose record n (1 …) has the title "t<n>".
    QString Numbered(const QString& name, int records) {
        const QString db = m_dir.filePath(name);
        std::vector<std::pair<std::string, std::string>> rows;
        for (int n = 1; n <= records; ++n) {
            // Contents are n % 7, so they repeat every seven records, which gives the sort test
            // its ties and its 0.
            rows.emplace_back("t" + std::to_string(n), std::to_string(n % 7));
        }
        MakeResultDatabase(db, rows);
        return db;
    }
    static QString Cell(const RecordTableModel& model, int row, int column) {
        // Column 0 is an empty leading column, column 1 holds the ID and column 2 the title.
        return model.data(model.index(row, column)).toString();
    }
    // Reads the IDs in the model's current order, after any sort or filter.
    static QStringList Ids(const RecordTableModel& model) {
        QStringList ids;
        for (int row = 0; row < model.rowCount(); ++row) {
            ids << Cell(model, row, 1);
        }
        return ids;
    }

private slots:
    // Each row reads the last row of one page and the first of the next, in rising, falling or
    // jumping order, so a page is right however it came to be read; 2 * Page + 43 is the last
    // record.
    void pagesAtTheirEdges_data() {
        QTest::addColumn<QList<int>>("rows");
        constexpr int Page = RecordTableModel::PageRows;
        QTest::newRow("forwards") << QList<int>{0,        Page - 1,     Page, 2 * Page - 1,
                                                2 * Page, 2 * Page + 43};
        QTest::newRow("backwards")
            << QList<int>{2 * Page + 43, 2 * Page, 2 * Page - 1, Page, Page - 1, 0};
        QTest::newRow("jumps") << QList<int>{2 * Page + 1, 3, Page + 5, 2 * Page + 43};
    }
    void pagesAtTheirEdges() {
        QFETCH(QList<int>, rows);
        // Two full pages and 44 records on a third, so the last page is only partly filled.
        constexpr int Records = 2 * RecordTableModel::PageRows + 44;
        RecordTableModel model;
        model.Open(Numbered(QStringLiteral("pages.mdb"), Records), {});
        QCOMPARE(model.rowCount(), Records);
        // Five columns: the empty leading one, ID, and the three data columns.
        QCOMPARE(model.columnCount(), 5);
        for (const int row : rows) {
            QCOMPARE(Cell(model, row, 1), QString::number(row + 1));
            QCOMPARE(Cell(model, row, 2), QStringLiteral("t") + QString::number(row + 1));
            QCOMPARE(model.RecordId(row), row + 1);
        }
        // The leading column shows nothing; a row just past the end gives an invalid value and
        // RecordId -1.
        QCOMPARE(Cell(model, 0, 0), QString());
        QVERIFY(!model.data(model.index(Records, 1)).isValid());
        QCOMPARE(model.RecordId(Records), -1);
    }

    void valuesAreCutAtHundredGbkBytes_data() {
        // The value/shown rows come from the fixture, shared with the record list's own test.
        AddHundredByteCutRows();
    }
    void valuesAreCutAtHundredGbkBytes() {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QCOMPARE(RecordTableModel::ShownValue(value.toStdString()), shown);
    }

    void filterTakesWildcardsLiterally_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("ids");
        // "0%" finds 100% but not 1000, and "a_b" finds a_b but not axb: % and _ match only
        // themselves.
        QTest::newRow("percent") << QStringLiteral("0%") << Texts({"1"});
        QTest::newRow("underscore") << QStringLiteral("a_b") << Texts({"3"});
        QTest::newRow("backslash") << QStringLiteral("c\\d") << Texts({"5"});
        // AXB finds axb, id 4, while a search for 内容 finds it in the content column of records 2
        // and 6.
        QTest::newRow("ascii letters in either case") << QStringLiteral("AXB") << Texts({"4"});
        QTest::newRow("chinese in another column") << QStringLiteral("内容") << Texts({"2", "6"});
        QTest::newRow("the ID column") << QStringLiteral("6") << Texts({"6"});
        QTest::newRow("nothing") << QStringLiteral("zzz") << QStringList();
    }
    void filterTakesWildcardsLiterally() {
        QFETCH(QString, filter);
        QFETCH(QStringList, ids);
        const QString db = m_dir.filePath(QStringLiteral("filter.mdb"));
        MakeResultDatabase(db, {{"100%", "x"},
                                {"1000", "内容"},
                                {"a_b", "x"},
                                {"axb", "x"},
                                {"c\\d", "x"},
                                {"cd", "有内容"}});
        RecordTableModel model;
        model.Open(db, {});
        model.SetFilter(filter);
        QCOMPARE(Ids(model), ids);
        // ShownCount follows the filter, while TotalCount stays at the six records of the table.
        QCOMPARE(model.ShownCount(), ids.size());
        QCOMPARE(model.TotalCount(), 6);
        model.SetFilter(QString());
        QCOMPARE(model.rowCount(), 6);
    }

    void sortsByAColumnThenById() {
        const QString db = Numbered(QStringLiteral("sort.mdb"), 9); // contents n % 7
        InsertRow(db, "data", {{"标题1", "t10"}});                  // content null
        RecordTableModel model;
        model.Open(db, {});
        model.sort(3, Qt::AscendingOrder);
        // Trace: contents are 1,2,…,6,0,1,2 for records 1–9 and null for 10; ascending puts the
        // null first, then 0 (7), then ties such as 1 (records 1 and 8) by ID ascending.
        QCOMPARE(Ids(model), (Texts({"10", "7", "1", "8", "2", "9", "3", "4", "5", "6"})));
        model.sort(3, Qt::DescendingOrder);
        // Descending reverses everything: ties run by ID descending (9 before 2) and the null
        // comes last.
        QCOMPARE(Ids(model), (Texts({"6", "5", "4", "3", "9", "2", "8", "1", "7", "10"})));
        model.sort(1, Qt::DescendingOrder);
        QCOMPARE(Ids(model).first(), QStringLiteral("10"));
        QCOMPARE(Ids(model).last(), QStringLiteral("1"));
        model.SetFilter(QStringLiteral("t1"));
        // Filtering keeps the sort: t1 and t10 both contain "t1", with 10 first by ID descending.
        QCOMPARE(Ids(model), (Texts({"10", "1"})));
    }

    void sortAndFilterSurviveReopening() {
        const QString db = Numbered(QStringLiteral("reopen.mdb"), 5);
        RecordTableModel model;
        model.Open(db, {});
        model.sort(1, Qt::DescendingOrder);
        model.SetFilter(QStringLiteral("t"));
        InsertRow(db, "data", {{"标题1", "t6"}});
        // Reopening after a new record keeps the sort by ID descending and the filter, and shows
        // the new record 6 first.
        model.Open(db, {});
        QCOMPARE(Ids(model), (Texts({"6", "5", "4", "3", "2", "1"})));
    }

    void copiesFullValuesAsTsv() {
        const QString db = m_dir.filePath(QStringLiteral("tsv.mdb"));
        const std::string longValue(300, 'v');
        MakeResultDatabase(db, {{longValue, "a\tb"}, {"plain", "两\r\n行"}});
        RecordTableModel model;
        model.Open(db, {});
        // Rows come out in list order whatever order they are given, under a header line; the
        // 300-character value is whole, not cut; a value holding a tab or CR/LF is quoted; the
        // time column holds the fixture's value.
        QCOMPARE(model.RowsAsTsv({1, 0}),
                 QStringLiteral("ID\t标题1\t内容2\t搜集时间3\n1\t") +
                     QString::fromStdString(longValue) +
                     QStringLiteral("\t\"a\tb\"\t2024/5/1 8:00:00\n") +
                     QStringLiteral("2\tplain\t\"两\r\n行\"\t2024/5/1 8:00:00\n"));
    }
};

} // namespace tarvik

QTEST_MAIN(tarvik::RecordTableModelTest)
#include "RecordTableModelTest.moc"
