// Direct merge over the database layer; the destination query is opened empty, only to append.
#include "TableMerge.h"

#include "AppSettings.h"
#include "DbConnection.h"
#include "DbError.h"
#include "SqlDialect.h"
#include "TaskFiles.h"
#include "TaskRunLock.h"

namespace tarvik {
namespace {

// The returned pointer owns the opened connection. A failure to open propagates from Open as it is
// thrown.
std::unique_ptr<DbConnection> OpenFile(const std::string& file) {
    auto connection = DbConnection::Create(TaskFiles::FileConnectionText(file));
    connection->Open();
    return connection;
}

} // namespace

std::vector<std::string> TableMerge::TableNames(const std::string& file) {
    // Each listing opens its own connection, which closes when the temporary pointer is destroyed
    // at the end of the statement.
    return OpenFile(file)->TableNames();
}

std::vector<std::string> TableMerge::ColumnNames(const std::string& file,
                                                 const std::string& table) {
    return OpenFile(file)->ColumnNames(table);
}

// Columns are joined with commas, each quoted. "where 1" selects every row, while "where 0"
// selects none: it gives a query with the destination's column layout and no rows, ready for
// Append.
std::string TableMerge::SelectStatement(const MergeSide& side, bool withRows) {
    std::string list;
    for (const std::string& column : side.columns) {
        list += (list.empty() ? "" : ",") + SqlDialect::QuoteIdentifier(column);
    }
    return "Select " + list + " From " + SqlDialect::QuoteIdentifier(side.table) +
           (withRows ? " where 1" : " where 0");
}

std::string TableMerge::FileName(const std::string& path) {
    return AppSettings::NativePath(path).filename().string();
}

void TableMerge::CheckPairing(const MergeSide& source, const MergeSide& destination) {
    // Two empty lists also throw, so a merge always pairs at least one column.
    if (source.columns.size() != destination.columns.size() || source.columns.empty()) {
        throw DbError("源字段和目标字段的数目不一致");
    }
}

int TableMerge::Run(const MergeSide& source, const MergeSide& destination) {
    CheckPairing(source, destination);
    // Not into a task's database that a run (of any process) is writing to.
    long holder = 0;
    // When Take returns null, holder receives the other process's id for the message. The lock is
    // held until Run returns or throws, and its pointer releases it.
    const std::unique_ptr<TaskRunLock> runLock = TaskRunLock::Take(destination.file, &holder);
    if (!runLock) {
        throw DbError("目标数据库正在由另一个进程（进程号 " + std::to_string(holder) +
                      "）运行的任务写入，请等任务结束后再合并");
    }
    const auto sourceDb = OpenFile(source.file);
    const auto destDb = OpenFile(destination.file);
    const auto adoqs = sourceDb->OpenQuery(SelectStatement(source, true));
    const auto adoqd = destDb->OpenQuery(SelectStatement(destination, false));
    // The count is taken from the source; CheckPairing has already made it equal to the
    // destination's.
    const int columns = static_cast<int>(source.columns.size());
    int appended = 0;
    destDb->BeginTransaction();
    try {
        for (; !adoqs->Eof(); adoqs->Next()) {
            adoqd->Append();
            for (int i = 0; i < columns; ++i) {
                // Every value is passed as text, so the destination column's own type decides how
                // the text is stored.
                adoqd->SetField(i, DbValue(adoqs->Field(i).AsText()));
            }
            adoqd->Post();
            ++appended;
        }
    } catch (...) {
        // Committing here keeps the rows already posted. A failing commit is swallowed so that the
        // rethrow carries the first exception.
        try {
            destDb->Commit();
        } catch (const DbError&) {
            // The engine already rolled the transaction back; the first error is the one to show.
        }
        throw;
    }
    destDb->Commit();
    return appended;
}

} // namespace tarvik
