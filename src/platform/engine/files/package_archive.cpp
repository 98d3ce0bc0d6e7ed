/*
 * Reads a zip archive's directory into a list of entries with a name index, then streams single
 * entries out of the file, checking them as they pass. Open does the parsing for both ways of
 * constructing an archive, and Adopt takes over its result and builds the index. ReadBlocks does
 * the reading, and Read collects its blocks into one vector. After Adopt the object stays constant
 * and the working buffers belong to the thread or the call, so reads can run side by side.
 * OpenShared adds a small process-wide list of open archives under its own lock.
 */
#include "platform/engine/files/package_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "platform/engine/files/zip_directory.h"

namespace engine {

namespace {

using zip_format::kLocalHeaderSize;

// Reads up to `size` bytes at `offset`; fewer only at the end of the file.
size_t ReadAt(int fd, uint8_t* out, size_t size, uint64_t offset) {
  size_t got = 0;
  while (got < size) {
    // pread takes its own offset and leaves the descriptor's position alone, so threads can share
    // one descriptor. It may return less than asked, hence the loop.
    const ssize_t n = ::pread(fd, out + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("read failed: ") + std::strerror(errno));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

// For the directory, where a short read is an error; `what` names the missing part in the message.
std::vector<uint8_t> ReadExactly(int fd, uint64_t size, uint64_t offset, const char* what) {
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (ReadAt(fd, bytes.data(), bytes.size(), offset) != bytes.size()) {
    throw std::runtime_error(std::string(what) + " lies past the end of the file");
  }
  return bytes;
}

// Opens `path` for reading; -1 and `error` set when it cannot be.
int OpenPackageFile(const std::filesystem::path& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && error) *error = "cannot open package " + path.string() + ": " + std::strerror(errno);
  return fd;
}

// The read buffers of one thread, kept between reads (a worker reads thousands of entries).
struct ReadBuffers {
  std::unique_ptr<uint8_t[]> input{new uint8_t[PackageArchive::kBlockSize]};
  std::unique_ptr<uint8_t[]> output{new uint8_t[PackageArchive::kBlockSize]};
  RawInflater inflater;
  // Set while a read uses these buffers. A sink that starts another read on the same thread would
  // otherwise overwrite the block it was handed and the outer read's inflate state.
  bool in_use = false;
};

}  // namespace

std::optional<PackageArchive::Opened> PackageArchive::Open(const std::filesystem::path& path, std::string* error) {
  const int fd = OpenPackageFile(path, error);
  if (fd < 0) return std::nullopt;
  // The descriptor is still owned here, so the error returns below go through this to close it. On
  // success it passes to the caller inside Opened.
  auto fail = [&](const std::string& why) -> std::optional<Opened> {
    if (error) *error = "cannot open package " + path.string() + ": " + why;
    ::close(fd);
    return std::nullopt;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  std::vector<ZipDirectoryEntry> scanned;
  try {
    // Backs the span the callback returns, so it has to outlive the callback. Each call replaces
    // it, which ends the validity of the span before.
    std::vector<uint8_t> read;
    scanned = ScanZipDirectory(static_cast<uint64_t>(st.st_size), [&](uint64_t offset, uint64_t size, const char* what) {
      read = ReadExactly(fd, size, offset, what);
      return std::span<const uint8_t>(read);
    });
  } catch (const std::exception& e) {
    return fail(std::string("Not a zip archive (") + e.what() + ")");
  }
  std::vector<Entry> entries;
  entries.reserve(scanned.size());
  for (ZipDirectoryEntry& own : scanned) {
    // A record without a name is dropped, so neither the index nor List sees it.
    if (own.raw_name.empty()) continue;
    Entry entry;
    entry.name = std::move(own.raw_name);
    entry.size = own.size;
    entry.compressed_size = own.compressed_size;
    entry.local_header = own.local_header;
    entry.crc = own.crc;
    entry.method = own.method;
    // Bit 0 of a zip entry's flags marks encryption.
    entry.encrypted = (own.flags & 1) != 0;
    entries.push_back(std::move(entry));
  }
  return Opened{fd, static_cast<uint64_t>(st.st_size), std::move(entries)};
}

std::unique_ptr<PackageArchive> PackageArchive::TryOpen(const std::filesystem::path& path, std::string* error) {
  std::optional<Opened> opened = Open(path, error);
  if (!opened) return nullptr;
  // The constructor is private, which std::make_unique could not call.
  return std::unique_ptr<PackageArchive>(new PackageArchive(path, std::move(*opened)));
}

PackageArchive::PackageArchive(const std::filesystem::path& path) : path_(path) {
  std::string error;
  std::optional<Opened> opened = Open(path, &error);
  if (!opened) throw std::runtime_error(error);
  Adopt(std::move(*opened));
}

PackageArchive::PackageArchive(std::filesystem::path path, Opened opened) : path_(std::move(path)) {
  Adopt(std::move(opened));
}

void PackageArchive::Adopt(Opened opened) {
  fd_ = opened.fd;
  file_size_ = opened.file_size;
  entries_ = std::move(opened.entries);
  // The index holds views of the entries' names: the entries never change from here on.
  index_.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    // try_emplace keeps the index already stored, so `first` is the first entry of the name. For
    // names a, b, a, a the third entry marks entry 0 and records "a" once; the fourth finds the
    // mark set. Marking only the first is enough because Find returns no other.
    const auto [it, added] = index_.try_emplace(entries_[i].name, i);
    Entry& first = entries_[it->second];
    if (!added && !first.repeated) {
      first.repeated = true;
      repeated_.push_back(first.name);
    }
  }
}

PackageArchive::~PackageArchive() {
  if (fd_ >= 0) ::close(fd_);
}

std::shared_ptr<PackageArchive> PackageArchive::OpenShared(const std::string& path) {
  struct Opened {
    std::string path;
    struct stat stat;
    std::shared_ptr<PackageArchive> archive;
  };
  static constexpr size_t kOpenPackages = 4;
  static std::mutex mutex;
  static std::vector<Opened> opened;  // most recently used first
  // Held while opening too, so threads asking for the same package at once share one archive
  // instead of each opening it.
  std::lock_guard lock(mutex);
  auto it = std::find_if(opened.begin(), opened.end(), [&](const Opened& p) { return p.path == path; });
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    // Drops only the list's reference: a caller still holding the archive can go on reading from
    // it.
    if (it != opened.end()) opened.erase(it);
    return nullptr;
  }
  auto same_time = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
  if (it != opened.end()) {
    const struct stat& was = it->stat;
    // The status change time is compared as well because a rewrite can set the modification time
    // back, but not this one.
    if (it->archive && was.st_dev == st.st_dev && was.st_ino == st.st_ino && was.st_size == st.st_size &&
        same_time(was.st_mtim, st.st_mtim) && same_time(was.st_ctim, st.st_ctim)) {
      // Moves the match to the front and shifts the others back by one: A, B, C with a match on C
      // becomes C, A, B. `it` then points at another archive, so the result is taken from the
      // front.
      std::rotate(opened.begin(), it, it + 1);
      return opened.front().archive;
    }
    opened.erase(it);
  }
  std::shared_ptr<PackageArchive> archive = TryOpen(path);
  if (!archive) return nullptr;
  if (opened.size() >= kOpenPackages) opened.pop_back();
  // `st` was taken before the open. If another file took the path in between, the next call finds
  // a mismatch and opens again.
  opened.insert(opened.begin(), Opened{path, st, archive});
  return archive;
}

// The pointer stays valid as long as the archive, since the entries are not changed after Adopt.
const PackageArchive::Entry* PackageArchive::Find(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &entries_[it->second];
}

// Scans all entries, so a name carried by two file entries appears twice; an empty prefix matches
// every name.
std::vector<std::string> PackageArchive::List(std::string_view prefix) const {
  std::vector<std::string> names;
  for (const Entry& entry : entries_) {
    if (!entry.is_folder() && std::string_view(entry.name).starts_with(prefix)) names.push_back(entry.name);
  }
  return names;
}

std::optional<PackageEntry> PackageArchive::Stat(std::string_view name) const {
  const Entry* found = Find(name);
  if (!found) return std::nullopt;
  return PackageEntry{found->name, found->size, found->compressed_size, found->crc, found->is_folder()};
}

bool PackageArchive::Contains(std::string_view name) const {
  const Entry* found = Find(name);
  return found && !found->is_folder();
}

bool PackageArchive::ReadBlocks(std::string_view name, const BlockSink& sink) const {
  const Entry* found = Find(name);
  if (!found || found->is_folder()) return false;
  const Entry& entry = *found;
  auto fail = [&](const std::string& why) -> bool {
    throw std::runtime_error("cannot read package entry " + std::string(name) + " in " + path_.string() + ": " + why);
  };
  if (entry.repeated) fail("more than one entry has that name");
  if (entry.encrypted) fail("the entry is encrypted");
  // In the zip format 0 is stored and 8 is deflated.
  if (entry.method != 0 && entry.method != 8) fail("compression method " + std::to_string(entry.method) + " is not supported");
  if (entry.method == 0 && entry.compressed_size != entry.size) fail("a stored entry's sizes differ");

  // This thread's buffers, unless a read on this thread is under way already (a sink that
  // reads): then buffers of its own.
  thread_local ReadBuffers kept;
  std::unique_ptr<ReadBuffers> own;
  ReadBuffers& buffers = kept.in_use ? *(own = std::make_unique<ReadBuffers>()) : kept;
  // Clears the mark on exceptions too, which both `fail` and the sink can raise. Left set, it
  // would make every later read on this thread allocate new buffers.
  struct InUse {
    ReadBuffers& b;
    explicit InUse(ReadBuffers& buffers) : b(buffers) { b.in_use = true; }
    ~InUse() { b.in_use = false; }
  } in_use(buffers);
  uint8_t* const input = buffers.input.get();
  uint8_t* const output = buffers.output.get();

  // The local header, and with it (one read for a small entry) the start of the data.
  const uint64_t first_read = std::min<uint64_t>(kBlockSize, kLocalHeaderSize + entry.name.size() + 64 + entry.compressed_size);
  size_t have = 0;
  try {
    have = ReadAt(fd_, input, static_cast<size_t>(first_read), entry.local_header);
  } catch (const std::exception& e) {
    fail(e.what());
  }
  const std::optional<ZipLocalHeader> local = ZipLocalHeader::Read({input, have});
  if (!local) fail("its local header is damaged");
  const uint64_t data_start = entry.local_header + local->data_offset();
  // The first test keeps the subtraction from wrapping, and subtracting avoids a sum that could
  // overflow. In a file of 1,000 bytes with data starting at 900, 100 compressed bytes fit and 101
  // do not.
  if (data_start > file_size_ || entry.compressed_size > file_size_ - data_start) fail("its data lies past the end of the archive");
  // The data bytes in the buffer, moved to its start; the rest is read block by block.
  size_t in_buffer = 0;
  const uint64_t header_in_buffer = data_start - entry.local_header;
  if (have > header_in_buffer) {
    // The read may run into the next entry, so only this entry's bytes count: 1,114 read less a
    // 50-byte header leaves 1,064, cut to 1,000. The move needs memmove because the ranges can
    // overlap.
    in_buffer = static_cast<size_t>(std::min<uint64_t>(have - header_in_buffer, entry.compressed_size));
    std::memmove(input, input + header_in_buffer, in_buffer);
  }
  uint64_t read_to = data_start + in_buffer;  // the next byte of data to read
  const uint64_t data_end = data_start + entry.compressed_size;
  // Overwrites the input buffer from its start, so it may be called only once the earlier bytes
  // are used up and while data remains to be read.
  auto refill = [&] {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kBlockSize, data_end - read_to));
    size_t got = 0;
    try {
      got = ReadAt(fd_, input, want, read_to);
    } catch (const std::exception& e) {
      fail(e.what());
    }
    // The bounds were checked against the size at opening; a file cut short since then is noticed
    // here.
    if (got != want) fail("its data lies past the end of the archive");
    read_to += got;
    return got;
  };

  uLong crc = crc32(0, nullptr, 0);
  uint64_t total = 0;
  auto deliver = [&](uint8_t* data, size_t size) {
    // `total` never exceeds the declared size, so the subtraction cannot wrap. With 10 bytes
    // declared and 8 delivered, a block of 3 fails before the sink sees it.
    if (size > entry.size - total) fail("its data is longer than its declared size");
    // Must come before the sink, which may change the block in place.
    crc = crc32_z(crc, data, size);
    total += size;
    sink(std::span<uint8_t>(data, size));
  };

  if (entry.method == 0) {
    while (true) {
      if (in_buffer > 0) deliver(input, in_buffer);  // stored: the input is the content
      // Tested after delivering, so an entry that came whole with the header needs no further
      // read, and an empty one ends without calling the sink.
      if (read_to == data_end) break;
      in_buffer = refill();
    }
  } else {
    z_stream* started = buffers.inflater.Start();
    if (!started) fail("the inflater cannot start");
    z_stream& zs = *started;
    zs.next_in = input;
    zs.avail_in = static_cast<uInt>(in_buffer);
    bool ended = false;
    while (!ended) {
      if (zs.avail_in == 0) {
        if (read_to == data_end) fail("its data is shorter than its declared compressed size says");
        zs.next_in = input;
        zs.avail_in = static_cast<uInt>(refill());
      }
      // The whole output buffer is offered each round, as the sink is done with the previous
      // block.
      zs.next_out = output;
      zs.avail_out = static_cast<uInt>(kBlockSize);
      const int status = inflate(&zs, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
        fail(std::string("its data is damaged (") + (zs.msg ? zs.msg : "inflate failed") + ")");
      }
      ended = status == Z_STREAM_END;
      // If 200,000 of the 262,144 bytes are still free, this round produced 62,144.
      const size_t produced = kBlockSize - zs.avail_out;
      if (produced > 0) deliver(output, produced);
      else if (status == Z_BUF_ERROR && zs.avail_in > 0) fail("its data is damaged");
    }
    // Bytes may be left over in the buffer or still unread in the file: a stream that ends after
    // 90 of 100 declared bytes is refused either way.
    if (zs.avail_in > 0 || read_to != data_end) fail("its compressed data ends before its declared compressed size");
  }
  // `deliver` stops data that is too long, so only too little can show here.
  if (total != entry.size) fail("its data is shorter than its declared size");
  // The checksum is known only after the last block, by which time the sink has received
  // everything.
  if (static_cast<uint32_t>(crc) != entry.crc) fail("its checksum does not match");
  return true;
}

std::optional<std::vector<uint8_t>> PackageArchive::Read(std::string_view name) const {
  const Entry* found = Find(name);
  if (!found || found->is_folder()) return std::nullopt;
  // The declared size comes from the archive, so it is trusted only up to a bound for the
  // reservation; the read itself stops at it.
  constexpr uint64_t kMaxReserve = 64u << 20;
  std::vector<uint8_t> data;
  // Above the bound the vector grows as blocks arrive: an entry declaring 200 MiB reserves 64 MiB
  // at first.
  data.reserve(static_cast<size_t>(std::min(found->size, kMaxReserve)));
  // The result needs no check: the lookup above already ruled out the cases where it is false.
  ReadBlocks(name, [&](std::span<uint8_t> block) { data.insert(data.end(), block.begin(), block.end()); });
  return data;
}

}  // namespace engine
