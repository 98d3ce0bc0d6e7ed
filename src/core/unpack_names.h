#pragma once
// The names the first-run unpack keeps for itself in the data folder.
namespace AppFramework::unpack_names {

// The packed file list as it travels in the package (LZMA file format).
inline constexpr const char* kPackedList = "files.txt.zip.bytes";
// The file list, unpacked from the packed one.
inline constexpr const char* kList = "files.txt";
// The entries still to copy ("needunzipfile.txt"), kept while an unpack is under way.
inline constexpr const char* kPendingList = "needunzipfile.txt";

}  // namespace AppFramework::unpack_names
