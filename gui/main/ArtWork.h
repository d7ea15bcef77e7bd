// Every picture of the desktop program, drawn in code: application icon, tool bar glyphs, tree and
// task-state pictures, the splash picture and the about box logo.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace tarvik {

class ArtWork final {
public:
    enum class Glyph {
        NewTask,
        Start,
        Pause,
        Delete,
        WebSource,
        UrlCode,
        Base64,
        Help,
        Open,
        Save,
        Update
    };

    static QIcon AppIcon();
    // The application icon drawn at size x size, also exported for the desktop's icon theme.
    static QPixmap AppIconPixmap(int size);
    // 32x32 glyph for the large tool bar and the menus.
    static QIcon ToolGlyph(Glyph glyph);
    // 20x20: 0 the root, 1 "所有任务" and every category, 2 the recycle bin.
    static QPixmap TreePicture(int index);
    // 18x18, indexed by the task state: 0 running, 1 stopped, 2 complete, 3 waiting.
    static QPixmap TaskStatePicture(int status);
    // 480x360, the splash window's picture.
    static QImage SplashPicture();
    // 64x64, the about box logo.
    static QPixmap Logo();
};

} // namespace tarvik
