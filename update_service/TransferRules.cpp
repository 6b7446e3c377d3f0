/*
 * Turns the comma text of the rule file into TransferRule values and back, and tells whether a
 * rule repeats a listed one. Loading settles the encoding of the whole file first, then passes the
 * cells of each line through TransferRule::fromCells, so that a bad line is skipped and the others
 * still load. No state is kept between calls.
 */
#include "TransferRules.h"

#include <CommaText.h>
#include <Cp950.h>
#include <FileIO.h>
#include <AppError.h>
#include <Paths.h>

#include <QFile>

namespace update_service {

const QString kUploadWord = QStringLiteral("上傳");
const QString kReceiveWord = QStringLiteral("接收");

bool TransferRule::fromCells(const QStringList& cells, TransferRule& rule)
{
    // The type word must match exactly; on false the caller's rule is left untouched.
    if (cells.isEmpty() || (cells[0] != kUploadWord && cells[0] != kReceiveWord))
        return false;
    rule.upload = cells[0] == kUploadWord;
    // value() gives "" for a cell that is not there, so a line of two cells is still a rule, with
    // an empty target and pattern.
    rule.source = cells.value(1);
    rule.target = cells.value(2);
    rule.pattern = cells.value(3);
    return true;
}

QString TransferRules::filePath()
{
    return platform::Paths::join(platform::Paths::programFolder(), QStringLiteral("FileSetting.csv"));
}

QList<TransferRule> TransferRules::load(const QString& path, QStringList* notices)
{
    QList<TransferRule> rules;
    const QString found = platform::Paths::resolveNoCase(path);
    QFile file(found);
    if (!file.open(QIODevice::ReadOnly))
        return rules;
    const QByteArray bytes = file.readAll();
    // Read in code page 950, the words 上傳 and 接收 of a file saved in
    // UTF-8 match nothing and every rule would go without a word.
    const bool utf8 = platform::Cp950::isUtf8Instead(bytes);
    const QByteArrayView body = platform::Cp950::withoutByteOrderMark(bytes);
    const QString text = utf8 ? QString::fromUtf8(body) : platform::Cp950::decode(body);
    if (utf8 && notices)
        notices->append(platform::Cp950::notCp950Text(found));
    const QStringList lines = text.split(u'\n');
    for (qsizetype number = 0; number < lines.size(); ++number) {
        QString line = lines[number];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const QList<QStringList> rows = platform::CommaText::decodeText(line);
        TransferRule rule;
        if (rows.size() == 1 && TransferRule::fromCells(rows.first(), rule))
            rules.append(rule);
        else if (notices)
            notices->append(QStringLiteral("FileSetting.csv第%1行無法辨識(不是上傳或接收的規則),略過:%2")
                                .arg(number + 1)
                                .arg(line.left(200)));
    }
    return rules;
}

void TransferRules::save(const QString& path, const QList<TransferRule>& rules)
{
    // Only the given rules are written: a line that load() skipped is lost once its list is saved.
    QList<QStringList> rows;
    for (const TransferRule& rule : rules)
        rows.append(rule.cells());
    if (!platform::FileIO::replaceContents(path, platform::CommaText::encode(rows)))
        throw platform::AppError(75, QStringLiteral("Path/File access error: ") + path);
}

bool TransferRules::isDuplicate(const TransferRule& added, const QList<TransferRule>& rules)
{
    for (const TransferRule& rule : rules) {
        if (rule.upload != added.upload || rule.source != added.source || rule.target != added.target)
            continue;
        // An empty pattern overlaps every other; "A*" and "AB*" both pass, as patterns are
        // compared as text, not by what they match.
        if (rule.pattern.isEmpty() || added.pattern.isEmpty() || rule.pattern == added.pattern)
            return true;
    }
    return false;
}

}  // namespace update_service
