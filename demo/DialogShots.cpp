// Starts the program on an installation and saves two pictures of the screen: the message box of
// a task that never ran and the dialog of 打开 (open a task file), both with Qt's Chinese texts.
#include "StartUp.h"
#include "TMainFrm.h"
#include "TarvikApplication.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <functional>

namespace {

constexpr int SettleMs = 400;

// Runs command, which opens a modal window, saves the screen once it is up and closes it.
bool ShootModal(const std::function<void()>& command, const QString& file) {
    bool saved = false;
    QTimer::singleShot(SettleMs, qApp, [&saved, file] {
        QWidget* modal = QApplication::activeModalWidget();
        saved = modal != nullptr && QGuiApplication::primaryScreen()->grabWindow(0).save(file);
        if (modal != nullptr) {
            modal->close();
        }
    });
    command();
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    tarvik::TarvikApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: tarvik_dialog_shots APP_DIR MESSAGE_BOX.png FILE_DIALOG.png\n");
        return 2;
    }
    tarvik::StartUp startUp;
    if (!startUp.Run(QString::fromLocal8Bit(argv[1]))) {
        return 1;
    }
    tarvik::TMainFrm* main = startUp.MainFrm();
    QTest::qWait(SettleMs);
    auto* list = main->findChild<QTreeWidget*>(QStringLiteral("TaskLists"));
    if (list == nullptr || list->topLevelItemCount() == 0) {
        std::fprintf(stderr, "the installation lists no task\n");
        return 1;
    }
    list->topLevelItem(0)->setSelected(true);
    main->UpdateTaskActions();
    const bool box = ShootModal([main] { main->Action(QStringLiteral("viewReport"))->trigger(); },
                                QString::fromLocal8Bit(argv[2]));
    const bool dialog = ShootModal([main] { main->Action(QStringLiteral("Open_Task"))->trigger(); },
                                   QString::fromLocal8Bit(argv[3]));
    main->close();
    return box && dialog ? 0 : 1;
}
