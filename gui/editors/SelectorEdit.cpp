// Checking a selector as it is typed, with the engine's own reading of it.
#include "SelectorEdit.h"

#include "CodePage.h"
#include "HtmlSelection.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace tarvik {

SelectorEdit::SelectorEdit(const char* fieldName, const char* problemName, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QString::fromUtf8(fieldName));
    m_field->setMaxLength(SelectorMaxLength);
    column->addWidget(m_field);
    m_problemLabel = new QLabel(this);
    m_problemLabel->setObjectName(QString::fromUtf8(problemName));
    m_problemLabel->setWordWrap(true);
    m_problemLabel->setStyleSheet(QStringLiteral("color: red"));
    m_problemLabel->hide();
    column->addWidget(m_problemLabel);
    connect(m_field, &QLineEdit::textChanged, this, [this] { Check(); });
}

void SelectorEdit::SetType(int type) {
    m_type = type;
    Check();
}

QString SelectorEdit::Text() const {
    return m_field->text().trimmed();
}

void SelectorEdit::SetText(const QString& text) {
    m_field->setText(text);
    Check();
}

bool SelectorEdit::Usable() const {
    return !Text().isEmpty() && m_problem.isEmpty();
}

void SelectorEdit::Check() {
    m_problem.clear();
    if ((m_type == SelectorType::Css || m_type == SelectorType::XPath) && !Text().isEmpty()) {
        // The engine reads the selector in its code page, as it reads the rule at run time.
        m_problem = QString::fromStdString(
            SelectorSyntaxError(m_type, Utf8ToGb18030(Text().toStdString())));
    }
    m_problemLabel->setText(m_problem);
    m_problemLabel->setVisible(!m_problem.isEmpty());
    emit Changed();
}

} // namespace tarvik
