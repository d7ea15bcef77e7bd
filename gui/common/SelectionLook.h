// The look of selected rows in the windows' lists and trees.
#pragma once

class QWidget;

namespace tarvik {

// Selected rows keep their highlight when the view loses focus, so the task list, the category
// tree and the task editor's rule tree still show what the commands act on.
void KeepSelectionVisible(QWidget& view);

} // namespace tarvik
