// The options dialog: texts read from the options file at each showing, OK only for two whole
// numbers above 0, the file written (and made) by OK, and the limits set only after OK; the
// database server's URL checked, tried by 测试连接 and written to its own section.
#include "AppSettings.h"
#include "EditorFixture.h"
#include "PgServer.h"
#include "TOptionFrm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

using namespace tarvik;
using namespace tarvik::test;

class OptionFrmTest final : public QObject {
    Q_OBJECT
private slots:
    void okNeedsTwoNumbersAboveZero_data();
    void okNeedsTwoNumbersAboveZero();
    void refusedValuesAreSaidBesideTheField_data();
    void refusedValuesAreSaidBesideTheField();
    void okCreatesTheFileAndSetsTheLimits();
    void showingReadsTheFile();
    void unwritableFileIsReported();
    void siteOptionsAreChecked_data();
    void siteOptionsAreChecked();
    void siteOptionsAreWrittenAndSet();
    void testConnectionAnswersForTheServer_data();
    void testConnectionAnswersForTheServer();
    void databaseUrlIsWrittenToItsSection();
};

void OptionFrmTest::okNeedsTwoNumbersAboveZero_data() {
    QTest::addColumn<QString>("tasks");
    QTest::addColumn<QString>("threads");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("1 and 1") << QStringLiteral("1") << QStringLiteral("1") << true;
    QTest::newRow("2 and 8") << QStringLiteral("2") << QStringLiteral("8") << true;
    QTest::newRow("0") << QStringLiteral("0") << QStringLiteral("3") << false;
    QTest::newRow("-1") << QStringLiteral("5") << QStringLiteral("-1") << false;
    QTest::newRow("empty") << QString() << QStringLiteral("3") << false;
    QTest::newRow("not a number") << QStringLiteral("abc") << QStringLiteral("3") << false;
    QTest::newRow("a fraction") << QStringLiteral("5") << QStringLiteral("2.5") << false;
    QTest::newRow("64 and 64") << QStringLiteral("64") << QStringLiteral("64") << true;
    QTest::newRow("65") << QStringLiteral("65") << QStringLiteral("3") << false;
    QTest::newRow("100000") << QStringLiteral("5") << QStringLiteral("100000") << false;
}

// A bad value standing in the options file: the field shows it as it stands, the text beside it
// says what the field takes and that the default runs meanwhile, and OK stays off until it is
// corrected.
void OptionFrmTest::refusedValuesAreSaidBesideTheField_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("good");
    QTest::addColumn<bool>("refusesOk");
    const QString tasks = QStringLiteral("最大运行任务数应为 1 到 64 之间的整数！");
    const QString threads = QStringLiteral("每任务最大线程数应为 1 到 64 之间的整数！");
    const QString retries = QStringLiteral("失败重试次数应为 0 到 10 之间的整数！");
    for (const char* bad : {"0", "-5", "100000", "abc", ""}) {
        QTest::addRow("Max_Task_Threads=%s", bad)
            << QStringLiteral("Max_Task_Threads") << QStringLiteral("maxThreads")
            << QString::fromUtf8(bad) << threads << QStringLiteral("4") << true;
        QTest::addRow("Max_Run_Tasks=%s", bad)
            << QStringLiteral("Max_Run_Tasks") << QStringLiteral("maxTasks")
            << QString::fromUtf8(bad) << tasks << QStringLiteral("2") << true;
    }
    QTest::newRow("Retry_Count=100000")
        << QStringLiteral("Retry_Count") << QStringLiteral("retryCount") << QStringLiteral("100000")
        << retries << QStringLiteral("1") << false;
}

void OptionFrmTest::refusedValuesAreSaidBesideTheField() {
    QFETCH(QString, key);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, reason);
    QFETCH(QString, good);
    QFETCH(bool, refusesOk);
    EditorFixture fixture;
    std::ofstream(fixture.DataFile("option.ini"), std::ios::binary)
        << "[Options]\n"
        << key.toStdString() << "=" << text.toStdString() << "\n";
    AppSettings settings(fixture.AppPath());
    TOptionFrm options(settings);
    options.show();
    auto& edit = Child<QLineEdit>(options, field.toUtf8().constData());
    auto& problem =
        Child<QLabel>(options, (field + QStringLiteral("Problem")).toUtf8().constData());
    QCOMPARE(edit.text(), text);
    QVERIFY2(problem.text().startsWith(reason), qPrintable(problem.text()));
    QVERIFY2(problem.text().contains(QStringLiteral("现用默认值")), qPrintable(problem.text()));
    QCOMPARE(Child<QPushButton>(options, "okBtn").isEnabled(), !refusesOk);
    edit.setText(good);
    QCOMPARE(problem.text(), QString());
    QVERIFY(Child<QPushButton>(options, "okBtn").isEnabled());
}

void OptionFrmTest::okNeedsTwoNumbersAboveZero() {
    QFETCH(QString, tasks);
    QFETCH(QString, threads);
    QFETCH(bool, enabled);
    EditorFixture fixture;
    AppSettings settings(fixture.AppPath());
    TOptionFrm options(settings);
    options.show();
    Child<QLineEdit>(options, "maxTasks").setText(tasks);
    Child<QLineEdit>(options, "maxThreads").setText(threads);
    QCOMPARE(Child<QPushButton>(options, "okBtn").isEnabled(), enabled);
}

void OptionFrmTest::okCreatesTheFileAndSetsTheLimits() {
    EditorFixture fixture;
    AppSettings settings(fixture.AppPath());
    TOptionFrm options(settings);
    bool accepted = false;
    WhileModal(
        "tarvik::TOptionFrm",
        [](QWidget& dialog) {
            QCOMPARE(Child<QLineEdit>(dialog, "maxTasks").text(), QStringLiteral("5"));
            QCOMPARE(Child<QLineEdit>(dialog, "maxThreads").text(), QStringLiteral("3"));
            Child<QLineEdit>(dialog, "maxTasks").setText(QStringLiteral("2"));
            Child<QLineEdit>(dialog, "maxThreads").setText(QStringLiteral("8"));
            Child<QPushButton>(dialog, "okBtn").click();
        },
        [&] { accepted = options.O2Click(); });
    QVERIFY(accepted);
    QCOMPARE(ReadFile(fixture.DataFile("option.ini")),
             std::string("[Options]\nMax_Run_Tasks=2\nMax_Task_Threads=8\n"));
    QCOMPARE(settings.MaxRunTasks(), 2);
    QCOMPARE(settings.MaxTaskThreads(), 8);

    // Cancelling changes neither the file nor the limits.
    WhileModal(
        "tarvik::TOptionFrm",
        [](QWidget& dialog) {
            Child<QLineEdit>(dialog, "maxTasks").setText(QStringLiteral("9"));
            Child<QPushButton>(dialog, "BitBtn2").click();
        },
        [&] { accepted = options.O2Click(); });
    QVERIFY(!accepted);
    QCOMPARE(settings.MaxRunTasks(), 2);
    QCOMPARE(ReadFile(fixture.DataFile("option.ini")),
             std::string("[Options]\nMax_Run_Tasks=2\nMax_Task_Threads=8\n"));
}

void OptionFrmTest::showingReadsTheFile() {
    EditorFixture fixture;
    std::ofstream(fixture.DataFile("option.ini")) << "[Options]\nMax_Run_Tasks=abc\n";
    AppSettings settings(fixture.AppPath());
    settings.SetMaxRunTasks(7);
    TOptionFrm options(settings);
    options.show();
    QCOMPARE(Child<QLineEdit>(options, "maxTasks").text(), QStringLiteral("abc"));
    QCOMPARE(Child<QLineEdit>(options, "maxThreads").text(), QStringLiteral("3"));
    QVERIFY(!Child<QPushButton>(options, "okBtn").isEnabled());
}

void OptionFrmTest::unwritableFileIsReported() {
    EditorFixture fixture;
    // A directory in the file's place cannot be written as a file, whoever runs the test.
    std::filesystem::create_directory(fixture.DataFile("option.ini"));
    AppSettings settings(fixture.AppPath());
    TOptionFrm options(settings);
    options.show();
    Child<QPushButton>(options, "okBtn").click();
    QCOMPARE(fixture.messages.size(), 1);
    QVERIFY2(fixture.messages[0].startsWith(QStringLiteral("无法写入选项文件（cannot write ")) &&
                 fixture.messages[0].endsWith(QStringLiteral("）")),
             qPrintable(fixture.messages[0]));
    QVERIFY(options.isVisible());
    QCOMPARE(options.result(), int(QDialog::Rejected));
    QCOMPARE(settings.MaxRunTasks(), AppSettings::DefaultMaxRunTasks);
}

void OptionFrmTest::siteOptionsAreChecked_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("delay") << QStringLiteral("hostDelayMs") << QStringLiteral("1500") << true;
    QTest::newRow("delay too long")
        << QStringLiteral("hostDelayMs") << QStringLiteral("700000") << false;
    QTest::newRow("connections") << QStringLiteral("hostMaxConnections") << QStringLiteral("x")
                                 << false;
    QTest::newRow("retries") << QStringLiteral("retryCount") << QStringLiteral("-1") << false;
    QTest::newRow("proxy") << QStringLiteral("proxy") << QStringLiteral("socks5h://h:1080") << true;
    QTest::newRow("proxy without scheme")
        << QStringLiteral("proxy") << QStringLiteral("h:3128") << false;
}

void OptionFrmTest::siteOptionsAreChecked() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    EditorFixture fixture;
    AppSettings settings(fixture.AppPath());
    TOptionFrm options(settings);
    options.show();
    Child<QLineEdit>(options, field.toUtf8().constData()).setText(text);
    Child<QPushButton>(options, "okBtn").click();
    QCOMPARE(fixture.messages.size(), accepted ? 0 : 1);
    QCOMPARE(options.result(), int(accepted ? QDialog::Accepted : QDialog::Rejected));
}

void OptionFrmTest::siteOptionsAreWrittenAndSet() {
    EditorFixture fixture;
    AppSettings settings(fixture.AppPath());
    TOptionFrm options(settings);
    bool accepted = false;
    WhileModal(
        "tarvik::TOptionFrm",
        [](QWidget& dialog) {
            QCOMPARE(Child<QLineEdit>(dialog, "retryCount").text(), QStringLiteral("2"));
            QCOMPARE(Child<QLineEdit>(dialog, "proxy").text(), QString());
            Child<QLineEdit>(dialog, "hostDelayMs").setText(QStringLiteral("250"));
            Child<QLineEdit>(dialog, "proxy").setText(QStringLiteral("http://u:p@h:3128"));
            Child<QPushButton>(dialog, "okBtn").click();
        },
        [&] { accepted = options.O2Click(); });
    QVERIFY(accepted);
    QCOMPARE(ReadFile(fixture.DataFile("option.ini")),
             std::string("[Options]\nMax_Run_Tasks=5\nMax_Task_Threads=3\nHost_Delay_Ms=250\n"
                         "Proxy=http://u:p@h:3128\n"));
    const FetchSettings site = settings.SiteSettings();
    QCOMPARE(site.hostDelayMs, 250);
    QCOMPARE(site.retryCount, 2);
    QCOMPARE(site.proxy, std::string("http://u:p@h:3128"));
}

void OptionFrmTest::testConnectionAnswersForTheServer_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QString() << QStringLiteral("请先填写数据库服务器的地址！");
    QTest::newRow("no server URL") << QStringLiteral("mysql://u:secret@h/x")
                                   << QStringLiteral("数据库地址应写成 postgresql://");
    QTest::newRow("refused") << QStringLiteral("postgresql://u:secret@127.0.0.1:1/x")
                             << QStringLiteral("无法连接数据库服务器（cannot connect to "
                                               "\"postgresql://u:***@127.0.0.1:1/x\"");
    QTest::newRow("missing database")
        << QString::fromStdString(PgServer::Shared().Url("nowhere") + "&password=secret")
        << QStringLiteral("无法连接数据库服务器（");
    QTest::newRow("the server") << QString::fromStdString(PgServer::Shared().NewDatabase())
                                << QStringLiteral("连接成功：数据库服务器可以使用。");
}

void OptionFrmTest::testConnectionAnswersForTheServer() {
    QFETCH(QString, url);
    QFETCH(QString, message);
    EditorFixture fixture;
    AppSettings settings(fixture.AppPath());
    TOptionFrm options(settings);
    options.show();
    Child<QLineEdit>(options, "databaseUrl").setText(url);
    Child<QPushButton>(options, "testConnection").click();
    QCOMPARE(fixture.messages.size(), 1);
    QVERIFY2(fixture.messages[0].startsWith(message), qPrintable(fixture.messages[0]));
    QVERIFY2(!fixture.messages[0].contains(QStringLiteral("secret")),
             qPrintable(fixture.messages[0]));
    QVERIFY(options.isVisible());
}

void OptionFrmTest::databaseUrlIsWrittenToItsSection() {
    EditorFixture fixture;
    AppSettings settings(fixture.AppPath());
    TOptionFrm options(settings);
    options.show();
    Child<QLineEdit>(options, "databaseUrl").setText(QStringLiteral("file:///x"));
    Child<QPushButton>(options, "okBtn").click();
    QCOMPARE(fixture.messages.size(), 1);
    QCOMPARE(options.result(), int(QDialog::Rejected));
    Child<QLineEdit>(options, "databaseUrl").setText(QStringLiteral(" postgresql://u@h/db "));
    Child<QPushButton>(options, "okBtn").click();
    QCOMPARE(options.result(), int(QDialog::Accepted));
    QCOMPARE(ReadFile(fixture.DataFile("option.ini")),
             std::string("[Options]\nMax_Run_Tasks=5\nMax_Task_Threads=3\n[Database]\n"
                         "Url=postgresql://u@h/db\n"));
    settings.LoadLimits();
    QCOMPARE(settings.DatabaseUrl(), std::string("postgresql://u@h/db"));
    options.show();
    QCOMPARE(Child<QLineEdit>(options, "databaseUrl").text(),
             QStringLiteral("postgresql://u@h/db"));
    Child<QLineEdit>(options, "databaseUrl").clear();
    Child<QPushButton>(options, "okBtn").click();
    settings.LoadLimits();
    QCOMPARE(settings.DatabaseUrl(), std::string());
}

QTEST_MAIN(OptionFrmTest)
#include "OptionFrmTest.moc"
