// The window shared by the Base64 and URL tools: a source box, a result box, and buttons that
// run one codec over the source.
#pragma once

#include <QDialog>
#include <QString>
#include <string>
#include <string_view>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace tarvik {

class TCodecToolFrm : public QDialog {
    Q_OBJECT

public:
    explicit TCodecToolFrm(const QString& caption, QWidget* parent = nullptr);

protected:
    // Both work on bytes of the engine's code page; Decode may throw to report a bad source.
    virtual std::string Encode(std::string_view source) const = 0;
    virtual std::string Decode(std::string_view source) const = 0;
    // Puts a control of the tool's own above the command buttons.
    void AddOption(QWidget* option);

private:
    void Button1Click();
    void Button2Click();
    std::string SourceBytes() const;
    void ShowResult(const std::string& bytes);

    QPlainTextEdit* m_memo1 = nullptr;
    QPlainTextEdit* m_memo2 = nullptr;
    QVBoxLayout* m_buttons = nullptr;
    int m_options = 0;
};

} // namespace tarvik
