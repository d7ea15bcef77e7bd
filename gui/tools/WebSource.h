// The page source viewer: a page exactly as the workers receive it, downloaded or rendered by
// the browser, to find a rule's markers.
#pragma once

#include "PageSourceLoader.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace tarvik {

class TWebSourceFrm final : public QDialog {
    Q_OBJECT

public:
    explicit TWebSourceFrm(QWidget* parent = nullptr);

private:
    // Starts reading the page on the loader's thread; the window stays usable meanwhile and
    // shows the page when it came (a newer click replaces the reading).
    void SpeedButton1Click();
    void ShowPage(const PageSourceLoader::Result& result);
    // 取消: the page awaited is given up, the text shown stays.
    void CancelClick();
    // The busy bar and 取消 are shown while a page is awaited.
    void SetBusy(bool busy);
    // The encoding and header options apply to the downloaded source only.
    void SourceKindChanged();

    PageSourceLoader m_loader;
    QLineEdit* m_url = nullptr;
    QLabel* m_state = nullptr;
    QProgressBar* m_busy = nullptr;
    QPushButton* m_cancel = nullptr;
    QPlainTextEdit* m_memo1 = nullptr;
    QRadioButton* m_fetched = nullptr;
    QRadioButton* m_rendered = nullptr;
    QRadioButton* m_r1 = nullptr;
    QRadioButton* m_r2 = nullptr;
    QCheckBox* m_c2 = nullptr;
    // The options of the reading whose page is awaited.
    bool m_headersAsked = false;
    int m_charsetAsked = 0;
};

} // namespace tarvik
