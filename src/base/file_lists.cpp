#include "base/file_lists.h"

#include "platform/engine/base/ascii.h"

namespace AppFramework {
namespace {

using engine::Trim;

// Calls fn(line_number, first, second) for every non-empty line.
template <class F>
void ForEachEntry(std::string_view text, std::string_view source, F&& fn) {
  size_t line_number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++line_number;
    line = Trim(line);
    if (line.empty()) continue;
    size_t bar = line.find('|');
    if (bar == std::string_view::npos)
      throw FileListError(std::string(source) + ": line " + std::to_string(line_number) +
                          " has no \"|\" between its two fields");
    fn(line_number, Trim(line.substr(0, bar)), Trim(line.substr(bar + 1)));
  }
}

}  // namespace

AppConst::NameMap ParseNameMap(std::string_view text, std::string_view source) {
  AppConst::NameMap map;
  ForEachEntry(text, source, [&](size_t, std::string_view stored, std::string_view packaged) {
    map[std::string(packaged)] = std::string(stored);
  });
  return map;
}

AppConst::NameMap ReverseNameMap(const AppConst::NameMap& map, std::string_view text, std::string_view source) {
  AppConst::NameMap reversed;
  ForEachEntry(text, source, [&](size_t, std::string_view stored, std::string_view packaged) {
    auto it = map.find(std::string(packaged));
    if (it != map.end() && it->second == stored) reversed[it->second] = it->first;
  });
  for (const auto& [path, stored] : map) reversed.try_emplace(stored, path);
  return reversed;
}

void PendingFiles::Add(std::string path, std::string second) {
  if (index_.count(path)) throw FileListError("the path '" + path + "' is listed twice");
  entries_.emplace_back(std::move(path), std::move(second));
  auto it = std::prev(entries_.end());
  index_.emplace(it->first, it);
}

bool PendingFiles::Remove(const std::string& path) {
  auto it = index_.find(path);
  if (it == index_.end()) return false;
  entries_.erase(it->second);
  index_.erase(it);
  return true;
}

void PendingFiles::Clear() {
  entries_.clear();
  index_.clear();
}

std::vector<std::string> PendingFiles::Paths() const {
  std::vector<std::string> paths;
  paths.reserve(entries_.size());
  for (const auto& [path, second] : entries_) paths.push_back(path);
  return paths;
}

PendingFiles PendingFiles::Parse(std::string_view text, std::string_view source) {
  PendingFiles files;
  ForEachEntry(text, source, [&](size_t line, std::string_view path, std::string_view second) {
    if (files.Contains(std::string(path)))
      throw FileListError(std::string(source) + ": line " + std::to_string(line) + " repeats the path '" +
                          std::string(path) + "'");
    files.Add(std::string(path), std::string(second));
  });
  return files;
}

std::string PendingFiles::Serialize() const {
  std::string out;
  for (const auto& [path, second] : entries_) {
    out += path;
    out += '|';
    out += second;
    out += '\n';
  }
  return out;
}

}  // namespace AppFramework
