// The head-office exchange file: an SQLite database holding the head
// office's tables under their own names (INCOP_X, INDRAW_X, INMAS_X and the
// export tables). It is opened for one operation as a connection of its own,
// never as a store database (no store tables are made in it), and closed on
// every path when the operation ends.
#pragma once

#include <AdoConnection.h>

#include <QString>

namespace back_office {

class HeadOfficeFile {
public:
    // Opens the file. A missing file (or a folder) shows "總部資料檔不存在:"
    // and the path; a file that is no database shows the error and
    // "無法開啟總部資料檔:" and the path. isOpen() says which.
    explicit HeadOfficeFile(const QString& path);
    ~HeadOfficeFile();
    HeadOfficeFile(const HeadOfficeFile&) = delete;
    HeadOfficeFile& operator=(const HeadOfficeFile&) = delete;

    bool isOpen() const { return open_; }
    platform::AdoConnection& connection() { return connection_; }

private:
    platform::AdoConnection connection_;
    bool open_ = false;
};

// The store's key in the head office's tables: 公司別 is the store id's first
// two characters, 店別 the rest.
QString headOfficeCompany(const QString& storeID);
QString headOfficeStore(const QString& storeID);
// The condition that selects the running store's rows, and its two values.
QString headOfficeStoreCondition();
QVariantList headOfficeStoreKey();

// The message boxes of the head-office operations.
void showHeadOfficeMessage(const QString& text);

}  // namespace back_office
