// The record of one print document.
#include "PrintRecord.h"

namespace platform {

// Answers questions about the record by walking its operations in order; hasPassThrough stops at
// the first raw-bytes operation, and pageOperations copies the matches.
bool PrintRecord::hasPassThrough() const
{
    for (const PrintOperation& operation : operations)
        if (operation.kind == PrintOperation::PassThrough)
            return true;
    return false;
}

QList<PrintOperation> PrintRecord::pageOperations(int page) const
{
    QList<PrintOperation> result;
    for (const PrintOperation& operation : operations)
        if (operation.page == page && operation.kind != PrintOperation::NewPage)
            result.append(operation);
    return result;
}

}  // namespace platform
