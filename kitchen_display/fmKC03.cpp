// The kitchen order screen: its controls, load step, start of the import
// service, connection, timers and end. Filling the panels is in
// fmKC03_panels.cpp, touches and the alert in fmKC03_touch.cpp.
#include "fmKC03.h"

#include "DayEndFile.h"
#include "bmMain.h"
#include "frmPickF1.h"
#include "kitchen_display/SureBoxWithOption.h"

#include <AppError.h>
#include <Clock.h>
#include <ConnectionText.h>
#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <FormControls.h>
#include <Paths.h>
#include <ProgramEnd.h>
#include <Processes.h>
#include <DesignScale.h>
#include <SingleInstance.h>
#include <ScreenFonts.h>
#include <Twips.h>
#include <VbColor.h>
#include <VbRuntime.h>
#include <WidgetColor.h>
#include <basADODB.h>
#include <basBase.h>
#include <basVS.h>

#include <QFileInfo>

#include <algorithm>
#include <QPushButton>
#include <QTimer>

namespace ZAN {
QString gOPDate;
}

namespace {

const QString kParam = QStringLiteral("PARAM");

QString iniValue(const QString& key)
{
    return basBase::ReadINI(basBase::gIniFile, kParam, key);
}

QColor colour(qint64 value)
{
    return platform::VbColor::toColor(value);
}

}  // namespace

fmKC03::fmKC03()
{
    setObjectName(QStringLiteral("fmKC03"));
    setCaptionButtons(false, false, false, false);
    buildControls();
    wireActions();
    Form_Load();
}

QString fmKC03::tagOf(const QWidget* control)
{
    return control->property("tag").toString();
}

void fmKC03::setTag(QWidget* control, const QString& tag)
{
    control->setProperty("tag", tag);
}

void fmKC03::buildControls()
{
    using platform::FormControls::add;
    using platform::FormControls::addButton;
    const QFont face = platform::ScreenFonts::font(QStringLiteral("新細明體"), 12, true);
    const qint64 grey = 0x8000000F;
    platform::DesignScale::attach(this, 13965, 10170);

    elaMenuType = add<platform::ElasticPanel>(this, QStringLiteral("elaMenuType"), 0, 0, 13965, 690);
    elaMode = add<platform::ElasticPanel>(elaMenuType, QStringLiteral("elaMode"), 45, 30, 1965, 630);
    elaMode->setFont(face);
    cmdSetting = addButton(elaMenuType, QStringLiteral("cmdSetting"), QStringLiteral("設定"), 2055, 75, 705, 555, face, grey);
    elaHead = add<platform::ElasticPanel>(elaMenuType, QStringLiteral("elaHead"), 2790, 30, 5640, 630);
    elaHead->setFont(face);
    cmdPOSMsg = addButton(elaHead, QStringLiteral("cmdPOSMsg"), QStringLiteral("POS連線錯誤"), 30, 30, 945, 585, face,
                          0x000000FF);
    cmdPOSMsg->hide();
    cmdListOrder = addButton(elaMenuType, QStringLiteral("cmdListOrder"), QStringLiteral("首頁"), 8415, 30, 690, 585, face, grey);
    cmdListDown = addButton(elaMenuType, QStringLiteral("cmdListDown"), QStringLiteral("下頁"), 9120, 30, 690, 585, face, grey);
    cmdTblID = addButton(elaMenuType, QStringLiteral("cmdTblID"), QStringLiteral("改桌號"), 9855, 30, 840, 630, face, grey);
    cmdDayEnd = addButton(elaMenuType, QStringLiteral("cmdDayEnd"), QStringLiteral("日結轉"), 10710, 30, 855, 630, face, grey);
    cmdStart = addButton(elaMenuType, QStringLiteral("cmdStart"), QStringLiteral("連線"), 11160, 30, 840, 630, face, grey);
    cmdQryPreOrder = addButton(elaMenuType, QStringLiteral("cmdQryPreOrder"), QStringLiteral("預點查詢"), 11580, 30, 675,
                               630, face, grey);
    cmdQryItemDel = addButton(elaMenuType, QStringLiteral("cmdQryItemDel"), QStringLiteral("已出查詢"), 12270, 30, 675,
                              630, face, grey);
    cmdExit = addButton(elaMenuType, QStringLiteral("cmdExit"), QStringLiteral("&Z結束"), 13050, 30, 870, 630, face, grey);
    for (QPushButton* hidden : {cmdTblID, cmdDayEnd, cmdQryPreOrder, cmdQryItemDel})
        hidden->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(kPollMs);
    // Timed to the millisecond: a coarse timer drifts onto the import
    // service's half-second grid and reads just before its commits.
    Timer2->setTimerType(Qt::PreciseTimer);
    Timer3 = new QTimer(elaMode);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(9000);

    elaMain = add<platform::ElasticPanel>(this, QStringLiteral("elaMain"), 0, 690, 13965, 9480);
    const QFont buttonFace = platform::ScreenFonts::font(QStringLiteral("新細明體"), 13.5, true);
    for (int i = 0; i < 8; ++i) {
        const double left = i % 4 == 3 ? 10455 : (i % 4) * 3480;
        const double top = i < 4 ? 0 : 4710;
        auto* panel = add<platform::ElasticPanel>(elaMain, QStringLiteral("elaOrders%1").arg(i), left, top, 3480, 4730);
        elaOrders << panel;
        cmdOrderPID << addButton(panel, QStringLiteral("cmdOrderPID%1").arg(i), QStringLiteral("桌號 / 輪序"), 30, 30,
                                 2550, 510, buttonFace, 0x00C0FFFF);
        cmdOrderTime << addButton(panel, QStringLiteral("cmdOrderTime%1").arg(i), QStringLiteral("HH:MM"), 2595, 30, 855,
                                  510, buttonFace, 0x00FFFF80);
        auto* grid = add<platform::FlexGrid>(panel, QStringLiteral("fgOrder%1").arg(i), 45, 570, 3390, 4100);
        grid->setCols(5);
        grid->setRows(0);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        fgOrder << grid;
        connect(grid, &platform::FlexGrid::Click, this, [this, i] { fgOrder_Click(i); });
        connect(grid, &platform::FlexGrid::DblClick, this, [this, i] { fgOrder_DblClick(i); });
    }

    connect(cmdStart, &QPushButton::clicked, this, &fmKC03::cmdStart_Click);
    connect(cmdExit, &QPushButton::clicked, this, &fmKC03::cmdExit_Click);
    connect(cmdListDown, &QPushButton::clicked, this, &fmKC03::cmdListDown_Click);
    connect(cmdListOrder, &QPushButton::clicked, this, &fmKC03::cmdListOrder_Click);
    connect(Timer1, &QTimer::timeout, this, &fmKC03::Timer1_Timer);
    connect(Timer2, &QTimer::timeout, this, &fmKC03::Timer2_Timer);
    connect(Timer3, &QTimer::timeout, this, &fmKC03::Timer3_Timer);
}

// ---------------------------------------------------------------------------
// Load
// ---------------------------------------------------------------------------

void fmKC03::Form_Load()
{
    try {
        setKeyPreview(true);
        if (const QString date = basBase::ProgramFileDate(); !date.isEmpty()) {
            const QString version = QStringLiteral("程式版本:") + date;
            elaHead->setToolTip(version);
            elaHead->setCaption(version);
        }
        // Counting starts before the set-up, so a box of the set-up (the
        // import service that cannot be started) left unanswered does not
        // hold the automatic connect: the timer ticks inside the box.
        Timer1->start();
        InitForm();
        setEnabled(true);
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC03_Form_Load"));
    }
}

void fmKC03::InitForm()
{
    try {
        setWindowTitle(QString());
        RefreshTick = 0;
        OrderPanels = 8;
        frmPickF1& pick = frmPickF1::instance();
        pick.fgCode->setRows(0);
        pick.fgCode->AddItem(QStringLiteral("外帶"));
        pick.fgCode->AddItem(QStringLiteral("內用"));
        readScreenSettings();
        basBase::ResetComPort(QStringLiteral("COM1"));
        double fontSize = 14;
        if (vb::Val(iniValue(QStringLiteral("FontSizeKC03"))) > 0)
            fontSize = vb::Val(iniValue(QStringLiteral("FontSizeKC03")));
        ColorBev = colour(0x00FFFF80);
        ColorMark = colour(0x8000000F);
        ColorBack = colour(0x00C0FFFF);
        layoutGrids(iniValue(QStringLiteral("BkgBlue")).toUpper() == u"Y", fontSize);
        elaMode->setCaption(QStringLiteral("RefershTime:") + vb::CStr(ZAN::bmMain::RefershTime));
        ZAN_PF = iniValue(QStringLiteral("ZAN_PF")).toUpper();
        if (ZAN_PF == u"Y") {
            // A second copy would end at once on the running one's lock: the
            // log names the one that runs instead of a copy already gone.
            const qint64 running = platform::SingleInstance::runningCopy(QStringLiteral("ZAN_PF"));
            if (running > 0) {
                basBase::WriteLog(QStringLiteral("ZAN_PF已在執行中: ") + QString::number(running));
            } else {
                qint64 task = StartZAN_PF();
                basBase::WriteLog(task < 1 ? QStringLiteral("啟動ZAN_PF 失敗!")
                                           : QStringLiteral("啟動ZAN_PF OK: ") + QString::number(task));
            }
        }
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC03_InitForm"));
    }
}

void fmKC03::readScreenSettings()
{
    NextNoRefresh = iniValue(QStringLiteral("NextNoRefresh"));
    BellCount = iniValue(QStringLiteral("BellCount"));
    NoSkip99 = iniValue(QStringLiteral("NoSkip99")).toUpper();
    filter.posIDs = kitchen_display::posIDsFromSetting(iniValue(QStringLiteral("POSList")));
    POSFilter = kitchen_display::posFilterText(filter.posIDs);
    MarkOnly = iniValue(QStringLiteral("MarkOnly")).toUpper();
    KPTypeList = MarkOnly == u"Y" ? basBase::QuotStr(QStringLiteral("K")) : QString();
    filter.kitchenOnly = MarkOnly == u"Y";
    filter.showTable99 = NoSkip99 == u"Y";
}

void fmKC03::layoutGrids(bool blueBackground, double fontSize)
{
    const QColor blue = colour(0x00C00000);
    for (int i = 0; i < fgOrder.size(); ++i) {
        platform::FlexGrid* grid = fgOrder[i];
        grid->setVisible(true);
        grid->setRows(0);
        grid->setFontSize(fontSize);
        const int widths[] = {550, 3150, 10, 10, 10};
        for (int col = 0; col < 5; ++col)
            grid->setColWidth(col, widths[col]);
        grid->setBackColor(ColorBack);
        grid->setColAlignment(0, platform::FlexGrid::flexAlignCenterCenter);
        if (blueBackground) {
            grid->setBackColor(blue);
            grid->setBackColorBkg(blue);
            grid->setForeColor(Qt::black);
            platform::WidgetColor::setBackColor(elaOrders[i], blue);
        }
    }
    // Every panel is measured against the first grid's rows.
    platform::FlexGrid* first = fgOrder.first();
    first->setRows(1);
    rowHeightTwips_ = first->RowHeight(0);
    first->setRows(0);
}

void fmKC03::setLeftTwips(double twips)
{
    move(platform::Twips::toPixels(twips), y());
}

// The import service is the program ZAN_PF in this program's folder; it
// keeps itself to one copy, so a second start does nothing.
qint64 fmKC03::StartZAN_PF()
{
    try {
        QString program = platform::Paths::findNoCase(platform::Paths::programFolder(), QStringLiteral("ZAN_PF"));
        if (program.isEmpty())
            throw platform::AppError(53, QStringLiteral("File not found: ") +
                                             platform::Paths::join(platform::Paths::programFolder(), QStringLiteral("ZAN_PF")));
        QString error;
        qint64 task = 0;
        if (!platform::Processes::startDetached(QStringList{program}, &error, platform::Paths::programFolder(), &task) ||
            task == 0) {
            ZAN::frmSure::instance().SHOWMSG(QStringLiteral("無法執行ZAN_PF"), QString(), QStringLiteral("Y"));
            return 0;
        }
        return task;
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC03_StartZAN_PF"));
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Connection
// ---------------------------------------------------------------------------

QString fmKC03::storeConnectionText() const
{
    return basADODB::StoreConnectionText(iniValue(QStringLiteral("DataSource")), iniValue(QStringLiteral("Catalog")),
                                         iniValue(QStringLiteral("UserID")), iniValue(QStringLiteral("Password")));
}

// The connect, by Timer1 30 s after loading, by "連線", and again by Timer1
// while the store does not answer. It never shows a box: it runs on a
// timer's path, and a person who pressed "連線" reads the red header while
// the tries go on.
void fmKC03::cmdStart_Click()
{
    Step step(*this);
    Timer1->stop();
    const QString text = storeConnectionText();
    try {
        if (basADODB::gCnn.isOpen())
            basADODB::gCnn.close();
        elaHead->setBackColor(elaMode->BackColor());
        QString reason;
        if (!store_.open(text, reason)) {
            connectFailed(text, reason);
            return;
        }
        store_.connected();
        connected_ = true;
        basVS::DispElaMsg(elaHead, QStringLiteral("連線成功"));
        readConnectionDefaults();
        placeLeftoverExports();
    } catch (...) {
        if (!connected_) {
            connectFailed(text, platform::currentError().description);
            return;
        }
        elaHead->setCaption(faults_.report(QStringLiteral("fmKC03_cmdStart_Click")));
    }
    shownPanels_.clear();  // the store's colours may differ: every panel is drawn again
    fillOnTimerPath();
    for (QPushButton* shown : {cmdDayEnd, cmdTblID, cmdQryItemDel, cmdQryPreOrder})
        shown->show();
    cmdStart->hide();
    Timer2->start(kPollMs);
}

// The header says why, in red; the activity log once per outage; Timer1
// tries again after the growing pause.
void fmKC03::connectFailed(const QString& text, const QString& reason)
{
    Timer2->stop();
    const QString message = QStringLiteral("連線錯誤:") + platform::ConnectionText::masked(text);
    store_.connectFailed(reason, message + u' ' + reason);
    elaHead->setBackColor(colour(0x000000FF));
    elaHead->setCaption(message + u' ' + reason);
    Timer1->start();
}

bool fmKC03::storeConnected()
{
    if (connected_)
        return true;
    // After a failed connect the red header already says why.
    if (!store_.lost())
        elaHead->setCaption(QStringLiteral("資料庫尚未連線"));
    return false;
}

// The business date and the colours the store sets.
void fmKC03::readConnectionDefaults()
{
    QString businessDate;
    basADODB::getParamValue(QStringLiteral("OPDATE"), businessDate);
    QDate day = vb::IsDate(businessDate) ? vb::CDate(businessDate).date() : platform::Clock::today();
    ZAN::gOPDate = vb::Format(day, QStringLiteral("YYYY/MM/DD"));

    const struct {
        const char* code;
        QColor* target;
    } codes[] = {{"ColorMark", &ColorMark}, {"ColorBack", &ColorBack}};
    for (const auto& code : codes) {
        QString description;
        if (!basADODB::getCodeDscp(QStringLiteral("KDSCOLOR"), QString::fromLatin1(code.code), description) ||
            !description.startsWith(QStringLiteral("&H"), Qt::CaseInsensitive))
            continue;
        bool ok = false;
        qint64 value = description.mid(2).trimmed().toLongLong(&ok, 16);
        if (ok)
            *code.target = colour(value);
    }
}

// ---------------------------------------------------------------------------
// Timers
// ---------------------------------------------------------------------------

// Counts to the automatic connect; after a connect that found no store,
// tries again whenever the pause has passed.
void fmKC03::Timer1_Timer()
{
    try {
        if (stepRunning())
            return;
        if (!connected_ && store_.lost()) {
            if (store_.tryDue())
                cmdStart_Click();
            return;
        }
        if (++ConnectTick >= 30) {
            Timer1->stop();
            cmdStart_Click();
        }
    } catch (...) {
        elaHead->setCaption(faults_.report(QStringLiteral("fmKC03_Timer1_Timer")));
    }
}

// The poll. A tick that comes while another step of the screen runs (a box
// of its own, or the event pump of a fill) is skipped. A store that stops
// answering, or an SQLite store whose file was replaced, turns the header red
// with the reason and is tried again with a growing pause; polling goes on by
// itself once it answers. Any other fault is shown in the header and logged
// once; the poll goes on.
void fmKC03::Timer2_Timer()
{
    if (stepRunning())
        return;
    Step step(*this);
    QElapsedTimer sinceTick;
    sinceTick.start();
    Timer2->stop();
    try {
        elaMode->setCaption(vb::Format(platform::Clock::now(), QStringLiteral("hh:mm:ss")));
        RefreshTick += 1;
        if (store_.fileReplaced())
            showStoreLost();
        if (!store_.lost() || reconnectIfDue()) {
            elaHead->setCaption(QString());
            poll();
            faults_.clear();
        }
    } catch (...) {
        timerStepFailed(QStringLiteral("fmKC03_Timer2_Timer"));
    }
    if (!pollHeld_)
        restartPoll(sinceTick);
}

void fmKC03::restartPoll(const QElapsedTimer& sinceTick)
{
    Timer2->start(int(std::max<qint64>(0, kPollMs - sinceTick.elapsed())));
}

void fmKC03::poll()
{
    if (RefreshTick >= ZAN::bmMain::RefershTime) {
        RefreshTick = 0;
        fillPanels(false, true);
        if (MarkOnly == u"Y" && newRowsArrived())
            raiseAlert();
    } else if (newRowsArrived()) {
        fillPanels(false);
        if (MarkOnly == u"Y")
            raiseAlert();
    }
}

// The fill that a timer's step asks for (the connect's): its faults go to
// the header, never into a box.
void fmKC03::fillOnTimerPath()
{
    try {
        fillPanels(false);
        faults_.clear();
    } catch (...) {
        timerStepFailed(QStringLiteral("fmKC03_ScanOrderI"));
    }
}

// Inside the catch of a timer's step: a store gone is a lost store; anything
// else is this step's fault, logged once and shown in the header.
void fmKC03::timerStepFailed(const QString& procName)
{
    if (store_.goneAfterFailure())
        showStoreLost();
    else
        elaHead->setCaption(faults_.report(procName));
}

void fmKC03::showStoreLost()
{
    setEnabled(true);
    elaHead->setBackColor(colour(0x000000FF));
    elaHead->setCaption(store_.lostText());
}

bool fmKC03::reconnectIfDue()
{
    if (!store_.reconnectIfDue())
        return false;
    elaHead->setBackColor(elaMode->BackColor());
    RefreshTick = ZAN::bmMain::RefershTime;  // fill at once
    placeLeftoverExports();
    return true;
}

// A day-end export left under its temporary name by a stop, or by a store
// lost while the closing committed: the store now tells whether its closing
// committed.
void fmKC03::placeLeftoverExports()
{
    ZAN::DayEndFile::PlaceLeftovers(basADODB::gCnn);
}

void fmKC03::Timer3_Timer()
{
    if (!pollHeld_)
        Timer2->start(kPollMs);
    Timer3->stop();
}

// ---------------------------------------------------------------------------
// End
// ---------------------------------------------------------------------------

void fmKC03::cmdExit_Click()
{
    try {
        basBase::WriteLog(QStringLiteral("***Program End***"));
        platform::EndProgram(0);
    } catch (...) {
    }
}

void fmKC03::Form_QueryUnload()
{
    cmdExit_Click();
}
