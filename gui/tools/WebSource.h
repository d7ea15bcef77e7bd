// The page source viewer: a page exactly as the workers receive it, to find a rule's markers.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace tarvik {

class TWebSourceFrm final : public QDialog {
    Q_OBJECT

public:
    explicit TWebSourceFrm(QWidget* parent = nullptr);

private:
    // The fetch runs on the window thread: the window waits until the page has been read.
    void SpeedButton1Click();

    QLineEdit* m_url = nullptr;
    QPlainTextEdit* m_memo1 = nullptr;
    QRadioButton* m_r1 = nullptr;
    QCheckBox* m_c2 = nullptr;
};

} // namespace tarvik
