// The kitchen control screen: its controls, their layout and the load step.
// The files depend one way, from here down: the touches (fmKC01_actions.cpp)
// call the connection and refresh (fmKC01_refresh.cpp), which fill the
// screen through the lists (fmKC01_lists.cpp) and the KDS pass
// (fmKC01_kds.cpp).
#include "fmKC01.h"

#include "bmMain.h"

#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <FormControls.h>
#include <DesignScale.h>
#include <ScreenFonts.h>
#include <StationClaims.h>
#include <Twips.h>
#include <VbColor.h>
#include <WidgetColor.h>
#include <basBase.h>
#include <frmTMSlip.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {
constexpr qint64 kButtonFace = 0x8000000F;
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
    finishKdsSlips = [] { frmTMSlip::instance().finishKdsSlips(); };
    writeKeptSlipRecords = [] { return frmTMSlip::instance().printRecords.retry(); };
    Form_Load();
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
    // The design laid the code entry's row over the last rows of the open
    // lines and their scroll bar: the grid ends above it.
    fgOutItem = add<FlexGrid>(elaMiddle, QStringLiteral("fgOutItem"), 120, 60, 4620, 6420);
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
    // A lost store's reason (with the ways out of a refused store file)
    // reads at the status's size: the status grows upward over the code
    // entry and the open lines, which wait for the store anyway.
    elaMsg->setGrowsWithCaption(3000, platform::ElasticPanel::Growth::Upward);
    statusMessage_ = new kitchen_display::HeldMessage(elaMsg);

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
        // Its refreshes are its rounds for the claims between screens.
        stationClaims::setRoundSeconds(ZAN::bmMain::RefershTime);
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
        Form_Paint();  // the screen starts in front
    } catch (...) {
        basBase::ShowError(QStringLiteral("fmKC02_InitForm"));
    }
}

void fmKC01::readSettings()
{
    ChangeKDForm = setting(QStringLiteral("ChangeKDForm")).toUpper();
    cmdChangeKD->setVisible(ChangeKDForm == u"Y");
    readStations();
    KC01Printer = setting(QStringLiteral("KC01Printer"));
    MarkOnly = setting(QStringLiteral("MarkOnly")).toUpper();
    PrintItemOut = setting(QStringLiteral("PrintItemOut")).toUpper();
    chkPrintItemOut->setVisible(PrintItemOut == u"Y" || PrintItemOut == u"U");
    chkPrintItemOut->setChecked(PrintItemOut == u"Y");
    FrontEndCommand = setting(QStringLiteral("QMClient"));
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
    // A long dish name never pushes the station and port columns out of
    // view: the counter sees every column of every list without scrolling.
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
        g.grid->setColumnsInView(true);
    }
    fgMenu->setColWidth(1, 500);
}

// Every repaint of a Qt window includes its controls' updates, so "shown
// again" is when the screen becomes the active window once more.
void fmKC01::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Paint();
    platform::Form::changeEvent(event);
}

void fmKC01::closeEvent(QCloseEvent* event)
{
    cmdExit_Click();
    event->ignore();
}
