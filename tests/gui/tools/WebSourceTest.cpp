// The page source viewer against a page served on loopback.
#include "CurlGlobal.h"
#include "WebSource.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QtTest>
#include <httplib.h>
#include <thread>

using namespace tarvik;

class TestWebSource : public QObject {
    Q_OBJECT

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;

    QString Address(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path));
    }

private slots:
    void initTestCase() {
        m_server.Get("/gbk", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p>\xD6\xD0\xCE\xC4</p>\r\n<p>2</p>\r\n", "text/html");
        });
        m_server.Get("/utf8", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<p>\xE4\xB8\xAD\xE6\x96\x87</p>\r\n", "text/html; charset=utf-8");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void cleanupTestCase() {
        m_server.stop();
        m_thread.join();
    }

    void showsPagesAsTheWorkersGetThem() {
        TWebSourceFrm form;
        form.show();
        auto* url = form.findChild<QLineEdit*>(QStringLiteral("Url"));
        auto* memo = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
        QCOMPARE(url->text(), QStringLiteral("http://"));

        url->setText(Address("/gbk"));
        QTest::keyClick(url, Qt::Key_Return);
        QCOMPARE(memo->toPlainText(), QStringLiteral("<p>中文</p><p>2</p>"));

        // Changing the encoding fetches again at once: a GBK page is no UTF-8.
        QTest::mouseClick(form.findChild<QRadioButton*>(QStringLiteral("R2")), Qt::LeftButton);
        QCOMPARE(memo->toPlainText(), QString());

        url->setText(Address("/utf8"));
        QTest::keyClick(url, Qt::Key_Return);
        QCOMPARE(memo->toPlainText(), QStringLiteral("<p>中文</p>"));

        QTest::mouseClick(form.findChild<QCheckBox*>(QStringLiteral("C2")), Qt::LeftButton);
        QVERIFY(memo->toPlainText().startsWith(QStringLiteral("HTTP/1.1 200 OK")));
        QVERIFY(memo->toPlainText().endsWith(QStringLiteral("<p>中文</p>")));
        QVERIFY(!memo->toPlainText().contains(QLatin1Char('\n')));
    }

    void unreachableAddressShowsEmptyText() {
        TWebSourceFrm form;
        auto* url = form.findChild<QLineEdit*>(QStringLiteral("Url"));
        auto* memo = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
        memo->setPlainText(QStringLiteral("old"));
        url->setText(QStringLiteral("file:///etc/passwd"));
        QTest::keyClick(url, Qt::Key_Return);
        QCOMPARE(memo->toPlainText(), QString());
    }
};

int main(int argc, char** argv) {
    InitCurl();
    QApplication app(argc, argv);
    TestWebSource test;
    return QTest::qExec(&test, argc, argv);
}
#include "TestWebSource.moc"
