#include "InPlaceChanges.h"

namespace testsupport {

const std::vector<InPlaceChange>& inPlaceChanges()
{
    static const std::vector<InPlaceChange> changes = {
        {"Touched", QStringLiteral("touch STORE.db"), false},
        // A time a float holds exactly comes back as it was: moved by a
        // microsecond then, as the round trip would have.
        {"TimesPutBackByPython",
         QStringLiteral("python3 -c \"import os; p = 'STORE.db'; s = os.stat(p); os.utime(p, (s.st_atime, s.st_mtime)); "
                        "os.stat(p).st_mtime_ns != s.st_mtime_ns or os.utime(p, ns=(s.st_atime_ns, s.st_mtime_ns + 1000))\""),
         false},
        {"WholeSecondsPutBackByPerl",
         QStringLiteral("perl -e '@s = stat(\"STORE.db\"); utime($s[8], $s[9], \"STORE.db\") or die'"), false},
        {"RewrittenAsItWas", QStringLiteral("cp STORE.db own.db && cat own.db > STORE.db"), false},
        {"AByteOfAPageInItsMiddleChanged",
         QStringLiteral("cp STORE.db changed.db && python3 -c \"p = 'changed.db'; b = bytearray(open(p, 'rb').read()); "
                        "b[len(b) // 2] ^= 0xFF; open(p, 'wb').write(b)\" && cat changed.db > STORE.db"),
         true},
    };
    return changes;
}

}  // namespace testsupport
