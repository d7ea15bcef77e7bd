// The log pages' rows: added rows reach their page's view together when the window thread
// turns to its timers or the tabs are refreshed, in order, with a changed last message, and
// rows of a cleared or deleted page never arrive; rows keep their texts however many blocks of
// text they fill; a page follows its newest row unless the user scrolled up.
#include "TDynaPage.h"

#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTreeView>

namespace tarvik {

class TDynaPageTest : public QObject {
    Q_OBJECT
private slots:
    void RowsArriveInOrderWithTheLastMessageChanged();
    void RowsOfAClearedOrDeletedPageNeverArrive();
    void RowsKeepTheirTextsAcrossBlocks();
    void ThePageFollowsTheNewestRowUnlessScrolledUp();
};

namespace {
QStringList Messages(const QTreeView* view) {
    const QAbstractItemModel& rows = *view->model();
    QStringList messages;
    for (int i = 0; i < rows.rowCount(); ++i) {
        messages << rows.index(i, 1).data().toString() + QLatin1Char('|') +
                        rows.index(i, 2).data().toString();
    }
    return messages;
}

int RowCount(const QTreeView* view) {
    return view->model()->rowCount();
}

// The log pages over a page book and tab bar of their own, emptied as the window does first.
struct LogPages {
    LogPages() { pages.ClearPages(); }
    QStackedWidget book;
    QTabBar tabs;
    TDynaPage pages{&book, &tabs};
};
} // namespace

void TDynaPageTest::RowsArriveInOrderWithTheLastMessageChanged() {
    LogPages log;
    TDynaPage& pages = log.pages;
    pages.AddPage("1", "任务信息");
    pages.AddPage("42", "线程1");
    pages.AddRow(0, {"t1", "正在初始化任务 .. "});
    pages.RefreshTabs(); // a refreshed page shows its rows at once
    QCOMPARE(Messages(pages.View(0)), QStringList{QStringLiteral("t1|正在初始化任务 .. ")});
    pages.SetLastMessage(0, "正在初始化任务 .. 完成！");
    for (int i = 0; i < 300; ++i) {
        pages.AddRow(1, {"t2", "找到记录：" + std::to_string(i)});
    }
    pages.SetLastMessage(1, "找到记录：last");
    QTRY_COMPARE(RowCount(pages.View(1)), 300);
    QCOMPARE(Messages(pages.View(0)), QStringList{QStringLiteral("t1|正在初始化任务 .. 完成！")});
    const QStringList rows = Messages(pages.View(1));
    QCOMPARE(rows.front(), QStringLiteral("t2|找到记录：0"));
    QCOMPARE(rows[150], QStringLiteral("t2|找到记录：150"));
    QCOMPARE(rows.back(), QStringLiteral("t2|找到记录：last"));
}

void TDynaPageTest::RowsOfAClearedOrDeletedPageNeverArrive() {
    LogPages log;
    TDynaPage& pages = log.pages;
    pages.AddPage("1", "任务信息");
    pages.AddPage("42", "线程1");
    pages.AddPage("43", "线程2");
    pages.AddRow(0, {"t", "old"});
    pages.ClearRows(0);
    pages.AddRow(0, {"t", "new"});
    pages.AddRow(1, {"t", "gone"});
    pages.AddRow(2, {"t", "kept"});
    pages.DeletePage(1);
    QTRY_COMPARE(RowCount(pages.View(1)), 1);
    QCOMPARE(Messages(pages.View(0)), QStringList{QStringLiteral("t|new")});
    QCOMPARE(Messages(pages.View(1)), QStringList{QStringLiteral("t|kept")});
    pages.AddRow(1, {"t", "waiting"});
    pages.ClearPages(); // the waiting row goes with its page
}

void TDynaPageTest::RowsKeepTheirTextsAcrossBlocks() {
    LogPages log;
    TDynaPage& pages = log.pages;
    pages.AddPage("42", "线程1");
    // About 350 KiB of rows, then one message larger than a block, then rows again.
    const std::string padding(100, 'x');
    constexpr int Rows = 3000;
    for (int i = 0; i < Rows; ++i) {
        pages.AddRow(
            0, {"12:00:0" + std::to_string(i % 10), "找到记录：" + std::to_string(i) + padding});
    }
    const std::string huge(100 * 1024, 'h');
    pages.AddRow(0, {"12:00:01", huge});
    pages.AddRow(0, {"12:00:02", "任务完成！"});
    pages.SetLastMessage(0, "任务完成！！");
    pages.RefreshTabs();
    const QStringList rows = Messages(pages.View(0));
    QCOMPARE(rows.size(), Rows + 2);
    const QString pad = QString::fromStdString(padding);
    for (const int i : {0, 1, 600, 1234, 2999}) {
        QCOMPARE(rows[i], QStringLiteral("12:00:0%1|找到记录：%2").arg(i % 10).arg(i) + pad);
    }
    QCOMPARE(rows[Rows], QStringLiteral("12:00:01|") + QString::fromStdString(huge));
    QCOMPARE(rows.back(), QStringLiteral("12:00:02|任务完成！！"));
}

void TDynaPageTest::ThePageFollowsTheNewestRowUnlessScrolledUp() {
    LogPages log;
    TDynaPage& pages = log.pages;
    log.book.resize(400, 120);
    log.book.show();
    pages.AddPage("1", "任务信息");
    pages.RefreshTabs();
    const auto add = [&pages](int from, int to) {
        for (int i = from; i < to; ++i) {
            pages.AddRow(0, {"t", "行 " + std::to_string(i)});
        }
    };
    QScrollBar* bar = pages.View(0)->verticalScrollBar();
    add(0, 100);
    QTRY_COMPARE(RowCount(pages.View(0)), 100);
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());

    // Rows that come later keep the newest in view, batch after batch.
    add(100, 150);
    QTRY_COMPARE(RowCount(pages.View(0)), 150);
    QTRY_COMPARE(bar->value(), bar->maximum());
    const QModelIndex last = pages.View(0)->model()->index(149, 2);
    QVERIFY(pages.View(0)->viewport()->rect().intersects(pages.View(0)->visualRect(last)));

    // Scrolled up, the page stays where the user left it while rows keep coming.
    bar->setValue(10);
    const int shorter = bar->maximum();
    add(150, 200);
    QTRY_COMPARE(RowCount(pages.View(0)), 200);
    QCOMPARE(bar->value(), 10);

    // Back at the end, it follows again. The view lays out the new rows a turn of the event loop
    // after they come: the end is where the user drags the bar once that is done.
    QTRY_VERIFY(bar->maximum() > shorter);
    bar->setValue(bar->maximum());
    add(200, 210);
    QTRY_COMPARE(RowCount(pages.View(0)), 210);
    QTRY_COMPARE(bar->value(), bar->maximum());
    QVERIFY(bar->value() > 10);
}

} // namespace tarvik

QTEST_MAIN(tarvik::TDynaPageTest)
#include "TDynaPageTest.moc"
