// frmCode: the library's second code pick window ("代碼輸入輔助視窗"), which
// writes a picked row straight into the caller's text boxes: the code into
// the first, the description into the second (when there is one). ShowPick
// answers True whenever the query gave rows and the window was shown, picked
// or not, and False without showing when it gave none.
#pragma once

#include "PickGrid.h"

#include <QPointer>
#include <QVariant>

namespace platform {
class FlexGrid;
}

class frmCode : public PickGrid::PickWindow {
    Q_OBJECT

public:
    frmCode();
    static frmCode& instance() { return defaultInstance<frmCode>(); }

    bool ShowPick(const QVariant& pvSQL, QWidget* ptxt1, QWidget* ptxt2, const QVariant& pvLabel1 = QVariant(),
                  const QVariant& pvLabel2 = QVariant());
    bool FGLoad_NoRedraw(platform::FlexGrid* pFG, const QVariant& pvSQL, long* pvRecCount = nullptr);

    platform::FlexGrid* fgCode = nullptr;

    // The code of the last pick, and the query of the last call (emptied
    // when the close box unloads the window).
    QVariant Code() const { return fvCode_; }
    QString LastQuery() const { return lastQuery_; }


protected:
    void Form_QueryUnload() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Load();
    void pick();

    QVariant fvCode_;
    QPointer<QWidget> ptxt1_;
    QPointer<QWidget> ptxt2_;
    QString lastQuery_;
};
