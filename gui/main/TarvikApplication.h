// The application object: a database or other error that no handler caught is shown in a message
// box, and the program goes on.
#pragma once

#include "QtTextFallback.h"

#include <QApplication>
#include <QTranslator>

namespace tarvik {

class TarvikApplication final : public QApplication {
    Q_OBJECT
public:
    TarvikApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    // Qt's own dialogs (file dialogs, message box buttons) in simplified Chinese.
    QTranslator m_qtTranslator;
    // The texts Qt 6 asks for under a context the translation does not have yet.
    QtTextFallback m_qtFallback{m_qtTranslator};
};

} // namespace tarvik
