// Compaction: the main database compacts in place and the program works on; a file held by a
// running task, by another process or by a left-over ".bak" stays as it was.
#include "CompactDatabase.h"
#include "EditorFixture.h"
#include "ResultDatabase.h"

#include <QProcess>
#include <QTest>

#include <filesystem>
#include <fstream>

using namespace tarvik;
using namespace tarvik::test;

namespace {

constexpr int ProcessWaitMs = 10000;

} // namespace

class CompactDatabaseTest final : public QObject {
    Q_OBJECT
private slots:
    void mainDatabaseCompactsAndWorksOn();
    void busyOrBlockedFileStaysUnchanged_data();
    void busyOrBlockedFileStaysUnchanged();
    void runningTaskDatabaseIsRefused();
    void fileWrittenByAnotherProcessIsRefused();
    void cancellingKeepsTheConnectionOpen();
};

void CompactDatabaseTest::mainDatabaseCompactsAndWorksOn() {
    EditorFixture fixture;
    const std::string path = fixture.DataFile("main.mdb");
    const std::string filler(4000, 'x');
    for (int i = 0; i < 200; ++i) {
        fixture.Main().Insert("category", {{"name", filler}, {"fid", 0}});
    }
    fixture.AddCategory("留下", 0);
    fixture.Main().Execute("Delete * From category where name = '" + filler + "'");
    const auto before = std::filesystem::file_size(path);
    QVERIFY(fixture.Main().IsOpen());

    const auto result = CompactDatabase::CompactAndReport(nullptr, fixture.Main(), path);
    QCOMPARE(int(result), int(CompactDatabase::Result::Compacted));
    QCOMPARE(fixture.messages, QStringList{QStringLiteral("压缩修复数据库成功！")});
    QVERIFY(std::filesystem::file_size(path) < before);
    QVERIFY(!std::filesystem::exists(path + ".bak"));
    QVERIFY(!fixture.Main().IsOpen());
    // The next query opens the connection again and finds the data.
    QCOMPARE(fixture.Column("Select name From category"), std::string("留下"));
    fixture.AddCategory("之后", 0);
    QCOMPARE(fixture.Column("Select count(*) From category"), std::string("2"));
}

void CompactDatabaseTest::busyOrBlockedFileStaysUnchanged_data() {
    QTest::addColumn<QString>("cause");
    QTest::newRow("held by a running task") << QStringLiteral("predicate");
    QTest::newRow("left-over .bak") << QStringLiteral("bak");
    QTest::newRow("not a database") << QStringLiteral("text");
}

void CompactDatabaseTest::busyOrBlockedFileStaysUnchanged() {
    QFETCH(QString, cause);
    EditorFixture fixture;
    std::string path = fixture.DataFile("main.mdb");
    CompactDatabase::InUsePredicate inUse;
    if (cause == QStringLiteral("predicate")) {
        inUse = [&path](const std::string& file) { return CompactDatabase::SameFile(file, path); };
    } else if (cause == QStringLiteral("bak")) {
        std::ofstream(path + ".bak") << "old copy";
    } else {
        path = fixture.DataFile("notes.mdb");
        std::ofstream(path) << "this is no database, only text that is long enough to read";
    }
    const std::string content = ReadFile(path);
    const auto result = CompactDatabase::CompactAndReport(nullptr, fixture.Main(), path, inUse);
    QCOMPARE(int(result), int(CompactDatabase::Result::InUse));
    QCOMPARE(fixture.messages,
             QStringList{QStringLiteral("数据库正在被其他应用程序打开，请稍后再试！")});
    QCOMPARE(ReadFile(path), content);
    QCOMPARE(std::filesystem::exists(path + ".bak"), cause == QStringLiteral("bak"));
    if (cause == QStringLiteral("bak")) {
        QCOMPARE(ReadFile(path + ".bak"), std::string("old copy"));
    }
}

void CompactDatabaseTest::runningTaskDatabaseIsRefused() {
    EditorFixture fixture;
    QVERIFY(ResultDatabase::Create(fixture.AppPath(), "7", RuleList()));
    ResultDatabase running(fixture.AppPath(), "7"); // a running task keeps its connection open
    running.AppendUrl("http://127.0.0.1/p_1.htm", 2);
    const std::string path = ResultDatabase::FilePath(fixture.AppPath(), "7");
    const std::string content = ReadFile(path);

    const auto result = CompactDatabase::CompactAndReport(nullptr, fixture.Main(), path);
    QCOMPARE(int(result), int(CompactDatabase::Result::InUse));
    QCOMPARE(fixture.messages,
             QStringList{QStringLiteral("数据库正在被其他应用程序打开，请稍后再试！")});
    QCOMPARE(ReadFile(path), content);
    QVERIFY(!std::filesystem::exists(path + ".bak"));
    running.AppendUrl("http://127.0.0.1/p_2.htm", 1); // the task goes on writing

    running.Close(); // the task ended: now the file compacts
    QCOMPARE(int(CompactDatabase::Compact(path)), int(CompactDatabase::Result::Compacted));
    QCOMPARE(ResultDatabase(fixture.AppPath(), "7").ReadUrls().size(), std::size_t(2));
}

void CompactDatabaseTest::fileWrittenByAnotherProcessIsRefused() {
    EditorFixture fixture;
    const std::string path = fixture.DataFile("main.mdb");
    fixture.Main().Close();
    QProcess writer;
    writer.start(QStringLiteral("sqlite3"), {QString::fromStdString(path)});
    QVERIFY(writer.waitForStarted(ProcessWaitMs));
    writer.write("BEGIN IMMEDIATE;\nINSERT INTO category(name, fid) VALUES('p', 0);\n"
                 ".print ready\n");
    while (!writer.readAllStandardOutput().contains("ready")) {
        QVERIFY(writer.waitForReadyRead(ProcessWaitMs));
    }
    QCOMPARE(int(CompactDatabase::Compact(path)), int(CompactDatabase::Result::InUse));
    writer.write("COMMIT;\n");
    writer.closeWriteChannel();
    QVERIFY(writer.waitForFinished(ProcessWaitMs));
    QCOMPARE(int(CompactDatabase::Compact(path)), int(CompactDatabase::Result::Compacted));
    QCOMPARE(fixture.Column("Select name From category"), std::string("p"));
}

void CompactDatabaseTest::cancellingKeepsTheConnectionOpen() {
    EditorFixture fixture;
    fixture.Column("Select count(*) From tasklib");
    fixture.chosenFile.clear();
    CompactDatabase::S3Click(nullptr, fixture.Main(), fixture.AppPath());
    QVERIFY(fixture.Main().IsOpen());
    QVERIFY(fixture.messages.isEmpty());
}

QTEST_MAIN(CompactDatabaseTest)
#include "CompactDatabaseTest.moc"
