/*
 * Turns the raw bytes a printer received into countable records. The bytes are decoded as code
 * page 950, then regular expressions pick out tickets and KDS slips. Ticket keys come from the
 * same builder that callers use for owed tickets, so both sides compare as equal strings.
 */
#include "PrintPaper.h"

#include <Cp950.h>

#include <QRegularExpression>

namespace fault_injection {
namespace {

QString folded(const QString& line)
{
    return line.simplified();
}

}  // namespace

QString orderTicketPrefix(const QString& orderPID, const QString& orderTime)
{
    // The closing slash stops a startsWith test for time 10:3 from also matching 10:30.
    return orderPID.trimmed() + u'/' + orderTime.trimmed() + u'/';
}

QString ticketKey(const QString& orderPID, const QString& orderTime, const QString& mainLine)
{
    // For example, " 12 ", "10:30" and "2   Tea " give "12/10:30/2 Tea".
    return orderTicketPrefix(orderPID, orderTime) + folded(mainLine);
}

QHash<QString, int> ticketsOnPaper(const QByteArray& paper)
{
    // Within one ticket: control bytes (line ends, ESC/GS commands) end a
    // field; the main item is the first line after the rule.
    static const QRegularExpression ticket(QStringLiteral("^([^\\x00-\\x1f]*)[\\s\\S]*?點單:([^\\x00-\\x1f ]*)[^\\n]*\\n"
                                                          "[^\\n]*-{8,}[^\\n]*\\n([^\\r\\n]*)[\\s\\S]*列印時間:"));
    static const QString start = QStringLiteral("桌次:");
    QHash<QString, int> counts;
    const QString text = platform::Cp950::decode(paper);
    for (qsizetype at = text.indexOf(start); at >= 0;) {
        const qsizetype next = text.indexOf(start, at + start.size());
        // Ending each piece at the next start keeps a cut-off ticket from borrowing its
        // successor's ending; the last piece has length -1 and runs to the end.
        const QString piece = text.mid(at + start.size(), next < 0 ? -1 : next - at - start.size());
        const QRegularExpressionMatch found = ticket.match(piece);
        if (found.hasMatch())
            ++counts[ticketKey(found.captured(1), found.captured(2), found.captured(3))];
        at = next;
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
