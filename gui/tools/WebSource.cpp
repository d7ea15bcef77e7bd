// Address row on top, the text in the middle, the source kind, encoding and header options in a
// bar below. Pages are read on the loader's thread, so the window never waits for a site.
#include "WebSource.h"

#include "CodePage.h"
#include "PageFetcher.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {
namespace {

// The header block as lines: the status line, then one header a line.
QString HeaderLines(const std::string& block, int charset) {
    // The charset is the one in force when the request went out. With UTF-8 the header bytes are
    // read as they are; otherwise they are engine bytes and are converted first.
    const QString text = charset == Utf8Charset ? QString::fromUtf8(block)
                                                : QString::fromStdString(Gb18030ToUtf8(block));
    QStringList lines;
    // Each line is trimmed, which also drops the CR of every CR LF pair, and blank lines are
    // skipped, including the empty line that ends the block. "HTTP/1.1 200 OK\r\nA: b\r\n\r\n"
    // gives two lines.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) {
            lines << trimmed;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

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
    m_busy = new QProgressBar(urlPan);
    m_busy->setObjectName(QStringLiteral("FetchBusy"));
    // A range of 0 to 0 turns the bar into a moving busy indicator.
    m_busy->setRange(0, 0); // no figure: it only moves while the page is awaited
    m_busy->setTextVisible(false);
    m_busy->setMaximumWidth(80);
    m_cancel = new QPushButton(QStringLiteral("取消"), urlPan);
    m_cancel->setObjectName(QStringLiteral("CancelFetch"));
    m_cancel->setToolTip(QStringLiteral("不再等待这个网页"));
    m_cancel->setAutoDefault(false); // Enter in the address reads the page, it never cancels
    urlRow->addWidget(label);
    urlRow->addWidget(m_url, 1);
    urlRow->addWidget(view);
    urlRow->addWidget(m_busy);
    urlRow->addWidget(m_cancel);

    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("FetchState"));
    m_state->setWordWrap(true);
    // The message names the address, so it can be selected and copied.
    m_state->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_memo1 = new QPlainTextEdit(this);
    m_memo1->setObjectName(QStringLiteral("Memo1"));
    // The box shows a page as it was read, so it is not editable.
    m_memo1->setReadOnly(true);
    m_memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* bar = new QHBoxLayout();
    m_fetched = new QRadioButton(QStringLiteral("下载的源码"), this);
    m_fetched->setObjectName(QStringLiteral("SourceFetched"));
    m_fetched->setToolTip(QStringLiteral("网页的原始内容，与“直接下载”的任务读到的相同"));
    m_fetched->setChecked(true);
    m_rendered = new QRadioButton(QStringLiteral("渲染后的源码"), this);
    m_rendered->setObjectName(QStringLiteral("SourceRendered"));
    m_rendered->setToolTip(QStringLiteral(
        "浏览器运行网页脚本后的内容（不含脚本和样式），与“浏览器渲染”的任务读到的相同"));
    // Each pair gets its own group. Otherwise the four radio buttons, all children of this dialog,
    // would be auto-exclusive as one set, and choosing an encoding would clear the source kind.
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(m_fetched);
    kinds->addButton(m_rendered);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("SourceKindLine"));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    m_r1 = new QRadioButton(QStringLiteral("Ansi编码"), this);
    m_r1->setObjectName(QStringLiteral("R1"));
    m_r1->setChecked(true);
    m_r2 = new QRadioButton(QStringLiteral("UTF-8编码"), this);
    m_r2->setObjectName(QStringLiteral("R2"));
    auto* encodings = new QButtonGroup(this);
    encodings->addButton(m_r1);
    encodings->addButton(m_r2);
    auto* c1 = new QCheckBox(QStringLiteral("自动换行"), this);
    c1->setObjectName(QStringLiteral("C1"));
    m_c2 = new QCheckBox(QStringLiteral("查看信息头"), this);
    m_c2->setObjectName(QStringLiteral("C2"));
    bar->addWidget(m_fetched);
    bar->addWidget(m_rendered);
    bar->addWidget(line);
    bar->addWidget(m_r1);
    bar->addWidget(m_r2);
    bar->addWidget(c1);
    bar->addWidget(m_c2);
    bar->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(urlPan);
    layout->addWidget(m_state);
    layout->addWidget(m_memo1, 1);
    layout->addLayout(bar);

    connect(view, &QToolButton::clicked, this, &TWebSourceFrm::SpeedButton1Click);
    connect(m_url, &QLineEdit::returnPressed, this, &TWebSourceFrm::SpeedButton1Click);
    // The shown text and header block depend on the encoding and header options at request time,
    // so clicking any of them reads the page again. clicked fires only on a user's click, not on
    // setChecked.
    connect(m_r1, &QRadioButton::clicked, this, &TWebSourceFrm::SpeedButton1Click);
    connect(m_r2, &QRadioButton::clicked, this, &TWebSourceFrm::SpeedButton1Click);
    connect(m_c2, &QCheckBox::clicked, this, &TWebSourceFrm::SpeedButton1Click);
    // A change of source kind first enables or disables the options that apply to it, then reads
    // the page again.
    connect(m_fetched, &QRadioButton::clicked, this, &TWebSourceFrm::SourceKindChanged);
    connect(m_rendered, &QRadioButton::clicked, this, &TWebSourceFrm::SourceKindChanged);
    // Wrapping changes only how the text is shown, so it reads nothing again; the vertical bar
    // stays on.
    connect(c1, &QCheckBox::toggled, this, [this](bool wrap) {
        m_memo1->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        m_memo1->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff
                                                   : Qt::ScrollBarAlwaysOn);
    });
    connect(m_cancel, &QPushButton::clicked, this, &TWebSourceFrm::CancelClick);
    // The loader emits Loaded on this window's thread and only for its newest request, so ShowPage
    // never gets the result of a request that was replaced.
    connect(&m_loader, &PageSourceLoader::Loaded, this, &TWebSourceFrm::ShowPage);
    // Hidden at the start; the indicator and Cancel show only while a request is outstanding.
    SetBusy(false);
}

void TWebSourceFrm::SetBusy(bool busy) {
    m_busy->setVisible(busy);
    m_cancel->setVisible(busy);
}

void TWebSourceFrm::CancelClick() {
    // Cancelling bumps the loader's generation, so a result already on its way is dropped and
    // never reaches ShowPage.
    m_loader.Cancel();
    SetBusy(false);
    m_state->setText(QStringLiteral("已取消，没有等到网页。"));
}

void TWebSourceFrm::SourceKindChanged() {
    // A rendered page has no header block, and SpeedButton1Click turns the header request off for
    // it, so these options are disabled while the rendered source is chosen.
    const bool fetched = m_fetched->isChecked();
    m_r1->setEnabled(fetched);
    m_r2->setEnabled(fetched);
    m_c2->setEnabled(fetched);
    SpeedButton1Click();
}

void TWebSourceFrm::SpeedButton1Click() {
    PageSourceLoader::Request request;
    // The loader takes engine text, so the address goes from UTF-8 to GB18030 bytes.
    request.url = Utf8ToGb18030(m_url->text().toStdString());
    request.render = m_rendered->isChecked();
    request.charset = m_r1->isChecked() ? 0 : Utf8Charset;
    // Both are stored for the result, which arrives later. Because only the newest request is
    // shown, they always belong to the page being displayed.
    m_charsetAsked = request.charset;
    m_headersAsked = !request.render && m_c2->isChecked();
    m_state->setText(request.render ? QStringLiteral("正在渲染网页……")
                                    : QStringLiteral("正在读取网页……"));
    SetBusy(true);
    // Load replaces any earlier request, so pressing View twice shows only the second page.
    m_loader.Load(std::move(request));
}

void TWebSourceFrm::ShowPage(const PageSourceLoader::Result& result) {
    SetBusy(false);
    // An empty box always says why it is empty, beside the address and inside the box.
    const QString problem = QString::fromStdString(result.problem);
    m_state->setText(problem);
    // The placeholder shows only while the box is empty. A problem of "" clears both the label and
    // the placeholder when a page came.
    m_memo1->setPlaceholderText(problem);
    QString text;
    // Headers are shown only when they were asked for and came back. A blank line separates them
    // from the page text.
    if (m_headersAsked && !result.headers.empty()) {
        text = HeaderLines(result.headers, m_charsetAsked) + QStringLiteral("\n\n");
    }
    // The loader returns engine text, so it is converted back to UTF-8 for display.
    text += QString::fromStdString(Gb18030ToUtf8(result.text));
    m_memo1->setPlainText(text);
}

} // namespace tarvik
