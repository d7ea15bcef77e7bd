// The page source viewer against pages served on loopback: downloaded as the workers get them,
// with the header lines one a line, rendered by the browser, and read without holding the window.
#include "WebSource.h"
#include "BrowserPool.h"
#include "BrowserTrace.h"
#include "CurlGlobal.h"
#include "LoopbackSite.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QtTest>

#include <string>
#include <vector>

using namespace tarvik;

class WebSourceTest : public QObject {
    Q_OBJECT

private:
    test::LoopbackSite m_site{{
        {"/gbk",
         [](const std::vector<std::string>&) {
             return test::LoopbackReply{"<p>\xD6\xD0\xCE\xC4</p>\r\n<p>2</p>\r\n"};
         }},
        {"/utf8",
         [](const std::vector<std::string>&) {
             return test::LoopbackReply{"<p>\xE4\xB8\xAD\xE6\x96\x87</p>\r\n",
                                        "text/html; charset=utf-8"};
         }},
        {"/script",
         [](const std::vector<std::string>&) {
             return test::LoopbackReply{
                 "<html><body><ul id=\"list\"></ul><script>var data = ['A', 'B'];"
                 "document.getElementById('list').innerHTML = data.map(function (d) {"
                 " return '<li>' + d + '</li>'; }).join('');</script>"
                 "<style>li { color: red; }</style></body></html>"};
         }},
        {"/slow",
         [](const std::vector<std::string>&) { return test::LoopbackReply{"<p>slow</p>"}; }, true},
    }};

    QString Address(const char* path) const {
        return QString::fromStdString(m_site.Base()) + QLatin1String(path);
    }

    static QPlainTextEdit* Memo(const TWebSourceFrm& form) {
        return form.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    }

private slots:
    void showsPagesAsTheWorkersGetThem() {
        TWebSourceFrm form;
        form.show();
        auto* url = form.findChild<QLineEdit*>(QStringLiteral("Url"));
        QPlainTextEdit* memo = Memo(form);
        QCOMPARE(url->text(), QStringLiteral("http://"));

        url->setText(Address("/gbk"));
        QTest::keyClick(url, Qt::Key_Return);
        QTRY_COMPARE(memo->toPlainText(), QStringLiteral("<p>中文</p><p>2</p>"));

        // Changing the encoding fetches again at once: a GBK page is no UTF-8.
        QTest::mouseClick(form.findChild<QRadioButton*>(QStringLiteral("R2")), Qt::LeftButton);
        QTRY_COMPARE(memo->toPlainText(), QString());

        url->setText(Address("/utf8"));
        QTest::keyClick(url, Qt::Key_Return);
        QTRY_COMPARE(memo->toPlainText(), QStringLiteral("<p>中文</p>"));

        // The header lines come one a line before the page, which stays as the workers get it.
        QTest::mouseClick(form.findChild<QCheckBox*>(QStringLiteral("C2")), Qt::LeftButton);
        QTRY_VERIFY(memo->toPlainText().startsWith(QStringLiteral("HTTP/1.1 200 OK\n")));
        const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
        QVERIFY(lines.size() > 3);
        QCOMPARE(lines.last(), QStringLiteral("<p>中文</p>"));
        QCOMPARE(lines[lines.size() - 2], QString());
        QVERIFY(lines.contains(QStringLiteral("Content-Type: text/html; charset=utf-8")));
        for (const QString& line : lines.mid(1, lines.size() - 3)) {
            QVERIFY2(line.contains(QStringLiteral(": ")), qPrintable(line));
        }
    }

    void unreachableAddressShowsEmptyText() {
        TWebSourceFrm form;
        auto* url = form.findChild<QLineEdit*>(QStringLiteral("Url"));
        QPlainTextEdit* memo = Memo(form);
        memo->setPlainText(QStringLiteral("old"));
        url->setText(QStringLiteral("file:///etc/passwd"));
        QTest::keyClick(url, Qt::Key_Return);
        QTRY_COMPARE(memo->toPlainText(), QString());
    }

    void aSlowPageDoesNotHoldTheWindow() {
        m_site.SetDelayMs(1500);
        TWebSourceFrm form;
        form.show();
        auto* url = form.findChild<QLineEdit*>(QStringLiteral("Url"));
        auto* state = form.findChild<QLabel*>(QStringLiteral("FetchState"));
        QPlainTextEdit* memo = Memo(form);
        memo->setPlainText(QStringLiteral("old"));
        url->setText(Address("/slow"));
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(url, Qt::Key_Return);
        // The click came back before the page did; the window says what it waits for.
        QVERIFY(clock.elapsed() < 1000);
        QCOMPARE(state->text(), QStringLiteral("正在读取网页……"));
        QCOMPARE(memo->toPlainText(), QStringLiteral("old"));
        // A newer request replaces the one still being read: only its page is shown.
        url->setText(Address("/gbk"));
        QTest::keyClick(url, Qt::Key_Return);
        QTRY_COMPARE(memo->toPlainText(), QStringLiteral("<p>中文</p><p>2</p>"));
        QCOMPARE(state->text(), QString());
        QTest::qWait(2000);
        QCOMPARE(memo->toPlainText(), QStringLiteral("<p>中文</p><p>2</p>"));
        m_site.SetDelayMs(0);
    }

    void theRenderedSourceIsTheDocumentTheScriptBuilt() {
        QVERIFY2(BrowserPool::Installed(), test::BrowserTrace::MissingBrowser);
        test::BrowserTrace trace;
        trace.ApplyToProcess();
        {
            TWebSourceFrm form;
            form.show();
            auto* url = form.findChild<QLineEdit*>(QStringLiteral("Url"));
            auto* rendered = form.findChild<QRadioButton*>(QStringLiteral("SourceRendered"));
            QPlainTextEdit* memo = Memo(form);
            url->setText(Address("/script"));
            QTest::keyClick(url, Qt::Key_Return);
            QTRY_VERIFY(memo->toPlainText().contains(QStringLiteral("var data")));
            QVERIFY(!memo->toPlainText().contains(QStringLiteral("<li>A</li>")));

            // The switch reads the page again in the browser; encoding and headers then do not
            // apply.
            QTest::mouseClick(rendered, Qt::LeftButton);
            QVERIFY(!form.findChild<QCheckBox*>(QStringLiteral("C2"))->isEnabled());
            QVERIFY(!form.findChild<QRadioButton*>(QStringLiteral("R1"))->isEnabled());
            QTRY_VERIFY_WITH_TIMEOUT(memo->toPlainText().contains(QStringLiteral("<li>A</li>")),
                                     30000);
            QVERIFY(memo->toPlainText().contains(QStringLiteral("<li>B</li>")));
            QVERIFY(!memo->toPlainText().contains(QStringLiteral("var data")));
            QVERIFY(!memo->toPlainText().contains(QStringLiteral("color: red")));

            QTest::mouseClick(form.findChild<QRadioButton*>(QStringLiteral("SourceFetched")),
                              Qt::LeftButton);
            QTRY_VERIFY(memo->toPlainText().contains(QStringLiteral("var data")));
        }
        BrowserPool::Process().Shutdown();
        QVERIFY2(trace.WaitUntilGone(), trace.Leftovers().c_str());
    }
};

int main(int argc, char** argv) {
    InitCurl();
    QApplication app(argc, argv);
    WebSourceTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "WebSourceTest.moc"
