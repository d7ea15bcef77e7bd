// Starts the program on an installation and saves a picture of the options dialog with refused
// values: the one the options file holds and one typed, each with its reason beside it.
#include "StartUp.h"
#include "TMainFrm.h"
#include "TarvikApplication.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {
constexpr int SettleMs = 400;
} // namespace

int main(int argc, char** argv) {
    tarvik::TarvikApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: tarvik_option_shots APP_DIR OPTIONS.png\n");
        return 2;
    }
    tarvik::StartUp startUp;
    if (!startUp.Run(QString::fromLocal8Bit(argv[1]))) {
        return 1;
    }
    tarvik::TMainFrm* main = startUp.MainFrm();
    QTest::qWait(SettleMs);
    bool saved = false;
    const QString file = QString::fromLocal8Bit(argv[2]);
    QTimer::singleShot(SettleMs, qApp, [&saved, file] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr) {
            return;
        }
        if (auto* tasks = dialog->findChild<QLineEdit*>(QStringLiteral("maxTasks"))) {
            tasks->setText(QStringLiteral("100000"));
        }
        QTest::qWait(SettleMs);
        saved = QGuiApplication::primaryScreen()->grabWindow(0).save(file);
        dialog->close();
    });
    main->findChild<QAction*>(QStringLiteral("O2"))
        ->trigger(); // a menu entry without a tool button
    main->close();
    return saved ? 0 : 1;
}
