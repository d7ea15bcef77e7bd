// The page source viewer against a page served on loopback.
#include "WebSource.h"
#include "CurlGlobal.h"
#include "LoopbackSite.h"

#include <QCheckBox>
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
    }};

    QString Address(const char* path) const {
        return QString::fromStdString(m_site.Base()) + QLatin1String(path);
    }

private slots:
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
    WebSourceTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "WebSourceTest.moc"
