// The page source viewer against pages served on loopback: downloaded as the workers get them,
// with the header lines one a line, rendered by the browser, read without holding the window
// (also from a server that accepts and never answers, with 取消), and an empty box that says why.
#include "WebSource.h"
#include "BrowserPool.h"
#include "BrowserTrace.h"
#include "ClosedPort.h"
#include "CurlGlobal.h"
#include "LoopbackSite.h"
#include "SilentPort.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>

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
        {"/empty", [](const std::vector<std::string>&) { return test::LoopbackReply{""}; }},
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

    // Whatever leaves the box empty is said beside the address and inside the box.
    void anEmptyBoxSaysWhy_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a web address")
            << QStringLiteral("file:///etc/passwd") << false
            << QStringLiteral("只能查看以 http:// 或 https:// 开头的网址：file:///etc/passwd");
        const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(test::ClosedPort());
        QTest::newRow("refused") << refused << false
                                 << QStringLiteral("无法读取网页 ") + refused +
                                        QStringLiteral("：连接被拒绝");
        QTest::newRow("empty page")
            << Address("/empty") << false
            << QStringLiteral("服务器返回的网页没有内容：") + Address("/empty");
        QTest::newRow("GBK read as UTF-8")
            << Address("/gbk") << true
            << QStringLiteral("网页的内容不是 UTF-8 编码，请选“Ansi编码”再看：") + Address("/gbk");
    }

    void anEmptyBoxSaysWhy() {
        QFETCH(QString, url);
        QFETCH(bool, utf8);
        QFETCH(QString, reason);
        TWebSourceFrm form;
        form.show();
        auto* edit = form.findChild<QLineEdit*>(QStringLiteral("Url"));
        auto* state = form.findChild<QLabel*>(QStringLiteral("FetchState"));
        QPlainTextEdit* memo = Memo(form);
        memo->setPlainText(QStringLiteral("old"));
        form.findChild<QRadioButton*>(utf8 ? QStringLiteral("R2") : QStringLiteral("R1"))
            ->setChecked(true);
        edit->setText(url);
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY2(state->text().startsWith(reason), qPrintable(state->text()));
        QCOMPARE(memo->toPlainText(), QString());
        QCOMPARE(memo->placeholderText(), state->text());
        QVERIFY(!form.findChild<QProgressBar*>(QStringLiteral("FetchBusy"))->isVisible());
        QVERIFY(!form.findChild<QPushButton*>(QStringLiteral("CancelFetch"))->isVisible());
    }

    // A server that takes the connection and never answers: the window shows that it waits,
    // answers clicks meanwhile, and 取消 ends the wait; the reading thread is free again at once
    // (the transfer is aborted, not left to its minute of time limit).
    void aSilentServerCanBeCancelled() {
        test::SilentPort silent;
        TWebSourceFrm form;
        form.show();
        auto* url = form.findChild<QLineEdit*>(QStringLiteral("Url"));
        auto* state = form.findChild<QLabel*>(QStringLiteral("FetchState"));
        auto* busy = form.findChild<QProgressBar*>(QStringLiteral("FetchBusy"));
        auto* cancel = form.findChild<QPushButton*>(QStringLiteral("CancelFetch"));
        auto* wrap = form.findChild<QCheckBox*>(QStringLiteral("C1"));
        QPlainTextEdit* memo = Memo(form);
        memo->setPlainText(QStringLiteral("old"));
        url->setText(QStringLiteral("http://127.0.0.1:%1/").arg(silent.Port()));
        QTest::keyClick(url, Qt::Key_Return);
        QVERIFY(busy->isVisible());
        QVERIFY(cancel->isVisible());
        QCOMPARE(state->text(), QStringLiteral("正在读取网页……"));

        // A click made while the server is silent is handled at once; the event loop never
        // stalls meanwhile.
        QElapsedTimer clock;
        clock.start();
        qint64 clickedAt = -1;
        qint64 handledAt = -1;
        connect(wrap, &QCheckBox::toggled, &form, [&] { handledAt = clock.elapsed(); });
        QTimer::singleShot(300, &form, [&] {
            clickedAt = clock.elapsed();
            QTest::mouseClick(wrap, Qt::LeftButton);
        });
        qint64 longestGap = 0;
        qint64 last = 0;
        QTimer ticks;
        connect(&ticks, &QTimer::timeout, &form, [&] {
            longestGap = std::max(longestGap, clock.elapsed() - last);
            last = clock.elapsed();
        });
        ticks.start(10);
        QTest::qWait(1500);
        ticks.stop();
        QVERIFY(handledAt >= 0);
        QVERIFY(wrap->isChecked());
        qInfo("click handled %lld ms after it was made; longest stall of the window %lld ms",
              handledAt - clickedAt, longestGap);
        QVERIFY2(handledAt - clickedAt < 100, qPrintable(QString::number(handledAt - clickedAt)));
        QVERIFY2(longestGap < 500, qPrintable(QString::number(longestGap)));
        QVERIFY(busy->isVisible());

        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(!busy->isVisible());
        QVERIFY(!cancel->isVisible());
        QCOMPARE(state->text(), QStringLiteral("已取消，没有等到网页。"));
        QCOMPARE(memo->toPlainText(), QStringLiteral("old"));

        // The thread gave the silent transfer up: the next page comes without waiting for it.
        url->setText(Address("/gbk"));
        QTest::keyClick(url, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(memo->toPlainText(), QStringLiteral("<p>中文</p><p>2</p>"), 3000);
        QCOMPARE(state->text(), QString());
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
