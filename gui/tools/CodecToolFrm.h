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

namespace tarvik {

class TCodecToolFrm : public QDialog {
    Q_OBJECT

public:
    explicit TCodecToolFrm(const QString& caption, QWidget* parent = nullptr);

protected:
    // Both work on bytes of the engine's code page; Decode may throw to report a bad source.
    virtual std::string Encode(std::string_view source) const = 0;
    virtual std::string Decode(std::string_view source) const = 0;

private:
    void Button1Click();
    void Button2Click();
    std::string SourceBytes() const;
    void ShowResult(const std::string& bytes);

    QPlainTextEdit* m_memo1 = nullptr;
    QPlainTextEdit* m_memo2 = nullptr;
};

} // namespace tarvik
