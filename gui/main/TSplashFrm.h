// The splash window shown from start-up until the main window first comes up.
#pragma once

#include <QWidget>

class QLabel;

namespace tarvik {

class TSplashFrm final : public QWidget {
    Q_OBJECT
public:
    explicit TSplashFrm(QWidget* parent = nullptr);
    // Changes the status line and repaints at once: the message loop may not run before the next
    // step.
    void SetStatus(const QString& text);
    QString Status() const;

private:
    QLabel* m_status = nullptr;
};

} // namespace tarvik
