// The category choices of the task and category editors: a list of "prefix -> name" texts in
// depth-first order beside a hidden list of the ids in the same positions.
#pragma once

#include <QString>

#include <string>

class QComboBox;

namespace tarvik {

class DbConnection;

class CategoryChoices final {
public:
    // Appends the categories below parentId, each as prefix + name followed by its own subtree
    // (prefixed with its text + " -> "); children in the order the database returns them. The
    // category excludedId (as text) is left out with everything below it.
    static void Load(DbConnection& connection, QComboBox& names, QComboBox& ids,
                     const QString& prefix, const std::string& parentId,
                     const std::string& excludedId = {});
    // Selects in both lists the position of idText in ids; returns false (nothing selected)
    // when it is not there.
    static bool Select(QComboBox& names, QComboBox& ids, const QString& idText);
};

} // namespace tarvik
