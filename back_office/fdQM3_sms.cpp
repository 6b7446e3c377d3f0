// fdQM3: the SMS sender. The operator's client component is the plug-in
// "SmsGateway" (DevicePlugin.h), a shared library exporting, with UTF-8
// texts:
//   void StartCon(const char* host, const char* port, const char* account,
//                 const char* password, int* returnCode);
//   void SendMsg(const char* first, const char* second, int* returnCode,
//                char* reply, int replyCapacity);
//   void EndCon(void);
// The gateway's host, account and password are store parameters with no
// built-in values: until they are set, nothing is sent. The password is
// handed to the plug-in only, never logged.
#include "DevicePlugin.h"
#include "fdQM3_money.h"

#include <VbRuntime.h>
#include <basADODB.h>
#include <basBase.h>

namespace fdQM3 {

namespace {

using StartConCall = void (*)(const char*, const char*, const char*, const char*, int*);
using SendMsgCall = void (*)(const char*, const char*, int*, char*, int);
using EndConCall = void (*)();

QString parameter(const QString& id, const QString& defaultValue = QString())
{
    QString value;
    return basADODB::getParamValue(id, value) ? value : defaultValue;
}

}  // namespace

bool ZovarSMSG(const QVariant& first, const QVariant& second, QString& message)
{
    const QString host = parameter(QStringLiteral("HiB2BIP"));
    const QString port = parameter(QStringLiteral("HiB2BPort"), QStringLiteral("8000"));
    const QString account = parameter(QStringLiteral("HiB2BHNNo"));
    const QString password = parameter(QStringLiteral("HiB2BPwd"));

    const back_office::DevicePlugin plugin(QStringLiteral("SmsGateway"));
    const auto startCon = plugin.function<StartConCall>("StartCon");
    const auto sendMsg = plugin.function<SendMsgCall>("SendMsg");
    const auto endCon = plugin.function<EndConCall>("EndCon");
    if (!startCon || !sendMsg || !endCon) {
        message = QStringLiteral("未安裝簡訊傳送元件(S2ACOM.dll)");
        return false;
    }
    bool sent = false;
    try {
        if (host.isEmpty() || account.isEmpty() || password.isEmpty()) {
            message = QStringLiteral("簡訊服務主機、帳號或密碼未設定(HiB2BIP, HiB2BHNNo, HiB2BPwd), 無法傳送");
        } else {
            int returnCode = 0;
            startCon(host.toUtf8().constData(), port.toUtf8().constData(), account.toUtf8().constData(),
                     password.toUtf8().constData(), &returnCode);
            if (returnCode != 0) {
                message = QStringLiteral("無法與簡訊服務主機取得連線");
            } else {
                QByteArray reply(1024, '\0');
                sendMsg(vb::CStr(first).toUtf8().constData(), vb::CStr(second).toUtf8().constData(), &returnCode,
                        reply.data(), int(reply.size()));
                if (returnCode != 0)
                    message = QStringLiteral("傳送訊息失敗:") + QString::fromUtf8(reply.constData());
                else
                    sent = true;
            }
        }
    } catch (...) {
        basBase::ShowError(QStringLiteral("ZovarSMSG"));
        sent = false;
    }
    endCon();
    return sent;
}

}  // namespace fdQM3
