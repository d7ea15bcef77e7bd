// Buttons on top, the two pages in the middle and their tabs below. The record's values go into
// the page as they are stored, so a value that holds HTML is rendered on "网页".
#include "Viewer.h"

#include "AppSettings.h"
#include "ConnectionText.h"
#include "DataToolsUi.h"
#include "DbConnection.h"
#include "PageBrowser.h"
#include "WindowLook.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <exception>

namespace tarvik {
namespace {
constexpr int ButtonPanelHeight = 41;
constexpr int ListFontPixels = 12;
const char* const PageStyle =
    "<style>body{font-size: 12px; color: #666666;font-family: 宋体;}</style>";
} // namespace

TViewerFrm::TViewerFrm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TViewerFrm"));
    setWindowTitle(QStringLiteral("查看记录"));
    setFont(WindowLook::SongFont(ListFontPixels));
    resize(640, 480);

    auto* panel2 = new QWidget(this);
    panel2->setObjectName(QStringLiteral("Panel2"));
    panel2->setFixedHeight(ButtonPanelHeight);
    m_pBtn = new QPushButton(QStringLiteral("上一条(&P)"), panel2);
    m_pBtn->setObjectName(QStringLiteral("pBtn"));
    m_nBtn = new QPushButton(QStringLiteral("下一条(&N)"), panel2);
    m_nBtn->setObjectName(QStringLiteral("nBtn"));
    auto* close = new QPushButton(QStringLiteral("关闭(&X)"), panel2);
    close->setObjectName(QStringLiteral("BitBtn1"));
    auto* buttons = new QHBoxLayout(panel2);
    buttons->setContentsMargins(6, 4, 6, 4);
    buttons->addWidget(m_pBtn);
    buttons->addWidget(m_nBtn);
    buttons->addStretch();
    buttons->addWidget(close);

    m_notebook1 = new QStackedWidget(this);
    m_notebook1->setObjectName(QStringLiteral("Notebook1"));
    auto* webPanel = new QFrame(m_notebook1);
    webPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_wb1 = new TPageBrowser(webPanel);
    m_wb1->setObjectName(QStringLiteral("WB1"));
    auto* webLayout = new QVBoxLayout(webPanel);
    webLayout->setContentsMargins(1, 1, 1, 1);
    webLayout->addWidget(m_wb1);
    m_txt1 = new QPlainTextEdit(m_notebook1);
    m_txt1->setObjectName(QStringLiteral("Txt1"));
    m_txt1->setReadOnly(true);
    m_txt1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_notebook1->addWidget(webPanel);
    m_notebook1->addWidget(m_txt1);

    m_tabSet1 = new QTabBar(this);
    m_tabSet1->setObjectName(QStringLiteral("TabSet1"));
    m_tabSet1->setShape(QTabBar::RoundedSouth);
    m_tabSet1->addTab(QStringLiteral("网页"));
    m_tabSet1->addTab(QStringLiteral("文本"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel2);
    layout->addWidget(m_notebook1, 1);
    layout->addWidget(m_tabSet1);

    connect(m_pBtn, &QPushButton::clicked, this, &TViewerFrm::pBtnClick);
    connect(m_nBtn, &QPushButton::clicked, this, &TViewerFrm::nBtnClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_tabSet1, &QTabBar::currentChanged, m_notebook1, &QStackedWidget::setCurrentIndex);
}

TViewerFrm::~TViewerFrm() = default;

void TViewerFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    try {
        FormActivate();
    } catch (const std::exception& error) {
        DataToolsUi::ShowError(this, error);
    }
}

void TViewerFrm::hideEvent(QHideEvent* event) {
    FormClose();
    QDialog::hideEvent(event);
}

void TViewerFrm::FormActivate() {
    FormClose();
    m_conn = DbConnection::Create(
        ConnectionText::Make(m_dbPath.toStdString(), AppSettings::Global().AppPath()));
    m_adoq1 = m_conn->OpenQuery("Select * From data");
    m_position = 0;
    m_bof = true;
    m_eof = m_adoq1->Eof();
    const int idField = m_adoq1->FieldIndex("ID");
    const std::string id = m_recordId.toStdString();
    for (int row = 0; idField >= 0 && !m_adoq1->Eof(); m_adoq1->Next(), ++row) {
        if (m_adoq1->Field(idField).AsText() == id) {
            m_position = row;
            m_bof = false;
            break;
        }
    }
    MoveTo(m_position);
    ShowCurrentRecord();
}

void TViewerFrm::FormClose() {
    m_adoq1.reset();
    m_conn.reset();
}

void TViewerFrm::MoveTo(int position) {
    m_adoq1->First();
    for (int row = 0; row < position; ++row) {
        m_adoq1->Next();
    }
    m_position = position;
}

void TViewerFrm::pBtnClick() {
    if (!m_adoq1) {
        return;
    }
    if (m_position == 0) {
        m_bof = true;
    } else {
        MoveTo(m_position - 1);
        m_eof = false;
    }
    ShowCurrentRecord();
}

void TViewerFrm::nBtnClick() {
    if (!m_adoq1) {
        return;
    }
    if (m_position + 1 >= m_adoq1->RecordCount()) {
        m_eof = true;
    } else {
        m_adoq1->Next();
        ++m_position;
        m_bof = false;
    }
    ShowCurrentRecord();
}

void TViewerFrm::ShowCurrentRecord() {
    m_pBtn->setEnabled(!m_bof);
    m_nBtn->setEnabled(!m_eof);
    QString page = QString::fromUtf8(PageStyle);
    QStringList text;
    for (int i = 0; i < m_adoq1->FieldCount(); ++i) {
        const QString name = QString::fromStdString(m_adoq1->FieldName(i));
        const QString value =
            m_adoq1->Eof() ? QString() : QString::fromStdString(m_adoq1->Field(i).AsText());
        page += QStringLiteral("<p><font color=red>") + name + QStringLiteral("</font><br>") +
                value + QStringLiteral("</p>");
        text << name + QStringLiteral("：") << value << QString();
    }
    m_txt1->setPlainText(text.join(QLatin1Char('\n')));
    m_wb1->setHtml(page);
}

} // namespace tarvik
