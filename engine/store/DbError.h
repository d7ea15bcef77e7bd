// The one exception type of the database layer: a statement, a file or a value that failed,
// and, when the disk under a file is what failed, which fault and in which folder. what() is the
// engine's own text; Cause(), where known, says in Chinese what happened to which file or server.
#pragma once

#include "ExplainedError.h"
#include "StorageFault.h"

#include <string>

namespace tarvik {

class DbError : public ExplainedError {
public:
    explicit DbError(const std::string& what, std::string cause = {})
        : ExplainedError(what, std::move(cause)) {}
    DbError(const std::string& what, StorageFaultKind fault, std::string folder,
            std::string cause = {})
        : ExplainedError(what, std::move(cause)), m_fault(fault), m_folder(std::move(folder)) {}

    // None unless the disk failed: full, read-only, an I/O error or a failed sync.
    StorageFaultKind Fault() const { return m_fault; }
    // The folder of the file whose disk failed.
    const std::string& Folder() const { return m_folder; }

private:
    StorageFaultKind m_fault = StorageFaultKind::None;
    std::string m_folder;
};

} // namespace tarvik
