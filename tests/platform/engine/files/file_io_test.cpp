#include "platform/engine/files/file_io.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/files/package_archive.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"

namespace fs = std::filesystem;
using engine::FileIo;
using engine::FileOperation;

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file below `folder` with its content.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = ReadText(entry.path());
  return files;
}

class Host : public engine::Component {};

struct Record {
  int64_t resumed_frame = -1;
  std::thread::id resumed_on;
  FileOperation::Status write_status = FileOperation::Status::Error;
  FileOperation::Status read_status = FileOperation::Status::Error;
  std::string read_back;
};

// Writes a file, then reads it back, recording where and when the task resumed.
engine::Task WriteThenRead(std::string path, Record* record) {
  auto write = FileIo::Current().WriteInPlace(path, Bytes("copied bytes"));
  co_await write;
  record->write_status = write->status();
  auto read = FileIo::Current().ReadFile(path);
  co_await read;
  record->read_status = read->status();
  record->read_back = std::string(read->bytes().begin(), read->bytes().end());
  record->resumed_frame = engine::Engine::Current()->time().frame_count;
  record->resumed_on = std::this_thread::get_id();
}

// Writes `count` files one after the other, each once the one before is written.
engine::Task WriteMany(fs::path folder, int count, int* written) {
  for (int i = 0; i < count; ++i) {
    auto write = FileIo::Current().WriteInPlace((folder / ("f" + std::to_string(i))).string(),
                                                std::vector<uint8_t>(4096, static_cast<uint8_t>(i)));
    co_await write;
    if (write->ok()) ++*written;
  }
}

class FileIoThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() / ("gh-file-io-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Steps frames until `done`, at most `frames`.
  bool StepUntil(const std::function<bool()>& done, int frames = 5000) {
    for (int i = 0; i < frames && !done(); ++i) engine_->Step(1.0f / 60.0f);
    return done();
  }

  std::unique_ptr<engine::Engine> engine_ = std::make_unique<engine::Engine>();
  fs::path folder_;
};

TEST_F(FileIoThreadTest, ChainedOperationsResumeOnTheMainThreadWithinTheFrame) {
  Record record;
  auto* host = engine_->CreateGameObject("Host")->AddComponent<Host>();
  host->StartCoroutine(WriteThenRead((folder_ / "a.bin").string(), &record));
  ASSERT_TRUE(StepUntil([&] { return record.resumed_frame >= 0; }));
  EXPECT_EQ(record.write_status, FileOperation::Status::Ok);
  EXPECT_EQ(record.read_status, FileOperation::Status::Ok);
  EXPECT_EQ(record.read_back, "copied bytes");
  EXPECT_EQ(record.resumed_on, std::this_thread::get_id());

  // A chain of 200 writes is not paced by the frames: a completion resumes its task in the
  // frame it is seen in, and the next write starts at once.
  int written = 0;
  const int64_t start = engine_->time().frame_count;
  host->StartCoroutine(WriteMany(folder_, 200, &written));
  ASSERT_TRUE(StepUntil([&] { return written == 200; }));
  EXPECT_LT(engine_->time().frame_count - start, 200) << "more than one write a frame";
  EXPECT_EQ(Snapshot(folder_).size(), 201u);
}

TEST_F(FileIoThreadTest, OutcomesOfMissingAndFailingOperations) {
  // A zip with one entry, read as a package.
  const fs::path package = folder_ / "package.zip";
  {
    int error = 0;
    zip_t* archive = zip_open(package.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    static const std::string content = "entry content";
    ASSERT_GE(zip_file_add(archive, "assets/a.txt", zip_source_buffer(archive, content.data(), content.size(), 0), 0), 0);
    ASSERT_EQ(zip_close(archive), 0);
  }
  FileIo& io = FileIo::Current();
  struct Case {
    const char* name;
    std::shared_ptr<FileOperation> operation;
    FileOperation::Status status;
    std::string bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"entry", io.ReadPackageEntry(package.string(), "assets/a.txt"), FileOperation::Status::Ok, "entry content"});
  cases.push_back({"no entry", io.ReadPackageEntry(package.string(), "assets/b.txt"), FileOperation::Status::Missing, ""});
  cases.push_back({"no package", io.ReadPackageEntry((folder_ / "none.zip").string(), "a"), FileOperation::Status::Missing, ""});
  cases.push_back({"no file", io.ReadFile((folder_ / "none").string()), FileOperation::Status::Missing, ""});
  cases.push_back({"a folder", io.ReadFile(folder_.string()), FileOperation::Status::Error, ""});
  cases.push_back({"write into no folder", io.WriteInPlace((folder_ / "no" / "x").string(), Bytes("x")),
                   FileOperation::Status::Error, ""});
  ASSERT_TRUE(StepUntil([&] {
    for (const Case& c : cases)
      if (!c.operation->isDone()) return false;
    return true;
  }));
  for (const Case& c : cases) {
    EXPECT_EQ(c.operation->status(), c.status) << c.name;
    EXPECT_EQ(std::string(c.operation->bytes().begin(), c.operation->bytes().end()), c.bytes) << c.name;
    if (c.status == FileOperation::Status::Error) {
      EXPECT_FALSE(c.operation->error().empty()) << c.name;
    }
  }
  EXPECT_EQ(io.inFlight(), 0u);
}

// A copy of an entry far larger than a block: written whole, through the transform in blocks
// no larger than a worker's block, at their offsets; a copy from a missing source makes no
// file, and one that fails part-way leaves none.
TEST_F(FileIoThreadTest, CopiesStreamTheirSourceInBoundedBlocks) {
  std::string content;
  while (content.size() < (6u << 20)) content += "line " + std::to_string(content.size()) + "\n";
  const fs::path package = folder_ / "package.zip";
  {
    int error = 0;
    zip_t* archive = zip_open(package.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    ASSERT_GE(zip_file_add(archive, "assets/big.txt", zip_source_buffer(archive, content.data(), content.size(), 0), 0), 0);
    ASSERT_EQ(zip_close(archive), 0);
  }
  std::ofstream(folder_ / "plain.txt", std::ios::binary) << content;
  FileIo& io = FileIo::Current();
  struct Seen {
    std::mutex mutex;
    size_t largest = 0;
    uint64_t next_offset = 0;
    bool in_order = true;
  };
  auto seen = std::make_shared<Seen>();
  // Each byte becomes its offset's low bits added: only a transform given the right offsets
  // gives the expected file.
  auto transform = [seen](std::span<uint8_t> block, uint64_t offset) {
    std::lock_guard lock(seen->mutex);
    seen->largest = std::max(seen->largest, block.size());
    seen->in_order = seen->in_order && offset == seen->next_offset;
    seen->next_offset = offset + block.size();
    for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(block[i] + uint8_t(offset + i));
  };
  std::string expected = content;
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = char(uint8_t(expected[i]) + uint8_t(i));

  auto from_package = io.Copy(engine::FileSource::InPackage(package.string(), "assets/big.txt"),
                              (folder_ / "from-package.txt").string(), transform);
  ASSERT_TRUE(StepUntil([&] { return from_package->isDone(); }));
  ASSERT_TRUE(from_package->ok()) << from_package->error();
  EXPECT_EQ(ReadText(folder_ / "from-package.txt"), expected);
  EXPECT_TRUE(seen->in_order);
  EXPECT_LE(seen->largest, engine::PackageArchive::kBlockSize);

  {
    std::lock_guard lock(seen->mutex);
    seen->largest = 0;
    seen->next_offset = 0;
  }
  auto from_file = io.Copy(engine::FileSource::File((folder_ / "plain.txt").string()), (folder_ / "from-file.txt").string(),
                           transform);
  auto missing = io.Copy(engine::FileSource::InPackage(package.string(), "assets/none.txt"), (folder_ / "none.txt").string());
  auto failing = io.Copy(engine::FileSource::File((folder_ / "plain.txt").string()), (folder_ / "failing.txt").string(),
                         [](std::span<uint8_t>, uint64_t offset) {
                           if (offset > 0) throw std::runtime_error("stopped part-way");
                         });
  ASSERT_TRUE(StepUntil([&] { return from_file->isDone() && missing->isDone() && failing->isDone(); }));
  ASSERT_TRUE(from_file->ok()) << from_file->error();
  EXPECT_EQ(ReadText(folder_ / "from-file.txt"), expected);
  EXPECT_LE(seen->largest, engine::kFileBlockSize);
  EXPECT_TRUE(missing->missing());
  EXPECT_FALSE(fs::exists(folder_ / "none.txt"));
  EXPECT_EQ(failing->status(), FileOperation::Status::Error);
  EXPECT_EQ(failing->error(), "stopped part-way");
  EXPECT_FALSE(fs::exists(folder_ / "failing.txt")) << "a copy that failed leaves nothing";
}

// Work of the caller's own on a worker holds each frame's task phase up to the completion
// budget while it runs, so frames keep pace with it: a job of some 60 ms takes a few frames,
// not hundreds.
TEST_F(FileIoThreadTest, AJobOnAWorkerHoldsEachFrameUpToTheBudget) {
  FileIo& io = FileIo::Current();
  ASSERT_EQ(io.completion_budget(), FileIo::kCompletionBudget);
  auto took = std::make_shared<std::atomic<double>>(0);
  // Timed from the request, so that a worker picking the job up late (a loaded machine) counts
  // too: the frames waiting for it meanwhile also spend their budget.
  const auto start = std::chrono::steady_clock::now();
  auto job = io.Run([took, start] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    *took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  });
  int frames = 0;
  ASSERT_TRUE(StepUntil([&] { return ++frames, job->isDone(); }));
  EXPECT_TRUE(job->ok());
  EXPECT_LE(frames, static_cast<int>(*took / FileIo::kCompletionBudget) + 3);
  auto failing = io.Run([] { throw std::runtime_error("the job's own error"); });
  ASSERT_TRUE(StepUntil([&] { return failing->isDone(); }));
  EXPECT_EQ(failing->error(), "the job's own error");
}

// The owner destroyed while its writes are queued and running: once the destroy returns,
// nothing more is written, and the completions of what was running are dropped.
TEST_F(FileIoThreadTest, DestroyingTheOwnerMidWayWritesNothingAfter) {
  auto* object = engine_->CreateGameObject("Host");
  auto* host = object->AddComponent<Host>();
  std::vector<int> written(40, 0);
  for (int i = 0; i < 40; ++i) {
    const fs::path sub = folder_ / std::to_string(i);
    fs::create_directories(sub);
    host->StartCoroutine(WriteMany(sub, 50, &written[i]));
  }
  engine_->Step(1.0f / 60.0f);
  engine::DestroyImmediate(object);
  EXPECT_EQ(FileIo::Current().inFlight(), 0u) << "queued writes dropped, running ones waited for";
  const auto after_destroy = Snapshot(folder_);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  engine_->Run(5);
  EXPECT_EQ(Snapshot(folder_), after_destroy);
}

// Operations still queued when the engine goes: the workers are joined, nothing is resumed.
TEST_F(FileIoThreadTest, EngineShutdownWithOperationsInFlight) {
  std::vector<std::shared_ptr<FileOperation>> kept;
  for (int i = 0; i < 200; ++i)
    kept.push_back(FileIo::Current().WriteInPlace((folder_ / ("k" + std::to_string(i))).string(),
                                                  std::vector<uint8_t>(65536, 7)));
  auto* host = engine_->CreateGameObject("Host")->AddComponent<Host>();
  int written = 0;
  host->StartCoroutine(WriteMany(folder_, 100, &written));
  engine_.reset();
  const auto after = Snapshot(folder_);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Snapshot(folder_), after);
  kept.clear();  // outliving the engine's I/O service is fine
}

}  // namespace
