// Kept files on Windows. These tests run under Wine (scripts/ci/windows.sh),
// so what they show is Wine's behaviour, which follows Windows' rules here
// but is not Windows itself: a device name (NUL, LPT1.txt, any case, any
// folder) is written in place; a path longer than this program may use is
// refused when the kept file is made, before a kit is opened; the writer's
// new file, held open sharing nothing, can neither be opened nor deleted by
// another; the next writer removes the new files whose writers are gone;
// a new name is taken only where it is free; and a session's lock on a file
// has one holder at a time, yet lets the file be replaced.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "link/file_lock.h"
#include "link/kept_file.h"
#include "link/printable_text.h"
#include "tests/support/file_text.h"
#include "tests/support/test_folder.h"

namespace quillon::test {
namespace {

namespace fs = std::filesystem;

class KeptFileWindows : public ::testing::Test, protected TestFolder {
 protected:
  KeptFileWindows() : TestFolder("quillon-kept-windows") {}
};

// Opens a file as another program would, sharing everything.
HANDLE OpenShared(const std::string& path, DWORD access) {
  return ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST_F(KeptFileWindows, ADeviceNameIsWrittenInPlace) {
  for (const std::string& path : {std::string("NUL"), std::string("nul.json"), File("Nul.txt")}) {
    std::string error;
    auto file = KeptFile::Create(path, error);
    ASSERT_TRUE(file) << path << ": " << error;
    EXPECT_TRUE(file->InPlace()) << path;
    EXPECT_TRUE(file->Write("discarded")) << path;
    EXPECT_TRUE(file->Commit()) << path << ": " << file->Error();
  }
  EXPECT_EQ(Names(), std::vector<std::string>{}) << "no file and no new file made";
}

TEST_F(KeptFileWindows, APathLongerThanTheProgramMayUseIsRefusedWhenMade) {
  const std::string tooLong = File(std::string(300 - dir_.string().size(), 'n') + ".json");
  const std::size_t length = fs::absolute(tooLong).wstring().size();
  ASSERT_GT(length, 259u);
  std::string error;
  EXPECT_FALSE(KeptFile::Create(tooLong, error));
  EXPECT_EQ(ShownText(error), "cannot write \"" + tooLong + "\": its full path has " + std::to_string(length) +
                       " characters; Windows lets this program use paths of up to 259 (MAX_PATH, 260 with the "
                       "closing null): choose a shorter path");
  // The longest that fits: its new file's name is cut short to fit too.
  const std::string longest = File(std::string(259 - fs::absolute(File("x")).wstring().size() + 1, 'n'));
  ASSERT_EQ(fs::absolute(longest).wstring().size(), 259u);
  auto file = KeptFile::Create(longest, error);
  ASSERT_TRUE(file) << error;
  ASSERT_TRUE(file->Write("fits"));
  EXPECT_LE(fs::absolute(file->NewPath()).wstring().size(), 259u) << file->NewPath();
  EXPECT_TRUE(file->Commit()) << file->Error();
  EXPECT_EQ(FileText(longest), "fits");
  EXPECT_EQ(Names().size(), 1u);
}

TEST_F(KeptFileWindows, TheNewFileCanNeitherBeOpenedNorDeletedWhileItsWriterHoldsIt) {
  std::string error;
  auto file = KeptFile::Create(File("chip.json"), error);
  ASSERT_TRUE(file) << error;
  ASSERT_TRUE(file->Write("being written"));
  const HANDLE other = OpenShared(file->NewPath(), GENERIC_READ);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (other != INVALID_HANDLE_VALUE) ::CloseHandle(other);
  EXPECT_FALSE(::DeleteFileA(file->NewPath().c_str()));
  ASSERT_TRUE(file->Commit()) << file->Error();
  EXPECT_EQ(FileText(File("chip.json")), "being written");
}

TEST_F(KeptFileWindows, TheNextWriteRemovesTheNewFilesOfWritersThatAreGone) {
  Write(".chip.json.4000000-0.new", "left");
  Write(".chip.json.4000001-0.new", "being written");
  // A writer at work: its file open, shared with no one.
  const HANDLE live = ::CreateFileA(File(".chip.json.4000001-0.new").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(live, INVALID_HANDLE_VALUE);
  std::string error;
  ASSERT_TRUE(WriteKeptFile(File("chip.json"), "new", error)) << error;
  EXPECT_EQ(Names(), (std::vector<std::string>{".chip.json.4000001-0.new", "chip.json"}));
  ::CloseHandle(live);
}

TEST_F(KeptFileWindows, ANewNameIsClaimedOnlyWhileFree) {
  Write("QSIM0001-20261217-153012.json", "an earlier backup");
  auto file = KeptFile::ForNewName(File("QSIM0001-20261217-153012.json"), "QSIM0001");
  ASSERT_TRUE(file->Write("this backup"));
  EXPECT_EQ(file->CommitAs(File("QSIM0001-20261217-153012.json")), KeptFile::Claim::Taken);
  EXPECT_EQ(file->CommitAs(File("QSIM0001-20261217-153012-2.json")), KeptFile::Claim::Done);
  EXPECT_EQ(FileText(File("QSIM0001-20261217-153012.json")), "an earlier backup");
  EXPECT_EQ(FileText(File("QSIM0001-20261217-153012-2.json")), "this backup");
  EXPECT_EQ(Names().size(), 2u);
}

TEST_F(KeptFileWindows, AFileLockHasOneHolderAtATimeAndTheFileCanStillBeReplaced) {
  std::unique_ptr<FileLock> held;
  std::string error;
  ASSERT_EQ(FileLock::Take(File("state.json"), held, error), FileLock::Taken::Held) << error;
  auto takeElsewhere = [&](const std::string& path) {
    FileLock::Taken taken = FileLock::Taken::Failed;
    std::thread other([&] {
      std::unique_ptr<FileLock> lock;
      std::string otherError;
      taken = FileLock::Take(path, lock, otherError);
    });
    other.join();
    return taken;
  };
  EXPECT_EQ(takeElsewhere(File("state.json")), FileLock::Taken::HeldElsewhere);
  EXPECT_EQ(takeElsewhere(File("STATE.JSON")), FileLock::Taken::HeldElsewhere) << "names ignore case";
  EXPECT_EQ(takeElsewhere(File("other.json")), FileLock::Taken::Held);
  ASSERT_TRUE(WriteKeptFile(File("state.json"), "{}", error)) << error;
  EXPECT_EQ(FileText(File("state.json")), "{}");
  held.reset();
  EXPECT_EQ(takeElsewhere(File("state.json")), FileLock::Taken::Held);
}

}  // namespace
}  // namespace quillon::test
