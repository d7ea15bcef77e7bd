// The Base64 and URL tool windows, driven through their controls.
#include "Base64Form.h"
#include "Child.h"
#include "ModalWindows.h"
#include "UrlCode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace tarvik;

class CodecToolsTest : public QObject {
    Q_OBJECT

private:
    // Takes the address of what test::Child returns for the name, so callers can chain calls on
    // the text box.
    static QPlainTextEdit* Memo(QWidget& form, const char* name) {
        return &test::Child<QPlainTextEdit>(form, name);
    }
    // Finds the push button by object name and clicks it with the left mouse button; a missing
    // button is reported through QVERIFY instead of being dereferenced.
    static void Click(QWidget& form, const char* name) {
        auto* button = form.findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

private slots:
    void base64LinesOf76AndRoundTrip() {
        TBase64Frm form;
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("Base64编码、解码工具"));
        // 58 ASCII bytes: the first 57 fill one 76-character line (57 / 3 × 4), and the last byte
        // makes one padded group of 4 characters, so exactly two lines are expected.
        const QString source(58, QLatin1Char('x'));
        Memo(form, "Memo1")->setPlainText(source);
        Click(form, "Button1");
        const QStringList lines = Memo(form, "Memo2")->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].size(), 76);
        QCOMPARE(lines[1].size(), 4);

        // Feeds the wrapped output back in, so decoding must accept the line break between the two
        // lines.
        Memo(form, "Memo1")->setPlainText(Memo(form, "Memo2")->toPlainText());
        Click(form, "Button2");
        QCOMPARE(Memo(form, "Memo2")->toPlainText(), source);
    }

    void base64OfCharactersGbkLacks() {
        TBase64Frm form;
        // Four-byte codes: CJK Extension B and an emoji (a text box gives U+00A0 back as a space).
        const QString source = QStringLiteral("中") + QString::fromUcs4(U"\U00020000\U0001F600");
        Memo(form, "Memo1")->setPlainText(source);
        // The ten bytes make three full groups of three (12 characters) and one lone byte (4
        // characters, two of them '=' padding), 16 in all.
        Click(form, "Button1");
        // D6 D0, 95 32 82 36, 94 39 FC 36
        QCOMPARE(Memo(form, "Memo2")->toPlainText(), QStringLiteral("1tCVMoI2lDn8Ng=="));
        Memo(form, "Memo1")->setPlainText(Memo(form, "Memo2")->toPlainText());
        Click(form, "Button2");
        // The round trip shows the characters outside the basic plane survive both directions.
        QCOMPARE(Memo(form, "Memo2")->toPlainText(), source);
    }

    // 编码方式: UTF-8 unless GBK is chosen.
    void urlEncodingUsesPercent20AndCrLf_data() {
        // The encoding column is the combo box index: the test checks that index 0 reads UTF-8,
        // and the rows named gbk use 1.
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("utf8 space and chinese")
            << 0 << QStringLiteral("a b/中") << QStringLiteral("a%20b/%E4%B8%AD");
        QTest::newRow("gbk space and chinese")
            << 1 << QStringLiteral("a b/中") << QStringLiteral("a%20b/%D6%D0");
        QTest::newRow("utf8 emoji")
            << 0 << QString::fromUcs4(U"\U0001F600") << QStringLiteral("%F0%9F%98%80");
        // A line break typed into the box is sent as CR LF, and the row expects the decoded CR LF
        // to read back as the single line break of the source.
        QTest::newRow("two lines") << 0 << QStringLiteral("a\nb") << QStringLiteral("a%0D%0Ab");
    }
    void urlEncodingUsesPercent20AndCrLf() {
        QFETCH(int, encoding);
        QFETCH(QString, source);
        QFETCH(QString, encoded);
        TUrlCodeFrm form;
        auto& choice = test::Child<QComboBox>(form, "Encoding");
        // Checked before the row's index is set, so every row also confirms that UTF-8 is the
        // default.
        QCOMPARE(choice.currentText(), QStringLiteral("UTF-8"));
        choice.setCurrentIndex(encoding);
        Memo(form, "Memo1")->setPlainText(source);
        Click(form, "Button1");
        QCOMPARE(Memo(form, "Memo2")->toPlainText(), encoded);
        // Decodes the expected text rather than the encoder's output, so each direction is checked
        // on its own.
        Memo(form, "Memo1")->setPlainText(encoded);
        Click(form, "Button2");
        QCOMPARE(Memo(form, "Memo2")->toPlainText(), source);
    }

    void urlDecodingReadsTheChosenEncoding() {
        TUrlCodeFrm form;
        // Three-byte UTF-8 codes decode under the default choice; after index 1 the same
        // characters arrive as two-byte codes.
        Memo(form, "Memo1")->setPlainText(QStringLiteral("%E4%B8%AD%E6%96%87"));
        Click(form, "Button2");
        QCOMPARE(Memo(form, "Memo2")->toPlainText(), QStringLiteral("中文"));
        test::Child<QComboBox>(form, "Encoding").setCurrentIndex(1);
        Memo(form, "Memo1")->setPlainText(QStringLiteral("%D6%D0%CE%C4"));
        Click(form, "Button2");
        QCOMPARE(Memo(form, "Memo2")->toPlainText(), QStringLiteral("中文"));
    }

    void urlDecodingErrorKeepsEarlierResult() {
        TUrlCodeFrm form;
        form.show();
        // '+' must decode to a space and %41 to 'A'; this result is what the failing decode below
        // must leave in place.
        Memo(form, "Memo1")->setPlainText(QStringLiteral("a+b%41"));
        Click(form, "Button2");
        QCOMPARE(Memo(form, "Memo2")->toPlainText(), QStringLiteral("a bA"));

        QString shown;
        // A trailing '%' without two hex digits makes decoding fail and raises a message box.
        Memo(form, "Memo1")->setPlainText(QStringLiteral("100%"));
        test::WhileModal(
            "QMessageBox",
            [&shown](QWidget& box) {
                shown = static_cast<QMessageBox&>(box).text();
                static_cast<QMessageBox&>(box).accept();
            },
            [&form] { Click(form, "Button2"); });
        QCOMPARE(shown, QStringLiteral("解码失败（Invalid hex digit in URL）"));
        QCOMPARE(Memo(form, "Memo2")->toPlainText(), QStringLiteral("a bA"));
    }

    void wordWrapBoxSwitchesScrolling() {
        TBase64Frm form;
        QPlainTextEdit* memo = Memo(form, "Memo1");
        // Wrapping starts off; ticking C1 wraps at the widget width and removes the horizontal
        // scroll bar.
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
        form.findChild<QCheckBox*>(QStringLiteral("C1"))->setChecked(true);
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    void clearAndCloseKeepTextBetweenShowings() {
        TBase64Frm form;
        form.show();
        Memo(form, "Memo1")->setPlainText(QStringLiteral("keep"));
        // Button3 only hides the form, so its text is still there when it is shown again; Button5
        // is what empties Memo1.
        Click(form, "Button3");
        QVERIFY(!form.isVisible());
        form.show();
        QCOMPARE(Memo(form, "Memo1")->toPlainText(), QStringLiteral("keep"));
        Click(form, "Button5");
        QVERIFY(Memo(form, "Memo1")->toPlainText().isEmpty());
    }
};

QTEST_MAIN(CodecToolsTest)
#include "CodecToolsTest.moc"
