/*
 * Turns one text of captions joined by "|" into tab pages and back, and hands out each page's
 * widget by its index.
 */
#include "IndexTab.h"

#include "AppError.h"

#include <QStringList>

namespace platform {

IndexTab::IndexTab(QWidget* parent) : QTabWidget(parent) {}

QString IndexTab::Caption() const
{
    QStringList captions;
    for (int index = 0; index < count(); ++index)
        captions.append(tabText(index));
    return captions.join(u'|');
}

void IndexTab::setCaption(const QString& captions)
{
    // An empty text still splits into one empty name, so at least one page stays. Pages that
    // remain keep their widget and its controls.
    const QStringList names = captions.split(u'|');
    while (count() > names.size()) {
        // removeTab does not delete the page's widget, so it is fetched first and deleted here,
        // with its child controls.
        QWidget* last = widget(count() - 1);
        removeTab(count() - 1);
        delete last;
    }
    for (int index = 0; index < names.size(); ++index) {
        if (index < count())
            setTabText(index, names[index]);
        else
            addTab(new QWidget(), names[index]);
    }
}

void IndexTab::setCurrTab(int index)
{
    if (index < 0 || index >= count())
        throw AppError(380, QStringLiteral("Invalid property value"));
    setCurrentIndex(index);
}

QWidget* IndexTab::page(int index) const
{
    if (index < 0 || index >= count())
        throw AppError(381, QStringLiteral("Invalid property array index"));
    return widget(index);
}

}  // namespace platform
