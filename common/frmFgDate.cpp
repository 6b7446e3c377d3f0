/*
 * Lets the user pick a day by touch from a month grid. DoCalendar draws a month and leaves its
 * state in the controls: the full date in lblDate, the year and month in the grid's tag. The
 * arrows read lblDate back and redraw, while a touch joins the tag and the cell's day into tag_.
 * PickDate clears tag_, waits until the window is hidden and takes a non-empty tag_ as a pick.
 * Since the window is hidden and not unloaded, a later call without a date finds the month still
 * drawn.
 */
#include "frmFgDate.h"

#include "DialogSupport.h"
#include "VbRuntime.h"
#include "basBase.h"

#include <Clock.h>
#include <FlexGrid.h>
#include <FormControls.h>
#include <Prompts.h>
#include <ScreenFonts.h>
#include <Twips.h>
#include <WidgetColor.h>

#include <QLabel>
#include <QPushButton>
#include <cmath>

namespace {

const QString kWeekHeading = QStringLiteral("^週日|^週一|^週二|^週三|^週四|^週五|^週六");

// A negative back, the default, leaves the background as it is. With a colour the label must also
// be told to fill itself, because a QLabel does not paint its own background by default.
void colourLabel(QLabel* label, qint64 text, qint64 back = -1)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, DialogSupport::colour(text));
    if (back >= 0) {
        palette.setColor(QPalette::Window, DialogSupport::colour(back));
        label->setAutoFillBackground(true);
    }
    label->setPalette(palette);
}

QPushButton* arrowImage(QWidget* parent, const QString& name, const QString& glyph, double left)
{
    auto* image = platform::FormControls::add<QPushButton>(parent, name, left, 0, 600, 570);
    image->setFlat(true);
    image->setIcon(platform::FormControls::glyphIcon(glyph, 36, Qt::yellow));
    image->setIconSize(image->size());
    return image;
}

}  // namespace

frmFgDate::frmFgDate()
{
    setObjectName(QStringLiteral("frmFgDate"));
    setWindowTitle(QStringLiteral("選取日期"));
    setCaptionButtons(true, false, false);
    setClientSizeTwips(7050, 5145);
    move(platform::Twips::toPixels(3075), platform::Twips::toPixels(2370));
    platform::WidgetColor::setBackColor(this, DialogSupport::colour(0x00FF0000));
    using platform::FormControls::add;
    using platform::ScreenFonts::font;

    imgPrev = arrowImage(this, QStringLiteral("imgPrev"), QStringLiteral("◀"), 60);
    imgNext = arrowImage(this, QStringLiteral("imgNext"), QStringLiteral("▶"), 3420);
    Label1 = add<QLabel>(this, QStringLiteral("Label1"), 690, 30, 2730, 465);
    Label1->setFont(font(QStringLiteral("Tahoma"), 18, true));
    Label1->setAlignment(Qt::AlignCenter);
    colourLabel(Label1, 0x0000FFFF);
    lblDate = add<QLabel>(this, QStringLiteral("lblDate"), 4050, 210, 2100, 345);
    lblDate->setFont(font(QStringLiteral("Tahoma"), 12));
    lblDate->setAlignment(Qt::AlignCenter);
    colourLabel(lblDate, 0x00FF00FF, 0x00FFFF80);
    cmdExit = platform::FormControls::addButton(this, QStringLiteral("cmdExit"), QStringLiteral("離開"), 6150, 60, 885, 525,
                                                font(QStringLiteral("新細明體"), 12, true), 0x8000000F);
    setCancelButton(cmdExit);

    fgCal = add<platform::FlexGrid>(this, QStringLiteral("fgCal"), 30, 570, 6975, 4455);
    fgCal->setFont(font(QStringLiteral("Tahoma"), 15.75, true));
    fgCal->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fgCal->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One heading row and six weeks. The longest case, a 31-day month starting on a Saturday,
    // needs 6 + 31 = 37 of the 42 day cells.
    fgCal->setRows(7);

    connect(imgPrev, &QPushButton::clicked, this, &frmFgDate::imgPrev_Click);
    connect(imgNext, &QPushButton::clicked, this, &frmFgDate::imgNext_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmFgDate::cmdExit_Click);
    connect(fgCal, &platform::FlexGrid::Click, this, &frmFgDate::fgCal_Click);
    // Draws today's month into the labels and the grid, so it has to follow their creation.
    Form_Load();
}

void frmFgDate::Form_Load()
{
    setKeyPreview(true);
    DoCalendar(platform::Clock::today());
}

bool frmFgDate::PickDate(const QVariant& pvDate)
{
    try {
        // The window is reused, so the text of an earlier pick must go first; otherwise closing
        // with cmdExit would answer True with the old day.
        tag_.clear();
        if (!vb::IsEmpty(pvDate))
            DoCalendar(vb::IsDate(pvDate) ? QVariant(vb::CDate(pvDate)) : QVariant(platform::Clock::today()));
        platform::ShowModal(this);
        if (tag_.isEmpty())
            return false;
        DATEPICKED = vb::CDate(tag_).date();
        return true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("frmFgDate_PickDate"));
        return false;
    }
}

void frmFgDate::DoCalendar(const QVariant& date)
{
    try {
        const QDate shown = vb::CDate(date).date();
        lblDate->setText(vb::Format(shown, QStringLiteral("YYYY/MM/DD")));
        const QDate first(shown.year(), shown.month(), 1);
        const int days = first.daysInMonth();
        // Qt numbers the days from Monday 1 to Sunday 7; the remainder turns Sunday into 0 and
        // leaves the others as they are.
        const int startCol = first.dayOfWeek() % 7;  // Sunday 0 ... Saturday 6

        // The loop below writes just the cells that hold a day, so the numbers of the previous
        // month have to be wiped first, and the headings are then set again.
        fgCal->Clear();
        fgCal->setFormatString(kWeekHeading);
        fgCal->setCellFontBold(0, 0, 0, 6, true);
        fgCal->setCellBackColor(0, 0, 0, 6, DialogSupport::colour(0x00FFFFC0));
        fgCal->setRow(1);
        // fgCal_Click builds the picked date from this tag, so it must follow the month drawn.
        fgCal->setTag(vb::Format(shown, QStringLiteral("YYYY/MM")));

        // col starts one short because the loop advances it before writing. In a month starting on
        // Wednesday startCol is 3: col goes from 2 to 3 for day 1, day 4 fills column 6 and day 5
        // wraps to column 0 of row 2.
        int row = 1, col = startCol - 1, markRow = 1, markCol = startCol;
        for (int day = 1; day <= days; ++day) {
            if (++col > 6) {
                col = 0;
                ++row;
            }
            fgCal->setTextMatrix(row, col, QString::number(day));
            if (day == shown.day()) {
                markRow = row;
                markCol = col;
            }
        }
        Label1->setText(QString::number(shown.year()) + QStringLiteral("年 ") + QString::number(shown.month()) +
                        QStringLiteral("月"));

        // Five or six weeks share the height below the heading.
        const int weeks = row == 6 ? 6 : 5;
        const int gridHeight = int(std::lround(double(platform::Twips::height(fgCal))));
        // A 30-day month starting on a Saturday puts day 30 in row 6, so the height is divided by
        // 6. A month that ends in row 4 or 5 is divided by 5.
        const int weekHeight = (gridHeight - fgCal->RowHeight(0)) / weeks;
        // Row 6 gets the height too, even in a five-week month, where it is empty and falls below
        // the visible part of the grid.
        for (int week = 1; week <= 6; ++week)
            fgCal->setRowHeight(week, weekHeight);
        // The division drops the remainder: a width of 6975 gives 996 a column and leaves 3 over.
        const int colWidth = int(std::lround(double(platform::Twips::width(fgCal)))) / 7;
        for (int day = 0; day < 7; ++day)
            fgCal->setColWidth(day, colWidth);
        fgCal->Select(markRow, markCol);
    } catch (...) {
        basBase::ShowError(QStringLiteral("DoCalendar"));
    }
}

// DoCalendar traps its own errors, so this trap covers reading the label and moving the date.
// addMonths shortens the day where it must: 31 January moved by 1 becomes the last day of
// February, and moving back does not restore the 31.
void frmFgDate::moveMonth(int months, const char* trapName)
{
    try {
        DoCalendar(vb::CDate(lblDate->text()).date().addMonths(months));
    } catch (...) {
        basBase::ShowError(QLatin1String(trapName));
    }
}

void frmFgDate::imgPrev_Click()
{
    moveMonth(-1, "imgPrev_Click");
}

void frmFgDate::imgNext_Click()
{
    moveMonth(1, "imgNext_Click");
}

// A touch on a day picks it; the heading and empty cells pick nothing.
void frmFgDate::fgCal_Click()
{
    try {
        if (fgCal->Row() <= 0 || fgCal->TextMatrix(fgCal->Row(), fgCal->Col()).isEmpty())
            return;
        // The day is padded to two digits to keep the YYYY/MM/DD form, so a cell "5" ends the text
        // with "/05".
        const QString picked = fgCal->Tag() + u'/' + fgCal->TextMatrix(fgCal->Row(), fgCal->Col()).rightJustified(2, u'0');
        lblDate->setText(picked);
        // Set before hide, because hiding ends the wait in PickDate, which then tests tag_.
        tag_ = picked;
        hide();
    } catch (...) {
        basBase::ShowError(QStringLiteral("fgCal_Click"));
    }
}

// Leaves tag_ empty, so PickDate answers False.
void frmFgDate::cmdExit_Click()
{
    hide();
}
