// The five pictures of the rule tree, drawn here: the root, a data rule, a page rule, a
// fixed-value rule and the key field, indexed by rule type + 1.
#pragma once

#include <QIcon>

namespace tarvik {

class RuleNodeImages final {
public:
    static constexpr int Count = 5;
    static constexpr int Size = 16;

    // The picture for an image index 0..4; an empty icon for any other index.
    static QIcon Image(int index);
};

} // namespace tarvik
