// The look of selected rows in the window's lists.
#pragma once

class QWidget;

namespace tarvik {

// Selected rows keep their highlight when the view loses focus, so the task list and the
// category tree still show what the commands act on.
void KeepSelectionVisible(QWidget& view);

} // namespace tarvik
