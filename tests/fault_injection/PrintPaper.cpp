#include "PrintPaper.h"

#include <Cp950.h>

#include <QRegularExpression>

namespace fault_injection {

QString ticketKey(const QString& orderPID, const QString& orderTime)
{
    return orderPID.trimmed() + u'/' + orderTime.trimmed();
}

QHash<QString, int> ticketsOnPaper(const QByteArray& paper)
{
    // Control bytes (line ends, ESC/GS commands) end a field.
    static const QRegularExpression ticket(QStringLiteral("桌次:([^\\x00-\\x1f]*)[\\s\\S]*?點單:([^\\x00-\\x1f ]*)"));
    QHash<QString, int> counts;
    const QString text = platform::Cp950::decode(paper);
    for (auto match = ticket.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        ++counts[ticketKey(found.captured(1), found.captured(2))];
    }
    return counts;
}

QList<KdsSlip> slipsOnPaper(const QByteArray& paper)
{
    static const QRegularExpression slip(QStringLiteral("(K\\d)  (\\d{4})[\\s\\S]*?共(\\d+)項"));
    QList<KdsSlip> slips;
    const QString text = platform::Cp950::decode(paper);
    for (auto match = slip.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        slips.append({found.captured(1), found.captured(2), found.captured(3).toInt()});
    }
    return slips;
}

}  // namespace fault_injection
