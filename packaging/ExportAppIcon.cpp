// Build-time exporter: writes the program's own drawn icon as PNG files of the hicolor theme,
// OUTPUT_DIR/<size>x<size>/apps/<name>.png, under the offscreen platform.
#include "ArtWork.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

// Each SIZE argument gives one square PNG, named NAME.png in the SIZE x SIZE apps folder under
// OUTPUT_DIR; the exit status is 2 for wrong usage and 1 for a file that cannot be written.
int main(int argc, char** argv) {
    // This is set before QApplication is made, so the icon is drawn without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        std::fputs("Usage: tarvik_icon_export OUTPUT_DIR NAME SIZE...\n", stderr);
        return 2;
    }
    const QDir output(args[1]);
    for (qsizetype i = 3; i < args.size(); ++i) {
        // toInt gives 0 for text that is not a number, so such an argument fails the size check
        // below like a negative one.
        const int size = args[i].toInt();
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString file =
            output.filePath(folder + QLatin1Char('/') + args[2] + QStringLiteral(".png"));
        // The first size that fails ends the run, and the files already written for earlier sizes
        // stay.
        if (size <= 0 || !output.mkpath(folder) ||
            !tarvik::ArtWork::AppIconPixmap(size).save(file, "PNG")) {
            std::fprintf(stderr, "tarvik_icon_export: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
