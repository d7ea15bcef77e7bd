// The definition transfer: one task row and its whole rule tree copied from one database to
// another (or within one) with every id renumbered, and the id list of a category subtree.
#pragma once

#include <string>

namespace tarvik {

class DbConnection;

class Conns final {
public:
    // Copies the task srcTaskId (the first task of the source when empty) with its rules. With
    // newId the destination row gets a new id, which the rules receive as `tid`; without it the
    // rules' `tid` stays unset. The task's
    // `taskopts` rows go along under the new row's id. newName, when not empty, replaces the name.
    // The whole transfer is one transaction on the destination: a failure leaves it as it was.
    // Returns the new task's id in decimal (empty without newId).
    static std::string CopyTask(DbConnection& source, DbConnection& destination, bool newId,
                                const std::string& newName, const std::string& srcTaskId);
    // Copies the rules below oldParent, depth-first, each before its subtree, under newParent.
    static void CopyRuleTree(DbConnection& source, DbConnection& destination,
                             const std::string& newParent, const std::string& oldParent,
                             const std::string& newTaskId, const std::string& oldTaskId);
    // prefix + id + "," followed by the ids of every category below it, each with its comma:
    // "0,3,7,5," for 0 with children 3 (child 7) and 5.
    static std::string CategoryIdList(DbConnection& connection, const std::string& prefix, int id);
};

} // namespace tarvik
