// Answers to the windows a step opens in an event loop of their own (modal dialogs, message
// boxes, popup menus): the test says which window and what to do with it before the step.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tarvik::test {

using WindowFinder = std::function<QWidget*()>;
using WindowAct = std::function<void(QWidget&)>;

// The active modal window if it inherits className (as its meta-object names it, such as
// "tarvik::TOptionFrm") and is not `except`.
WindowFinder ModalWindow(const char* className = "QWidget", const QWidget* except = nullptr);
// The open popup menu of this object name.
WindowFinder PopupWindow(const QString& objectName);

// Once find() gives a visible window, act runs on it from the event loop that is running then.
// Call before the step that opens the window. When none came up within ten seconds, missed runs
// instead.
void WhenShown(WindowFinder find, WindowAct act, std::function<void()> missed = {});

// Runs action, which opens a modal window of className, and handle on that window once it is up;
// fails the test when none came up (a window of another class is then closed).
void WhileModal(const char* className, const WindowAct& handle,
                const std::function<void()>& action);

} // namespace tarvik::test
