#pragma once
// Whole-file reads, crash-safe file writes and syncs, for the system: the engine's one
// implementation (platform/engine/files/file_util.h describes them) under the system's names.
#include "platform/engine/files/file_util.h"

namespace AppFramework {

using engine::AtomicFile;
using engine::BlockSink;
using engine::CopyFileAtomic;
using engine::FileSync;
using engine::IsAtomicWriteTempName;
using engine::OpenRegularFile;
using engine::ReadFileBytes;
using engine::RemoveStaleTempFiles;
using engine::SyncFileSystemOf;
using engine::SyncFolder;
using engine::WriteFileAtomic;
using engine::WriteFileInPlace;

}  // namespace AppFramework
