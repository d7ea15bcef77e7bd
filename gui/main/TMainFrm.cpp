// The main window's frame: actions, menus, tool bars, panels with their splitters, tray icon,
// help and the maker's pages. The task list, tree and progress handling live in TMainFrmTasks.cpp.
#include "TMainFrm.h"

#include "AppLocation.h"
#include "AppSettings.h"
#include "ArtWork.h"
#include "CategoryTree.h"
#include "MakerLinks.h"
#include "ProgressChannel.h"
#include "ProgressLineHandler.h"
#include "ScheduleRunner.h"
#include "TAboutFrm.h"
#include "TDelTaskFrm.h"
#include "TDynaPage.h"
#include "TSplashFrm.h"
#include "TTaskTeam.h"
#include "TaskListView.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace tarvik {

namespace {

// The first size of the window, also used for the splitter sizes in CreateCentre and
// CreateContentPan.
constexpr int WindowWidth = 780;
constexpr int WindowHeight = 550;
// With the 780-pixel window, the middle column starts at 780 - 180 - 156 = 444 pixels.
constexpr int NavPanWidth = 180;
constexpr int AdPanWidth = 156;
constexpr int TaskInfoPanHeight = 143;
constexpr int SplitterWidth = 3;
// The smallest width or height a pane may be dragged to; the splitters never collapse a pane below
// it.
constexpr int PanelMinimum = 80;
// These are lower bounds. A button whose size hint is taller, with a larger font or scale, keeps
// the taller height.
constexpr int MenuRowHeight = 20;
constexpr int ToolButtonHeight = 50;
constexpr int ToolGlyphSize = 32;
// The period of Timer1, which is handed to the task team; the constructor does not start it.
constexpr int TimerPeriodMs = 1000;
// How often the timed runs are looked at: schedules count whole minutes.
constexpr int ScheduleTimerPeriodMs = 20000;
// How often a server's figures are read: the list is at most this plus one reading behind the
// processes that gather on other machines.
constexpr int FiguresTimerPeriodMs = 1000;
// How often the list looks for tasks that other processes gather: a look is one open() per row.
constexpr int ElsewhereTimerPeriodMs = 2000;

// name is both the action's object name and its key in m_actions. enabled is its state at start,
// and an action without a glyph has no icon.
struct ActionSpec {
    const char* name;
    const char* caption;
    const char* hint;
    QKeySequence shortcut;
    bool enabled;
    std::optional<ArtWork::Glyph> glyph;
};

// Every name in MenuSpecs and ToolBarItems that is neither "-" nor a "name|caption" item must be
// listed here, because both are looked up in m_actions by name. The task-bound actions start
// disabled.
const ActionSpec ActionSpecs[] = {
    {"NewTask", "新建(&N)...", "新建任务", QKeySequence(Qt::CTRL | Qt::Key_N), true,
     ArtWork::Glyph::NewTask},
    {"StartTask", "开始(&S)", "开始任务", QKeySequence(Qt::CTRL | Qt::Key_S), false,
     ArtWork::Glyph::Start},
    {"PauseTask", "暂停(&P)", "暂停任务", QKeySequence(Qt::CTRL | Qt::Key_P), false,
     ArtWork::Glyph::Pause},
    {"DeleteTask", "删除(&D)", "删除任务", QKeySequence(Qt::CTRL | Qt::Key_D), false,
     ArtWork::Glyph::Delete},
    {"RStartTask", "重新开始(&R)", "重新开始任务", QKeySequence(Qt::CTRL | Qt::Key_R), false,
     std::nullopt},
    {"RetryFailed", "重试失败的网页(&F)", "再次访问任务中失败的网页", QKeySequence(), false,
     std::nullopt},
    {"UpdateTask", "增量更新(&U)", "增量更新任务：只搜集新的记录",
     QKeySequence(Qt::CTRL | Qt::Key_U), false, ArtWork::Glyph::Update},
    {"StartAllTask", "全部开始(&A)", "开始所有任务", QKeySequence(Qt::Key_F5), true, std::nullopt},
    {"PauseAllTask", "全部暂停(&B)", "暂停所有任务", QKeySequence(Qt::Key_F6), true, std::nullopt},
    {"DeleteAllTask", "全部删除(&C)    ", "删除所有任务", QKeySequence(), true, std::nullopt},
    {"EditTask", "编辑任务(&E)...", "编辑任务", QKeySequence(), false, std::nullopt},
    {"viewReport", "查看搜集数据(&V)...", "查看任务执行后搜集到的数据", QKeySequence(), true,
     std::nullopt},
    {"RecoverTask", "恢复损坏的数据库(&K)...", "从任务损坏的数据库文件中取回能读出的记录",
     QKeySequence(), false, std::nullopt},
    {"Open_Task", "打开(&O)...", "打开任务文件", QKeySequence(), true, ArtWork::Glyph::Open},
    {"Save_Task", "保存(&S)...", "保存任务到文件", QKeySequence(), true, ArtWork::Glyph::Save},
    {"Copy_Task", "复制(&C)...", "复制任务", QKeySequence(), true, std::nullopt},
    {"DustBinRestore", "全部还原(&R)", "还原所有任务", QKeySequence(), true, std::nullopt},
    {"DustBinEmpty", "清空回收站(&E)...", "删除回收站内所有任务", QKeySequence(), true,
     std::nullopt},
    {"T_GetWeb", "查看网页源码(&V)...", "查看网页源码", QKeySequence(), true,
     ArtWork::Glyph::WebSource},
    {"T_Url", "URL编码(&U)...", "URL编码、解码工具", QKeySequence(), true, ArtWork::Glyph::UrlCode},
    {"T_Base64", "Base64编码(&B)...", "Base64编码、解码工具", QKeySequence(), true,
     ArtWork::Glyph::Base64},
    {"HelpCont", "使用帮助(&H)", "使用帮助", QKeySequence(), true, ArtWork::Glyph::Help},
};

// One menu's items: an action name, "-" for a separator, or a plain item "name|caption".
struct MenuSpec {
    // name becomes the menu's object name and, after "Btn_", its button's object name; caption is
    // the text on that button.
    const char* name;
    const char* caption;
    std::initializer_list<const char*> items;
};

// The "name|caption" items, such as N2, the Menu_Show toggles, N15, B3 and A3, exist only as menu
// entries. ConnectCommands and CreateMenus find them by these object names.
const MenuSpec MenuSpecs[] = {
    {"MenuFile",
     " 文件(&F) ",
     {"NewTask",    "Open_Task", "Save_Task",    "Copy_Task",    "-",
      "StartTask",  "PauseTask", "DeleteTask",   "RStartTask",   "RetryFailed",
      "UpdateTask", "-",         "StartAllTask", "PauseAllTask", "DeleteAllTask",
      "-",          "EditTask",  "viewReport",   "RecoverTask",  "-",
      "N2|退出(&X)"}},
    {"MenuView",
     " 查看(&F) ",
     {"Menu_ShowNavPan|任务管理窗口(&M)", "Menu_ShowTaskInfoPan|任务信息窗口(&I)",
      "Menu_ShowToolBar|工具栏(&T)"}},
    {"MenuTools",
     " 工具(&T) ",
     {"T_GetWeb", "T_Url", "T_Base64", "-", "S3|压缩修复数据库(&R)...", "E3|合并数据库(&M)...", "-",
      "O2|选项(&O)..."}},
    {"MenuHelp",
     " 帮助(&H) ",
     {"HelpCont", "-", "N15|Tarvik主页(&H)", "N16|检查更新(&U)", "B3|意见反馈(&B)", "-",
      "A3|关于(&A)..."}},
};

// ToolBarItems and ToolCaptions run in step: entry i of one belongs to entry i of the other. Both
// hold 11 entries, with separators and empty captions at the same places.
const char* const ToolBarItems[] = {"NewTask",    "StartTask", "UpdateTask", "PauseTask",
                                    "DeleteTask", "-",         "T_GetWeb",   "T_Url",
                                    "T_Base64",   "-",         "HelpCont"};

const QString ToolCaptions[] = {QStringLiteral("新建"),   QStringLiteral("开始"),
                                QStringLiteral("更新"),   QStringLiteral("暂停"),
                                QStringLiteral("删除"),   QString(),
                                QStringLiteral("源码"),   QStringLiteral("URL"),
                                QStringLiteral("Base64"), QString(),
                                QStringLiteral("帮助")};

// A '|' at position 1 or later marks a plain item. For example "N2|退出(&X)" makes an action named
// "N2" whose caption is the text after the bar. The plain action is reparented to owner, so it
// belongs to the window rather than to the menu. A '|' at position 0 does not count, and the whole
// text goes to the action lookup.
void FillMenu(QMenu* menu, std::initializer_list<const char*> items,
              const QHash<QString, QAction*>& actions, QObject* owner) {
    for (const char* item : items) {
        const QString text = QString::fromUtf8(item);
        if (text == QLatin1String("-")) {
            menu->addSeparator();
        } else if (const qsizetype bar = text.indexOf(QLatin1Char('|')); bar > 0) {
            QAction* plain = menu->addAction(text.mid(bar + 1));
            plain->setParent(owner);
            plain->setObjectName(text.left(bar));
        } else {
            // The shared action from m_actions, so its enabled state, shortcut and icon are the
            // same here as on the tool bar.
            menu->addAction(actions.value(text));
        }
    }
}

} // namespace

TMainFrm::TMainFrm(AppSettings& settings, QWidget* parent)
    : QMainWindow(parent), m_settings(settings) {
    setObjectName(QStringLiteral("MainFrm"));
    setWindowTitle(QStringLiteral("Tarvik网搜"));
    setWindowIcon(ArtWork::AppIcon());
    resize(WindowWidth, WindowHeight);
    // The window's centre is put on the centre of the free screen area. For example, with
    // 1920x1040 available at the origin: (959, 519) - (389, 274) = a top-left of (570, 245).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    // Creation: the limits from the options file, the channel and the one task team. Nothing
    // here touches the database, which is not open yet.
    const std::vector<std::string> optionWarnings = m_settings.LoadLimits();
    m_currentCategoryId = -1;
    // Timer1 is handed to the team through SetTimer; its timeouts run Timer1Timer, and closeEvent
    // stops it.
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(TimerPeriodMs);
    connect(m_timer, &QTimer::timeout, this, &TMainFrm::Timer1Timer);
    // Runs also while the window is minimised to the tray; started once the database is open.
    m_scheduleTimer = new QTimer(this);
    m_scheduleTimer->setObjectName(QStringLiteral("ScheduleTimer"));
    m_scheduleTimer->setInterval(ScheduleTimerPeriodMs);
    connect(m_scheduleTimer, &QTimer::timeout, this, &TMainFrm::ScheduleTimerTimer);
    m_figuresTimer = new QTimer(this);
    m_figuresTimer->setObjectName(QStringLiteral("FiguresTimer"));
    m_figuresTimer->setInterval(FiguresTimerPeriodMs);
    connect(m_figuresTimer, &QTimer::timeout, this, &TMainFrm::FiguresTimerTimer);
    // The only timer the constructor starts: PollRunsElsewhere runs every 2000 ms from here on.
    m_elsewhereTimer = new QTimer(this);
    m_elsewhereTimer->setObjectName(QStringLiteral("ElsewhereTimer"));
    m_elsewhereTimer->setInterval(ElsewhereTimerPeriodMs);
    connect(m_elsewhereTimer, &QTimer::timeout, this, &TMainFrm::PollRunsElsewhere);
    m_elsewhereTimer->start();
    m_actionsTimer = new QTimer(this);
    // Single-shot with interval 0, so however often it is started before the event loop turns, its
    // slots run once. They run in connection order: the pending figures are shown first, then the
    // task actions are updated.
    m_actionsTimer->setSingleShot(true);
    m_actionsTimer->setInterval(0);
    connect(m_actionsTimer, &QTimer::timeout, this, &TMainFrm::ShowPendingFigures);
    connect(m_actionsTimer, &QTimer::timeout, this, &TMainFrm::UpdateTaskActions);

    // The actions come first because the menus and the tool bar look them up by name. CreateCentre
    // makes TiShow and TiSelect, which TDynaPage receives further down.
    CreateActions();
    CreateMenus();
    CreateToolBars();
    CreateCentre();
    CreateTray();
    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(status);
    if (!optionWarnings.empty()) {
        // Also written into the log of every run until the options are corrected.
        QStringList texts;
        for (const std::string& warning : optionWarnings) {
            texts << QString::fromStdString(warning);
        }
        // The warnings are joined with spaces into one status message with no timeout, so it stays
        // until another message replaces it.
        status->showMessage(texts.join(QLatin1Char(' ')));
    }

    m_channel = std::make_unique<ProgressChannel>();
    // Every line the channel delivers goes to MsgSndChange.
    m_channel->SetHandler([this](const std::string& line) { MsgSndChange(line); });
    // Shown at once, as the box of a failed database creation is: the operation that posted the
    // line goes on once it is closed.
    m_channel->SetErrorHandler([this](const std::string& what) {
        QMessageBox::critical(this, windowTitle(),
                              QString::fromStdString(ProgressChannel::HandlingFailedText(what)));
    });
    // Uses the stack and tab bar made by CreateCentre, so CreateCentre must have run.
    m_infoPages = std::make_unique<TDynaPage>(m_tiShow, m_tiSelect);
    // The team is built on the channel, so the channel is created first. The line handler and the
    // scheduler are then built on the team.
    m_team = std::make_unique<TTaskTeam>(*m_channel, m_settings);
    m_team->SetPages(m_infoPages.get());
    m_team->SetTimer(m_timer);
    // The window itself is the TaskRowView that the line handler updates.
    m_lineHandler =
        std::make_unique<ProgressLineHandler>(*m_team, static_cast<TaskRowView&>(*this));
    m_scheduler = std::make_unique<ScheduleRunner>(*m_team, m_settings.AppPath());

    // ConnectCommands must follow CreateMenus, whose plain items it finds by name, and the about
    // box it opens. ConnectWindows comes last, once every window exists.
    CreateWindows();
    m_delTask = new TDelTaskFrm(m_settings, this);
    m_about = new TAboutFrm(this);
    ConnectCommands();
    ConnectWindows();
    m_taskLists->setFocus();
}

TMainFrm::~TMainFrm() {
    // The team ends every thread of its tasks; lines that come meanwhile no longer reach the
    // list, which goes with this window.
    m_channel->SetHandler([](const std::string&) {});
    // The team's end runs the event loop: the actions are not updated then.
    delete m_actionsTimer;
    m_actionsTimer = nullptr;
    // Ended here in the body, so the channel, the pages and Timer1 it was given are all still
    // alive while its threads finish. Members and child widgets are destroyed only after the body
    // returns.
    m_team.reset();
}

// A task the team lists but cannot find counts as stopped and is left alone; only running and
// waiting tasks are paused.
void TMainFrm::PauseEveryTask() {
    for (const std::string& id : m_team->TaskIds()) {
        TGatherTask* task = m_team->FindTask(id);
        const int status = task != nullptr ? task->Info().Status : TaskStatus::Stopped;
        if (status == TaskStatus::Running || status == TaskStatus::Waiting) {
            m_team->Pause(id);
        }
    }
}

// QHash::value gives nullptr for any name not in ActionSpecs, including the plain menu items,
// which are reached with findChild instead.
QAction* TMainFrm::Action(const QString& name) const {
    return m_actions.value(name);
}

void TMainFrm::CreateActions() {
    for (const ActionSpec& entry : ActionSpecs) {
        auto* action = new QAction(QString::fromUtf8(entry.caption), this);
        const QString name = QLatin1String(entry.name);
        action->setObjectName(name);
        // A hint is a tool tip only: nothing is ever written to the status bar.
        action->setToolTip(QString::fromUtf8(entry.hint));
        action->setShortcut(entry.shortcut);
        action->setEnabled(entry.enabled);
        if (entry.glyph) {
            action->setIcon(ArtWork::ToolGlyph(*entry.glyph));
        }
        addAction(action); // shortcuts work while the menus are closed
        m_actions.insert(name, action);
    }
}

void TMainFrm::CreateMenus() {
    // The menu row is a flat row of captions in the first band, one button per menu of
    // MainMenu1; the window has no ordinary menu bar.
    m_menuRow = new QToolBar(this);
    m_menuRow->setObjectName(QStringLiteral("ToolBar1"));
    m_menuRow->setMovable(false);
    m_menuRow->setFloatable(false);
    // With its toggle disabled, the menu row cannot be hidden from the tool bar area's context
    // menu.
    m_menuRow->toggleViewAction()->setEnabled(false);
    for (const MenuSpec& entry : MenuSpecs) {
        auto* menu = new QMenu(QString::fromUtf8(entry.caption), this);
        menu->setObjectName(QLatin1String(entry.name));
        FillMenu(menu, entry.items, m_actions, this);
        auto* button = new QToolButton(m_menuRow);
        button->setObjectName(QStringLiteral("Btn_") + QLatin1String(entry.name));
        button->setText(menu->title());
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setAutoRaise(true);
        // The arrow is hidden so the button reads as a menu caption.
        button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
        // The row's height, or what the caption needs in a larger font or scale.
        button->setFixedHeight(std::max(MenuRowHeight, button->sizeHint().height()));
        m_menuRow->addWidget(button);
    }
    // FillMenu has just made these toggles, so findChild finds them. They start ticked because all
    // three panels start shown.
    for (const char* name : {"Menu_ShowNavPan", "Menu_ShowTaskInfoPan", "Menu_ShowToolBar"}) {
        QAction* toggle = findChild<QAction*>(QLatin1String(name));
        toggle->setCheckable(true);
        toggle->setChecked(true);
    }
    addToolBar(Qt::TopToolBarArea, m_menuRow);
    // The tool bar added next starts a new line under the menu row.
    addToolBarBreak(Qt::TopToolBarArea);
}

void TMainFrm::CreateToolBars() {
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar2"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    // Its toggle is disabled too, so ShowToolBar, reached through the View menu, is the only way
    // to hide it.
    m_toolBar->toggleViewAction()->setEnabled(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(ToolGlyphSize, ToolGlyphSize));
    for (std::size_t i = 0; i < std::size(ToolBarItems); ++i) {
        const QString name = QLatin1String(ToolBarItems[i]);
        if (name == QLatin1String("-")) {
            m_toolBar->addSeparator();
            continue;
        }
        // The button shows the short caption, its action's icon text; menus keep the action's
        // own caption.
        m_actions.value(name)->setIconText(ToolCaptions[i]);
        auto* button = new QToolButton(m_toolBar);
        button->setObjectName(QStringLiteral("Btn_") + name);
        // The button follows the action's icon, icon text and enabled state, and a click triggers
        // the action.
        button->setDefaultAction(m_actions.value(name));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setFixedHeight(std::max(ToolButtonHeight, button->sizeHint().height()));
        m_toolBar->addWidget(button);
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

QWidget* TMainFrm::CreateNavPan() {
    m_navPan = new QWidget;
    m_navPan->setObjectName(QStringLiteral("NavPan"));
    auto* header = new QFrame(m_navPan);
    header->setObjectName(QStringLiteral("Panel1"));
    header->setFrameShape(QFrame::StyledPanel);
    auto* caption = new QLabel(QStringLiteral("任务管理"), header);
    auto* hide = new QToolButton(header);
    hide->setObjectName(QStringLiteral("SpeedButton1"));
    hide->setAutoRaise(true);
    hide->setText(QStringLiteral("×"));
    hide->setToolTip(QStringLiteral("关闭任务管理窗口"));
    // Hiding through ShowNavPanel keeps the View menu's tick in step.
    connect(hide, &QToolButton::clicked, this, [this] { ShowNavPanel(false); });
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(4, 1, 1, 1);
    headerRow->addWidget(caption);
    headerRow->addStretch();
    headerRow->addWidget(hide);

    m_tree = new CategoryTree(m_navPan);
    auto* column = new QVBoxLayout(m_navPan);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(m_tree);
    return m_navPan;
}

QWidget* TMainFrm::CreateContentPan() {
    m_contentSplit = new QSplitter(Qt::Vertical);
    m_contentSplit->setObjectName(QStringLiteral("ContentPan"));
    m_contentSplit->setHandleWidth(SplitterWidth);
    // With collapsing off and the minimum height set below, a pane can be dragged no smaller than
    // 80 pixels.
    m_contentSplit->setChildrenCollapsible(false);

    auto* taskPan = new QWidget;
    taskPan->setObjectName(QStringLiteral("TaskPan"));
    m_taskLists = new TaskListView(taskPan);
    auto* taskColumn = new QVBoxLayout(taskPan);
    taskColumn->setContentsMargins(0, 0, 0, 0);
    taskColumn->addWidget(m_taskLists);

    m_taskInfoPan = new QWidget;
    m_taskInfoPan->setObjectName(QStringLiteral("TaskInfoPan"));
    m_tiShow = new QStackedWidget(m_taskInfoPan);
    m_tiShow->setObjectName(QStringLiteral("TiShow"));
    m_tiSelect = new QTabBar(m_taskInfoPan);
    m_tiSelect->setObjectName(QStringLiteral("TiSelect"));
    m_tiSelect->setShape(QTabBar::RoundedSouth);
    m_tiSelect->setExpanding(false);
    auto* infoColumn = new QVBoxLayout(m_taskInfoPan);
    infoColumn->setContentsMargins(0, 0, 0, 0);
    infoColumn->setSpacing(0);
    infoColumn->addWidget(m_tiShow);
    infoColumn->addWidget(m_tiSelect, 0, Qt::AlignLeft);

    for (QWidget* pane : {taskPan, m_taskInfoPan}) {
        pane->setMinimumHeight(PanelMinimum);
        m_contentSplit->addWidget(pane);
    }
    // On resize the extra height goes to the task list, and the info pane keeps its height.
    m_contentSplit->setStretchFactor(0, 1);
    m_contentSplit->setStretchFactor(1, 0);
    // A splitter's handle 0 is never shown; handle 1 is the bar between the two panes, which
    // ShowTaskInfoPanel hides with the info pane.
    m_contentSplit->handle(1)->setObjectName(QStringLiteral("SP_2"));
    // When the real height differs, Qt scales these sizes proportionally, keeping the ratio
    // 550:143.
    m_contentSplit->setSizes({WindowHeight, TaskInfoPanHeight});
    return m_contentSplit;
}

QWidget* TMainFrm::CreateAdPan() {
    auto* adPan = new QWidget;
    adPan->setObjectName(QStringLiteral("ADPan"));
    m_adBrowser = new QTextBrowser(adPan);
    m_adBrowser->setObjectName(QStringLiteral("Ad_Browser"));
    // Our own page only; its links go to the desktop's handler, nothing is fetched here.
    m_adBrowser->setOpenLinks(false);
    connect(m_adBrowser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        QDesktopServices::openUrl(m_adBrowser->source().resolved(link));
    });
    auto* column = new QVBoxLayout(adPan);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_adBrowser);
    return adPan;
}

void TMainFrm::CreateCentre() {
    m_mainSplit = new QSplitter(Qt::Horizontal, this);
    m_mainSplit->setObjectName(QStringLiteral("MainSplit"));
    m_mainSplit->setHandleWidth(SplitterWidth);
    m_mainSplit->setChildrenCollapsible(false);
    QWidget* panes[] = {CreateNavPan(), CreateContentPan(), CreateAdPan()};
    for (QWidget* pane : panes) {
        m_mainSplit->addWidget(pane);
        // Narrow, but never narrower than its caption row (known once it has the window's font).
        pane->setMinimumWidth(std::max(PanelMinimum, pane->minimumSizeHint().width()));
    }
    m_mainSplit->setStretchFactor(0, 0);
    m_mainSplit->setStretchFactor(1, 1);
    m_mainSplit->setStretchFactor(2, 0);
    // Handle 1 lies between the navigation and content panes, and handle 2 between the content and
    // ad panes. ShowNavPanel hides handle 1 along with its pane.
    m_mainSplit->handle(1)->setObjectName(QStringLiteral("SP_1"));
    m_mainSplit->handle(2)->setObjectName(QStringLiteral("SP_3"));
    m_mainSplit->setSizes({NavPanWidth, WindowWidth - NavPanWidth - AdPanWidth, AdPanWidth});
    setCentralWidget(m_mainSplit);

    // Without the page file the browser stays empty; nothing else is loaded into it.
    const QString advert = InstalledPage(MakerLinks::AdvertPage);
    if (QFile::exists(advert)) {
        m_adBrowser->setSource(QUrl::fromLocalFile(advert));
    }
}

void TMainFrm::CreateTray() {
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* show = m_trayMenu->addAction(QStringLiteral("显示主窗口(&S)"));
    show->setObjectName(QStringLiteral("N4"));
    QFont bold = show->font();
    bold.setBold(true);
    show->setFont(bold);
    m_trayMenu->setDefaultAction(show);
    QAction* quit = m_trayMenu->addAction(QStringLiteral("退出系统(&X)"));
    quit->setObjectName(QStringLiteral("X1"));
    connect(show, &QAction::triggered, this, &TMainFrm::RestoreFromTray);
    // Quitting goes through close(), so closeEvent pauses the tasks exactly as closing the window
    // does.
    connect(quit, &QAction::triggered, this, &QWidget::close);

    m_tray = new QSystemTrayIcon(ArtWork::AppIcon(), this);
    m_tray->setObjectName(QStringLiteral("TrayIcon"));
    m_tray->setToolTip(QStringLiteral("Tarvik网搜"));
    m_tray->setContextMenu(m_trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Only Trigger, usually a single click, restores the window; the context menu
                // offers the same through N4.
                if (reason == QSystemTrayIcon::Trigger) {
                    RestoreFromTray();
                }
            });
}

// setChecked emits toggled but not triggered, and only triggered is connected. So keeping the tick
// in step never calls back into ShowPanel.
void TMainFrm::ShowPanel(QWidget* panel, QSplitterHandle* handle, const QString& menuItem,
                         bool visible) {
    panel->setVisible(visible);
    if (handle != nullptr) {
        handle->setVisible(visible);
    }
    // The tick follows the panel even when it is hidden by the panel's own × button.
    findChild<QAction*>(menuItem)->setChecked(visible);
}

void TMainFrm::ShowNavPanel(bool visible) {
    ShowPanel(m_navPan, m_mainSplit->handle(1), QStringLiteral("Menu_ShowNavPan"), visible);
}

void TMainFrm::ShowTaskInfoPanel(bool visible) {
    ShowPanel(m_taskInfoPan, m_contentSplit->handle(1), QStringLiteral("Menu_ShowTaskInfoPan"),
              visible);
}

void TMainFrm::ShowToolBar(bool visible) {
    ShowPanel(m_toolBar, nullptr, QStringLiteral("Menu_ShowToolBar"), visible);
}

// Asks AppLocation::InstalledFile, given the settings' application path and the executable's
// folder, for the page's path.
QString TMainFrm::InstalledPage(const char* relativePath) const {
    const auto page = AppLocation::InstalledFile(
        m_settings.AppPath(), QCoreApplication::applicationDirPath().toStdString(), relativePath);
    return QString::fromStdString(page.string());
}

void TMainFrm::OpenInstalledPage(const char* relativePath) {
    // Native separators make the path show in the boxes below as the system writes it.
    const QString page = QDir::toNativeSeparators(InstalledPage(relativePath));
    if (!QFile::exists(page)) {
        QMessageBox::warning(
            this, windowTitle(),
            QStringLiteral("找不到帮助文件：\n%1\n可重新安装本程序以取回它。").arg(page));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page))) {
        // No browser or no way to start one: the user can still open the file by hand.
        QMessageBox::information(this, windowTitle(),
                                 QStringLiteral("没有可以打开帮助的浏览器。帮助文件在：\n%1\n"
                                                "请用任一浏览器打开它。")
                                     .arg(page));
    }
}

void TMainFrm::SetSplash(TSplashFrm* splash) {
    m_splash = splash;
}

// Runs once, on the first activation after SetSplash. The task tree is built while the splash
// shows its status. The splash is then hidden, deleted later and dropped, so later activations
// return at once.
void TMainFrm::FormActivate() {
    if (m_splash.isNull() || !m_firstActivation) {
        return;
    }
    m_firstActivation = false;
    m_splash->SetStatus(QStringLiteral("正在加载任务列表..."));
    m_tree->BuildTree();
    m_splash->hide();
    m_splash->deleteLater();
    m_splash.clear();
}

void TMainFrm::MinimizeToTray() {
    // This is reached only when a tray exists, as changeEvent checks, so the hidden window always
    // has an icon to come back through.
    m_tray->show();
    // Hiding from inside the state change confuses some window managers: do it right after.
    QTimer::singleShot(0, this, &QWidget::hide);
}

void TMainFrm::RestoreFromTray() {
    m_tray->hide();
    // showNormal undoes both the hide and the minimised state; raise and activateWindow then bring
    // the window forward.
    showNormal();
    raise();
    activateWindow();
}

void TMainFrm::changeEvent(QEvent* event) {
    // The base class runs first, so isActiveWindow and isMinimized already reflect the change.
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        FormActivate();
    } else if (event->type() == QEvent::WindowStateChange && isMinimized() &&
               QSystemTrayIcon::isSystemTrayAvailable()) {
        MinimizeToTray();
    }
}

void TMainFrm::closeEvent(QCloseEvent* event) {
    // Hidden so the tray icon does not outlive the window.
    m_tray->hide();
    // Every running or waiting task is paused, so the next start resumes where it stopped; the
    // held workers end with the window.
    PauseEveryTask();
    m_timer->stop();
    event->accept();
    // Emitted only after every task is paused, Timer1 stopped and the close accepted.
    emit Closed();
}

void TMainFrm::ConnectCommands() {
    // Finds both the ActionSpecs actions and the plain menu items, as all are children of the
    // window. A handler taking a bool gets the new tick; a handler without parameters ignores it,
    // as Qt allows slots with fewer arguments.
    const auto on = [this](const char* name, auto handler) {
        // QAction::triggered carries the new tick: the opposite of the tick before the click.
        QAction* action = findChild<QAction*>(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
    };
    on("N2", [this] { close(); });
    on("Menu_ShowNavPan", [this](bool ticked) { ShowNavPanel(ticked); });
    on("Menu_ShowTaskInfoPan", [this](bool ticked) { ShowTaskInfoPanel(ticked); });
    on("Menu_ShowToolBar", [this](bool ticked) { ShowToolBar(ticked); });
    on("HelpCont", [this] { OpenInstalledPage(MakerLinks::HelpPage); });
    on("N15", [] { QDesktopServices::openUrl(QUrl(QLatin1String(MakerLinks::HomePage))); });
    on("N16", [] { QDesktopServices::openUrl(QUrl(QLatin1String(MakerLinks::ProductPage))); });
    on("B3", [] { QDesktopServices::openUrl(QUrl(QLatin1String(MakerLinks::FeedbackPage))); });
    // exec shows the modal about box and returns when it is closed.
    on("A3", [this] { m_about->exec(); });
    // The task commands are connected last, once the frame's own commands are in place.
    ConnectTaskCommands();
}

} // namespace tarvik
