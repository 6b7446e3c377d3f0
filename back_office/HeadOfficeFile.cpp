// The head-office exchange file over the data layer.
#include "HeadOfficeFile.h"

#include "OkBox.h"
#include "fdQM3.h"

#include <AdoRecordset.h>
#include <basADODB_detail.h>
#include <basBase.h>

#include <QFileInfo>

namespace back_office {

HeadOfficeFile::HeadOfficeFile(const QString& path)
{
    // Checked before connecting, as an SQLite open can create a missing file instead of failing.
    if (!QFileInfo(path).isFile()) {
        showHeadOfficeMessage(QStringLiteral("總部資料檔不存在:") + path);
        return;
    }
    try {
        connection_ = platform::AdoConnection::create();
        connection_.setConnectionString(basADODB::detail::sqliteConnectionText(path));
        connection_.setConnectionTimeout(3);
        connection_.setCommandTimeout(0);
        connection_.open();
        // SQLite opens any file; a file that is no database fails here.
        connection_.execute(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        // Set last, so an exception in an earlier step leaves isOpen() false.
        open_ = true;
    } catch (...) {
        basBase::ShowError(QStringLiteral("ConnectMDB"));
        connection_ = platform::AdoConnection();
        showHeadOfficeMessage(QStringLiteral("無法開啟總部資料檔:") + path);
    }
}

HeadOfficeFile::~HeadOfficeFile()
{
    // A destructor must not let an exception out; during unwinding that would end the program. An
    // error on closing is therefore dropped.
    try {
        if (!connection_.isNothing() && connection_.isOpen())
            connection_.close();
    } catch (...) {
    }
}

QString headOfficeCompany(const QString& storeID)
{
    // The store id "AB001" gives "AB" here and "001" from headOfficeStore(). An id of two
    // characters or fewer leaves the store part empty.
    return storeID.left(2);
}

QString headOfficeStore(const QString& storeID)
{
    return storeID.mid(2);
}

QString headOfficeStoreCondition()
{
    return QStringLiteral(" WHERE 公司別 = ? AND 店別 = ?");
}

QVariantList headOfficeStoreKey()
{
    // The order matches the two "?" of headOfficeStoreCondition(). Trimming follows the split, so
    // a leading blank in the id would count as one of its first two characters.
    return {headOfficeCompany(fdQM3::gStoreID).trimmed(), headOfficeStore(fdQM3::gStoreID).trimmed()};
}

void showHeadOfficeMessage(const QString& text)
{
    showOkBox(text, QStringLiteral("訊息視窗"), QStringLiteral("確定"));
}

}  // namespace back_office
