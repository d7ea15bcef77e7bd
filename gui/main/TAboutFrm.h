// The about box: logo, product line and version, the maker's home page and support mail.
#pragma once

#include <QDialog>

class QLabel;

namespace tarvik {

class TAboutFrm final : public QDialog {
    Q_OBJECT
public:
    explicit TAboutFrm(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_goWeb = nullptr;
    QLabel* m_goEmail = nullptr;
    QLabel* m_close = nullptr;
};

} // namespace tarvik
