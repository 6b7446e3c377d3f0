// frmSure: the library's confirm box. ShowMsg fills it (message, caption,
// buttons, and a record set for the list when one is given), centres it,
// shows it modally and answers True when OK was pressed:
//
//     frmSure::instance().ShowMsg(text, QString(), QStringLiteral("N"));
//
// asks for an acknowledgement only (no cancel button) under an empty caption.
#pragma once

#include "ConfirmBox.h"

class frmSure : public ConfirmBox {
    Q_OBJECT

public:
    frmSure();
    static frmSure& instance() { return defaultInstance<frmSure>(); }

    // pvTitle: caption ("訊息視窗" when not given); pvReturn "N" in any case:
    // OK only; pRST: records for the list; button captions "確定" and "取消"
    // when not given; pbShortSize: the short window when there is no list.
    // False for cancel, the close box and after an error.
    bool ShowMsg(const QVariant& pvMsg, const QVariant& pvTitle = QVariant(), const QVariant& pvReturn = QVariant(),
                 platform::AdoRecordset* pRST = nullptr, const QVariant& pvButtonOKTitle = QVariant(),
                 const QVariant& pvButtonCancelTitle = QVariant(), bool pbShortSize = false);
};
