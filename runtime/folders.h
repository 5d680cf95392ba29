// Listing the subfolders of a folder, for the directory list.
#pragma once

#include "runtime/listing.h"

namespace quorvel::runtime {

// The folders in `folder`, hidden ones too, and links that lead to folders; sorted like sortNames.
// Fails with the system's reason when `folder` is missing, is not a folder, or cannot be read.
FolderListing listSubfolders(const QString &folder);

} // namespace quorvel::runtime
