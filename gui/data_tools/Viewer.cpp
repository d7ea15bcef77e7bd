// Buttons on top, the two pages in the middle and their tabs below. The record's values go into
// the page as they are stored, so a value that holds HTML is rendered on "网页".
#include "Viewer.h"

#include "AppSettings.h"
#include "DataToolsUi.h"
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
    m_records =
        std::make_unique<ResultRecords>(m_dbPath.toStdString(), AppSettings::Global().AppPath());
    bool isNumber = false;
    // An empty or non-numeric ID text fails to parse and falls through to the first record of the
    // view, as does an ID that is not found. When it is found, both marks are cleared, so both
    // buttons start enabled even on the last record; the first step past it then sets the end
    // mark.
    const qint64 id = m_recordId.toLongLong(&isNumber);
    if (isNumber && m_records->Record(id)) {
        m_current = id;
        m_bof = false;
        m_eof = false;
    } else {
        // The first record stays current when the given one is not there.
        const std::vector<ResultRecords::Row> first = m_records->Page(m_view, 0, 1);
        // The first value of the first row is taken as that row's ID. With an empty view nothing
        // is current and both marks stay set, so both step buttons are disabled.
        m_current.reset();
        if (!first.empty()) {
            m_current = first.front().front().AsInt();
        }
        m_bof = true;
        m_eof = !m_current;
    }
    ShowCurrentRecord();
}

void TViewerFrm::FormClose() {
    m_records.reset();
    m_current.reset();
}

// Returns quietly when no records are open or the view is empty; errors from reading the neighbour
// go to the error box.
void TViewerFrm::Step(bool next) {
    if (!m_records || !m_current) {
        return;
    }
    try {
        const std::optional<std::int64_t> neighbour =
            m_records->Neighbour(m_view, *m_current, next);
        // Example: on the last record, Next finds no neighbour, so the end mark is set and Next is
        // disabled while Previous keeps its state; a later Previous moves and clears the end mark.
        if (!neighbour) {
            (next ? m_eof : m_bof) = true;
        } else {
            m_current = neighbour;
            (next ? m_bof : m_eof) = false;
        }
        // Called after both outcomes, so the button states always follow the marks.
        ShowCurrentRecord();
    } catch (const std::exception& error) {
        DataToolsUi::ShowError(this, error);
    }
}

void TViewerFrm::pBtnClick() {
    Step(false);
}

void TViewerFrm::nBtnClick() {
    Step(true);
}

// Needs m_records to be set, which holds because it is reached only from activation and from steps
// that checked it. The same loop builds the web page and the text page.
void TViewerFrm::ShowCurrentRecord() {
    m_pBtn->setEnabled(!m_bof);
    m_nBtn->setEnabled(!m_eof);
    QString page = QString::fromUtf8(PageStyle);
    QStringList text;
    const std::optional<ResultRecords::Row> record =
        m_current ? m_records->Record(*m_current) : std::nullopt;
    const std::vector<std::string>& columns = m_records->Columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const QString name = QString::fromStdString(columns[i]);
        // A missing record, or a row shorter than the column list, leaves an empty value under the
        // column's name.
        const QString value = record && i < record->size()
                                  ? QString::fromStdString((*record)[i].AsText())
                                  : QString();
        page += QStringLiteral("<p><font color=red>") + name + QStringLiteral("</font><br>") +
                value + QStringLiteral("</p>");
        // Each column gives three text lines: the name with a full-width colon, the value, and an
        // empty line as a separator.
        text << name + QStringLiteral("：") << value << QString();
    }
    m_txt1->setPlainText(text.join(QLatin1Char('\n')));
    m_wb1->setHtml(page);
}

} // namespace tarvik
