// Category choices read level by level from the category table.
#include "CategoryChoices.h"

#include "Categories.h"

#include <QComboBox>

namespace tarvik {

void CategoryChoices::Load(DbConnection& connection, QComboBox& names, QComboBox& ids,
                           const QString& prefix, const std::string& parentId,
                           const std::string& excludedId) {
    // The level is read whole before descending, so that no query stays open across the
    // recursion.
    for (const Category& category : Categories::Children(connection, parentId)) {
        const std::string id = std::to_string(category.id);
        if (id == excludedId) {
            continue;
        }
        const QString text = prefix + QString::fromStdString(category.name);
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
