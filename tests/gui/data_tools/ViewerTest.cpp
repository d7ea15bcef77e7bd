// The record viewer: stepping through the records, the page and text views of a value, and a
// page that can neither run a script nor load anything from the network or the disk.
#include "Viewer.h"
#include "DataToolsFixture.h"
#include "LoopbackSite.h"

#include <httplib.h>

#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <string>
#include <vector>

namespace tarvik {

using namespace tarvik::test;

namespace {
// How long the event loop gets to load whatever a page names, were it to load anything.
constexpr int LoadWaitMs = 500;

// A loopback site whose every page is a style sheet; it counts every request it receives.
std::vector<LoopbackPage> StyleSheetPages() {
    return {{".*", [](const std::vector<std::string>&) {
                 return LoopbackReply{"body{}", "text/css"};
             }}};
}
} // namespace

class ViewerTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A viewer shown on a database whose one record has the content value.
    void ShowValue(TViewerFrm& frm, const std::string& content) {
        const QString db = m_dir.filePath(QStringLiteral("value.mdb"));
        MakeResultDatabase(db, {{"标题", content}});
        frm.SetDbPath(db);
        frm.SetRecordId(QStringLiteral("1"));
        frm.show();
    }
    static QTextBrowser* Page(TViewerFrm& frm) {
        return frm.findChild<QTextBrowser*>(QStringLiteral("WB1"));
    }
    static QString Text(TViewerFrm& frm) {
        return frm.findChild<QPlainTextEdit*>(QStringLiteral("Txt1"))->toPlainText();
    }

private slots:
    void stepping_data() {
        QTest::addColumn<QString>("startId");
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QString>("shownId");
        QTest::addColumn<bool>("previousEnabled");
        QTest::addColumn<bool>("nextEnabled");
        QTest::newRow("found record")
            << QStringLiteral("2") << QStringLiteral("") << QStringLiteral("2") << true << true;
        QTest::newRow("missing id shows the first")
            << QStringLiteral("99") << QStringLiteral("") << QStringLiteral("1") << false << true;
        QTest::newRow("onto the last record")
            << QStringLiteral("2") << QStringLiteral("n") << QStringLiteral("3") << true << true;
        QTest::newRow("past the last record")
            << QStringLiteral("2") << QStringLiteral("nn") << QStringLiteral("3") << true << false;
        QTest::newRow("back from past the end")
            << QStringLiteral("3") << QStringLiteral("np") << QStringLiteral("2") << true << true;
        QTest::newRow("past the first record")
            << QStringLiteral("2") << QStringLiteral("pp") << QStringLiteral("1") << false << true;
        QTest::newRow("forward from the beginning")
            << QStringLiteral("99") << QStringLiteral("n") << QStringLiteral("2") << true << true;
    }
    void stepping() {
        QFETCH(QString, startId);
        QFETCH(QString, clicks);
        QFETCH(QString, shownId);
        QFETCH(bool, previousEnabled);
        QFETCH(bool, nextEnabled);
        const QString db = m_dir.filePath(QStringLiteral("steps.mdb"));
        MakeResultDatabase(db, {{"一", "1"}, {"二", "2"}, {"三", "3"}});
        TViewerFrm frm;
        frm.SetDbPath(db);
        frm.SetRecordId(startId);
        frm.show();
        auto* pBtn = frm.findChild<QPushButton*>(QStringLiteral("pBtn"));
        auto* nBtn = frm.findChild<QPushButton*>(QStringLiteral("nBtn"));
        QCOMPARE(pBtn->text(), QStringLiteral("上一条(&P)"));
        QCOMPARE(nBtn->text(), QStringLiteral("下一条(&N)"));
        for (const QChar click : clicks) {
            QTest::mouseClick(click == QLatin1Char('n') ? nBtn : pBtn, Qt::LeftButton);
        }
        QCOMPARE(Text(frm).section(QLatin1Char('\n'), 1, 1), shownId);
        QCOMPARE(pBtn->isEnabled(), previousEnabled);
        QCOMPARE(nBtn->isEnabled(), nextEnabled);
    }

    // The steps walk the list's view: its filter and its order, not the table's rows.
    void steppingFollowsTheListsFilterAndSort_data() {
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QString>("shownIds");
        QTest::addColumn<bool>("descending");
        QTest::newRow("forwards") << QStringLiteral("nnn") << QStringLiteral("5 3 1 1") << false;
        QTest::newRow("backwards") << QStringLiteral("ppp") << QStringLiteral("5 6 6 6") << false;
        QTest::newRow("reversed order") << QStringLiteral("nn") << QStringLiteral("5 6 6") << true;
    }
    void steppingFollowsTheListsFilterAndSort() {
        QFETCH(QString, clicks);
        QFETCH(QString, shownIds);
        QFETCH(bool, descending);
        const QString db = m_dir.filePath(QStringLiteral("view.mdb"));
        // Matching "关键": IDs 1, 3, 5 and 6; sorted by 内容2: 6 (a), 5 (b), 3 (c), 1 (d).
        MakeResultDatabase(
            db,
            {{"关键", "d"}, {"无", "a"}, {"关键", "c"}, {"无", "b"}, {"关键", "b"}, {"关键", "a"}});
        TViewerFrm frm;
        frm.SetDbPath(db);
        frm.SetRecordId(QStringLiteral("5"));
        frm.SetView(RecordView{"关键", 2, descending});
        frm.show();
        QStringList shown{Text(frm).section(QLatin1Char('\n'), 1, 1)};
        for (const QChar click : clicks) {
            QTest::mouseClick(frm.findChild<QPushButton*>(click == QLatin1Char('n')
                                                              ? QStringLiteral("nBtn")
                                                              : QStringLiteral("pBtn")),
                              Qt::LeftButton);
            shown << Text(frm).section(QLatin1Char('\n'), 1, 1);
        }
        QCOMPARE(shown.join(QLatin1Char(' ')), shownIds);
    }

    void htmlRendersOnThePageAndShowsLiterallyAsText() {
        TViewerFrm frm;
        ShowValue(frm, "<b>粗体</b>文字");
        QTextBrowser* page = Page(frm);
        const QString rendered = page->toPlainText();
        QVERIFY(rendered.contains(QStringLiteral("粗体文字")));
        QVERIFY(!rendered.contains(QStringLiteral("<b>")));
        QTextCursor bold = page->document()->find(QStringLiteral("粗体"));
        QVERIFY(!bold.isNull());
        QVERIFY(bold.charFormat().fontWeight() >= QFont::Bold);
        QVERIFY(Text(frm).contains(QStringLiteral("内容2：\n<b>粗体</b>文字\n")));

        auto* tabs = frm.findChild<QTabBar*>(QStringLiteral("TabSet1"));
        auto* notebook = frm.findChild<QStackedWidget*>(QStringLiteral("Notebook1"));
        QCOMPARE(tabs->tabText(0), QStringLiteral("网页"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("文本"));
        QCOMPARE(notebook->currentIndex(), 0);
        tabs->setCurrentIndex(1);
        QCOMPARE(notebook->currentIndex(), 1);
    }

    void pageRunsNoScriptAndRequestsNothing() {
        LoopbackSite server(StyleSheetPages());
        const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
        // The server does count a request when one is made.
        QVERIFY(httplib::Client("127.0.0.1", server.Port()).Get("/check"));
        QCOMPARE(server.TotalHits(), 1);

        TViewerFrm frm;
        ShowValue(frm, "<script>var i = new Image(); i.src = '" + base +
                           "/script';</script><img src=\"" + base +
                           "/x\"><link rel=stylesheet "
                           "href=\"" +
                           base + "/c.css\"><a href=\"" + base + "/link\">链接</a>");
        QTest::qWait(LoadWaitMs);
        QCOMPARE(server.TotalHits(), 1);
        QVERIFY(!Page(frm)->openLinks());
        QVERIFY(!Page(frm)->openExternalLinks());
    }

    void pageLoadsNothingFromTheDisk() {
        const QString picture = m_dir.filePath(QStringLiteral("x.png"));
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(picture));
        const QUrl url = QUrl::fromLocalFile(picture);
        const std::string html = "<img src=\"" + url.toString().toStdString() + "\">";

        // A plain text browser would read the picture.
        QTextBrowser plain;
        plain.setHtml(QString::fromStdString(html));
        QVERIFY(!plain.document()
                     ->resource(QTextDocument::ImageResource, url)
                     .value<QImage>()
                     .isNull());

        TViewerFrm frm;
        ShowValue(frm, html);
        const QVariant loaded = Page(frm)->document()->resource(QTextDocument::ImageResource, url);
        QVERIFY(loaded.value<QImage>().isNull());
        QVERIFY(loaded.toByteArray().isEmpty());
    }
};

} // namespace tarvik

QTEST_MAIN(tarvik::ViewerTest)
#include "ViewerTest.moc"
