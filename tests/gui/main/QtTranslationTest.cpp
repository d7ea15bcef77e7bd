// Qt's own texts in simplified Chinese: the program's application object loads Qt's translation,
// so the buttons of every message box and the labels of every file dialog read Chinese.
#include "TarvikApplication.h"

#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace tarvik {

class QtTranslationTest : public QObject {
    Q_OBJECT
private slots:
    void MessageBoxButtons_data();
    void MessageBoxButtons();
    void FileDialogLabels_data();
    void FileDialogLabels();
    void DatesInQtsDialogsAreChinese();
    void FileDialogTypeColumn();
};

void QtTranslationTest::MessageBoxButtons_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("OK") << int(QMessageBox::Ok) << QStringLiteral("确定");
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << QStringLiteral("取消");
    QTest::newRow("Yes") << int(QMessageBox::Yes) << QStringLiteral("是(&Y)");
    QTest::newRow("No") << int(QMessageBox::No) << QStringLiteral("否(&N)");
}

void QtTranslationTest::MessageBoxButtons() {
    QFETCH(int, button);
    QFETCH(QString, text);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tarvik网搜"), QStringLiteral("继续吗？"),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.button(QMessageBox::StandardButton(button))->text(), text);
}

void QtTranslationTest::FileDialogLabels_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::newRow("look in") << QStringLiteral("lookInLabel") << QStringLiteral("查找范围：");
    QTest::newRow("file name") << QStringLiteral("fileNameLabel")
                               << QStringLiteral("文件名称(&N)：");
    QTest::newRow("file type") << QStringLiteral("fileTypeLabel") << QStringLiteral("文件类型：");
}

void QtTranslationTest::FileDialogLabels() {
    QFETCH(QString, label);
    QFETCH(QString, text);
    // The dialog Qt itself draws, as on a desktop without a platform file dialog.
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const auto* found = dialog.findChild<QLabel*>(label);
    QVERIFY(found != nullptr);
    QCOMPARE(found->text(), text);
}

// Dates, times and numbers that Qt's controls write follow the default locale.
void QtTranslationTest::DatesInQtsDialogsAreChinese() {
    QCOMPARE(QLocale().language(), QLocale::Chinese);
    QVERIFY(QLocale().toString(QDate(2026, 12, 13), QLocale::ShortFormat).contains(u"2026"));
    QVERIFY(!QLocale().monthName(12).contains(QStringLiteral("Dec")));
}

// The type column of Qt's file dialog: Qt 6 asks for its words under a context that the Chinese
// translation files under the file dialog's.
void QtTranslationTest::FileDialogTypeColumn() {
    const QFileIconProvider provider;
    QCOMPARE(provider.type(QFileInfo(QDir::tempPath())), QStringLiteral("文件夹"));
    QCOMPARE(provider.type(QFileInfo(QStringLiteral("/"))), QStringLiteral("驱动器"));
    QFileSystemModel model;
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("类型"));
}

} // namespace tarvik

int main(int argc, char** argv) {
    tarvik::TarvikApplication app(argc, argv);
    tarvik::QtTranslationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "QtTranslationTest.moc"
