// The kitchen order screen: its controls, load step, start of the import
// service and end. The files depend one way, from here down: the actions'
// host (fmKC03_host.cpp) and the touches (fmKC03_touch.cpp) call the
// connection and poll (fmKC03_poll.cpp), which fills the panels through
// fmKC03_panels.cpp; the panels call nothing else of the screen.
#include "fmKC03.h"

#include "bmMain.h"
#include "frmPickF1.h"
#include "kitchen_display/SureBoxWithOption.h"

#include <AppError.h>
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
#include <basBase.h>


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
    // The header stands on the form, not in the tool bar: a message longer
    // than its line grows it downward over the panels' top (raised below),
    // so that the cook reads it whole at the panels' size of text. The
    // longest, a store file the guard refuses with the ways out, takes some
    // ten lines on the smallest kitchen monitor.
    elaHead = add<platform::ElasticPanel>(this, QStringLiteral("elaHead"), 2790, 30, 5640, 630);
    elaHead->setFont(face);
    elaHead->setGrowsWithCaption(7 * 630);
    headerMessage_ = new kitchen_display::HeldMessage(elaHead);
    // Wide enough for its caption on one line at the tool bar's size: a
    // phrase is never broken, and narrower it would be drawn at half size.
    cmdPOSMsg = addButton(elaHead, QStringLiteral("cmdPOSMsg"), QStringLiteral("POS連線錯誤"), 30, 30, 1500, 585, face,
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
    elaHead->raise();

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
        if (const double set = ZAN::bmMain::NumberSetting(QStringLiteral("FontSizeKC03"), fontSize); set > 0)
            fontSize = set;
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
    // What the header says reads at the size of the panels' text.
    elaHead->setFont(platform::ScreenFonts::font(QStringLiteral("新細明體"), fontSize, true));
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
