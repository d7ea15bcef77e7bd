// The options dialog: texts read from the options file at each showing, OK only for two whole
// numbers above 0, the file written (and made) by OK, and the limits set only after OK; the
// database server's URL checked, its password hidden until 显示, tried by 测试连接 in the
// background (a silent server holds no window, and 取消 ends the wait) and written to its own
// section.
#include "AppSettings.h"
#include "EditorFixture.h"
#include "PgServer.h"
#include "SilentPort.h"
#include "TOptionFrm.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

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
    void aSilentServerHoldsNoWindow();
    void theTestOfASilentServerEndsAtItsTimeLimit();
    void thePasswordShowsOnlyWhenAsked();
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
    // Said in Chinese with the path; the system's own words follow as detail.
    const QString path = QString::fromStdString(fixture.DataFile("option.ini"));
    QVERIFY2(fixture.messages[0].startsWith(QStringLiteral("无法写入选项文件：") + path +
                                            QStringLiteral(" 是一个文件夹，不是文件")) &&
                 fixture.messages[0].endsWith(QStringLiteral("（cannot write \"") + path +
                                              QStringLiteral("\": Is a directory）")),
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
                             << QStringLiteral("数据库服务器 127.0.0.1:1 拒绝连接，请确认 "
                                               "PostgreSQL 服务器已启动");
    QTest::newRow("missing database")
        << QString::fromStdString(PgServer::Shared().Url("nowhere") + "&password=secret")
        << QStringLiteral(" 上没有数据库 nowhere，请先在服务器上建立它");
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
    QTRY_COMPARE(fixture.messages.size(), 1);
    QVERIFY2(fixture.messages[0].contains(message), qPrintable(fixture.messages[0]));
    QVERIFY(!Child<QProgressBar>(options, "testBusy").isVisible());
    QVERIFY(Child<QPushButton>(options, "testConnection").isEnabled());
    QVERIFY2(!fixture.messages[0].contains(QStringLiteral("secret")),
             qPrintable(fixture.messages[0]));
    QVERIFY(options.isVisible());
}

// A server that takes the connection and never answers: the dialog shows that it waits, answers
// a click meanwhile, and 取消 ends the wait without a message.
void OptionFrmTest::aSilentServerHoldsNoWindow() {
    SilentPort silent;
    EditorFixture fixture;
    AppSettings settings(fixture.AppPath());
    TOptionFrm options(settings);
    options.show();
    Child<QLineEdit>(options, "databaseUrl")
        .setText(QStringLiteral("postgresql://u:secret@127.0.0.1:%1/x").arg(silent.Port()));
    auto& test = Child<QPushButton>(options, "testConnection");
    auto& busy = Child<QProgressBar>(options, "testBusy");
    auto& cancel = Child<QPushButton>(options, "cancelTest");
    QVERIFY(!busy.isVisible());
    QVERIFY(!cancel.isVisible());
    test.click();
    QVERIFY(busy.isVisible());
    QVERIFY(cancel.isVisible());
    QVERIFY(!test.isEnabled());

    QElapsedTimer clock;
    clock.start();
    qint64 clickedAt = -1;
    qint64 handledAt = -1;
    auto& show = Child<QPushButton>(options, "showPassword");
    connect(&show, &QPushButton::toggled, &options, [&] { handledAt = clock.elapsed(); });
    QTimer::singleShot(300, &options, [&] {
        clickedAt = clock.elapsed();
        QTest::mouseClick(&show, Qt::LeftButton);
    });
    qint64 longestGap = 0;
    qint64 last = 0;
    QTimer ticks;
    connect(&ticks, &QTimer::timeout, &options, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
    });
    ticks.start(10);
    QTest::qWait(1500);
    ticks.stop();
    QVERIFY(handledAt >= 0);
    qInfo("click handled %lld ms after it was made; longest stall of the dialog %lld ms",
          handledAt - clickedAt, longestGap);
    QVERIFY2(handledAt - clickedAt < 100, qPrintable(QString::number(handledAt - clickedAt)));
    QVERIFY2(longestGap < 500, qPrintable(QString::number(longestGap)));
    QVERIFY(busy.isVisible());
    QCOMPARE(fixture.messages.size(), 0);

    QTest::mouseClick(&cancel, Qt::LeftButton);
    QVERIFY(!busy.isVisible());
    QVERIFY(!cancel.isVisible());
    QVERIFY(test.isEnabled());
    QTest::qWait(500);
    QCOMPARE(fixture.messages.size(), 0);

    // Closing the dialog while a test waits gives it up too.
    test.click();
    QVERIFY(busy.isVisible());
    options.reject();
    QVERIFY(!busy.isVisible());
    QTest::qWait(300);
    QCOMPARE(fixture.messages.size(), 0);
}

// Left alone, the test of a silent server says so at the URL's time limit.
void OptionFrmTest::theTestOfASilentServerEndsAtItsTimeLimit() {
    SilentPort silent;
    EditorFixture fixture;
    AppSettings settings(fixture.AppPath());
    TOptionFrm options(settings);
    options.show();
    Child<QLineEdit>(options, "databaseUrl")
        .setText(
            QStringLiteral("postgresql://u@127.0.0.1:%1/x?connect_timeout=1").arg(silent.Port()));
    Child<QPushButton>(options, "testConnection").click();
    QTRY_COMPARE(fixture.messages.size(), 1);
    QVERIFY2(fixture.messages[0].startsWith(
                 QStringLiteral("数据库服务器 127.0.0.1:%1 在 1 秒内没有回应").arg(silent.Port())),
             qPrintable(fixture.messages[0]));
}

// The password of the server's URL shows as *** until 显示 is pressed; edits made to the masked
// text keep it, and OK writes the real one.
void OptionFrmTest::thePasswordShowsOnlyWhenAsked() {
    EditorFixture fixture;
    std::ofstream(fixture.DataFile("option.ini"))
        << "[Options]\nMax_Run_Tasks=5\nMax_Task_Threads=3\n[Database]\n"
           "Url=postgresql://u:secret@h/db\n";
    AppSettings settings(fixture.AppPath());
    TOptionFrm options(settings);
    options.show();
    auto& url = Child<QLineEdit>(options, "databaseUrl");
    auto& show = Child<QPushButton>(options, "showPassword");
    QCOMPARE(url.text(), QStringLiteral("postgresql://u:***@h/db"));
    show.click();
    QCOMPARE(url.text(), QStringLiteral("postgresql://u:secret@h/db"));
    show.click();
    QCOMPARE(url.text(), QStringLiteral("postgresql://u:***@h/db"));
    url.setText(QStringLiteral("postgresql://u:***@other/db"));
    Child<QPushButton>(options, "okBtn").click();
    QCOMPARE(options.result(), int(QDialog::Accepted));
    settings.LoadLimits();
    QCOMPARE(settings.DatabaseUrl(), std::string("postgresql://u:secret@other/db"));
    // Shown again, it starts hidden.
    options.show();
    QVERIFY(!show.isChecked());
    QCOMPARE(url.text(), QStringLiteral("postgresql://u:***@other/db"));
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
