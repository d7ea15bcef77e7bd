// Category choices read level by level from the category table.
#include "CategoryChoices.h"

#include "DbConnection.h"
#include "SqlDialect.h"

#include <QComboBox>

#include <utility>
#include <vector>

namespace tarvik {

void CategoryChoices::Load(DbConnection& connection, QComboBox& names, QComboBox& ids,
                           const QString& prefix, const std::string& parentId,
                           const std::string& excludedId) {
    // The rows are read before descending, so that no query stays open across the recursion.
    std::vector<std::pair<std::string, QString>> rows;
    {
        const auto query = connection.OpenQuery("Select * From category where fid = " +
                                                SqlDialect::IdText(parentId));
        for (; !query->Eof(); query->Next()) {
            rows.emplace_back(query->Text("id"), QString::fromStdString(query->Text("name")));
        }
    }
    for (const auto& [id, name] : rows) {
        if (id == excludedId) {
            continue;
        }
        const QString text = prefix + name;
        names.addItem(text);
        ids.addItem(QString::fromStdString(id));
        Load(connection, names, ids, text + QStringLiteral(" -> "), id, excludedId);
    }
}

bool CategoryChoices::Select(QComboBox& names, QComboBox& ids, const QString& idText) {
    const int index = ids.findText(idText);
    names.setCurrentIndex(index);
    ids.setCurrentIndex(index);
    return index >= 0;
}

} // namespace tarvik
