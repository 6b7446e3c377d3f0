// Our tab pages in place of the bought index-tab control: the pages' captions
// come as one text separated by "|" ("參數設定|POS轉檔設定|作業選項"), which
// makes as many pages as it names; each page is a plain widget that holds the
// page's controls. The captions are the Qt property "caption", so the caption
// file reaches them by the control's name.
#pragma once

#include <QString>
#include <QTabWidget>

namespace platform {

class IndexTab : public QTabWidget {
    Q_OBJECT
    Q_PROPERTY(QString caption READ Caption WRITE setCaption)

public:
    explicit IndexTab(QWidget* parent = nullptr);

    QString Caption() const;
    // Renames the pages and adds or removes pages at the end to match.
    void setCaption(const QString& captions);

    int NumTabs() const { return count(); }
    int CurrTab() const { return currentIndex(); }
    void setCurrTab(int index);
    // The widget that holds page index's controls.
    QWidget* page(int index) const;
};

}  // namespace platform
