// The `category` table: the levels of the category tree that the tree and the editors' category
// lists read, and the writing and deletion of categories.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvik {

class DbConnection;

// One row of the table, its name in UTF-8.
struct Category {
    std::int64_t id = 0;
    std::string name;
};

class Categories final {
public:
    // The categories directly below parentId ("0" for the top level), in the order the
    // database returns them.
    static std::vector<Category> Children(DbConnection& connection, const std::string& parentId);
    static bool Exists(DbConnection& connection, const std::string& id);
    // Gives the category id its name and parent; inserts a new category when no row has that id
    // (a new one is asked for with "-1").
    static void Store(DbConnection& connection, const std::string& id, const std::string& name,
                      std::int64_t parentId);
    // Deletes the category with every category below it; their tasks move to the top level.
    static void DeleteSubtree(DbConnection& connection, int id);
};

} // namespace tarvik
