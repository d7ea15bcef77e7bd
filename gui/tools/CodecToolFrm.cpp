// Source above result with a splitter between them, the command buttons in a column on the right.
#include "CodecToolFrm.h"

#include "CodePage.h"
#include "ErrorText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <exception>

namespace tarvik {
namespace {

// Ticked: wrapped lines and only a vertical scroll bar; cleared: both bars, no wrapping.
void SetWordWrap(QPlainTextEdit* memo, bool wrap) {
    // WidgetWidth wraps lines at the box's edge, so a horizontal bar would have nothing to scroll.
    // The vertical bar is on in both modes, so ticking the box changes only the horizontal one.
    memo->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

QPushButton* MakeButton(const char* name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// One text box with its label, its word-wrap box and its "全选"/"清除" buttons.
QWidget* MakeMemoPanel(const QString& label, const char* memoName, const char* checkName,
                       const char* selectName, const char* clearName, QPlainTextEdit** memo,
                       QWidget* parent) {
    auto* panel = new QWidget(parent);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout();
    top->addWidget(new QLabel(label, panel));
    top->addStretch();
    auto* wrap = new QCheckBox(QStringLiteral("自动换行"), panel);
    wrap->setObjectName(QString::fromLatin1(checkName));
    top->addWidget(wrap);
    QPushButton* selectAll = MakeButton(selectName, QStringLiteral("全选"), panel);
    QPushButton* clear = MakeButton(clearName, QStringLiteral("清除"), panel);
    top->addWidget(selectAll);
    top->addWidget(clear);
    layout->addLayout(top);

    *memo = new QPlainTextEdit(panel);
    (*memo)->setObjectName(QString::fromLatin1(memoName));
    // The box starts unwrapped to match its check box, which is created unticked; toggled fires
    // only on a change, so this call sets the starting state.
    SetWordWrap(*memo, false);
    layout->addWidget(*memo);

    // The lambdas capture the widget pointer itself, not the caller's out-parameter. Using the box
    // as their context ends the connections when the box is destroyed.
    QPlainTextEdit* box = *memo;
    QObject::connect(wrap, &QCheckBox::toggled, box, [box](bool on) { SetWordWrap(box, on); });
    QObject::connect(selectAll, &QPushButton::clicked, box, [box] {
        box->selectAll();
        // Focus moves to the box so the selection shows highlighted and can be copied from the
        // keyboard at once.
        box->setFocus();
    });
    QObject::connect(clear, &QPushButton::clicked, box, &QPlainTextEdit::clear);
    return panel;
}

} // namespace

TCodecToolFrm::TCodecToolFrm(const QString& caption, QWidget* parent) : QDialog(parent) {
    setWindowTitle(caption);
    setModal(false);
    resize(560, 420);

    // The two panels share the height, and the user can move it between source and result.
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(MakeMemoPanel(QStringLiteral("源字符串"), "Memo1", "C1", "Button4",
                                      "Button5", &m_memo1, splitter));
    splitter->addWidget(MakeMemoPanel(QStringLiteral("结果字符串"), "Memo2", "C2", "Button6",
                                      "Button7", &m_memo2, splitter));

    auto* buttons = new QVBoxLayout();
    // Kept so AddOption can later insert a subclass's controls at the top of this column.
    m_buttons = buttons;
    QPushButton* encode = MakeButton("Button1", QStringLiteral("编码"), this);
    QPushButton* decode = MakeButton("Button2", QStringLiteral("解码"), this);
    QPushButton* close = MakeButton("Button3", QStringLiteral("关闭"), this);
    buttons->addWidget(encode);
    buttons->addWidget(decode);
    // The stretch keeps Close at the bottom of the column, away from the two commands.
    buttons->addStretch();
    buttons->addWidget(close);

    auto* layout = new QHBoxLayout(this);
    // Stretch factor 1 gives the splitter all the extra width; the button column keeps its own
    // width.
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    connect(encode, &QPushButton::clicked, this, &TCodecToolFrm::Button1Click);
    connect(decode, &QPushButton::clicked, this, &TCodecToolFrm::Button2Click);
    // Close only hides the dialog, so the window and both texts are still there when it is shown
    // again.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
}

void TCodecToolFrm::AddOption(QWidget* option) {
    // m_options counts the inserted controls, so each one lands after the earlier ones and above
    // Encode: the first at 0, the second at 1, and Encode moves to 2.
    m_buttons->insertWidget(m_options++, option);
}

void TCodecToolFrm::Button1Click() {
    ShowResult(Encode(SourceBytes()));
}

void TCodecToolFrm::Button2Click() {
    std::string decoded;
    // A source that fails to decode leaves the result box as it was and reports the error in a
    // message box titled with the tool's caption.
    try {
        decoded = Decode(SourceBytes());
    } catch (const std::exception& error) {
        QMessageBox::critical(this, windowTitle(),
                              QString::fromStdString(WithDetail("解码失败", error.what())));
        return;
    }
    ShowResult(decoded);
}

// The source box's lines joined by CR LF, in the engine's code page.
std::string TCodecToolFrm::SourceBytes() const {
    QString text = m_memo1->toPlainText();
    // The editor separates lines with a bare LF, and the engine's text uses CR LF. Two lines "a"
    // and "b" become the bytes a, CR, LF, b before they are encoded.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // Qt text goes to UTF-8 and then to the GB18030 bytes the codecs work on.
    return Utf8ToGb18030(text.toUtf8().toStdString());
}

void TCodecToolFrm::ShowResult(const std::string& bytes) {
    // This is the inverse of SourceBytes: GB18030 bytes back to UTF-8, then each CR LF back to one
    // line break. A lone CR is kept as it is.
    QString text = QString::fromStdString(Gb18030ToUtf8(bytes));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_memo2->setPlainText(text);
}

} // namespace tarvik
