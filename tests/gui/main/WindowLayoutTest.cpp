// Every window of the program laid out: no two visible controls side by side overlap, none
// sticks out of the control that holds it, and no caption is cut, at the window's first size,
// at its smallest and filling a 1024×768 screen, on every page it has. CTest runs it at scale
// factors 1 and 1.5 (a screen of 1536×1152 pixels there, 1024×768 in the windows' units).
#include "GuiInstallation.h"

#include "FileFolders.h"
#include "KeptFileDialog.h"
#include "ModalWindows.h"
#include "TMainFrm.h"
#include "TSplashFrm.h"
#include "TaskListView.h"
#include "ViewReporter.h"
#include "Viewer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QScreen>
#include <QSizeGrip>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace tarvik {

namespace {

// Room a window manager's title bar and frame take from the screen.
constexpr int FrameAllowance = 40;

// Gives the class name, followed by the object name in quotes when there is one, for example
// `QLabel "Title"`, or just `QPushButton` for an unnamed button.
QString Name(const QWidget& widget) {
    const QString name = widget.objectName();
    return QString::fromLatin1(widget.metaObject()->className()) +
           (name.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(name));
}

// Prefixes only the named ancestors and skips the unnamed layout containers between them. The loop
// stops before the window, so the window's own name never appears; a label under pages/box reads
// `pages/box/QLabel "x"`.
QString Path(const QWidget& widget, const QWidget& window) {
    QString path = Name(widget);
    for (const QWidget* up = widget.parentWidget(); up != nullptr && up != &window;
         up = up->parentWidget()) {
        if (!up->objectName().isEmpty()) {
            path = up->objectName() + QLatin1Char('/') + path;
        }
    }
    return path;
}

// Only labels, buttons and group boxes have a caption here; every other widget gives an empty
// string, which Cut takes as nothing to check.
QString Caption(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        return button->text();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(&widget)) {
        return group->title();
    }
    return {};
}

// A caption that needs more room than it has.
bool Cut(const QWidget& widget) {
    // A widget with no text, such as a label showing only a picture, is never reported as cut.
    if (Caption(widget).isEmpty()) {
        return false;
    }
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        // A wrapping label's size hint is not a floor on its width, so the check is whether the
        // text, wrapped at the label's present width, needs more height than it has.
        if (label->wordWrap()) {
            return label->heightForWidth(label->width()) > label->height();
        }
        // An unwrapped label must fit its whole one-line hint in both directions.
        const QSize hint = label->sizeHint();
        return hint.width() > label->width() || hint.height() > label->height();
    }
    // Takes the larger of the minimum and preferred hints. A group box is held only to its minimum
    // hint, because expanding by an invalid QSize changes nothing; it is not cut merely for being
    // smaller than its children would prefer.
    const QSize hint = widget.minimumSizeHint().expandedTo(
        qobject_cast<const QGroupBox*>(&widget) ? QSize() : widget.sizeHint());
    return hint.width() > widget.width() || hint.height() > widget.height();
}

// Qt's own controls place their inner parts themselves (a combo box's button, a scroll area's
// bars); only what layouts and splitters place is ours to check.
bool PlacesItsChildren(const QWidget& widget) {
    return widget.layout() != nullptr || qobject_cast<const QSplitter*>(&widget) != nullptr;
}

// Walks the window's tree depth first, gathering into faults one line per problem found under
// parent. Child windows, such as dialogs parented to the main window, are left out and checked as
// their own rows; hidden widgets are left out, so a page counts only while it is shown.
void Collect(const QWidget& parent, const QWidget& window, QStringList& faults) {
    QList<const QWidget*> shown;
    for (const QObject* object : parent.children()) {
        const auto* child = qobject_cast<const QWidget*>(object);
        // A size grip lies over the corner on purpose, and a splitter's handle reaches over its
        // neighbours to be easier to grab.
        if (child != nullptr && !child->isWindow() && child->isVisible() &&
            qobject_cast<const QSizeGrip*>(child) == nullptr &&
            qobject_cast<const QSplitterHandle*>(child) == nullptr) {
            shown << child;
        }
    }
    // Geometry is checked only where a layout or splitter set it. The caption, tab and heading
    // checks below still run for every shown child.
    if (PlacesItsChildren(parent)) {
        // Each pair is compared once (j starts past i). QRect::intersects is false for rectangles
        // that only share an edge, so a control at 0,0 10×10 and one at 10,0 do not overlap.
        for (int i = 0; i < shown.size(); ++i) {
            const QRect place = shown[i]->geometry();
            // geometry() is in the parent's coordinates, so it is compared with rect() at the
            // origin. A 10×10 child at 0,0 in a 10×10 parent passes, but the same child at 1,0
            // sticks out.
            if (!parent.rect().contains(place)) {
                faults << QStringLiteral("%1 sticks out of %2 (%3,%4 %5×%6 in %7×%8)")
                              .arg(Path(*shown[i], window), Name(parent))
                              .arg(place.x())
                              .arg(place.y())
                              .arg(place.width())
                              .arg(place.height())
                              .arg(parent.width())
                              .arg(parent.height());
            }
            for (int j = i + 1; j < shown.size(); ++j) {
                if (place.intersects(shown[j]->geometry())) {
                    faults << QStringLiteral("%1 overlaps %2")
                                  .arg(Path(*shown[i], window), Path(*shown[j], window));
                }
            }
        }
    }
    for (const QWidget* child : shown) {
        if (Cut(*child)) {
            faults << QStringLiteral("\"%1\" is cut: %2×%3 for %4×%5 (%6)")
                          .arg(Caption(*child))
                          .arg(child->width())
                          .arg(child->height())
                          .arg(child->sizeHint().width())
                          .arg(child->sizeHint().height())
                          .arg(Path(*child, window));
        }
        if (const auto* tabs = qobject_cast<const QTabBar*>(child)) {
            // The tab bar's preferred width is that of all its tabs side by side, so any shortfall
            // means some tab cannot show in full.
            if (tabs->sizeHint().width() > tabs->width()) {
                faults << QStringLiteral("the tabs of %1 are cut").arg(Path(*tabs, window));
            }
        }
        if (const auto* header = qobject_cast<const QHeaderView*>(child);
            header != nullptr && header->orientation() == Qt::Horizontal) {
            // Hidden sections, and sections 0 or 1 wide, are skipped. For every other section, the
            // heading's text width in the header's font plus 8 must fit within the section.
            for (int section = 0; section < header->count(); ++section) {
                const QString text =
                    header->model()->headerData(section, Qt::Horizontal).toString();
                const int needed = header->fontMetrics().horizontalAdvance(text) + 8;
                if (!header->isSectionHidden(section) && header->sectionSize(section) > 1 &&
                    needed > header->sectionSize(section)) {
                    faults << QStringLiteral("the column heading \"%1\" is cut").arg(text);
                }
            }
        }
        // Recursion follows every shown child, including Qt's own composite controls. Their inner
        // captions are still checked even though their geometry is not.
        Collect(*child, window, faults);
    }
}

// One pass of layout activation and event processing can post further resizes, for example a
// wrapping label that changes height. Three rounds let those settle before anything is measured.
void Settle(QWidget& window) {
    for (int i = 0; i < 3; ++i) {
        if (window.layout() != nullptr) {
            window.layout()->activate();
        }
        QApplication::processEvents();
    }
}

// Gives the available area of the primary screen, in the windows' units, so it is the same at
// scale factors 1 and 1.5.
QRect Screen() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The faults of the window at its current size, each page of its page controls in turn, and in
// each variant (a state of the window that shows other controls).
QStringList FaultsOnEveryPage(QWidget& window, const QList<std::function<void()>>& variants) {
    // Collects the faults of every check, each one prefixed with the variant and the page it was
    // found on.
    QStringList faults;
    const auto check = [&window, &faults](const QString& where) {
        Settle(window);
        QStringList found;
        Collect(window, window, found);
        for (const QString& fault : found) {
            faults << where + fault;
        }
    };
    // With no variants, one do-nothing state stands in, so that the window is still checked once
    // as it is.
    QList<std::function<void()>> states = variants;
    if (states.isEmpty()) {
        states << [] {};
    }
    for (int v = 0; v < states.size(); ++v) {
        states[v]();
        // The variant index appears in the messages only when there is more than one variant to
        // tell apart.
        const QString variant = states.size() > 1 ? QStringLiteral("[%1] ").arg(v) : QString();
        check(variant);
        // findChildren searches the whole tree, and the main window's tree holds the dialogs, so
        // tab widgets belonging to another window are skipped.
        for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
            if (tabs->window() != &window) {
                continue; // another window's
            }
            // The page shown before the loop is restored afterwards, so later variants and sizes
            // begin from the same page.
            const int shown = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                check(variant + QStringLiteral("page \"%1\": ").arg(tabs->tabText(i)));
            }
            tabs->setCurrentIndex(shown);
        }
        for (QStackedWidget* stack : window.findChildren<QStackedWidget*>()) {
            // A stack inside a tab widget is that widget's own page stack, already covered by the
            // tab loop. A stack that is not visible lies on a page that is not shown.
            if (stack->window() != &window ||
                qobject_cast<QTabWidget*>(stack->parentWidget()) != nullptr ||
                !stack->isVisible()) {
                continue;
            }
            const int shown = stack->currentIndex();
            // Starting at 1 visits every page except the current one, which check(variant) has
            // already covered. With 3 pages and page 1 shown, it visits 2 and then 0.
            for (int i = 1; i < stack->count(); ++i) {
                stack->setCurrentIndex((shown + i) % stack->count());
                check(variant + QStringLiteral("step %1: ").arg((shown + i) % stack->count()));
            }
            stack->setCurrentIndex(shown);
        }
    }
    return faults;
}

// The window at its first size, at the smallest it can be made and filling the screen.
QStringList LayoutFaults(QWidget& window, const QList<std::function<void()>>& variants = {}) {
    // The room is the available screen less FrameAllowance in height. A 1024×768 screen leaves
    // 1024×728.
    QStringList faults;
    Settle(window);
    const QSize first = window.size();
    const QSize room = Screen().size() - QSize(0, FrameAllowance);
    if (first.width() > room.width() || first.height() > room.height()) {
        faults << QStringLiteral("the first size %1×%2 is larger than the screen's %3×%4")
                      .arg(first.width())
                      .arg(first.height())
                      .arg(room.width())
                      .arg(room.height());
    }
    for (const QString& fault : FaultsOnEveryPage(window, variants)) {
        faults << QStringLiteral("first size: ") + fault;
    }
    const QSize least = window.minimumSize();
    // A window whose minimum and maximum sizes are equal cannot be resized, so it is checked only
    // at its first size.
    const bool resizable = window.minimumSize() != window.maximumSize();
    if (resizable) {
        if (least.width() > room.width() || least.height() > room.height()) {
            faults << QStringLiteral("the least size %1×%2 is larger than the screen's %3×%4")
                          .arg(least.width())
                          .arg(least.height())
                          .arg(room.width())
                          .arg(room.height());
        }
        window.resize(least);
        for (const QString& fault : FaultsOnEveryPage(window, variants)) {
            faults << QStringLiteral("least size: ") + fault;
        }
        // Growing the window to the screen is capped by its maximum size.
        window.resize(room.boundedTo(window.maximumSize()));
        for (const QString& fault : FaultsOnEveryPage(window, variants)) {
            faults << QStringLiteral("screen size: ") + fault;
        }
        // The first size is restored so that later tests see the window as it was.
        window.resize(first);
    }
    Settle(window);
    return faults;
}

// Every window of the program the main window holds, by object name.
const char* const Windows[] = {"MainFrm",      "TTaskEditFrm", "TRuleEditFrm", "TOptionFrm",
                               "TtaskTypeFrm", "DelTaskFrm",   "AboutFrm",     "TviewReporterFrm",
                               "TViewerFrm",   "TExpdbFrm",    "TBase64Frm",   "TUrlCodeFrm",
                               "TWebSourceFrm"};

QString Report(const QStringList& faults) {
    return faults.join(QLatin1Char('\n'));
}

} // namespace

// Every slot shares one installation and one main window. initTestCase makes them, and
// cleanupTestCase closes the window and deletes the installation, which the class owns through a
// raw pointer.
class WindowLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void ScreenIsTheOneAskedFor();
    void Window_data();
    void Window();
    void MainWindowColumnsHoldTheirTexts();
    void KeptFileDialog();
    void Splash();
    void EveryDialogIsCovered();

private:
    QWidget* Dialog(const char* objectName) const;

    GuiInstallation* m_installation = nullptr;
    TMainFrm* m_main = nullptr;
    int m_taskId = 0;
};

void WindowLayoutTest::initTestCase() {
    m_installation = new GuiInstallation;
    // Adds a task with a rule and a result database, so that the task list and the data windows
    // have something to show.
    m_taskId = m_installation->AddTask("学校新闻", 0, "http://127.0.0.1:1/list_*.htm", "1", "3");
    m_installation->AddRule(m_taskId, 0, 0, "标题", "<li>", "</li>");
    m_installation->MakeResultDb(m_taskId, {{2, 2}, {2, 0}}, 2);
    m_main = m_installation->Start();
    QVERIFY(m_main != nullptr);
}

void WindowLayoutTest::cleanupTestCase() {
    if (m_main != nullptr) {
        m_main->close();
    }
    delete m_installation;
}

void WindowLayoutTest::ScreenIsTheOneAskedFor() {
    // The test's screen (the offscreen platform's configuration file) is 1024×768 units.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1024, 768));
}

QWidget* WindowLayoutTest::Dialog(const char* objectName) const {
    return m_main->findChild<QWidget*>(QString::fromLatin1(objectName));
}

// One row per name in Windows, so each window passes or fails on its own.
void WindowLayoutTest::Window_data() {
    QTest::addColumn<QString>("objectName");
    for (const char* name : Windows) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void WindowLayoutTest::Window() {
    QFETCH(QString, objectName);
    // The main window is the fixture itself; every other window is a named child of it.
    QWidget* window = objectName == QLatin1String("MainFrm")
                          ? static_cast<QWidget*>(m_main)
                          : Dialog(objectName.toLatin1().constData());
    QVERIFY2(window != nullptr, qPrintable(objectName));
    // The reporter and the viewer are pointed at the task's result database file in the data
    // folder, and the viewer is also given a record id, before they are measured.
    const QString resultDb = QString::fromStdString(m_installation->AppPath() + "data/Task_" +
                                                    std::to_string(m_taskId) + ".mdb");
    if (auto* reporter = qobject_cast<TviewReporterFrm*>(window)) {
        reporter->SetDbPath(resultDb);
    }
    if (auto* viewer = qobject_cast<TViewerFrm*>(window)) {
        viewer->SetDbPath(resultDb);
        viewer->SetRecordId(QStringLiteral("1"));
    }
    QList<std::function<void()>> variants;
    // Clicking each radio button in turn selects a kind of rule. Each click is one variant, so
    // every kind's fields are measured at every size.
    if (objectName == QLatin1String("TRuleEditFrm")) {
        // Each kind of rule shows its own fields.
        for (QRadioButton* kind : window->findChildren<QRadioButton*>()) {
            variants << [kind] { kind->click(); };
        }
    }
    if (objectName == QLatin1String("MainFrm")) {
        QTreeWidgetItem* row = m_installation->TaskLists()->RowsOf(QString::number(m_taskId))[0];
        // The main window stays shown. Its task row is marked as held elsewhere, so that this
        // state's texts are present in the row while it is measured.
        m_installation->TaskLists()->SetElsewhere(row, 4242, QStringLiteral("别的进程"));
    } else {
        window->show();
    }
    const QStringList faults = LayoutFaults(*window, variants);
    if (window != m_main) {
        // Dialogs are hidden again, so that they are not visible to the next row's tests.
        window->hide();
    }
    QVERIFY2(faults.isEmpty(), qPrintable(Report(faults)));
}

void WindowLayoutTest::MainWindowColumnsHoldTheirTexts() {
    // The columns whose texts the program writes (not the user's names and descriptions) are
    // wide enough for them, at the first size as when the window fills the screen.
    TaskListView* list = m_installation->TaskLists();
    QTreeWidgetItem* row = list->RowsOf(QString::number(m_taskId))[0];
    // Fills the program-written columns with texts such as the full progress and an eight-digit
    // record count.
    list->SetElsewhere(row, 4242, QStringLiteral("别的进程"));
    row->setText(3, QStringLiteral("100.00"));
    row->setText(2, QStringLiteral("12345678"));
    // The list holds the first size, taken before resizing, and then the screen room. Each cell's
    // preferred width must not exceed its column's width at both sizes.
    for (const QSize size : {m_main->size(), Screen().size() - QSize(0, FrameAllowance)}) {
        m_main->resize(size);
        Settle(*m_main);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            for (const int column : {0, 2, 3, 4, 6}) {
                const QModelIndex cell = list->model()->index(i, column);
                QVERIFY2(list->sizeHintForIndex(cell).width() <= list->columnWidth(column),
                         qPrintable(cell.data().toString()));
            }
        }
    }
    // Undoes the elsewhere marking made above.
    list->SetElsewhere(row, 0, {});
}

void WindowLayoutTest::KeptFileDialog() {
    // The data windows' file dialog (Qt's own, in Chinese).
    tarvik::KeptFileDialog kept(m_main, QStringLiteral("LayoutDialog"), QFileDialog::AcceptSave,
                                QStringLiteral("csv"), QStringLiteral("CSV文件（*.CSV）|*.csv"),
                                FileFolders::Exports);
    QStringList faults;
    bool seen = false;
    // WhenShown runs the callback once a modal QFileDialog comes up. Run blocks in that dialog
    // until reject() ends it, so the faults are already filled in when Run returns.
    test::WhenShown(test::ModalWindow("QFileDialog"), [&](QWidget& dialog) {
        seen = true;
        faults = LayoutFaults(dialog);
        static_cast<QDialog&>(dialog).reject();
    });
    kept.Run(QStringLiteral("学校新闻"));
    // seen proves that the dialog actually appeared; without it, an empty fault list would prove
    // nothing.
    QVERIFY(seen);
    QVERIFY2(faults.isEmpty(), qPrintable(Report(faults)));
}

void WindowLayoutTest::Splash() {
    // The splash window is not a child of the main window, so it is made and checked on its own.
    TSplashFrm splash;
    splash.show();
    const QStringList faults = LayoutFaults(splash);
    QVERIFY2(faults.isEmpty(), qPrintable(Report(faults)));
}

void WindowLayoutTest::EveryDialogIsCovered() {
    // A window added to the program is a row of the table: each dialog has an object name
    // that the table lists (Qt's own file dialogs are checked apart).
    QStringList listed;
    for (const char* name : Windows) {
        listed << QString::fromLatin1(name);
    }
    // findChildren is recursive, so dialogs nested anywhere under the main window count. A failure
    // names the dialog's class, since its object name is the thing missing from the table.
    for (const QDialog* dialog : m_main->findChildren<QDialog*>()) {
        if (qobject_cast<const QFileDialog*>(dialog) == nullptr) {
            QVERIFY2(listed.contains(dialog->objectName()), dialog->metaObject()->className());
        }
    }
}

} // namespace tarvik

// QTEST_MAIN makes the application and runs the private slots in the order they are declared,
// between initTestCase and cleanupTestCase.
QTEST_MAIN(tarvik::WindowLayoutTest)
#include "WindowLayoutTest.moc"
