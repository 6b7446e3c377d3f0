#include "TransferRules.h"

#include <CommaText.h>
#include <FileIO.h>
#include <AppError.h>
#include <Paths.h>

#include <QFile>

namespace update_service {

const QString kUploadWord = QStringLiteral("上傳");
const QString kReceiveWord = QStringLiteral("接收");

bool TransferRule::fromCells(const QStringList& cells, TransferRule& rule)
{
    if (cells.isEmpty() || (cells[0] != kUploadWord && cells[0] != kReceiveWord))
        return false;
    rule.upload = cells[0] == kUploadWord;
    rule.source = cells.value(1);
    rule.target = cells.value(2);
    rule.pattern = cells.value(3);
    return true;
}

QString TransferRules::filePath()
{
    return platform::Paths::join(platform::Paths::programFolder(), QStringLiteral("FileSetting.csv"));
}

QList<TransferRule> TransferRules::load(const QString& path)
{
    QList<TransferRule> rules;
    QFile file(platform::Paths::resolveNoCase(path));
    if (!file.open(QIODevice::ReadOnly))
        return rules;
    for (const QStringList& cells : platform::CommaText::decode(file.readAll())) {
        TransferRule rule;
        if (TransferRule::fromCells(cells, rule))
            rules.append(rule);
    }
    return rules;
}

void TransferRules::save(const QString& path, const QList<TransferRule>& rules)
{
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
        if (rule.pattern.isEmpty() || added.pattern.isEmpty() || rule.pattern == added.pattern)
            return true;
    }
    return false;
}

}  // namespace update_service
