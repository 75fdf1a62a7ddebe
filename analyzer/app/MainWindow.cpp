/*
 * Builds the program's main window around one AnalyzerState, which it owns and which is given the
 * window itself and the USB transport. The window makes one tab per page but only one analyzer
 * panel and one generator panel, which move between their pages' sheets as tabs are chosen, along
 * with the protocol panel, test page, dialogs and menus. State changes mark pages dirty through
 * requestRedraw(), and a single-shot timer redraws the shown page no more often than
 * kRedrawIntervalMs. Menu actions mostly call state functions and then reload tab visibility, menu
 * states and the caption from the state. Unsaved data is offered for saving before a hardware or
 * interface change and before closing.
 */
#include "MainWindow.h"

#include "AnalyzerPanel.h"
#include "AnalyzerSettingsBox.h"
#include "BusBox.h"
#include "BusTriggerBox.h"
#include "FindBox.h"
#include "CopyWaveDialog.h"
#include "DecodedTraffic.h"
#include "DisplayBox.h"
#include "HardwareDialog.h"
#include "InterfaceDialog.h"
#include "GeneratorPanel.h"
#include "ProgramIcon.h"
#include "ProtocolPanel.h"
#include "ProtocolPrintAction.h"
#include "ProtocolResultView.h"
#include "SignalGrid.h"
#include "SignalListMenu.h"
#include "SplashForm.h"
#include "TestPage.h"
#include "UsbTransport.h"
#include "VersionBox.h"
#include "core/AnalyzerState.h"
#include "cursor/CursorController.h"
#include "cursor/CursorTable.h"
#include "files/DataFile.h"
#include "files/DisplaySettings.h"
#include "files/FileMenu.h"
#include "protocol/GridClipboard.h"
#include "render/PageView.h"
#include "protocol/ProtocolAnalysis.h"
#include "protocol/ProtocolPage.h"
#include "setup/OfflinePage.h"
#include "setup/StartUp.h"
#include "view/Pages.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QScreen>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace seiran::app {

namespace {

// Window size before startUp() adjusts the height.
constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 600;
// Enough lines for the start's messages without an instrument (the reason and what to do).
constexpr int kLogLines = 6;
const QString kProgramCaption = QStringLiteral("Seiran");

// Runs a modal file dialog for a request and returns the chosen path, or an empty string when it
// is cancelled or nothing is selected.
QString runFileDialog(QWidget* parent, const FileDialogRequest& request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, request.caption, request.folder);
    dialog.setAcceptMode(mode);
    // Opening needs an existing file, while saving accepts any name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!request.filters.isEmpty()) {
        dialog.setNameFilters(request.filters);
        // The filter index is clamped into the list: with 3 filters, an index of 5 selects the
        // third and -1 selects the first.
        dialog.selectNameFilter(request.filters.value(std::clamp(request.filterIndex, 0, int(request.filters.size()) - 1)));
    }
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

// The height the window opens with: the instrument's height as the smallest, tall enough for the
// log and a page to be read, and for every row of a page of more than 16 channels where the
// screen has the room.
int openingHeight(const QWidget& window, int partHeight, int channelCount)
{
    int height = std::max(partHeight, kDefaultHeight);
    if (channelCount > 16)
        height = std::max(height, partHeight + (channelCount - 16) * rowPitch);
    if (const QScreen* screen = window.screen())
        height = std::min(height, std::max(partHeight, screen->availableGeometry().height() - 40));
    return height;
}

} // namespace

MainWindow::MainWindow(Clock& clock, UsbTransport& usb, const ProgramPaths& paths, QWidget* parent)
    : QMainWindow(parent)
    , m_state(std::make_unique<AnalyzerState>(clock, *this, paths))
    , m_usb(usb)
{
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(kProgramCaption);
    setWindowIcon(programIcon());
    // The state's commands send through the window's USB transport.
    m_state->commands.setUsbTransport(&m_usb);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(3);
    m_pageControl = new QTabWidget(central);
    m_pageControl->setObjectName(QStringLiteral("PageControl"));
    m_memMessage = new QPlainTextEdit(central);
    m_memMessage->setObjectName(QStringLiteral("memMessage"));
    m_memMessage->setReadOnly(true);
    m_memMessage->setUndoRedoEnabled(false);
    m_memMessage->setLineWrapMode(QPlainTextEdit::NoWrap);
    const int lineHeight = m_memMessage->fontMetrics().lineSpacing();
    // The log box is fixed at kLogLines lines plus its frame and 8 pixels; the page tabs, with
    // stretch 1, take the rest.
    m_memMessage->setFixedHeight(kLogLines * lineHeight + 2 * m_memMessage->frameWidth() + 8);
    layout->addWidget(m_pageControl, 1);
    layout->addWidget(m_memMessage);
    setCentralWidget(central);

    // Pages are made before menus and dialogs, because createNavigationMenus(), BusTriggerBox,
    // FindBox and SignalListMenu all use m_panel.
    createPages();
    createMenus();
    m_splash = new SplashForm(this);
    m_displayBox = new DisplayBox(*m_state, this);
    m_analyzerSettingsBox = new AnalyzerSettingsBox(*m_state, this);
    m_hardwareDialog = new HardwareDialog(*m_state, this);
    m_interfaceDialog = new InterfaceDialog(*m_state, this);
    m_busBox = new BusBox(*m_state, this);
    m_busTriggerBox = new BusTriggerBox(*m_state, *m_panel, this);
    m_findBox = new FindBox(*m_state, *m_panel, this);
    m_signalListMenu = new SignalListMenu(*m_state, *m_panel, *m_busBox, this);

    // Single-shot, so scheduleRedraw() starts it again only when there is something to draw.
    m_redrawTimer.setSingleShot(true);
    connect(&m_redrawTimer, &QTimer::timeout, this, &MainWindow::redrawTick);
    connect(m_pageControl, &QTabWidget::currentChanged, this, &MainWindow::PageControlChange);
    resize(kDefaultWidth, kDefaultHeight);
    new DecodedTraffic(*this); // the "デコード" menu; a child of the window
}

MainWindow::~MainWindow()
{
    // Deleted first, so nothing reads the state while the window is torn down.
    delete findChild<DecodedTraffic*>(); // ends a decode that reads the state
    // closeEvent() sets m_closed after its own CloseProgram call; here the program is closed only
    // when that has not happened.
    if (!m_closed)
        CloseProgram(*m_state);
    // The timer is stopped so no redraw runs during teardown. The deletes below run before
    // m_state, a member, is destroyed, whereas Qt deletes child widgets only in the base
    // destructor, after the members.
    m_redrawTimer.stop();
    // These hold the state; they go before it does.
    delete m_panel;
    delete m_protocolPanel;
    delete m_genPanel;
    delete m_displayBox;
    delete m_analyzerSettingsBox;
    delete m_hardwareDialog;
    delete m_interfaceDialog;
    delete m_signalListMenu;
    delete m_busBox;
    delete m_busTriggerBox;
    delete m_findBox;
    delete m_testPage;
    delete m_splash;
}

void MainWindow::createPages()
{
    // One empty sheet per page, each with a zero-margin layout, which the page widgets are then
    // added to.
    for (int page = 0; page < kPageCount; ++page) {
        auto* sheet = new QWidget(m_pageControl);
        sheet->setObjectName(QStringLiteral("TabSheet%1").arg(page));
        auto* layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        m_pageSheets[std::size_t(page)] = sheet;
        m_pageControl->addTab(sheet, PageCaption(page));
    }
    // The single analyzer panel starts on sheet 0; PageControlChange() moves it to whichever
    // analyzer sheet is shown.
    m_panel = new AnalyzerPanel(*m_state, m_pageSheets[0]);
    m_pageSheets[0]->layout()->addWidget(m_panel);
    m_protocolPanel = new ProtocolPanel(*m_state, m_pageSheets[std::size_t(kProtocolPage)]);
    m_pageSheets[std::size_t(kProtocolPage)]->layout()->addWidget(m_protocolPanel);
    // The result view lives in the protocol panel's result slot.
    m_resultView = new ProtocolResultView(m_protocolPanel->resultSlot());
    m_resultView->setObjectName(QStringLiteral("rchPtcText"));
    m_protocolPanel->resultSlot()->layout()->addWidget(m_resultView);
    // "解析" and "CLEAR" act on the listing in state.protocol; the result pane shows it.
    m_protocolPanel->setAnalysisHandler([this] {
        // A long capture takes a while to decode and lay out: the wait cursor says it is working.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        RunProtocolAnalysis(*m_state);
        m_resultView->showDocument(m_state->protocolResult);
        // The decoded units are on the analysed page and in the decoded listing too.
        if (auto* traffic = findChild<DecodedTraffic*>())
            traffic->listPage(ProtocolAnalysisPage(*m_state));
        QGuiApplication::restoreOverrideCursor();
    });
    connect(m_protocolPanel, &ProtocolPanel::clearRequested, this, [this] {
        if (ClearProtocolResult(*m_state))
            m_resultView->showDocument(m_state->protocolResult);
    });
    // The test page takes the last sheet.
    m_testPage = new TestPage(*m_state, m_pageSheets[kPageCount - 1]);
    m_pageSheets[kPageCount - 1]->layout()->addWidget(m_testPage);
    connect(m_testPage, &TestPage::sequenceFinished, this, [this] {
        // A test sequence may change which tabs are visible and which page is current, so both are
        // reloaded from the state.
        loadPageTabs();
        showPage(m_state->controls.currentPage);
    });
    // The generator pages share one panel in the same way, starting on the first generator sheet.
    m_genPanel = new GeneratorPanel(*m_state, m_pageSheets[std::size_t(kFirstGeneratorPage)]);
    m_pageSheets[std::size_t(kFirstGeneratorPage)]->layout()->addWidget(m_genPanel);
    // Tab visibility is read from the state once every sheet exists.
    loadPageTabs();
}

void MainWindow::createMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    m_mnuOpen = file->addAction(QStringLiteral("開く(&O)..."));
    m_mnuOpen->setObjectName(QStringLiteral("mnuOpen"));
    m_mnuOpen->setShortcut(QKeySequence::Open);
    connect(m_mnuOpen, &QAction::triggered, this, &MainWindow::mnuOpenClick);
    m_mnuSave = file->addAction(QStringLiteral("上書き保存(&S)"));
    m_mnuSave->setObjectName(QStringLiteral("mnuSave"));
    m_mnuSave->setShortcut(QKeySequence::Save);
    connect(m_mnuSave, &QAction::triggered, this, &MainWindow::mnuSaveClick);
    m_mnuSaveAs = file->addAction(QStringLiteral("名前を付けて保存(&A)..."));
    m_mnuSaveAs->setObjectName(QStringLiteral("mnuSaveAs"));
    connect(m_mnuSaveAs, &QAction::triggered, this, &MainWindow::mnuSaveAsClick);
    file->addSeparator();
    QAction* print = file->addAction(QStringLiteral("印刷(&P)"));
    print->setObjectName(QStringLiteral("mnuPrint"));
    connect(print, &QAction::triggered, this, [this] { app::PrintShownPage(*m_state, this); });
    file->addSeparator();
    QAction* exit = file->addAction(QStringLiteral("終了(&X)"));
    connect(exit, &QAction::triggered, this, &MainWindow::mnuExitClick);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    m_mnuCut = edit->addAction(QStringLiteral("切り取り(&T)"));
    m_mnuCut->setObjectName(QStringLiteral("mnuCut"));
    connect(m_mnuCut, &QAction::triggered, this, &MainWindow::mnuCutClick);
    m_mnuCopy = edit->addAction(QStringLiteral("コピー(&C)"));
    m_mnuCopy->setObjectName(QStringLiteral("mnuCopy"));
    connect(m_mnuCopy, &QAction::triggered, this, &MainWindow::mnuCopyClick);
    m_mnuPaste = edit->addAction(QStringLiteral("貼り付け(&P)"));
    m_mnuPaste->setObjectName(QStringLiteral("mnuPaste"));
    connect(m_mnuPaste, &QAction::triggered, this, &MainWindow::mnuPasteClick);
    edit->addSeparator();
    QAction* copyWave = edit->addAction(QStringLiteral("波形コピー(&W)"));
    copyWave->setObjectName(QStringLiteral("mnuCopyWave"));
    copyWave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    // The copy-wave dialog reads, through stateGridTexts, the four texts of the analyzer cursor
    // grid for a page: cursor name, radix, range and value.
    auto* copyWaveBox = new app::CopyWaveDialog(*m_state, this);
    copyWaveBox->stateGridTexts = [this](int page) {
        const StateGridCells cells = m_panel->cursors().stateCells(page);
        return std::array<QString, 4>{cells.cursorName, cells.radix, cells.range, cells.value};
    };
    connect(copyWave, &QAction::triggered, this, [this, copyWaveBox] { copyWaveBox->showForPage(m_state->controls.currentPage); });
    // The item works on analyzer and generator pages only (the dialog ignores the others).
    connect(edit, &QMenu::aboutToShow, copyWave, [this, copyWave] { copyWave->setEnabled(m_state->controls.currentPage < kProtocolPage); });

    QMenu* settings = menuBar()->addMenu(QStringLiteral("設定(&S)"));
    QAction* analyzerSettings = settings->addAction(QStringLiteral("ロジアナ(&A)..."));
    analyzerSettings->setObjectName(QStringLiteral("mnuSettingAna"));
    connect(analyzerSettings, &QAction::triggered, this, &MainWindow::mnuSettingAnaClick);
    QAction* display = settings->addAction(QStringLiteral("表示(&D)..."));
    display->setObjectName(QStringLiteral("mnuDisplay"));
    connect(display, &QAction::triggered, this, &MainWindow::mnuDisplayClick);

    // Both menus are closed while a capture runs; their dialogs come with the hardware and
    // interface settings.
    QMenu* hardware = menuBar()->addMenu(QStringLiteral("ハードウェア(&H)"));
    // The menu's own action is kept, so loadMenuStates() can disable the whole menu at once.
    m_mnuHardware = hardware->menuAction();
    m_mnuHardware->setObjectName(QStringLiteral("mnuHardware"));
    QAction* hardwareSettings = hardware->addAction(QStringLiteral("ハードウェア設定(&H)..."));
    hardwareSettings->setObjectName(QStringLiteral("mnuHardwareSettings"));
    connect(hardwareSettings, &QAction::triggered, this, &MainWindow::mnuHardwareClick);
    QMenu* interfaceMenu = menuBar()->addMenu(QStringLiteral("インターフェース(&I)"));
    m_mnuInterface = interfaceMenu->menuAction();
    m_mnuInterface->setObjectName(QStringLiteral("mnuInterface"));
    QAction* interfaceSettings = interfaceMenu->addAction(QStringLiteral("インターフェース設定(&I)..."));
    interfaceSettings->setObjectName(QStringLiteral("mnuInterfaceSettings"));
    connect(interfaceSettings, &QAction::triggered, this, &MainWindow::mnuInterfaceClick);

    createNavigationMenus();

    QMenu* info = menuBar()->addMenu(QStringLiteral("情報(&I)"));
    QAction* about = info->addAction(QStringLiteral("バージョン(&A)"));
    about->setObjectName(QStringLiteral("mnuAbout"));
    connect(about, &QAction::triggered, this, &MainWindow::mnuAboutClick);
}

void MainWindow::createNavigationMenus()
{
    // Each item acts on the analyzer page shown; the menu states follow at once (RUN enables STOP).
    const auto add = [this](QMenu* menu, const char* name, const QString& caption, const QList<QKeySequence>& keys,
                            const std::function<void()>& run) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setShortcuts(keys);
        // The guard drops the key on pages other than analyzer pages, and also while the shared
        // panel is still set up for a different analyzer page.
        connect(action, &QAction::triggered, this, [this, run] {
            if (!IsAnalyzerPage(m_state->controls.currentPage) || m_panel->page() != m_state->controls.currentPage)
                return;
            run();
            loadMenuStates();
        });
        return action;
    };
    // A reference into the state, so the RUN and STOP handlers read the enabled flags as they
    // stand when the key is pressed.
    const AnalyzerControls& controls = m_state->controls.analyzer;
    QMenu* capture = menuBar()->addMenu(QStringLiteral("測定(&R)"));
    m_nav.run = add(capture, "mnuRun", QStringLiteral("RUN"), {QKeySequence(Qt::Key_F5)}, [this, &controls] {
        // F5 starts a capture only when the state has RUN enabled.
        if (controls.runEnabled)
            m_panel->btnAnaRunClick();
    });
    m_nav.stop = add(capture, "mnuStop", QStringLiteral("STOP"), {QKeySequence(Qt::SHIFT | Qt::Key_F5)}, [this, &controls] {
        if (controls.stopEnabled)
            m_panel->btnAnaStopClick();
    });

    QMenu* view = menuBar()->addMenu(QStringLiteral("ビュー(&V)"));
    // Zoom in has two keys: the platform's ZoomIn key and Ctrl+=.
    m_nav.zoomIn = add(view, "mnuZoomIn", QStringLiteral("拡大(&I)"),
                       {QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
                       [this] { m_panel->zoomInClick(); });
    m_nav.zoomOut = add(view, "mnuZoomOut", QStringLiteral("縮小(&O)"), {QKeySequence(QKeySequence::ZoomOut)},
                        [this] { m_panel->zoomOutClick(); });
    m_nav.wholeData = add(view, "mnuWholeData", QStringLiteral("全データ(&W)"), {QKeySequence(Qt::CTRL | Qt::Key_0)},
                          [this] { m_panel->wholeDataClick(); });
    view->addSeparator();
    m_nav.goToTrigger = add(view, "mnuGoToTrigger", QStringLiteral("トリガへ移動(&T)"), {QKeySequence(Qt::CTRL | Qt::Key_T)},
                            [this] { m_panel->goToTriggerClick(); });
    m_nav.goToCursorA = add(view, "mnuGoToCursorA", QStringLiteral("カーソルAへ移動(&A)"),
                            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)}, [this] { m_panel->goToCursorClick(TimeCursor::A); });
    m_nav.goToCursorB = add(view, "mnuGoToCursorB", QStringLiteral("カーソルBへ移動(&B)"),
                            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B)}, [this] { m_panel->goToCursorClick(TimeCursor::B); });
    view->addSeparator();
    m_nav.screenLeft = add(view, "mnuScreenLeft", QStringLiteral("前の画面(&P)"), {QKeySequence(Qt::CTRL | Qt::Key_Left)},
                           [this] { m_panel->scrollScreenClick(-1); });
    m_nav.screenRight = add(view, "mnuScreenRight", QStringLiteral("次の画面(&N)"), {QKeySequence(Qt::CTRL | Qt::Key_Right)},
                            [this] { m_panel->scrollScreenClick(1); });

    // The controls name their keys too.
    const auto keys = [](const QAction* action) { return action->shortcut().toString(QKeySequence::NativeText); };
    m_panel->btnAnaRun()->setToolTip(QStringLiteral("測定開始 (%1)").arg(keys(m_nav.run)));
    m_panel->btnAnaStop()->setToolTip(QStringLiteral("測定停止 (%1)").arg(keys(m_nav.stop)));
    m_panel->cmbAnaZoom()->setToolTip(QStringLiteral("ズーム: 拡大 %1, 縮小 %2, 全データ %3; 波形の上で Ctrl+ホイールでポインタの位置を中心に拡大・縮小")
                                          .arg(keys(m_nav.zoomIn), keys(m_nav.zoomOut), keys(m_nav.wholeData)));
    m_panel->scrhWave()->setToolTip(QStringLiteral("時間のスクロール: 波形の上で Shift+ホイール; 1画面ずつ %1 / %2; トリガへ %3")
                                        .arg(keys(m_nav.screenLeft), keys(m_nav.screenRight), keys(m_nav.goToTrigger)));
    m_panel->scrvWave()->setToolTip(QStringLiteral("行のスクロール: 波形の上でホイール"));
}

void MainWindow::startUp(const StartOptions& options)
{
    show();
    // The window is shown and painted before RunStartUp() runs, while user input waits until
    // later.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    StartUpOptions startUp;
    startUp.randomSeed = options.randomSeed;
    RunStartUp(*m_state, startUp);
    // A mode given on the command line is ignored when the interface failed.
    if (!options.mode.isEmpty() && !m_state->device.InterfaceError) {
        // A mode asked for on the command line is part of the start: the window is sized for it.
        ChangeHardwareMode(*m_state, options.mode);
        // The window height is recomputed for the new mode's channel count.
        m_state->controls.windowHeight = startUpWindowHeight(m_state->pages[0].channelCount);
    }

    // Without an interface, the log explains how to work offline.
    if (m_state->device.InterfaceError)
        LogOfflineHints(*m_state);
    InitProtocolPage(*m_state);
    m_protocolPanel->loadFromState();

    loadPageTabs();
    // A windowHeight of zero leaves the default height.
    if (m_state->controls.windowHeight > 0)
        resize(width(), openingHeight(*this, m_state->controls.windowHeight, m_state->pages[0].channelCount));
    // The first visible page before the protocol page is shown; if none of them is visible, the
    // protocol page is shown.
    int first = kProtocolPage;
    for (int page = 0; page < kProtocolPage; ++page) {
        if (m_state->controls.pageTabVisible[std::size_t(page)]) {
            first = page;
            break;
        }
    }
    showPage(first);
    // Keyboard focus goes to the signal list on an analyzer page.
    if (IsAnalyzerPage(first))
        m_panel->sgrSignal()->setFocus();
    loadMenuStates();
}

void MainWindow::setTestPageShown(bool shown)
{
    // Remembered, so later calls to loadPageTabs() keep the test page shown.
    m_testPageShown = shown;
    loadPageTabs();
}

void MainWindow::loadPageTabs()
{
    // Every page reset hides the test page again; asked for, it stays.
    if (m_testPageShown)
        m_state->controls.pageTabVisible[std::size_t(kPageCount - 1)] = true;
    for (int page = 0; page < kPageCount; ++page)
        m_pageControl->setTabVisible(page, m_state->controls.pageTabVisible[std::size_t(page)]);
}

void MainWindow::loadMenuStates()
{
    m_mnuHardware->setEnabled(m_state->controls.hardwareMenuEnabled);
    m_mnuInterface->setEnabled(m_state->controls.interfaceMenuEnabled);
    const bool started = m_state->controls.startUpDone;
    // File items apply only after start-up and only to pages that have a data file.
    const bool files = started && PageHasDataFile(m_state->controls.currentPage);
    // Without an instrument a file can still be opened: it brings its own analyzer page.
    m_mnuOpen->setEnabled(files || (started && ViewingOffline(*m_state)));
    m_mnuSave->setEnabled(files);
    m_mnuSaveAs->setEnabled(files);
    // Cut, copy and paste apply to the pages below kGridSelectionPages.
    const bool grid = started && m_state->controls.currentPage >= 0 && m_state->controls.currentPage < kGridSelectionPages;
    for (QAction* action : {m_mnuCut, m_mnuCopy, m_mnuPaste})
        action->setEnabled(grid);

    // Navigation items apply only on analyzer pages; RUN and STOP also follow the analyzer's own
    // flags.
    const bool analyzer = started && IsAnalyzerPage(m_state->controls.currentPage);
    m_nav.run->setEnabled(analyzer && m_state->controls.analyzer.runEnabled);
    m_nav.stop->setEnabled(analyzer && m_state->controls.analyzer.stopEnabled);
    for (QAction* action : {m_nav.zoomIn, m_nav.zoomOut, m_nav.wholeData, m_nav.goToTrigger, m_nav.goToCursorA,
                            m_nav.goToCursorB, m_nav.screenLeft, m_nav.screenRight})
        action->setEnabled(analyzer);
}

void MainWindow::showPage(int page)
{
    // setCurrentIndex() emits currentChanged only for a new index, so for the same index the
    // handler is called directly and sets the page up again.
    if (m_pageControl->currentIndex() == page)
        PageControlChange(page);
    else
        m_pageControl->setCurrentIndex(page); // PageControlChange follows
}

void MainWindow::PageControlChange(int tabIndex)
{
    // Tab changes before start-up are ignored; startUp() shows its first page itself.
    if (tabIndex < 0 || tabIndex >= kPageCount || !m_state->controls.startUpDone)
        return;
    // The protocol grid is written back into its definition text whenever the page is left.
    if (m_state->controls.currentPage == kProtocolPage)
        LeaveProtocolPage(*m_state);
    m_state->controls.currentPage = tabIndex;
    if (tabIndex == kProtocolPage) {
        EnterProtocolPage(*m_state);
        m_protocolPanel->loadFromState();
        m_resultView->showDocument(m_state->protocolResult);
    }
    if (IsAnalyzerPage(tabIndex)) {
        QWidget* sheet = m_pageSheets[std::size_t(tabIndex)];
        // Adding the panel to another sheet's layout reparents the shared panel out of the
        // previous sheet.
        if (m_panel->parentWidget() != sheet)
            sheet->layout()->addWidget(m_panel);
        m_panel->show();
        m_panel->setUpPage(tabIndex);
        // Counted as a draw of the analyzer panel, as in redrawTick().
        ++m_redrawCount;
    } else if (IsGeneratorPage(tabIndex)) {
        QWidget* sheet = m_pageSheets[std::size_t(tabIndex)];
        if (m_genPanel->parentWidget() != sheet)
            sheet->layout()->addWidget(m_genPanel);
        m_genPanel->show();
        m_genPanel->setUpPage(tabIndex);
    }
    // The page has just been set up, so any redraw pending for it is dropped.
    m_dirtyPages.reset(std::size_t(tabIndex));
    loadMenuStates();
}

// ---- redraws

void MainWindow::requestRedraw(int page)
{
    // An out-of-range page marks nothing, but a tick is still scheduled, and that tick refreshes
    // the control states.
    if (page >= 0 && page < kPageCount)
        m_dirtyPages.set(std::size_t(page));
    scheduleRedraw();
}

void MainWindow::scheduleRedraw()
{
    // An active timer already covers this request.
    if (m_redrawTimer.isActive())
        return;
    // The time since the last redraw; before the first redraw it counts as a full interval, so the
    // first redraw waits 0 ms.
    const qint64 since = m_sinceRedraw.isValid() ? m_sinceRedraw.elapsed() : kRedrawIntervalMs;
    // If kRedrawIntervalMs were 40 and the last redraw 15 ms ago, the wait would be 25 ms; 50 ms
    // ago gives 0, never a negative wait.
    m_redrawTimer.start(int(std::max<qint64>(0, kRedrawIntervalMs - since)));
}

void MainWindow::redrawTick()
{
    // While the splash shows, the tick retries every interval; once the window is closed it stops.
    if (m_splash->isVisible() || m_closed) {
        // A download is under way; the pages are drawn once it has ended.
        if (!m_closed)
            m_redrawTimer.start(kRedrawIntervalMs);
        return;
    }
    const int page = m_state->controls.currentPage;
    // A page is drawn only when it is marked and the shared panel is set up for that same page.
    if (IsAnalyzerPage(page) && m_dirtyPages.test(std::size_t(page)) && m_panel->page() == page) {
        m_panel->redrawPage();
        ++m_redrawCount;
    } else if (IsGeneratorPage(page) && m_dirtyPages.test(std::size_t(page)) && m_genPanel->page() == page) {
        m_genPanel->redrawPage();
    } else {
        m_panel->loadControlStates();
        m_genPanel->loadControlStates();
    }
    // The listing is shown as it stands; a listing that has not changed costs nothing.
    if (page == kProtocolPage)
        m_resultView->showDocument(m_state->protocolResult);
    // Pages not shown are drawn when they are shown.
    m_dirtyPages.reset();
    // Restarted here because scheduleRedraw() measures its spacing from this point.
    m_sinceRedraw.restart();
    loadMenuStates();
}

void MainWindow::flushRedraws()
{
    // Draws at once instead of waiting out the timer's interval.
    m_redrawTimer.stop();
    redrawTick();
}

// ---- message log

void MainWindow::appendLogLine(const QString& line)
{
    m_memMessage->appendPlainText(line);
    QScrollBar* bar = m_memMessage->verticalScrollBar();
    // Keeps the newest line in view.
    bar->setValue(bar->maximum());
    repaintLogIfDue();
    // A log line often follows a change of the controls' states (the end of a capture).
    scheduleRedraw();
}

void MainWindow::deleteLastLogLines(int count)
{
    QTextDocument* document = m_memMessage->document();
    // Stops early when the log empties, so a count larger than the number of lines just clears the
    // log.
    for (int i = 0; i < count && !document->isEmpty(); ++i) {
        const QTextBlock last = document->lastBlock();
        QTextCursor cursor(last);
        if (last.blockNumber() == 0) {
            // The first line has no line break before it, so selecting its block removes that line
            // alone.
            cursor.select(QTextCursor::BlockUnderCursor);
        } else {
            // The line and the line break before it.
            cursor.movePosition(QTextCursor::StartOfBlock);
            cursor.movePosition(QTextCursor::PreviousCharacter);
            // Selects from just before the last block's start to the end, taking the preceding
            // line break and the line: "a\nb" becomes "a".
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        }
        cursor.removeSelectedText();
    }
    QScrollBar* bar = m_memMessage->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void MainWindow::repaintLogIfDue()
{
    // Transfers block the event loop while they report progress: the log is painted at once, at
    // most as often as the pages are.
    if (!m_memMessage->isVisible())
        return;
    // The log is repainted at most once per kRedrawIntervalMs; the first call always paints.
    if (m_sinceLogPaint.isValid() && m_sinceLogPaint.elapsed() < kRedrawIntervalMs)
        return;
    m_memMessage->viewport()->repaint();
    m_sinceLogPaint.restart();
}

// ---- questions, files, clipboard, download window

bool MainWindow::askOkCancel(const QString& question) { return askOkCancelCaptioned(QStringLiteral("Seiran"), question); }

bool MainWindow::askOkCancelCaptioned(const QString& caption, const QString& question)
{
    // Unattended runs answer as Cancel without showing a box.
    if (m_unattended)
        return false;
    QMessageBox box(QMessageBox::Question, caption, question, QMessageBox::Ok | QMessageBox::Cancel, this);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
    return box.exec() == QMessageBox::Ok;
}

void MainWindow::showError(const QString& message)
{
    if (m_unattended) {
        // Unattended errors go to standard error as UTF-8 instead of a message box.
        std::fprintf(stderr, "seiran: %s\n", message.toUtf8().constData());
        return;
    }
    QMessageBox::critical(this, QStringLiteral("Seiran"), message);
}

QString MainWindow::chooseOpenFile(const FileDialogRequest& request)
{
    return runFileDialog(this, request, QFileDialog::AcceptOpen);
}

QString MainWindow::chooseSaveFile(const FileDialogRequest& request)
{
    return runFileDialog(this, request, QFileDialog::AcceptSave);
}

void MainWindow::setClipboardText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

QString MainWindow::clipboardText() { return QGuiApplication::clipboard()->text(); }

void MainWindow::showDownloadProgress(bool visible, int percent) { m_splash->showProgress(visible, percent); }

// ---- menus and closing

void MainWindow::mnuHardwareClick()
{
    // A hardware change may lose the data of any page, so every data page is checked; a Cancel
    // there keeps the dialog from opening.
    if (!confirmUnsaved(dataPages()))
        return;
    m_hardwareDialog->load();
    m_hardwareDialog->exec();
    // Whether the dialog was accepted or not, the tabs, the shown page and the menus then follow
    // the state.
    showInstrumentChange();
}

void MainWindow::mnuInterfaceClick()
{
    if (!confirmUnsaved(dataPages()))
        return;
    m_interfaceDialog->load();
    m_interfaceDialog->exec();
    showInstrumentChange();
}

void MainWindow::showInstrumentChange()
{
    loadPageTabs();
    // A new mode may have taken the page shown away: then the first page that is left.
    int page = m_state->controls.currentPage;
    // Walks p up from 0 and stops at the first visible page: with page 3 hidden and page 0
    // visible, the result is page 0. If no page is visible, it ends on the last page.
    for (int p = 0; !m_state->controls.pageTabVisible[std::size_t(page)] && p < kPageCount; ++p)
        page = p;
    showPage(page);
    loadMenuStates();
}

void MainWindow::mnuDisplayClick()
{
    // The state is prepared for the dialog first, and the dialog then reads from it.
    seiran::mnuDisplayClick(*m_state);
    m_displayBox->loadFromState();
    if (m_displayBox->exec() == QDialog::Accepted && m_state->controls.startUpDone) {
        // The page is shown again with its new numbering and line weight.
        showPage(m_state->controls.currentPage);
    }
}

void MainWindow::mnuSettingAnaClick()
{
    // loadFromState() may refuse, and then the dialog is not shown.
    if (!m_analyzerSettingsBox->loadFromState())
        return;
    m_analyzerSettingsBox->exec();
}

void MainWindow::mnuOpenClick()
{
    // Only the shown page's data is at risk here.
    if (!confirmUnsaved({m_state->controls.currentPage}))
        return;
    // Offline, the file is chosen here and read by openFile(), which makes a page for it.
    if (ViewingOffline(*m_state)) {
        const QString chosen = chooseOpenFile(OpenDialogPreset(0));
        if (!chosen.isEmpty())
            openFile(chosen);
        return;
    }
    const bool opened = seiran::mnuOpenClick(*m_state);
    showFileCaption();
    if (opened) {
        // The panel is told the page has new data, and the page is then set up again.
        m_panel->expectNewData(m_state->controls.currentPage);
        showPage(m_state->controls.currentPage); // the page is set up again from what was read
    }
}

bool MainWindow::openFile(const QString& fileName)
{
    const bool offline = ViewingOffline(*m_state);
    int page = m_state->controls.currentPage;
    if (offline) {
        // Offline, the data goes to a page prepared for it.
        page = PrepareOfflinePage(*m_state);
    } else if (!IsAnalyzerPage(page)) {
        // From another page a file goes to the first analyzer page in use.
        page = -1;
        for (int p = 0; p < kAnalyzerPageCount && page < 0; ++p)
            if (m_state->controls.pageTabVisible[std::size_t(p)])
                page = p;
        // With no analyzer page in use, nothing is opened.
        if (page < 0)
            return false;
    }
    // As with File → Open, only a file that was read becomes the page's file.
    const bool loaded = OpenDataFile(*m_state, page, fileName).loaded;
    if (loaded) {
        // Only a file that was read is recorded as the page's file, and the page then counts as
        // saved.
        m_state->controls.pageFileName[std::size_t(page)] = fileName;
        m_state->controls.pageUnsaved[std::size_t(page)] = false;
        m_state->controls.fileCaption = fileName;
    }
    if (offline)
        FinishOfflinePage(*m_state, page, loaded);
    loadPageTabs();
    showFileCaption();
    if (loaded) {
        if (offline) {
            // The window was sized for no analyzer page at start; now it has one.
            const int channels = m_state->pages[std::size_t(page)].channelCount;
            const int height = openingHeight(*this, startUpWindowHeight(channels), channels);
            // Only ever grows the window, never shrinks it.
            if (height > this->height())
                resize(width(), height);
        }
        m_panel->expectNewData(page);
        showPage(page);
    }
    loadMenuStates();
    return loaded;
}

void MainWindow::mnuSaveClick()
{
    seiran::mnuSaveClick(*m_state);
    showFileCaption();
}

void MainWindow::mnuSaveAsClick()
{
    seiran::mnuSaveAsClick(*m_state);
    showFileCaption();
}

void MainWindow::showFileCaption()
{
    const QString& name = m_state->controls.fileCaption;
    // An empty caption shows the program name; otherwise the file path with native separators.
    setWindowTitle(name.isEmpty() ? kProgramCaption : QDir::toNativeSeparators(name));
}

void MainWindow::mnuAboutClick()
{
    VersionBox box(this);
    box.exec();
}

void MainWindow::mnuExitClick() { close(); }

void MainWindow::runEditCommand(void (*command)(AnalyzerState&, int))
{
    const int page = m_state->controls.currentPage;
    // Edit commands apply only to grid-selection pages.
    if (page < 0 || page >= kGridSelectionPages)
        return;
    // The signal lists of the analyzer and generator pages keep their row selection; the Edit
    // commands work on the state's copy.
    const SignalListSelection* rows = IsAnalyzerPage(page)    ? &m_panel->sgrSignal()->selection(page)
                                      : IsGeneratorPage(page) ? &m_genPanel->signalSelection(page)
                                                              : nullptr;
    if (rows) {
        GridSelection& s = m_state->gridSelection[std::size_t(page)];
        // The list's top, bottom, anchor and end rows go into the page's GridSelection, with the
        // remaining fields set to zero and false.
        s = GridSelection{0, 0, rows->top, rows->bottom, 0, rows->anchor, 0, rows->end, false};
    }
    command(*m_state, page);
    // After the command, that page's view is refreshed from the state.
    if (IsAnalyzerPage(page))
        m_panel->sgrSignal()->viewport()->update();
    else if (IsGeneratorPage(page))
        m_genPanel->namesChanged();
    else if (page == kProtocolPage)
        m_protocolPanel->loadFromState();
}

void MainWindow::mnuCutClick() { runEditCommand(&seiran::mnuCutClick); }

void MainWindow::mnuCopyClick() { runEditCommand(&seiran::mnuCopyClick); }

void MainWindow::mnuPasteClick() { runEditCommand(&seiran::mnuPasteClick); }

bool MainWindow::confirmUnsaved(const QList<int>& pages)
{
    // When unattended, when the option is off, or before start-up, nothing is asked and the action
    // goes ahead.
    if (m_unattended || !m_state->settings.askUnsaved || !m_state->controls.startUpDone)
        return true;
    for (const int page : pages) {
        // Pages out of range and pages that are saved are skipped.
        if (page < 0 || page >= int(m_state->controls.pageUnsaved.size()) || !m_state->controls.pageUnsaved[std::size_t(page)])
            continue;
        QMessageBox box(QMessageBox::Warning, kProgramCaption,
                        QStringLiteral("「%1」のデータは保存されていません。保存しますか？").arg(m_pageControl->tabText(page)),
                        QMessageBox::NoButton, this);
        box.setObjectName(QStringLiteral("UnsavedQuestion"));
        QPushButton* save = box.addButton(QStringLiteral("保存(&S)"), QMessageBox::AcceptRole);
        QPushButton* discard = box.addButton(QStringLiteral("保存しない(&N)"), QMessageBox::DestructiveRole);
        QPushButton* cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
        box.setDefaultButton(save);
        box.setEscapeButton(cancel);
        box.exec();
        // Discard moves on to the next page; any other answer but Save, such as Cancel or Escape,
        // stops the whole action.
        if (box.clickedButton() == discard)
            continue;
        if (box.clickedButton() != save)
            return false;
        // Saved as File → Save does on that page: to its file, or through the save dialog.
        showPage(page);
        const bool saved = seiran::mnuSaveClick(*m_state);
        showFileCaption();
        // A failed or cancelled save also stops the action.
        if (!saved)
            return false;
    }
    return true;
}

QList<int> MainWindow::dataPages() const
{
    QList<int> pages;
    // Every page index that pageUnsaved tracks is listed; confirmUnsaved() skips those that are
    // saved.
    for (int page = 0; page < int(m_state->controls.pageUnsaved.size()); ++page)
        pages << page;
    return pages;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing loses what no file holds: asked first (see confirmUnsaved).
    if (!m_closed && !confirmUnsaved(dataPages())) {
        event->ignore();
        return;
    }
    if (!m_closed) {
        // Set before CloseProgram() runs, so neither the destructor nor a later close event closes
        // the program or asks about saving again.
        m_closed = true;
        m_redrawTimer.stop();
        CloseProgram(*m_state);
    }
    event->accept();
}

} // namespace seiran::app
