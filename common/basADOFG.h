// basADOFG: the common library's module that sets up the store database
// connection from the settings store and the ini file, and fills grids from
// record sets.
#pragma once

#include <QString>
#include <QVariant>

namespace basADOFG {

// ---------------------------------------------------------------------------
// Connection set-up from the settings store and the ini file.
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Filling grids from record sets.
// ---------------------------------------------------------------------------

}  // namespace basADOFG
