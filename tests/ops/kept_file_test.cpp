// The way every file a user keeps is written (beside its path, renamed over
// it once complete) and read (never more than a limit), and how outside
// text is shown.

#include "link/kept_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "chip/small_file.h"
#include "link/file_lock.h"
#include "link/printable_text.h"
#include "tests/support/file_text.h"
#include "tests/support/held_lock.h"
#include "tests/support/test_folder.h"

namespace quillon::test {
namespace {

namespace fs = std::filesystem;

class KeptFileTest : public ::testing::Test, protected TestFolder {
 protected:
  KeptFileTest() : TestFolder("quillon-kept") {}
};

TEST_F(KeptFileTest, ThePathKeepsItsOldContentsUntilTheCommit) {
  Write("chip.json", "old");
  ::chmod(File("chip.json").c_str(), 0640);
  std::string error;
  auto file = KeptFile::Create(File("chip.json"), error);
  ASSERT_TRUE(file) << error;
  EXPECT_FALSE(file->InPlace());
  EXPECT_EQ(Names(), std::vector<std::string>{"chip.json"}) << "no new file before there is something to write";
  ASSERT_TRUE(file->Write("new "));
  EXPECT_EQ(fs::path(file->NewPath()).parent_path(), dir_) << "beside the path";
  EXPECT_TRUE(HeldLock::LockedElsewhere(file->NewPath())) << "its writer holds a lock on it";
  ASSERT_TRUE(file->Write("contents"));
  EXPECT_EQ(quillon::test::FileText(File("chip.json")), "old");
  EXPECT_EQ(quillon::test::FileText(file->NewPath()), "new contents") << "what was written reached the file at once";
  ASSERT_TRUE(file->Commit()) << file->Error();
  EXPECT_EQ(quillon::test::FileText(File("chip.json")), "new contents");
  EXPECT_EQ(Names(), std::vector<std::string>{"chip.json"});
  struct stat st {};
  ASSERT_EQ(::stat(File("chip.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "the new file keeps the old one's permissions";
}

TEST_F(KeptFileTest, AFileNeverCommittedLeavesThePathAsItWasAndNothingBeside) {
  Write("chip.json", "old");
  std::string error;
  {
    auto file = KeptFile::Create(File("chip.json"), error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(file->Write("half"));
  }
  EXPECT_EQ(quillon::test::FileText(File("chip.json")), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"chip.json"});
}

TEST_F(KeptFileTest, LeftBehindTheNewFileHoldsWhatWasWritten) {
  std::string error;
  std::string newPath;
  {
    auto file = KeptFile::Create(File("report.jsonl"), error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(file->Write("{\"index\":0}\n"));
    file->LeaveBehind();
    newPath = file->NewPath();
  }
  EXPECT_FALSE(fs::exists(File("report.jsonl")));
  EXPECT_EQ(quillon::test::FileText(newPath), "{\"index\":0}\n");
}

// In a process of its own: 200 bytes written where only 50 fit. 0 when the
// write failed and the error named the file and the reason.
int WriteUnderAFileSizeLimit(const std::string& path) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{50, 50};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::string error;
  auto file = KeptFile::Create(path, error);
  if (!file) return 10;
  const bool wrote = file->Write(std::string(200, 'n')) && file->Commit();
  const bool named =
      ShownText(file->Error()) == "cannot write \"" + path + "\": File too large (\"" + path + "\" is left as it was)";
  return wrote ? 11 : named ? 0 : 12;
}

// A file size limit (a full disk as a process meets it) during the write:
// the old file stays whole, the error names the file and the reason.
TEST_F(KeptFileTest, AFullDiskLeavesTheOldFileAndSaysWhy) {
  Write("chip.json", std::string(100, 'o'));
  const std::string path = File("chip.json");
  EXPECT_EXIT(std::_Exit(WriteUnderAFileSizeLimit(path)), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(quillon::test::FileText(path), std::string(100, 'o'));
  EXPECT_EQ(Names(), std::vector<std::string>{"chip.json"}) << "the new file went";
}

TEST_F(KeptFileTest, ALinkKeepsPointingWhereItDid) {
  Write("target.json", "old");
  fs::create_symlink("target.json", File("link.json"));
  fs::create_symlink(dir_ / "made.json", File("dangling.json"));
  for (const char* name : {"link.json", "dangling.json"}) {
    std::string error;
    ASSERT_TRUE(WriteKeptFile(File(name), "new", error)) << error;
    EXPECT_TRUE(fs::is_symlink(File(name))) << name;
  }
  EXPECT_EQ(quillon::test::FileText(File("target.json")), "new");
  EXPECT_EQ(quillon::test::FileText(File("made.json")), "new") << "a dangling link's file is created";
}

TEST_F(KeptFileTest, APathThatCannotBeWrittenIsRefusedAtCreationWithItsReason) {
  fs::create_directories(dir_ / "folder");
  Write("plain", "x");
  const std::string tooLong = File(std::string(300, 'n') + ".json");
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {File("folder"), "cannot write \"" + File("folder") + "\": it is a folder"},
      {File("none/chip.json"), "cannot write \"" + File("none/chip.json") + "\": the folder \"" + File("none") +
                                   "\" does not exist"},
      {File("plain/chip.json"), "cannot write \"" + File("plain/chip.json") + "\": Not a directory"},
      {tooLong, "cannot write \"" + tooLong + "\": File name too long"},
      {File("esc\x1b[2J.json/x"), "cannot write \"" + File("esc\\x1B[2J.json/x") + "\": the folder \"" +
                                      File("esc\\x1B[2J.json") + "\" does not exist"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(KeptFile::Create(c.path, error)) << c.path;
    EXPECT_EQ(ShownText(error), c.error);
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "plain"}));
}

// A FIFO or device holds nothing to lose: written in place.
TEST_F(KeptFileTest, AFifoIsWrittenInPlace) {
  ASSERT_EQ(::mkfifo(File("pipe").c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = quillon::test::FileText(File("pipe")); });
  std::string error;
  auto file = KeptFile::Create(File("pipe"), error);
  ASSERT_TRUE(file) << error;
  EXPECT_TRUE(file->InPlace());
  EXPECT_TRUE(file->Write("through"));
  EXPECT_TRUE(file->Commit());
  reader.join();
  EXPECT_EQ(received, "through");

  std::string full;
  EXPECT_FALSE(WriteKeptFile("/dev/full", "x", full));
  EXPECT_EQ(ShownText(full), "cannot write \"/dev/full\": No space left on device");
}

// New files left by writers that are gone are removed the next time the
// file is written, and only those: one whose writer holds its lock stays,
// as do other files' and other names.
TEST_F(KeptFileTest, TheNextWriteRemovesTheNewFilesOfWritersThatAreGone) {
  for (const char* name : {".chip.json.4000000-0.new", ".chip.json.4000001-0.new", ".chip.json.4000002-3.new",
                           ".other.json.4000000-0.new", ".chip.json.4000000-0.new.txt"}) {
    Write(name, "left");
  }
  HeldLock live(File(".chip.json.4000001-0.new"));
  ASSERT_TRUE(live.Held());
  std::string error;
  auto file = KeptFile::Create(File("chip.json"), error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(Names().size(), 5u) << "the check alone removes nothing";
  ASSERT_TRUE(file->Write("new"));
  ASSERT_TRUE(file->Commit()) << file->Error();
  EXPECT_EQ(Names(), (std::vector<std::string>{".chip.json.4000000-0.new.txt", ".chip.json.4000001-0.new",
                                               ".other.json.4000000-0.new", "chip.json"}));
}

// A report's new files hold the records of batches that did not finish:
// kept and named, but for empty ones, which hold nothing.
TEST_F(KeptFileTest, AReportsNewFilesOfWritersThatAreGoneAreKeptAndNamed) {
  Write(".report.jsonl.4000000-0.new", "{\"index\":0}\n");
  Write(".report.jsonl.4000001-0.new", "");
  Write(".report.jsonl.4000002-0.new", "{\"index\":1}\n");
  HeldLock live(File(".report.jsonl.4000002-0.new"));
  std::string error;
  auto file = KeptFile::Create(File("report.jsonl"), error, KeptFile::Leftovers::Keep);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(file->Earlier(), std::vector<std::string>{File(".report.jsonl.4000000-0.new")});
  ASSERT_TRUE(file->Write("{\"index\":0}\n") && file->Commit()) << file->Error();
  EXPECT_EQ(Names(), (std::vector<std::string>{".report.jsonl.4000000-0.new", ".report.jsonl.4000002-0.new",
                                               "report.jsonl"}));
}

// A name is claimed only while it is free: the new file then waits for
// another, and no file is ever replaced.
TEST_F(KeptFileTest, ANewNameIsClaimedOnlyWhileFree) {
  Write("QSIM0001-20261217-153012.json", "an earlier backup");
  auto file = KeptFile::ForNewName(File("QSIM0001-20261217-153012.json"), "QSIM0001");
  ASSERT_TRUE(file->Write("this backup"));
  EXPECT_EQ(file->CommitAs(File("QSIM0001-20261217-153012.json")), KeptFile::Claim::Taken);
  EXPECT_EQ(file->CommitAs(File("QSIM0001-20261217-153012-2.json")), KeptFile::Claim::Done);
  EXPECT_EQ(file->Path(), File("QSIM0001-20261217-153012-2.json"));
  EXPECT_EQ(quillon::test::FileText(File("QSIM0001-20261217-153012.json")), "an earlier backup");
  EXPECT_EQ(quillon::test::FileText(File("QSIM0001-20261217-153012-2.json")), "this backup");
  EXPECT_EQ(Names().size(), 2u);
}

// A session's lock on a file: one holder at a time, even within one
// process; a missing file is made empty to hold it; a device holds nothing.
TEST_F(KeptFileTest, AFileLockHasOneHolderAtATime) {
  std::unique_ptr<FileLock> first, second;
  std::string error;
  EXPECT_EQ(FileLock::Take(File("state.json"), first, error), FileLock::Taken::Held) << error;
  ASSERT_TRUE(first);
  EXPECT_EQ(quillon::test::FileText(File("state.json")), "");
  EXPECT_EQ(FileLock::Take(File("state.json"), second, error), FileLock::Taken::HeldElsewhere);
  // Replaced while held, as a session writes its state back: the next
  // holder locks the file the path names now.
  Write("new-state.json", "{}");
  fs::rename(File("new-state.json"), File("state.json"));
  first.reset();
  EXPECT_EQ(FileLock::Take(File("state.json"), second, error), FileLock::Taken::Held) << error;
  EXPECT_EQ(FileLock::Take(File("state.json"), first, error), FileLock::Taken::HeldElsewhere);
  std::unique_ptr<FileLock> device;
  EXPECT_EQ(FileLock::Take("/dev/null", device, error), FileLock::Taken::Held);
  EXPECT_FALSE(device);
  EXPECT_EQ(FileLock::Take(File("none/state.json"), device, error), FileLock::Taken::Failed);
  EXPECT_EQ(ShownText(error), "cannot write \"" + File("none/state.json") + "\": the folder \"" + File("none") +
                       "\" does not exist");
}

TEST_F(KeptFileTest, ASmallFileIsReadWholeAndALargerOneRefusedAtOnce) {
  Write("limit", std::string(64, 'a'));
  Write("over", std::string(65, 'a'));
  const SmallFile fits = ReadSmallFile(File("limit"), 64);
  ASSERT_TRUE(fits.text) << fits.error;
  EXPECT_EQ(fits.text->size(), 64u);
  const SmallFile over = ReadSmallFile(File("over"), 64);
  EXPECT_FALSE(over.text);
  EXPECT_EQ(ShownText(over.error), "\"" + File("over") + "\" is larger than 64 bytes, far more than such a file holds");
  // A file that never ends is refused after limit + 1 bytes.
  const SmallFile zero = ReadSmallFile("/dev/zero");
  EXPECT_FALSE(zero.text);
  EXPECT_EQ(ShownText(zero.error), "\"/dev/zero\" is larger than 1 MiB, far more than such a file holds");

  const SmallFile missing = ReadSmallFile(File("none.json"));
  EXPECT_TRUE(missing.missing);
  EXPECT_EQ(ShownText(missing.error), "cannot read \"" + File("none.json") + "\": No such file or directory");
  const SmallFile folder = ReadSmallFile(dir_.string());
  EXPECT_FALSE(folder.missing);
  EXPECT_EQ(ShownText(folder.error), "cannot read \"" + dir_.string() + "\": Is a directory");
}

TEST(PrintableText, ControlCharactersAndWhatIsNotUtf8BecomeEscapes) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"QSIM0001", "QSIM0001"},
      {"\x1b[31mred\x1b[0m", "\\x1B[31mred\\x1B[0m"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\tline\nreturn\r", "tab\\x09line\\x0Areturn\\x0D"},
      {"del\x7f", "del\\x7F"},
      {"c1 \xc2\x9b" "2J", "c1 \\u009B2J"},             // CSI as a UTF-8 character
      {"raw \x9b" "2J", "raw \\x9B2J"},                 // CSI as a byte of its own
      {"bad \xff\xfe", "bad \\xFF\\xFE"},
      {"overlong \xc0\xaf", "overlong \\xC0\\xAF"},
      {"cut \xe2\x82", "cut \\xE2\\x82"},
      {"rlo \xe2\x80\xae" "gpj.exe", "rlo \\u202Egpj.exe"},
      {"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x94\x8c", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x94\x8c"},
      {"C:\\kits\\a.json", "C:\\kits\\a.json"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintableText(c.text), c.shown) << c.shown;
}

// A message carries outside text raw between its marks: the place that
// writes it escapes that text once, line breaks included, and keeps the
// program's own line breaks; a JSON report takes it back as it came.
TEST(OutsideText, IsEscapedWhereTheMessageIsShownAndKeptExactForJson) {
  struct Case {
    std::string message;
    std::string shown;
    std::string raw;
  };
  const std::string hostile = "K\n\x1b[2J\x0e\x0f\x10";
  const Case cases[] = {
      {"no kit " + Outside("QSIM0001") + " here", "no kit QSIM0001 here", "no kit QSIM0001 here"},
      {"kit " + Outside(hostile) + ".\nNext line", "kit K\\x0A\\x1B[2J\\x0E\\x0F\\x10.\nNext line",
       "kit " + hostile + ".\nNext line"},
      {"cannot write " + QuotedText("a\tb") + ":\tx", "cannot write \"a\\x09b\":\tx", "cannot write \"a\tb\":\tx"},
      // Outside text that came without its marks still cannot reach a
      // terminal but by a line break; a line break stays whole, a lone
      // carriage return does not.
      {"own \x1b[2J and \x0f stray\r\nend\r", "own \\x1B[2J and \\x0F stray\r\nend\\x0D",
       "own \x1b[2J and \x0f stray\r\nend\r"},
      // A message cut inside outside text (its first line) keeps it escaped.
      {("a " + Outside("b\nc\nd")).substr(0, 6), "a b\\x0Ac", "a b\nc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownText(c.message), c.shown) << c.shown;
    EXPECT_EQ(RawText(c.message), c.raw) << c.shown;
  }
  EXPECT_EQ(ShownLine("option '--from': '" + Outside("a\nb") + "'\tand\nmore"), "option '--from': 'a\\x0Ab'\\x09and\\x0Amore");
  // Showing shown text again changes nothing: no text is escaped twice.
  EXPECT_EQ(ShownText(ShownText(cases[1].message)), cases[1].shown);
}

}  // namespace
}  // namespace quillon::test
