#include "OtherDisks.h"

#include "Commands.h"

namespace testsupport {
namespace {

constexpr int kImages = 3;

// Each round mounts every image and tmpfs and unmounts them in another
// order, so that the numbers freed are not those taken next; a file "stop"
// ends it between two rounds.
const char* const kChurn = R"(cd "$0" || exit 1
while [ ! -e stop ]; do
  for n in 1 2 3; do mount -o loop "i$n.img" "m$n"; mount -t tmpfs other "t$n"; done
  for n in 2 1 3; do umount "t$n"; umount "m$n"; done
  sleep 0.02
done)";

}  // namespace

OtherDisks::OtherDisks(const QString& in) : folder_(in)
{
    QString make = QStringLiteral("cd \"$0\" && for n in $(seq %1); do mkdir -p \"m$n\" \"t$n\" && truncate -s 8M "
                                  "\"i$n.img\" && mkfs.ext4 -q -F \"i$n.img\" || exit 1; done && "
                                  "mount -o loop i1.img m1 && umount m1")
                       .arg(kImages);
    const CommandResult made = runCommand(QStringLiteral("bash"), {QStringLiteral("-c"), make, folder_}, 60000);
    if (!made.ok) {
        skipReason_ = QStringLiteral("cannot mount other disks here (needs root and loop devices): ") + made.output;
        return;
    }
    churn_.setProgram(QStringLiteral("bash"));
    churn_.setArguments({QStringLiteral("-c"), QString::fromLatin1(kChurn), folder_});
    churn_.setProcessChannelMode(QProcess::MergedChannels);
    endWithParent(churn_);
    churn_.start();
    if (!churn_.waitForStarted(10000))
        skipReason_ = QStringLiteral("cannot start the other disks' mounts: ") + churn_.errorString();
}

OtherDisks::~OtherDisks()
{
    if (churn_.state() != QProcess::NotRunning) {
        runCommand(QStringLiteral("touch"), {folder_ + QStringLiteral("/stop")});
        if (!churn_.waitForFinished(20000)) {
            churn_.kill();
            churn_.waitForFinished(10000);
        }
    }
    // Whatever a round left mounted (one killed halfway) is let go too.
    runCommand(QStringLiteral("bash"),
               {QStringLiteral("-c"),
                QStringLiteral("cd \"$0\" && for n in $(seq %1); do umount -l \"m$n\" \"t$n\"; "
                               "for d in $(losetup -j \"i$n.img\" -O NAME -n); do losetup -d \"$d\"; done; done 2>/dev/null; true")
                    .arg(kImages),
                folder_});
}

}  // namespace testsupport
