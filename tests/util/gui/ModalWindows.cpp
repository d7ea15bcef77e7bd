// A timer polls from whatever event loop runs until the awaited window is up.
#include "ModalWindows.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace tarvik::test {
namespace {

// Together with GiveUpPolls this gives a window 500 × 20 ms to appear.
constexpr int PollMs = 20;
constexpr int GiveUpPolls = 500; // ten seconds

// The timer that waits for the window; it deletes itself once it acted or gave up.
QPointer<QTimer> Watch(WindowFinder find, WindowAct act, std::function<void()> missed) {
    // The timer is parented to qApp, so its timeouts fire from whichever event loop runs,
    // including a modal window's nested loop.
    auto* timer = new QTimer(qApp);
    timer->setInterval(PollMs);
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, find = std::move(find), act = std::move(act),
                      missed = std::move(missed), polls = 0]() mutable {
                         QWidget* window = find();
                         if (window != nullptr && window->isVisible()) {
                             // Stopping before act keeps a nested loop that act runs from firing
                             // this timer again; deleteLater waits because the timer's own slot is
                             // running.
                             timer->stop();
                             timer->deleteLater();
                             act(*window);
                         } else if (++polls > GiveUpPolls) {
                             timer->stop();
                             timer->deleteLater();
                             if (missed) {
                                 missed();
                             }
                         }
                     });
    timer->start();
    return timer;
}

} // namespace

WindowFinder ModalWindow(const char* className, const QWidget* except) {
    return [className, except]() -> QWidget* {
        // The default className "QWidget" matches any widget, since inherits follows the
        // meta-object's base classes.
        QWidget* modal = QApplication::activeModalWidget();
        return modal != nullptr && modal != except && modal->inherits(className) ? modal : nullptr;
    };
}

WindowFinder PopupWindow(const QString& objectName) {
    return [objectName]() -> QWidget* {
        QWidget* popup = QApplication::activePopupWidget();
        return popup != nullptr && popup->objectName() == objectName ? popup : nullptr;
    };
}

void WhenShown(WindowFinder find, WindowAct act, std::function<void()> missed) {
    Watch(std::move(find), std::move(act), std::move(missed));
}

void WhileModal(const char* className, const WindowAct& handle,
                const std::function<void()>& action) {
    bool handled = false;
    const QPointer<QTimer> watch = Watch(
        ModalWindow(className),
        [&handled, &handle](QWidget& modal) {
            handled = true;
            handle(modal);
        },
        [] {
            // Closing the stray modal window ends the nested loop of action, so the test fails
            // instead of hanging.
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->close();
            }
        });
    action();
    // If the watch already acted or gave up, the QPointer is null and delete does nothing;
    // otherwise this removes a still-waiting timer before the local handled goes away.
    delete watch.data();
    QVERIFY2(handled, className);
}

} // namespace tarvik::test
