/*
 * Builds a modal message window once and reuses it from call to call. The constructor lays out
 * panels and buttons; showBox then sets the texts, has PickRST load any record set, chooses the
 * window height, places buttons and panels for what is visible, and blocks until the window is
 * hidden. The answer travels through ok_, which showBox clears first and the click handlers set.
 * The grid outlives a call, so lines added with AddLine beforehand help decide whether the list
 * appears. The list methods report their own errors, while showBox lets them through to its
 * caller.
 */
#include "ConfirmBox.h"

#include "DialogSupport.h"
#include "VbRuntime.h"
#include "basBase.h"

#include <AdoRecordset.h>
#include <ElasticPanel.h>
#include <FlexGrid.h>
#include <FormControls.h>
#include <Prompts.h>
#include <ScreenFonts.h>
#include <Twips.h>

#include <QCoreApplication>
#include <QPushButton>
#include <cmath>

namespace {

// All measures are in twips. The tall outer height of 5910 less 510 leaves 5400 inside, and less
// the bar 4605 for the upper area; the short one leaves 3690 and 2895.
constexpr double kWidth = 6195;
constexpr double kBarHeight = 795;
constexpr double kTallHeight = 5910;
constexpr double kShortHeight = 4200;
// The heights a call sets are the window's outer heights; its title bar and
// borders took this much of them.
constexpr double kTitleAndBorders = 510;

// Uses the form's object name, so an error names the derived form it came from, as in
// "frmSure_Form_Load".
QString trapNameOf(const QObject* form, const char* routine)
{
    return form->objectName() + u'_' + QLatin1String(routine);
}

QString trimmedBlanks(const QString& text)
{
    return vb::Trim(text);
}

}  // namespace

ConfirmBox::ConfirmBox(const QString& formName)
{
    // Set first, because the error traps build their names from it.
    setObjectName(formName);
    setWindowTitle(QStringLiteral("訊息視窗"));
    setCaptionButtons(true, false, false);
    using platform::ElasticPanel;
    using platform::FormControls::add;
    using platform::FormControls::addButton;

    vsElastic2 = add<ElasticPanel>(this, QStringLiteral("vsElastic2"), 0, 0, kWidth, 4605);
    ela1 = add<ElasticPanel>(vsElastic2, QStringLiteral("ela1"), 90, 90, 6015, 4425);
    elaMsg = add<ElasticPanel>(ela1, QStringLiteral("elaMsg"), 60, 135, 5850, 4080);
    elaMsg->setFont(platform::ScreenFonts::font(QStringLiteral("新細明體"), 15.75, true));
    elaMsg->setFrameStyle(QFrame::NoFrame);
    elaMsg->setBackColor(DialogSupport::colour(0x00FFFFFF));
    elaMsg->setForeColor(DialogSupport::colour(0x00800000));
    elaList = add<ElasticPanel>(vsElastic2, QStringLiteral("elaList"), 90, 2940, 6015, 1590);
    fgList = add<platform::FlexGrid>(elaList, QStringLiteral("fgList"), 120, 90, 5790, 1410);
    fgList->setFont(platform::ScreenFonts::font(QStringLiteral("新細明體"), 12));

    elaSure = add<ElasticPanel>(this, QStringLiteral("elaSure"), 0, 4605, kWidth, kBarHeight);
    const QFont buttonFont = platform::ScreenFonts::font(QStringLiteral("新細明體"), 14.25, true);
    cmdOK = addButton(elaSure, QStringLiteral("cmdOK"), QStringLiteral("確定"), 1320, 90, 1875, 615, buttonFont, 0x8000000F);
    cmdCancel = addButton(elaSure, QStringLiteral("cmdCancel"), QStringLiteral("取消"), 4080, 90, 1875, 615, buttonFont,
                          0x8000000F);
    connect(cmdOK, &QPushButton::clicked, this, &ConfirmBox::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &ConfirmBox::cmdCancel_Click);
    // Esc answers as the cancel button does, while the box shows one; a box
    // that asks only for an acknowledgement waits for its OK.
    setCancelButton(cmdCancel);
    // Needs elaSure and vsElastic2 to exist, since it places both.
    setWindowHeight(kTallHeight);
    Form_Load();
}

void ConfirmBox::Form_Load()
{
    // A grid with no rows and no columns is the state showBox takes for "no list".
    try {
        elaMsg->setCaption(QString());
        fgList->setRows(0);
        fgList->setCols(0);
        elaList->hide();
    } catch (...) {
        basBase::ShowError(trapNameOf(this, "Form_Load"));
    }
}

// The bar stays along the bottom edge; the upper area takes the rest.
void ConfirmBox::setWindowHeight(double twips)
{
    const double client = twips - kTitleAndBorders;
    setClientSizeTwips(kWidth, client);
    platform::Twips::place(elaSure, 0, client - kBarHeight, kWidth, kBarHeight);
    platform::Twips::place(vsElastic2, 0, 0, kWidth, client - kBarHeight);
}

bool ConfirmBox::showBox(const Request& request)
{
    QCoreApplication::processEvents();
    // Cleared before each show, so a window closed in some way other than OK does not repeat the
    // previous answer.
    ok_ = false;
    const QString message = DialogSupport::textOf(request.message);
    elaMsg->setCaption(message);
    if (request.records && !request.records->isNothing())
        PickRST(*request.records);
    // One column alone is not a list: after a record set without records the grid has just the
    // names column and no rows, and a line added without a tab gives a single cell.
    const bool listShown = fgList->Rows() >= 1 && fgList->Cols() > 1;
    elaList->setVisible(listShown);
    const bool messageShown = !trimmedBlanks(message).isEmpty();
    cmdOK->setText(DialogSupport::textOr(request.okTitle, QStringLiteral("確定")));
    cmdCancel->setText(DialogSupport::textOr(request.cancelTitle, QStringLiteral("取消")));
    setWindowTitle(DialogSupport::textOr(request.title, QStringLiteral("訊息視窗")));
    // N in either case hides the cancel button; other values keep it.
    const bool acknowledgeOnly = DialogSupport::textOr(request.returnMode, QStringLiteral("Y")).toUpper() == u"N";
    cmdCancel->setVisible(!acknowledgeOnly);
    placeButtons(acknowledgeOnly);
    // The short height needs a grid without rows, whether or not the list is shown: rows in a
    // single column stay hidden yet keep the window tall.
    setWindowHeight(fgList->Rows() == 0 && request.shortSize ? kShortHeight : kTallHeight);
    // Must follow setWindowHeight, as it reads the height just given to the upper area. Centring
    // comes later still, once the size is final.
    placePanels(platform::Twips::height(vsElastic2), listShown);
    ela1->setVisible(messageShown);
    placeBy(basBase::FormCenter);
    beforeShow();
    // Returns when a click handler hides the window; ok_ holds the answer by then.
    platform::ShowModal(this);
    afterShow();
    return ok_;
}

// OK alone is centred; with cancel, three equal gaps.
void ConfirmBox::placeButtons(bool acknowledgeOnly)
{
    const double bar = platform::Twips::width(elaSure);
    const double okWidth = platform::Twips::width(cmdOK);
    const double cancelWidth = platform::Twips::width(cmdCancel);
    double okLeft = (bar - okWidth) / 2;
    if (!acknowledgeOnly) {
        // With a bar of 6195 and two buttons of 1875, the gap is 2445 / 3 = 815: OK starts at 815,
        // cancel at 2 * 815 + 1875 = 3505, and 815 remain on the right. OK alone starts at 2160.
        okLeft = std::floor(bar - okWidth - cancelWidth) / 3;
        platform::Twips::place(cmdCancel, 2 * okLeft + okWidth, 90, cancelWidth, platform::Twips::height(cmdCancel));
    }
    platform::Twips::place(cmdOK, okLeft, 90, okWidth, platform::Twips::height(cmdOK));
}

// The message panel fills the upper area; the list lies over its lower part,
// and the message then stands at the top, above the list.
void ConfirmBox::placePanels(double upperHeight, bool listShown)
{
    using platform::Twips::place;
    // An upper height of 4605 gives 4425, 4080 and a list top of 2940, the constructor's own
    // figures; 2895 gives 2715, 2370 and 1230. The list thus keeps its size and its distance from
    // the bottom edge.
    place(ela1, 90, 90, 6015, upperHeight - 180);
    place(elaMsg, 60, 135, 5850, upperHeight - 180 - 345);
    place(elaList, 90, upperHeight - 1665, 6015, 1590);
    elaMsg->setCaptionAlignment(listShown ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignCenter);
}

void ConfirmBox::cmdOK_Click()
{
    ok_ = true;
    hide();
}

void ConfirmBox::cmdCancel_Click()
{
    ok_ = false;
    hide();
}

// ---------------------------------------------------------------------------
// The list.
// ---------------------------------------------------------------------------

bool ConfirmBox::PickRST(platform::AdoRecordset& pRST)
{
    try {
        fgList->setCols(1);
        fgList->setRows(0);
        // Leaves the grid without rows, so a previous list is gone and the panel stays hidden.
        if (pRST.eof())
            return false;
        const int fields = pRST.fieldCount();
        // Each field becomes a row first, so the loop over the records has cells to fill. Three
        // fields and two records end as 3 rows and 3 columns.
        for (int index = 0; index < fields; ++index)
            fgList->AddItem(pRST.fieldInfo(index).name);
        fgList->setFixedCols(1);
        while (!pRST.eof()) {
            const int col = fgList->Cols();
            // The old column count is the index of the new column, so the first record lands in
            // column 1.
            fgList->setCols(col + 1);
            fgList->setColAlignment(col, platform::FlexGrid::flexAlignLeftCenter);
            for (int index = 0; index < fields; ++index)
                fgList->setTextMatrix(index, col, vb::CStr(pRST.value(index)));
            pRST.moveNext();
        }
        fgList->AutoSize(0, fgList->Cols() - 1);
    } catch (...) {
        // An error part way is shown and the columns filled so far stay in the grid.
        basBase::ShowError(trapNameOf(this, "PickRST"));
    }
    return false;
}

void ConfirmBox::SetList(const QVariant& pvFixedCols, const QVariant& pvFixedRows, const QVariant& pvFontSize)
{
    try {
        // Each value is converted just before it is applied, so a conversion that throws leaves
        // the earlier settings in place.
        fgList->setFixedCols(vb::CInt(pvFixedCols));
        fgList->setFixedRows(vb::CInt(pvFixedRows));
        fgList->setFontSize(vb::CDbl(pvFontSize));
    } catch (...) {
        basBase::ShowError(trapNameOf(this, "SetList"));
    }
}

void ConfirmBox::AddLine(const QVariant& pvLine)
{
    try {
        const QString line = DialogSupport::textOf(pvLine);
        // The latest line sets the column count for the whole grid: a line of two cells after one
        // of three narrows it to two. An empty line still counts as one cell.
        fgList->setCols(int(line.split(u'\t').size()));
        fgList->AddItem(line);
        fgList->AutoSize(0, fgList->Cols() - 1);
    } catch (...) {
        basBase::ShowError(trapNameOf(this, "AddLine"));
    }
}

void ConfirmBox::ClearMsgFrom()
{
    try {
        elaMsg->setCaption(QString());
        fgList->setRows(0);
        fgList->setCols(0);
        // Undoes SetList too: no fixed columns or rows, and the font size the constructor chose.
        fgList->setFixedCols(0);
        fgList->setFixedRows(0);
        fgList->setFontSize(12);
    } catch (...) {
        basBase::ShowError(trapNameOf(this, "ClearMsgFrom"));
    }
}
