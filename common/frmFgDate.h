// frmFgDate: the library's touch calendar. One month as a grid of day cells
// (weeks start on Sunday), arrows for the month before and after, and "離開".
// PickDate opens it (on the month of the date given, today's when the
// argument is no date, or as the last use left it) and answers True when a
// day was touched; the day is then in DATEPICKED.
//
// The label lblDate holds the calendar's current date: navigation starts from
// it and a touched day is written into it.
#pragma once

#include <Form.h>

#include <QVariant>

class QLabel;
class QPushButton;
namespace platform {
class FlexGrid;
}

class frmFgDate : public platform::Form {
    Q_OBJECT

public:
    frmFgDate();
    static frmFgDate& instance() { return defaultInstance<frmFgDate>(); }

    bool PickDate(const QVariant& pvDate = QVariant());
    // Draws the month of the date with the date's day marked.
    void DoCalendar(const QVariant& date);

    QVariant DATEPICKED;  // the last day picked (a date); only a pick writes it

    QPushButton* imgPrev = nullptr;
    QPushButton* imgNext = nullptr;
    QLabel* Label1 = nullptr;   // the month heading
    QLabel* lblDate = nullptr;  // the current date, YYYY/MM/DD
    QPushButton* cmdExit = nullptr;
    platform::FlexGrid* fgCal = nullptr;  // heading row 0, weeks in rows 1 to 6

    // The picked day as YYYY/MM/DD; empty while nothing was picked.
    QString Tag() const { return tag_; }

    void cmdExit_Click();
    void imgPrev_Click();
    void imgNext_Click();
    void fgCal_Click();

private:
    void Form_Load();
    void moveMonth(int months, const char* trapName);

    QString tag_;
};
