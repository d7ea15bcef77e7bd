// The record reader of the browser and the exports, the export files (complete or absent) and
// the figures the task list keeps in the main database.
#include "RecordExport.h"
#include "DbError.h"
#include "DbTransaction.h"
#include "RecordXlsxWriter.h"
#include "ResultRecords.h"
#include "TaskFigureCache.h"
#include "TempInstallation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tarvik {
namespace {

class RecordExportTest : public ::testing::Test {
protected:
    // data(ID, 标题1, 内容2) with the given titles; contents "c<n>".
    std::string MakeDb(const std::string& name, const std::vector<std::string>& titles) {
        const std::string path = install.DataFile(name);
        std::ofstream(path).close();
        const auto db = install.Connect(path);
        db->Execute("Create Table data(ID counter, [标题1] Memo, [内容2] Memo)");
        DbTransaction batch(*db);
        for (std::size_t i = 0; i < titles.size(); ++i) {
            db->Insert("data", {{"标题1", titles[i]}, {"内容2", "c" + std::to_string(i + 1)}});
        }
        batch.Commit();
        return path;
    }
    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static std::vector<std::int64_t> Ids(const std::vector<ResultRecords::Row>& rows) {
        std::vector<std::int64_t> ids;
        for (const auto& row : rows) {
            ids.push_back(row[0].AsInt());
        }
        return ids;
    }

    test::TempInstallation install;
};

TEST_F(RecordExportTest, PagesByOffsetAndAfterAKey) {
    ResultRecords records(MakeDb("pages.mdb", {"a", "b", "c", "d", "e"}), install.AppPath());
    EXPECT_EQ(records.Count(), 5);
    EXPECT_EQ(Ids(records.Page({}, 3, 10)), (std::vector<std::int64_t>{4, 5}));
    EXPECT_EQ(Ids(records.Page({}, 5, 10)), std::vector<std::int64_t>{});
    EXPECT_EQ(Ids(records.PageAfter({}, 2, 2)), (std::vector<std::int64_t>{3, 4}));
    EXPECT_EQ(Ids(records.PageAfter({"", 0, true}, 2, 2)), (std::vector<std::int64_t>{1}));
    EXPECT_THROW(records.PageAfter({"a", 0, false}, 2, 2), DbError);
    EXPECT_FALSE(records.Record(9));
    EXPECT_EQ(records.Record(2)->at(1).AsText(), "b");
}

TEST_F(RecordExportTest, NeighboursStopAtTheViewsEnds) {
    ResultRecords records(MakeDb("steps.mdb", {"ka", "x", "kb", "kc"}), install.AppPath());
    const RecordView view{"k", 0, false};
    EXPECT_EQ(records.Neighbour(view, 1, true), 3);
    EXPECT_EQ(records.Neighbour(view, 3, false), 1);
    EXPECT_EQ(records.Neighbour(view, 1, false), std::nullopt);
    EXPECT_EQ(records.Neighbour(view, 4, true), std::nullopt);
    EXPECT_EQ(records.Neighbour({"k", 1, true}, 3, true), 1); // kc kb ka
    EXPECT_EQ(records.Neighbour({"k", 1, true}, 9, true), std::nullopt);
}

TEST_F(RecordExportTest, MissingTableThrows) {
    const std::string path = install.DataFile("nodata.mdb");
    std::ofstream(path).close();
    EXPECT_THROW(ResultRecords(path, install.AppPath()), DbError);
}

TEST_F(RecordExportTest, FilesOfEveryFormat) {
    ResultRecords records(MakeDb("all.mdb", {"中,文", "two\nlines"}), install.AppPath());
    const auto out = install.Dir() / "out";
    std::filesystem::create_directories(out);
    ASSERT_TRUE(RecordExport::ToFile(records, ExportFormat::Csv, (out / "a.csv").string()));
    EXPECT_EQ(Read(out / "a.csv"),
              "\xEF\xBB\xBFID,标题1,内容2\r\n1,\"中,文\",c1\r\n2,\"two\nlines\",c2\r\n");
    ASSERT_TRUE(RecordExport::ToFile(records, ExportFormat::JsonLines, (out / "a.jsonl").string()));
    EXPECT_EQ(Read(out / "a.jsonl"), "{\"ID\":1,\"标题1\":\"中,文\",\"内容2\":\"c1\"}\n"
                                     "{\"ID\":2,\"标题1\":\"two\\nlines\",\"内容2\":\"c2\"}\n");
    ASSERT_TRUE(RecordExport::ToFile(records, ExportFormat::Xlsx, (out / "a.xlsx").string()));
    EXPECT_TRUE(Read(out / "a.xlsx").starts_with("PK"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 3);
}

TEST_F(RecordExportTest, CancelledExportKeepsWhatWasThere) {
    std::vector<std::string> titles(3 * RecordExport::ProgressStep, "t");
    ResultRecords records(MakeDb("cancel.mdb", titles), install.AppPath());
    for (const ExportFormat format : {ExportFormat::Csv, ExportFormat::Xlsx}) {
        const auto file = install.Dir() / "kept.out";
        std::ofstream(file) << "older";
        std::int64_t calls = 0;
        const bool done = RecordExport::ToFile(
            records, format, file.string(), [&calls](std::int64_t done, std::int64_t total) {
                EXPECT_EQ(total, 3 * RecordExport::ProgressStep);
                EXPECT_EQ(done, calls * RecordExport::ProgressStep);
                return ++calls < 2;
            });
        EXPECT_FALSE(done);
        EXPECT_EQ(Read(file), "older");
        EXPECT_FALSE(std::filesystem::exists(RecordExport::PartFile(file.string())));
    }
}

TEST_F(RecordExportTest, UnwritableFolderThrowsAndLeavesNothing) {
    ResultRecords records(MakeDb("fail.mdb", {"a"}), install.AppPath());
    const auto file = install.Dir() / "no such folder" / "a.csv";
    EXPECT_THROW(RecordExport::ToFile(records, ExportFormat::Csv, file.string()),
                 std::runtime_error);
    EXPECT_THROW(RecordExport::ToStream(records, ExportFormat::Xlsx, std::cout),
                 std::invalid_argument);
}

TEST(RecordXlsxWriterTest, CellsAreCutAtExcelsLimitInUtf16Units) {
    const std::size_t max = RecordXlsxWriter::MaxCellChars;
    const std::string ascii(max + 1, 'a');
    EXPECT_EQ(RecordXlsxWriter::CellText(ascii).size(), max);
    EXPECT_EQ(RecordXlsxWriter::CellText(ascii.substr(0, max)).size(), max);
    std::string chinese;
    for (std::size_t i = 0; i < max + 1; ++i) {
        chinese += "中";
    }
    EXPECT_EQ(RecordXlsxWriter::CellText(chinese).size(), 3 * max);
    // A character outside the basic plane takes two units: it does not fit into the last one.
    const std::string astral = std::string(max - 1, 'a') + "\xF0\x9F\x98\x80";
    EXPECT_EQ(RecordXlsxWriter::CellText(astral).size(), max - 1);
}

TEST_F(RecordExportTest, FiguresAreReadAgainOnlyWhenTheFileChanged) {
    const std::string path = MakeDb("Task_7.mdb", {"a"});
    auto mainDb = install.ConnectMain();
    mainDb->Execute("Drop Table if exists taskfigures"); // a main database of an older installation
    int reads = 0;
    const auto read = [&reads] {
        ++reads;
        return TaskFigureCache::Figures{reads, "50.00"};
    };
    EXPECT_EQ(TaskFigureCache(*mainDb).Get("7", path, read).records, 1);
    EXPECT_EQ(TaskFigureCache(*mainDb).Get("7", path, read).records, 1);
    EXPECT_EQ(reads, 1);
    install.Connect(path)->Execute("Insert Into data([标题1]) Values ('b')");
    const TaskFigureCache::Figures changed = TaskFigureCache(*mainDb).Get("7", path, read);
    EXPECT_EQ(changed.records, 2);
    EXPECT_EQ(changed.progress, "50.00");
    EXPECT_EQ(TaskFigureCache::FileStamp(install.DataFile("Task_8.mdb")), "");
}

} // namespace
} // namespace tarvik
