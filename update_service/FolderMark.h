// The mark a folder of the store carries, so that the folder is known
// however it is reached: by another path, a link, a bind mount, an overlay
// or a network share of it, a mount made later. Device and inode change
// with the mount (an overlay of the program folder has a device of its own);
// what the folder holds does not. The mark is a file ".<program>.mark" in
// the folder, this user's own (mode 0600, never a link), holding a random
// token; a folder that carries one keeps it, one that carries none (or one
// that is not this user's plain file) gets a new token. What a rule's
// folder carries is read relative to its handle (openat), never by path.
#pragma once

#include <FolderHandle.h>

#include <QByteArray>
#include <QString>

namespace update_service::FolderMark {

QString fileName();

// The token the opened folder carries, "" when it carries none of ours.
QByteArray carriedBy(const platform::FolderHandle& folder);

// The folder's token, laid first when it carries none; "" when the folder
// takes no file of ours (read-only, another account's).
QByteArray laidIn(const platform::FolderHandle& folder);

}  // namespace update_service::FolderMark
