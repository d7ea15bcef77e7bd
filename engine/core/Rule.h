// The in-memory rule item and the rule list that a task carries and its workers walk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvik {

// Rule type codes as stored in rules.rType.
namespace RuleType {
constexpr std::int32_t None = -1; // only the task editor's root node; never stored
constexpr std::int32_t Data = 0;
constexpr std::int32_t Page = 1;
constexpr std::int32_t Fixed = 2;
constexpr std::int32_t Key = 3; // a data rule marked as the key field
} // namespace RuleType

struct RlTNode {
    std::int32_t rType = RuleType::Data;
    std::string rName;
    std::string rlBegin;
    std::string rlEnd;
    std::string bExt;
    std::string eExt;
    std::string dHtml;
    std::string kHtml;
    std::string repChar;
    std::string repText; // still encoded
    bool bUrl = false;
    bool bThunder = false;
    // Two cleaning steps beyond the tag lists, both off for every rule made before them.
    bool bEntity = false; // decode HTML character references once the tags are gone
    bool bTrim = false;   // tidy blanks and drop empty lines
    // How the rule cuts: begin/end markers (the default of every older rule), CSS or XPath.
    std::int32_t rlSelType = 0;
    std::string rlSelector;
    std::string value;    // the value the rule produced last
    std::string fid;      // parent rule id in decimal, "0" at the top level
};

class TRule final {
public:
    explicit TRule(RlTNode node) : m_node(std::move(node)) {}
    RlTNode& Node() { return m_node; }
    const RlTNode& Node() const { return m_node; }

private:
    RlTNode m_node;
};

// Rule id text -> owned rule, in depth-first pre-order of the rule tree.
class RuleList final {
public:
    RuleList() = default;
    RuleList(RuleList&&) noexcept = default;
    RuleList& operator=(RuleList&&) noexcept = default;

    void Append(std::string id, std::unique_ptr<TRule> rule);
    int Count() const { return static_cast<int>(m_items.size()); }
    bool Empty() const { return m_items.empty(); }
    const std::string& Id(int index) const { return m_items[index].first; }
    TRule& Rule(int index) { return *m_items[index].second; }
    const TRule& Rule(int index) const { return *m_items[index].second; }
    void Clear() { m_items.clear(); }

    // A deep copy, so that a worker owns value slots of its own.
    RuleList Clone() const;
    // Empties every value before a record starts.
    void ClearValues();

private:
    std::vector<std::pair<std::string, std::unique_ptr<TRule>>> m_items;
};

} // namespace tarvik
