#include "platform/engine/files/zip_directory.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace engine {

namespace {

using zip_format::U16;
using zip_format::U32;
using zip_format::U64;

constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr size_t kCentralSize = 46;
constexpr size_t kEndSize = 22;

std::runtime_error Damaged(uint64_t i) {
  return std::runtime_error("central directory record " + std::to_string(i) + " is damaged");
}

}  // namespace

std::vector<ZipDirectoryEntry> ScanZipDirectory(uint64_t file_size, const ZipReadFn& read,
                                                uint64_t* directory_offset_out) {
  if (file_size < kEndSize) throw std::runtime_error("too short for a zip archive");
  // The end record: the last one whose comment reaches the end of the file.
  const uint64_t tail_size = std::min<uint64_t>(file_size, kEndSize + 0xffff);
  const uint64_t tail_offset = file_size - tail_size;
  const std::span<const uint8_t> tail = read(tail_offset, tail_size, "the end of the archive");
  size_t end = std::string::npos;
  for (size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
    if (U32(&tail[at]) == kEndSignature && at + kEndSize + U16(&tail[at + 20]) == tail.size()) {
      end = at;
      break;
    }
  }
  if (end == std::string::npos) throw std::runtime_error("no end of central directory record");
  uint64_t count = U16(&tail[end + 10]);
  uint64_t directory_size = U32(&tail[end + 12]);
  uint64_t directory_offset = U32(&tail[end + 16]);
  const uint64_t end_offset = tail_offset + end;
  if (count == 0xffff || directory_size == 0xffffffff || directory_offset == 0xffffffff) {
    if (end_offset < 20) throw std::runtime_error("no zip64 end record locator");
    const std::span<const uint8_t> locator = read(end_offset - 20, 20, "the zip64 locator");
    if (U32(locator.data()) != kZip64LocatorSignature) throw std::runtime_error("no zip64 end record locator");
    const uint64_t record_offset = U64(&locator[8]);
    if (record_offset > file_size || file_size - record_offset < 56) throw std::runtime_error("bad zip64 end record");
    const std::span<const uint8_t> record = read(record_offset, 56, "the zip64 end record");
    if (U32(record.data()) != kZip64EndSignature) throw std::runtime_error("bad zip64 end record");
    count = U64(&record[32]);
    directory_size = U64(&record[40]);
    directory_offset = U64(&record[48]);
  }
  if (directory_offset > file_size || directory_size > file_size - directory_offset ||
      count > directory_size / kCentralSize + 1) {
    throw std::runtime_error("the central directory lies outside the file");
  }
  if (directory_offset_out) *directory_offset_out = directory_offset;
  const std::span<const uint8_t> directory = read(directory_offset, directory_size, "the central directory");
  std::vector<ZipDirectoryEntry> entries;
  entries.reserve(static_cast<size_t>(count));
  size_t at = 0;
  for (uint64_t i = 0; i < count; ++i) {
    if (directory.size() - at < kCentralSize || U32(&directory[at]) != kCentralSignature) throw Damaged(i);
    const uint8_t* record = &directory[at];
    const size_t name_size = U16(record + 28), extra_size = U16(record + 30), comment_size = U16(record + 32);
    if (directory.size() - at - kCentralSize < name_size + extra_size + comment_size) throw Damaged(i);
    ZipDirectoryEntry entry;
    entry.flags = U16(record + 8);
    entry.method = U16(record + 10);
    entry.crc = U32(record + 16);
    entry.compressed_size = U32(record + 20);
    entry.size = U32(record + 24);
    entry.local_header = U32(record + 42);
    entry.raw_name.assign(reinterpret_cast<const char*>(record + kCentralSize), name_size);
    // The zip64 extra field holds, in this order, the fields whose 32-bit value is all ones.
    const uint8_t* extra = record + kCentralSize + name_size;
    for (size_t e = 0; e + 4 <= extra_size;) {
      const uint16_t id = U16(extra + e), size = U16(extra + e + 2);
      if (e + 4 + size > extra_size) break;
      if (id == 0x0001) {
        const uint8_t* field = extra + e + 4;
        size_t left = size;
        auto take = [&](uint64_t& value) {
          if (value != 0xffffffff) return;
          if (left < 8) throw Damaged(i);
          value = U64(field);
          field += 8;
          left -= 8;
        };
        take(entry.size);
        take(entry.compressed_size);
        take(entry.local_header);
      }
      e += 4 + size;
    }
    entries.push_back(std::move(entry));
    at += kCentralSize + name_size + extra_size + comment_size;
  }
  return entries;
}

std::optional<ZipLocalHeader> ZipLocalHeader::Read(std::span<const uint8_t> bytes) {
  if (bytes.size() < zip_format::kLocalHeaderSize || U32(bytes.data()) != zip_format::kLocalHeaderSignature) {
    return std::nullopt;
  }
  const uint8_t* p = bytes.data();
  ZipLocalHeader h;
  h.flags = U16(p + 6);
  h.method = U16(p + 8);
  h.crc = U32(p + 14);
  h.compressed_size = U32(p + 18);
  h.size = U32(p + 22);
  h.name_size = U16(p + 26);
  h.extra_size = U16(p + 28);
  return h;
}

// ---- InMemoryZip

bool InMemoryZip::Open(std::span<const uint8_t> bytes, std::string* error) {
  bytes_ = bytes;
  entries_.clear();
  by_name_.clear();
  uint64_t directory_offset = 0;
  std::vector<ZipDirectoryEntry> scanned;
  try {
    scanned = ScanZipDirectory(
        bytes.size(),
        [bytes](uint64_t offset, uint64_t size, const char* what) {
          if (offset > bytes.size() || size > bytes.size() - offset) {
            throw std::runtime_error(std::string(what) + " lies past the end of the file");
          }
          return bytes.subspan(static_cast<size_t>(offset), static_cast<size_t>(size));
        },
        &directory_offset);
  } catch (const std::exception& e) {
    *error = std::string("Not a zip archive (") + e.what() + ")";
    return false;
  }
  auto inconsistent = [&](const std::string& name, const char* why) {
    *error = "Zip archive inconsistent: entry '" + name + "' " + why;
    entries_.clear();
    by_name_.clear();
    return false;
  };
  entries_.reserve(scanned.size());
  for (ZipDirectoryEntry& dir : scanned) {
    const std::string& name = dir.raw_name;
    if (dir.local_header > directory_offset || directory_offset - dir.local_header < zip_format::kLocalHeaderSize) {
      return inconsistent(name, "has its local header outside the archive's data");
    }
    const std::optional<ZipLocalHeader> local =
        ZipLocalHeader::Read(bytes.subspan(static_cast<size_t>(dir.local_header)));
    if (!local) return inconsistent(name, "has a damaged local header");
    const uint8_t* local_name = bytes.data() + dir.local_header + zip_format::kLocalHeaderSize;
    if (local->name_size != name.size() ||
        directory_offset - dir.local_header - zip_format::kLocalHeaderSize < name.size() ||
        std::memcmp(local_name, name.data(), name.size()) != 0) {
      return inconsistent(name, "is named otherwise in its local header");
    }
    const uint64_t data_start = dir.local_header + local->data_offset();
    if (data_start > directory_offset || dir.compressed_size > directory_offset - data_start) {
      return inconsistent(name, "has its data outside the archive's data");
    }
    if (local->method != dir.method || local->flags != dir.flags) {
      return inconsistent(name, "has another method or other flags in its local header");
    }
    if (!(dir.flags & zip_format::kDataDescriptorFlag)) {
      // All ones: the zip64 extra field holds the size.
      auto same = [](uint32_t field, uint64_t value) { return field == 0xffffffff || field == value; };
      if (local->crc != dir.crc || !same(local->compressed_size, dir.compressed_size) || !same(local->size, dir.size)) {
        return inconsistent(name, "has another checksum or other sizes in its local header");
      }
    }
    entries_.push_back(Entry{std::move(dir), data_start});
  }
  // No entry's data may run into the next entry's header.
  std::vector<const Entry*> by_offset;
  by_offset.reserve(entries_.size());
  for (const Entry& e : entries_) by_offset.push_back(&e);
  std::sort(by_offset.begin(), by_offset.end(),
            [](const Entry* a, const Entry* b) { return a->dir.local_header < b->dir.local_header; });
  for (size_t i = 1; i < by_offset.size(); ++i) {
    if (by_offset[i - 1]->data_start + by_offset[i - 1]->dir.compressed_size > by_offset[i]->dir.local_header) {
      return inconsistent(by_offset[i]->dir.raw_name, "overlaps the entry before it");
    }
  }
  by_name_.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) by_name_.emplace_back(entries_[i].dir.raw_name, i);
  std::sort(by_name_.begin(), by_name_.end());
  for (size_t i = 1; i < by_name_.size(); ++i) {
    if (by_name_[i - 1].first == by_name_[i].first) {
      return inconsistent(std::string(by_name_[i].first), "is there more than once");
    }
  }
  return true;
}

std::optional<size_t> InMemoryZip::Locate(std::string_view name) const {
  auto it = std::lower_bound(by_name_.begin(), by_name_.end(), name,
                             [](const std::pair<std::string_view, size_t>& e, std::string_view n) { return e.first < n; });
  if (it == by_name_.end() || it->first != name) return std::nullopt;
  return it->second;
}

bool InMemoryZip::Read(size_t index, uint64_t* budget, std::string* out, std::string* error) const {
  const Entry& entry = entries_[index];
  const ZipDirectoryEntry& dir = entry.dir;
  auto fail = [&](const std::string& why) {
    *error = "entry '" + dir.raw_name + "' " + why;
    return false;
  };
  if (dir.flags & zip_format::kEncryptedFlag) return fail("is encrypted");
  if (dir.method != zip_format::kStored && dir.method != zip_format::kDeflated) {
    return fail("uses compression method " + std::to_string(dir.method) + ", which is not supported");
  }
  // zlib counts its input and output in 32 bits: one call reads and fills at most 4 GiB.
  if (dir.size > *budget || dir.size > UINT32_MAX || dir.compressed_size > UINT32_MAX) return fail("is too large");
  // Deflating packs at most 1032 bytes into one: a larger declared size is refused before its
  // buffer is made (a few damaged bytes must not cost the budget's worth of memory).
  if (dir.method == zip_format::kDeflated && dir.size / 1032 > dir.compressed_size) {
    return fail("declares more than its data can inflate to");
  }
  const uint8_t* data = bytes_.data() + entry.data_start;
  if (dir.method == zip_format::kStored) {
    if (dir.compressed_size != dir.size) return fail("is stored with sizes that differ");
    out->assign(reinterpret_cast<const char*>(data), static_cast<size_t>(dir.size));
  } else {
    thread_local RawInflater inflater;
    z_stream* zs = inflater.Start();
    if (!zs) return fail("cannot be inflated (the inflater does not start)");
    out->resize(static_cast<size_t>(dir.size));
    char spare;  // an empty entry's output: zlib wants somewhere to write
    zs->next_in = const_cast<Bytef*>(data);
    zs->avail_in = static_cast<uInt>(dir.compressed_size);
    zs->next_out = reinterpret_cast<Bytef*>(dir.size ? out->data() : &spare);
    zs->avail_out = static_cast<uInt>(dir.size);
    const int status = inflate(zs, Z_FINISH);
    if (status == Z_BUF_ERROR && zs->avail_out == 0) return fail("is longer than its recorded size");
    if (status == Z_BUF_ERROR) return fail("is shorter than its recorded size");
    if (status != Z_STREAM_END) return fail(std::string("is damaged (") + (zs->msg ? zs->msg : "inflate failed") + ")");
    if (zs->avail_out != 0) return fail("is shorter than its recorded size");
    if (zs->avail_in != 0) return fail("ends before its recorded compressed size");
  }
  if (static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(out->data()), out->size())) != dir.crc) {
    return fail("does not match its checksum");
  }
  *budget -= dir.size;
  return true;
}

}  // namespace engine
