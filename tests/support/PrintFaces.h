// The installed faces that printed texts are measured in. A test whose
// expected print record holds only with the faces scripts/install-deps.sh
// installs asks for them first, so that a machine without them gets one
// message naming the package rather than every position and width that
// follows a text.
#pragma once

#include <QStringList>
#include <gtest/gtest.h>

namespace testsupport {

// Success when every family that the install script provides for the
// designed faces ("Arial", "細明體" ...) is installed; else which family of
// which face is missing, and its package.
::testing::AssertionResult printFacesInstalled(const QStringList& designedFaces);

}  // namespace testsupport
