// The kitchen control screen: its controls, load step, connection, timers
// and top bar. The lists are in fmKC01_lists.cpp, serving and the keys in
// fmKC01_actions.cpp, the KDS ports in fmKC01_kds.cpp.
#include "fmKC01.h"

#include "KitchenControlFrontEnd.h"
#include "bmMain.h"
#include "fmSetting.h"
#include "kitchen_display/SureBoxWithOption.h"

#include <AppError.h>
#include <Clock.h>
#include <ConnectionText.h>
#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <FormControls.h>
#include <InputBlock.h>
#include <Paths.h>
#include <ProgramEnd.h>
#include <Prompts.h>
#include <DesignScale.h>
#include <ScreenFonts.h>
#include <Twips.h>
#include <VbColor.h>
#include <VbRuntime.h>
#include <WidgetColor.h>
#include <basADODB.h>
#include <basBase.h>
#include <basVS.h>
#include <fdQM3.h>
#include <frmTMSlip.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kParam = QStringLiteral("PARAM");
constexpr qint64 kLightYellow = 0x00C0FFFF;
constexpr qint64 kRed = 0x000000FF;
constexpr qint64 kYellow = 0x0000FFFF;
constexpr qint64 kButtonFace = 0x8000000F;

QString iniValue(const QString& key)
{
    return basBase::ReadINI(basBase::gIniFile, kParam, key);
}

}  // namespace

fmKC01::fmKC01()
{
    setObjectName(QStringLiteral("fmKC01"));
    setWindowTitle(QStringLiteral("控廚服務程式"));
    // Opens maximised, without minimise button and control box.
    setCaptionButtons(false, false, false);
    buildControls();
    printKdsSlip = [](const KdsSlipRequest& r) {
        QVariant slipMark;
        return frmTMSlip::instance()
            .PrintKDSitem(r.dish, r.beginRowNumber, r.endRowNumber, r.port.port, r.port.printer, r.port.printList,
                          r.port.printItem, slipMark)
            .toBool();
    };
    Form_Load();
}

QString fmKC01::tagOf(const QWidget* control)
{
    return control->property("tag").toString();
}

void fmKC01::buildControls()
{
    platform::DesignScale::attach(this, 11850, 7995);
    buildTopBar();
    buildGrids();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &fmKC01::Timer1_Timer);
    connect(Timer2, &QTimer::timeout, this, &fmKC01::Timer2_Timer);
}

void fmKC01::buildTopBar()
{
    using platform::FormControls::add;
    using platform::FormControls::addButton;
    const QFont face = platform::ScreenFonts::font(QStringLiteral("新細明體"), 11.25);
    elaTop = add<platform::ElasticPanel>(this, QStringLiteral("elaTop"), 0, 0, 11850, 510);
    cmdSetting = addButton(elaTop, QStringLiteral("cmdSetting"), QStringLiteral("設定"), 1260, 60, 1170, 405, face, kButtonFace);
    cmdSetting->hide();  // shown after the first automatic connect
    cmdStart = addButton(elaTop, QStringLiteral("cmdStart"), QStringLiteral("重新連線"), 2430, 60, 1410, 405,
                         platform::ScreenFonts::font(QStringLiteral("MS Sans Serif"), 12), kButtonFace);
    lblHead = add<QLabel>(elaTop, QStringLiteral("lblHead"), 3960, 60, 2760, 375);
    lblHead->setText(QStringLiteral("出菜口控菜作業"));
    lblHead->setAlignment(Qt::AlignCenter);
    QFont headFont = platform::ScreenFonts::font(QStringLiteral("新細明體"), 15.75);
    headFont.setUnderline(true);
    lblHead->setFont(headFont);
    lblHead->setAutoFillBackground(true);
    platform::WidgetColor::setBackColor(lblHead, platform::VbColor::toColor(0x00FFFFC0));
    cmdQMPOS01 = addButton(elaTop, QStringLiteral("cmdQMPOS01"), QStringLiteral("前台作業"), 7740, 60, 1170, 405, face, kButtonFace);
    cmdChangeKD = addButton(elaTop, QStringLiteral("cmdChangeKD"), QStringLiteral("切換"), 8910, 60, 765, 405, face, kButtonFace);
    cmdRefersh = addButton(elaTop, QStringLiteral("cmdRefersh"), QStringLiteral("畫面更新"), 9690, 60, 1080, 405, face, kButtonFace);
    cmdExit = addButton(elaTop, QStringLiteral("cmdExit"), QStringLiteral("結束"), 10770, 60, 1020, 405, face, kButtonFace);
    connect(cmdSetting, &QPushButton::clicked, this, &fmKC01::cmdSetting_Click);
    connect(cmdStart, &QPushButton::clicked, this, &fmKC01::cmdStart_Click);
    connect(cmdQMPOS01, &QPushButton::clicked, this, &fmKC01::cmdQMPOS01_Click);
    connect(cmdChangeKD, &QPushButton::clicked, this, &fmKC01::cmdChangeKD_Click);
    connect(cmdRefersh, &QPushButton::clicked, this, &fmKC01::cmdRefersh_Click);
    connect(cmdExit, &QPushButton::clicked, this, &fmKC01::cmdExit_Click);
}

void fmKC01::buildGrids()
{
    using platform::FlexGrid;
    using platform::FormControls::add;
    using platform::FormControls::addButton;
    const QFont face12 = platform::ScreenFonts::font(QStringLiteral("新細明體"), 12);
    elaLeft = add<platform::ElasticPanel>(this, QStringLiteral("elaLeft"), 0, 510, 3795, 7485);
    elaItemName = add<platform::ElasticPanel>(elaLeft, QStringLiteral("elaItemName"), 60, 60, 3675, 495);
    elaItemName->setFont(platform::ScreenFonts::font(QStringLiteral("新細明體"), 14.25, true));
    chkPrintItemOut = add<QCheckBox>(elaItemName, QStringLiteral("chkPrintItemOut"), 2520, 90, 1100, 315);
    chkPrintItemOut->setText(QStringLiteral("印菜條"));
    chkPrintItemOut->setFont(face12);
    cmdPrintItem = addButton(elaItemName, QStringLiteral("cmdPrintItem"), QStringLiteral("印 單"), 1800, 60, 700, 375, face12, kButtonFace);
    cmdPrintItem->hide();
    fgTblOrder = add<FlexGrid>(elaLeft, QStringLiteral("fgTblOrder"), 60, 585, 3675, 2610);
    fgOrderList = add<FlexGrid>(elaLeft, QStringLiteral("fgOrderList"), 45, 3240, 3675, 4125);

    elaMiddle = add<platform::ElasticPanel>(this, QStringLiteral("elaMiddle"), 3795, 510, 4830, 7485);
    fgOutItem = add<FlexGrid>(elaMiddle, QStringLiteral("fgOutItem"), 120, 60, 4620, 6840);
    // The port list is the screen's memory of the KDS ports, not for the eye:
    // it lies inside the open-items grid and stays hidden behind it.
    fgKPort = add<FlexGrid>(elaMiddle, QStringLiteral("fgKPort"), 240, 180, 4245, 1575);
    fgKPort->hide();
    cmdCancel = addButton(elaMiddle, QStringLiteral("cmdCancel"), QStringLiteral("退單"), 120, 6510, 900, 400, face12, kButtonFace);
    cmdCancel->hide();
    elaItemCode = add<QLabel>(elaMiddle, QStringLiteral("elaItemCode"), 2460, 6540, 1000, 360);
    elaItemCode->setText(QStringLiteral("菜號:"));
    elaItemCode->setFont(face12);
    txtItemCode = add<QLineEdit>(elaMiddle, QStringLiteral("txtItemCode"), 3480, 6540, 1000, 360);
    txtItemCode->setFont(face12);
    txtItemCode->setFocusPolicy(Qt::NoFocus);  // filled by the code entry only
    elaMsg = add<platform::ElasticPanel>(elaMiddle, QStringLiteral("elaMsg"), 150, 6945, 4485, 495);
    elaMsg->setFont(face12);

    elaRight = add<platform::ElasticPanel>(this, QStringLiteral("elaRight"), 8625, 510, 3225, 7485);
    fgMenu = add<FlexGrid>(elaRight, QStringLiteral("fgMenu"), 120, 120, 3015, 7200);

    connect(fgMenu, &FlexGrid::Click, this, &fmKC01::fgMenu_Click);
    connect(fgOutItem, &FlexGrid::Click, this, &fmKC01::fgOutItem_Click);
    connect(fgTblOrder, &FlexGrid::Click, this, &fmKC01::fgTblOrder_Click);
    connect(fgOrderList, &FlexGrid::DblClick, this, &fmKC01::fgOrderList_DblClick);
    connect(cmdCancel, &QPushButton::clicked, this, &fmKC01::cmdCancel_Click);
    connect(cmdPrintItem, &QPushButton::clicked, this, &fmKC01::cmdPrintItem_Click);
}

// ---------------------------------------------------------------------------
// Load
// ---------------------------------------------------------------------------

void fmKC01::Form_Load()
{
    try {
        setKeyPreview(true);
        if (const QString date = basBase::ProgramFileDate(); !date.isEmpty())
            lblHead->setToolTip(QStringLiteral("檔案日期:") + date);
        InitForm();
        Timer1->start();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC02_Form_Load"));
    }
}

void fmKC01::InitForm()
{
    try {
        PrintItemOut = QStringLiteral("N");
        TickCount = 0;
        openRows = {};
        layoutGrids();
        readSettings();
        cmdQMPOS01->setProperty("tag", QStringLiteral("GotFocus"));
        platform::WidgetColor::setBackColor(cmdQMPOS01, platform::VbColor::toColor(kYellow));
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC02_InitForm"));
    }
}

void fmKC01::readSettings()
{
    ChangeKDForm = iniValue(QStringLiteral("ChangeKDForm")).toUpper();
    cmdChangeKD->setVisible(ChangeKDForm == u"Y");
    readStations();
    KC01Printer = iniValue(QStringLiteral("KC01Printer"));
    MarkOnly = iniValue(QStringLiteral("MarkOnly")).toUpper();
    PrintItemOut = iniValue(QStringLiteral("PrintItemOut")).toUpper();
    chkPrintItemOut->setVisible(PrintItemOut == u"Y" || PrintItemOut == u"U");
    chkPrintItemOut->setChecked(PrintItemOut == u"Y");
    FrontEndCommand = iniValue(QStringLiteral("QMClient"));
}

void fmKC01::readStations()
{
    stations = ZAN::controlStationsFromSetting(iniValue(QStringLiteral("KList")));
}

void fmKC01::layoutGrids()
{
    using platform::FlexGrid;
    const struct {
        FlexGrid* grid;
        const char* header;
        QList<int> hidden;
    } grids[] = {
        {fgMenu, "類別||菜式名稱", {}},
        {fgOutItem, "Rno|桌名|菜式|數量|備註|點菜|菜條號|出口", {0}},
        {fgTblOrder, "Rno|桌名|數量|備註|點菜時間|KSMark", {0, 5}},
        {fgOrderList, "Rno|桌名|菜式|數量|出菜|點菜", {0}},
        {fgKPort, "KPort|KPortName|PrintList|PrintItem|Remark", {}},
    };
    for (const auto& g : grids) {
        const QStringList header = QString::fromUtf8(g.header).split(u'|');
        g.grid->setCols(header.size());
        g.grid->setRows(1);
        g.grid->setFixedRows(1);
        g.grid->setFixedCols(0);
        for (int col = 0; col < header.size(); ++col) {
            g.grid->setTextMatrix(0, col, header[col]);
            g.grid->setColAlignment(col, FlexGrid::flexAlignCenterCenter);
            g.grid->setColHidden(col, g.hidden.contains(col));
        }
    }
    fgMenu->setColWidth(1, 500);
}

// ---------------------------------------------------------------------------
// Connection and refresh
// ---------------------------------------------------------------------------

// Counts to the automatic connect; after a connect that found no store,
// tries again whenever the pause has passed.
void fmKC01::Timer1_Timer()
{
    if (store_.lost()) {
        if (store_.tryDue())
            StartForm();
        return;
    }
    if (++ConnectTick < 2)
        return;
    Timer1->stop();
    cmdStart_Click();
    cmdSetting->show();
}

void fmKC01::cmdStart_Click()
{
    try {
        StartForm();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC02_cmdStart_Click"));
    }
}

// The connect, by Timer1, by "重新連線", and again by Timer1 while the store
// does not answer. No box on this path: the status says why, in red, and
// the tries go on by themselves.
void fmKC01::StartForm()
{
    Timer1->stop();
    Timer2->stop();
    bool opened = false;
    const QString text = iniValue(QStringLiteral("GCNT"));
    try {
        if (basADODB::gCnn.isOpen())
            basADODB::gCnn.close();
        elaMsg->setBackColor(platform::VbColor::toColor(kLightYellow));
        QString reason;
        if (!store_.open(text, reason)) {
            connectFailed(text, reason);
            return;
        }
        opened = true;
        store_.connected();
        basVS::DispElaMsg(elaMsg, QStringLiteral("連線成功"));
        fdQM3::InitQM3();
        QCoreApplication::processEvents();
        loadMenuTree();
        activateWindow();
    } catch (...) {
        if (!opened) {
            connectFailed(text, platform::currentError().description);
            return;
        }
        refreshFailed(QStringLiteral("fmKC02_StartForm"));
    }
    Timer2->start();
}

void fmKC01::connectFailed(const QString& text, const QString& reason)
{
    const QString crLf = QStringLiteral("\r\n");
    store_.connectFailed(reason, QStringLiteral("連線失敗!") + crLf + platform::ConnectionText::masked(text) + crLf +
                                     QStringLiteral("請檢查GCNT設定:") +
                                     QFileInfo(basBase::gIniFile).absoluteFilePath() + crLf + reason);
    elaMsg->setBackColor(platform::VbColor::toColor(kRed));
    showStatus(QStringLiteral("與主機的連線中斷:") + reason);
    Timer1->start();
}

void fmKC01::showStatus(const QString& text)
{
    basVS::DispElaMsg(elaMsg, text);
}

void fmKC01::Timer2_Timer()
{
    // A tick that comes while a refresh runs (its event pump) is skipped.
    if (refreshing_)
        return;
    refreshCycle();
}

// A store that stops answering, or an SQLite store whose file was replaced,
// turns the status red with the reason; no box on any tick and no KDS slip
// while it is away. The ticks go on, try the store again with a growing
// pause and refresh at once when it answers. Any other fault (a row that
// cannot be read, a failed slip) is shown in the status and logged once;
// the refreshes go on.
void fmKC01::refreshCycle()
{
    refreshing_ = true;
    Timer2->stop();
    try {
        ++TickCount;
        if (store_.fileReplaced())
            showStoreLost();
        if (store_.lost() && store_.reconnectIfDue())
            storeBack();
        if (!store_.lost() && refreshSteps())
            faults_.clear();
    } catch (...) {
        refreshFailed(QStringLiteral("fmKC02_Timer2_Timer"));
    }
    Timer2->start();
    setEnabled(true);
    refreshing_ = false;
}

bool fmKC01::refreshSteps()
{
    showStatus(vb::Format(platform::Clock::now(), QStringLiteral("hh:mm:ss")));
    if (tagOf(cmdQMPOS01) != u"GotFocus" || TickCount < ZAN::bmMain::RefershTime)
        return false;
    showStatus(QStringLiteral("查詢點單資料..."));
    // No touch is taken while the lists are read again; the window is not
    // disabled for it, which would draw every control twice.
    platform::InputBlock noTouch(this);
    TickCount = 0;
    basBase::FlashCtrl(elaMsg);
    readKdsPorts();
    fillOrderLists();
    printKdsSlips();
    showStatus(vb::Format(platform::Clock::now(), QStringLiteral("hh:mm:ss")));
    return true;
}

// The store answers again (it may be another file now): what a connect
// loads is loaded again, and the lists are refreshed at once.
void fmKC01::storeBack()
{
    elaMsg->setBackColor(platform::VbColor::toColor(kLightYellow));
    TickCount = int(ZAN::bmMain::RefershTime);
    loadMenuTree();
    if (!elaItemName->Caption().isEmpty())
        listDishLines(elaItemName->Caption());
}

// Inside the catch of a step on the timer's path: a store gone is a lost
// store; anything else is shown in the status and logged once.
void fmKC01::refreshFailed(const QString& procName)
{
    if (store_.goneAfterFailure())
        showStoreLost();
    else
        showStatus(faults_.report(procName));
}

void fmKC01::showStoreLost()
{
    elaMsg->setBackColor(platform::VbColor::toColor(kRed));
    showStatus(store_.lostText());
}

bool fmKC01::toldStoreLost()
{
    if (store_.fileReplaced())
        showStoreLost();
    if (!store_.lost())
        return false;
    platform::MsgBox(store_.lostText(), platform::vbExclamation);
    return true;
}

// A touch's failure: a store gone is told once (and the ticks reconnect);
// any other keeps its own error box.
void fmKC01::touchFailed(const QString& procName)
{
    if (store_.goneAfterFailure()) {
        showStoreLost();
        toldStoreLost();
    } else {
        basBase::ShowError(procName);
    }
}

void fmKC01::refreshNow()
{
    TickCount = int(ZAN::bmMain::RefershTime);
    refreshCycle();
}

void fmKC01::pauseRefresh()
{
    Timer2->stop();
    showStatus(QStringLiteral("畫面自動更新暫停..."));
    QCoreApplication::processEvents();
}

// ---------------------------------------------------------------------------
// Top bar
// ---------------------------------------------------------------------------

void fmKC01::cmdSetting_Click()
{
    setEnabled(false);
    Timer2->stop();
    try {
        if (basADODB::gCnn.isNothing()) {
            ZAN::frmSure::instance().SHOWMSG(QStringLiteral("需先執行[連線]"), QString(), QStringLiteral("Y"));
        } else {
            QCoreApplication::processEvents();
            bool appStart = false;
            fmSetting::instance().ShowForm(appStart);
            readStations();
        }
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC01_cmdSetting_Click"));
    }
    Timer2->start();
    setEnabled(true);
}

void fmKC01::cmdChangeKD_Click()
{
    try {
        if (!showOrderScreen)
            throw platform::AppError(91, QStringLiteral("Object variable not set"));
        Timer2->stop();
        showOrderScreen();
        hide();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC01_cmdChangeKD_Click"));
    }
}

void fmKC01::cmdQMPOS01_Click()
{
    // The refresh holds back until this screen is painted again (Form_Paint).
    TickCount = 0;
    platform::WidgetColor::setBackColor(cmdQMPOS01, platform::VbColor::toColor(kButtonFace));
    cmdQMPOS01->setProperty("tag", QStringLiteral("NoFocus"));
    if (ZAN::startPosFrontEnd(FrontEndCommand, frontEndRetryMilliseconds)) {
        ZAN::raiseWindowTitled(QStringLiteral("QMClient"));
        ZAN::raiseWindowTitled(QStringLiteral("餐飲前台作業"));
    }
}

void fmKC01::Form_Paint()
{
    cmdQMPOS01->setProperty("tag", QStringLiteral("GotFocus"));
    platform::WidgetColor::setBackColor(cmdQMPOS01, platform::VbColor::toColor(kYellow));
}

// Every repaint of a Qt window includes its controls' updates, so "shown
// again" is when the screen becomes the active window once more.
void fmKC01::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Paint();
    platform::Form::changeEvent(event);
}

void fmKC01::cmdExit_Click()
{
    platform::EndProgram(0);
}

void fmKC01::closeEvent(QCloseEvent* event)
{
    cmdExit_Click();
    event->ignore();
}
