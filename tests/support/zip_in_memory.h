#pragma once
// Zip archives made in memory with libzip, for tests that read archives: entries of any
// content, stored or deflated, with an optional Unix mode (a link, say).
#include <zip.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_support {

struct ZipEntryIn {
  std::string name;
  std::vector<uint8_t> content;
  bool stored = false;
  uint32_t unix_mode = 0;  // 0: none recorded
};

inline std::vector<uint8_t> ZipInMemory(const std::vector<ZipEntryIn>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(out);
  zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &error);
  if (!za) throw std::runtime_error("ZipInMemory: cannot start an archive");
  for (const ZipEntryIn& e : entries) {
    zip_source_t* source = zip_source_buffer(za, e.content.data(), e.content.size(), 0);
    const zip_int64_t index = zip_file_add(za, e.name.c_str(), source, ZIP_FL_ENC_RAW);
    if (index < 0) throw std::runtime_error("ZipInMemory: cannot add " + e.name);
    zip_set_file_compression(za, zip_uint64_t(index), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    if (e.unix_mode) zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, e.unix_mode << 16);
  }
  if (zip_close(za) != 0) throw std::runtime_error("ZipInMemory: cannot write the archive");
  zip_source_open(out);
  zip_stat_t st;
  zip_source_stat(out, &st);
  std::vector<uint8_t> bytes(st.size);
  zip_source_read(out, bytes.data(), bytes.size());
  zip_source_close(out);
  zip_source_free(out);
  zip_error_fini(&error);
  return bytes;
}

}  // namespace test_support
