// Address row on top, the text in the middle, encoding and header options in a bar below.
#include "WebSource.h"

#include "CodePage.h"
#include "PageFetcher.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

TWebSourceFrm::TWebSourceFrm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TWebSourceFrm"));
    setWindowTitle(QStringLiteral("查看网页源码"));
    setModal(false);
    resize(640, 480);

    auto* urlPan = new QWidget(this);
    urlPan->setObjectName(QStringLiteral("UrlPan"));
    auto* urlRow = new QHBoxLayout(urlPan);
    urlRow->setContentsMargins(3, 3, 3, 3);
    auto* label = new QLabel(QStringLiteral("网址："), urlPan);
    label->setObjectName(QStringLiteral("Label1"));
    m_url = new QLineEdit(QStringLiteral("http://"), urlPan);
    m_url->setObjectName(QStringLiteral("Url"));
    auto* view = new QToolButton(urlPan);
    view->setObjectName(QStringLiteral("SpeedButton1"));
    view->setText(QStringLiteral("查看"));
    view->setAutoRaise(true);
    urlRow->addWidget(label);
    urlRow->addWidget(m_url, 1);
    urlRow->addWidget(view);

    m_memo1 = new QPlainTextEdit(this);
    m_memo1->setObjectName(QStringLiteral("Memo1"));
    m_memo1->setReadOnly(true);
    m_memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* bar = new QHBoxLayout();
    m_r1 = new QRadioButton(QStringLiteral("Ansi编码"), this);
    m_r1->setObjectName(QStringLiteral("R1"));
    m_r1->setChecked(true);
    auto* r2 = new QRadioButton(QStringLiteral("UTF-8编码"), this);
    r2->setObjectName(QStringLiteral("R2"));
    auto* c1 = new QCheckBox(QStringLiteral("自动换行"), this);
    c1->setObjectName(QStringLiteral("C1"));
    m_c2 = new QCheckBox(QStringLiteral("查看信息头"), this);
    m_c2->setObjectName(QStringLiteral("C2"));
    bar->addWidget(m_r1);
    bar->addWidget(r2);
    bar->addWidget(c1);
    bar->addWidget(m_c2);
    bar->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(urlPan);
    layout->addWidget(m_memo1, 1);
    layout->addLayout(bar);

    connect(view, &QToolButton::clicked, this, &TWebSourceFrm::SpeedButton1Click);
    connect(m_url, &QLineEdit::returnPressed, this, &TWebSourceFrm::SpeedButton1Click);
    connect(m_r1, &QRadioButton::clicked, this, &TWebSourceFrm::SpeedButton1Click);
    connect(r2, &QRadioButton::clicked, this, &TWebSourceFrm::SpeedButton1Click);
    connect(m_c2, &QCheckBox::clicked, this, &TWebSourceFrm::SpeedButton1Click);
    connect(c1, &QCheckBox::toggled, this, [this](bool wrap) {
        m_memo1->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        m_memo1->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff
                                                   : Qt::ScrollBarAlwaysOn);
    });
}

void TWebSourceFrm::SpeedButton1Click() {
    const std::string url = Utf8ToGb18030(m_url->text().toStdString());
    const int charset = m_r1->isChecked() ? 0 : 1;
    const std::string page = FetchPage(url, charset, m_c2->isChecked());
    m_memo1->setPlainText(QString::fromStdString(Gb18030ToUtf8(page)));
}

} // namespace tarvik
