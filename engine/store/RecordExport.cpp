// The export loop: one reading of `data` in key order, each row handed to the format's writer.
#include "RecordExport.h"

#include "AppSettings.h"
#include "FileFailure.h"
#include "FileSync.h"
#include "RecordCsvWriter.h"
#include "RecordJsonWriter.h"
#include "RecordXlsxWriter.h"
#include "ResultRecords.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace tarvik {
namespace {
// Only ToFile writes the byte order mark, and only to CSV files; ToStream never writes it.
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr const char* PartSuffix = ".part";
// Stream buffer of a written file: large writes, few system calls.
constexpr std::size_t FileBufferBytes = 1 << 20;

// Header and rows into writer; false when progress cancelled.
bool Pump(ResultRecords& records, RecordWriter& writer, const RecordExport::Progress& progress) {
    writer.Header(records.Columns());
    // Count costs a query, so it is asked only when someone listens; total stays 0 when no one
    // does.
    const std::int64_t total = progress ? records.Count() : 0;
    std::int64_t done = 0;
    // Progress is told 0 before the first row. If it answers false there, no row is read, but the
    // header has already been written.
    bool going = !progress || progress(0, total);
    if (going) {
        records.ReadAll([&](const std::vector<DbValue>& row) {
            writer.Row(row);
            // With ProgressStep 2048, progress is called after rows 2048, 4096 and so on. Its
            // false becomes the callback's return, which ends ReadAll.
            if (++done % RecordExport::ProgressStep == 0 && progress) {
                going = progress(done, total);
            }
            return going;
        });
    }
    // A last call reports the exact count. For 5000 rows the calls are 0, 2048, 4096 and then
    // 5000.
    if (going && progress) {
        going = progress(done, total);
    }
    return going;
}

// Removes the part file unless it was renamed.
class PartFileGuard final {
public:
    explicit PartFileGuard(std::filesystem::path path) : m_path(std::move(path)) {}
    // The part file is removed on every exit. After a successful rename that name no longer
    // exists, so the removal fails quietly into ignored.
    ~PartFileGuard() {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    PartFileGuard(const PartFileGuard&) = delete;
    PartFileGuard& operator=(const PartFileGuard&) = delete;

private:
    std::filesystem::path m_path;
};
} // namespace

std::optional<ExportFormat> RecordExport::ParseFormat(std::string_view name) {
    if (name == "csv") {
        return ExportFormat::Csv;
    }
    if (name == "jsonl") {
        return ExportFormat::JsonLines;
    }
    if (name == "xlsx") {
        return ExportFormat::Xlsx;
    }
    return std::nullopt;
}

std::string RecordExport::PartFile(const std::string& file) {
    return file + PartSuffix;
}

bool RecordExport::ToFile(ResultRecords& records, ExportFormat format, const std::string& file,
                          const Progress& progress, const Note& note) {
    const std::filesystem::path target = AppSettings::NativePath(file);
    const std::filesystem::path part = AppSettings::NativePath(PartFile(file));
    // The guard is made before anything is written, so a cancel or an exception at any later step
    // removes the part file.
    PartFileGuard guard(part);
    bool complete = false;
    if (format == ExportFormat::Xlsx) {
        // The workbook is written to the part file, and its temporary files go to the target's
        // folder.
        RecordXlsxWriter writer(part.string(), target.parent_path().string(), note);
        complete = Pump(records, writer, progress);
        if (complete) {
            writer.Finish();
        }
    } else {
        // The buffer is declared before out, so it outlives the stream. pubsetbuf is called before
        // open so that the stream uses it.
        std::vector<char> buffer(FileBufferBytes);
        std::ofstream out;
        out.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // errno is cleared so that a failed open reports its own cause and not one left over from
        // earlier.
        errno = 0;
        out.open(part, std::ios::binary | std::ios::trunc);
        if (!out) {
            throw FileFailure::Error("Cannot create file", errno, file);
        }
        std::unique_ptr<RecordWriter> writer;
        if (format == ExportFormat::Csv) {
            out << Utf8Bom;
            writer = std::make_unique<RecordCsvWriter>(out);
        } else {
            writer = std::make_unique<RecordJsonWriter>(out);
        }
        complete = Pump(records, *writer, progress);
        // Finish and close run even when cancelled, so the file is flushed and closed before the
        // guard removes it.
        writer->Finish();
        out.close();
        // A failed close means buffered bytes may not have reached the file, so the export fails
        // instead of renaming a short file.
        if (!out) {
            throw std::runtime_error("Cannot write file \"" + file + "\"");
        }
    }
    if (!complete) {
        return false;
    }
    std::error_code error;
    // Only a complete part file reaches this point and is renamed.
    FileSync::Rename(part, target, error); // whole before it takes the name, and lasting
    if (error) {
        throw std::system_error(error, "Cannot write file \"" + file + "\"");
    }
    return true;
}

void RecordExport::ToStream(ResultRecords& records, ExportFormat format, std::ostream& out) {
    if (format == ExportFormat::Xlsx) {
        throw std::invalid_argument("an Excel workbook needs a file");
    }
    // Both writers are made and only one is used; each only holds a reference to out.
    RecordCsvWriter csv(out);
    RecordJsonWriter json(out);
    RecordWriter& writer = format == ExportFormat::Csv ? static_cast<RecordWriter&>(csv) : json;
    // With no progress callback, Pump never cancels, so its result is not needed.
    Pump(records, writer, {});
    writer.Finish();
}

} // namespace tarvik
