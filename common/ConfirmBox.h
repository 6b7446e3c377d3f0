// The confirm box that frmSure and the kitchen display's own frmSure are
// built on: a message panel, an optional list grid below it, and a bar along
// the bottom edge with an OK button and, unless the caller asks for an
// acknowledgement only, a cancel button. The box is centred on the screen,
// shown modally, and answers True when OK closed it; Esc is the cancel
// button where it shows.
//
// The list shows a record set turned on its side: column 0 holds the field
// names, one row per field, and each record fills one further column. The
// grid keeps its rows from call to call until a record set refills it or
// ClearMsgFrom empties it.
#pragma once

#include <Form.h>

#include <QString>
#include <QVariant>

class QPushButton;
namespace platform {
class AdoRecordset;
class ElasticPanel;
class FlexGrid;
}  // namespace platform

class ConfirmBox : public platform::Form {
    Q_OBJECT

public:
    // Fills the list from the record set, from its current record to its end
    // (the record set is left there, open). Always False.
    bool PickRST(platform::AdoRecordset& pRST);
    // Fixed columns, fixed rows and font size of the list grid.
    void SetList(const QVariant& pvFixedCols, const QVariant& pvFixedRows, const QVariant& pvFontSize);
    // One row of the list from tab-separated cells (the column count follows).
    void AddLine(const QVariant& pvLine);
    // Empties the message and the list.
    void ClearMsgFrom();

    platform::ElasticPanel* elaSure = nullptr;     // the button bar
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    platform::ElasticPanel* vsElastic2 = nullptr;  // the area above the bar
    platform::ElasticPanel* ela1 = nullptr;        // the message panel
    platform::ElasticPanel* elaMsg = nullptr;      // the message text
    platform::ElasticPanel* elaList = nullptr;     // the list panel
    platform::FlexGrid* fgList = nullptr;

    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    explicit ConfirmBox(const QString& formName);

    // What a call asks for; an argument left Empty was not given.
    struct Request {
        QVariant message, title, returnMode;
        platform::AdoRecordset* records = nullptr;
        QVariant okTitle, cancelTitle;
        bool shortSize = false;
    };
    // The steps of a call; throws for the caller's trap.
    bool showBox(const Request& request);

    // Places the buttons in the bar; the cancel button is already shown or
    // hidden. W is the bar's width, all in twips.
    virtual void placeButtons(bool acknowledgeOnly);
    // Places the message and list panels in the upper area of the given
    // height (twips) for a shown or hidden list.
    virtual void placePanels(double upperHeight, bool listShown);
    // Run right before and right after the modal show.
    virtual void beforeShow() {}
    virtual void afterShow() {}

    bool ok_ = false;

private:
    void Form_Load();
    void setWindowHeight(double twips);
};
