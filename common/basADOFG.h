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
// The set-up routines belong to the access layer: basADODB::InitGCNT,
// InitINIgCNT, InitINIgCNT_S and SetINIGCNT (basADODB.h).

// ---------------------------------------------------------------------------
// Filling grids from record sets.
// ---------------------------------------------------------------------------

}  // namespace basADOFG
