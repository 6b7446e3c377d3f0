// What the run left behind, checked against what was dropped: every good
// file exactly one order with its head and items, every bad file set aside
// into ERROR/ with its reason logged, nothing left in the POS folders, no
// order twice.
#pragma once

#include "PrintFiles.h"
#include "Stores.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace fault_injection {

struct Verdict {
    bool storeRead = false;
    int orders = 0;          // ORDERH rows
    int lost = 0;            // good files without an order
    int doubled = 0;         // file names with more than one order
    int mismatched = 0;      // an order whose head or items differ from its file
    int stranded = 0;        // entries left in the POS folders
    int badNotSetAside = 0;  // bad files missing from ERROR/ or from the logs
    int badImported = 0;     // bad files that became an order
    QStringList problems;

    bool passed() const
    {
        return storeRead && lost == 0 && doubled == 0 && mismatched == 0 && stranded == 0 && badNotSetAside == 0 &&
               badImported == 0;
    }
};

Verdict checkOutcome(Store& store, const QString& installFolder, const QList<DropFile>& files);

}  // namespace fault_injection
