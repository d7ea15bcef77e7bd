// A selector's text field with the label under it that says, as the user types, why the
// selector cannot be read; shared by the rule editor and the task editor's record selector.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace tarvik {

class SelectorEdit final : public QWidget {
    Q_OBJECT
public:
    // Selectors are held as the rules table holds them; the field is limited to this.
    static constexpr int SelectorMaxLength = 2000;

    // The field and the label get these object names.
    SelectorEdit(const char* fieldName, const char* problemName, QWidget* parent = nullptr);

    // The selector language the text is checked in: SelectorType::Css or XPath; with
    // SelectorType::Markers nothing is checked.
    void SetType(int type);
    int Type() const { return m_type; }
    QString Text() const;
    void SetText(const QString& text);
    // "" when the text can be read as a selector of the type (or the type is none), else why
    // not, as the label shows it.
    QString Problem() const { return m_problem; }
    // A selector the rule or the task can use: not empty and readable.
    bool Usable() const;
    QLineEdit& Field() { return *m_field; }

signals:
    void Changed();

private:
    void Check();

    int m_type = 0;
    QString m_problem;
    QLineEdit* m_field = nullptr;
    QLabel* m_problemLabel = nullptr;
};

} // namespace tarvik
