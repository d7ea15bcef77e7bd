// The rule list owns its items; a worker walks a deep copy of its own.
#include "Rule.h"

namespace tarvik {

void RuleList::Append(std::string id, std::unique_ptr<TRule> rule) {
    m_items.emplace_back(std::move(id), std::move(rule));
}

RuleList RuleList::Clone() const {
    RuleList copy;
    copy.m_items.reserve(m_items.size());
    for (const auto& [id, rule] : m_items) {
        copy.m_items.emplace_back(id, std::make_unique<TRule>(rule->Node()));
    }
    return copy;
}

void RuleList::ClearValues() {
    for (auto& item : m_items) {
        item.second->Node().value.clear();
    }
}

} // namespace tarvik
