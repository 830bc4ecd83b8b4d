/*
 * Exercises the pipes between the program and a daemon: which ends a child can inherit, how the
 * reader turns raw bytes into lines, and how a start that fails briefly is repeated. The pipe
 * tests play the daemon themselves by writing to the child's end; only the last test starts a real
 * process. A reader learns that the daemon is gone when the write end closes, so it matters who
 * owns that end and when it is released. Where the data may exceed what a pipe holds, writer and
 * reader run on different threads.
 */
#include "daemon_pipes.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "management_channel.h"
#include "read_daemon_line.h"
#include "win_test_support.h"

namespace corvix {
namespace {

using testing::WaitUntil;

bool Inheritable(HANDLE handle) {
  DWORD flags = 0;
  EXPECT_TRUE(GetHandleInformation(handle, &flags));
  return (flags & HANDLE_FLAG_INHERIT) != 0;
}

void Write(HANDLE pipe, const std::string& bytes) {
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  ASSERT_EQ(written, bytes.size());
}

// Returns what a single read delivers, at most 256 bytes, so it suits short messages that were
// written in one go.
std::string ReadSome(HANDLE pipe, OutputReads reads = OutputReads::Blocking) {
  char buffer[256] = {};
  DWORD read = 0;
  if (reads == OutputReads::Blocking) {
    EXPECT_TRUE(ReadFile(pipe, buffer, sizeof buffer, &read, nullptr));
  } else {
    const win::UniqueHandle done(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED overlapped = {};
    overlapped.hEvent = done.get();
    EXPECT_TRUE(ReadFile(pipe, buffer, sizeof buffer, &read, &overlapped) || GetLastError() == ERROR_IO_PENDING);
    // Waits until the read is finished, because the system writes into buffer and overlapped,
    // which both live on this stack frame. ERROR_IO_PENDING above only means that the read had not
    // completed yet.
    EXPECT_TRUE(GetOverlappedResult(pipe, &overlapped, &read, TRUE));
  }
  return std::string(buffer, read);
}

const struct {
  const char* name;
  OutputReads reads;
} kReadKinds[] = {{"blocking reads", OutputReads::Blocking}, {"overlapped reads", OutputReads::Overlapped}};

DWORD BytesWaiting(HANDLE pipe) {
  DWORD available = 0;
  PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr);
  return available;
}

class DaemonPipesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetSettings();
    testing::ResetTable();
  }
};

TEST_F(DaemonPipesTest, OnlyTheChildsEndsAreInheritableAndBytesFlow) {
  for (const auto& kind : kReadKinds)
    for (const bool withErrorWrite : {true, false}) {
      SCOPED_TRACE(kind.name);
      SCOPED_TRACE(withErrorWrite ? "with a standard error handle" : "without a standard error handle");
      DaemonPipes pipes;
      ASSERT_TRUE(CreateDaemonPipes(pipes, withErrorWrite, {1213}, kind.reads));

      const struct {
        const char* name;
        const win::UniqueHandle& handle;
        bool inheritable;
      } ends[] = {
          {"outputRead", pipes.outputRead, false},  {"inputWrite", pipes.inputWrite, false},
          {"outputWrite", pipes.outputWrite, true}, {"inputRead", pipes.inputRead, true},
          {"errorWrite", pipes.errorWrite, true},
      };
      for (const auto& end : ends) {
        if (!withErrorWrite && std::string(end.name) == "errorWrite") {
          EXPECT_FALSE(end.handle.valid());
          continue;
        }
        ASSERT_TRUE(end.handle.valid()) << end.name;
        EXPECT_EQ(Inheritable(end.handle.get()), end.inheritable) << end.name;
      }

      // One thread writes and then reads, which works only because these few bytes fit in the
      // pipe's buffer.
      Write(pipes.outputWrite.get(), "daemon says hello\n");
      EXPECT_EQ(ReadSome(pipes.outputRead.get(), kind.reads), "daemon says hello\n");
      if (withErrorWrite) {
        // Standard error shares the output pipe, so its bytes come out of outputRead too.
        Write(pipes.errorWrite.get(), "and complains");
        EXPECT_EQ(ReadSome(pipes.outputRead.get(), kind.reads), "and complains");
      }
      Write(pipes.inputWrite.get(), "secret\r\n");
      EXPECT_EQ(ReadSome(pipes.inputRead.get()), "secret\r\n");
    }
}

TEST_F(DaemonPipesTest, ReadDaemonLineJoinsALineEndSplitAcrossWrites) {
  DaemonPipes pipes;
  ASSERT_TRUE(CreateDaemonPipes(pipes, false, {1213}));
  const HANDLE read = pipes.outputRead.get();
  // Keeps bytes read past the end of a line for the next call, so one pipe needs the same buffer
  // throughout.
  DaemonLineBuffer buffer;
  std::string line;

  // The reader takes the first write, ending in CR, and waits for more.
  Write(pipes.outputWrite.get(), "Initialization Sequence Completed\r");
  auto first = std::async(std::launch::async, [&] { return ReadDaemonLine(read, buffer, line, nullptr); });
  // Should a check below fail, closing the write end releases the waiting reader.
  struct CloseOnExit {
    win::UniqueHandle& end;
    // The guard is declared after the future and so destroyed before it: the pipe closes first,
    // the reader returns, and the future's destructor, which waits for the task, can finish.
    ~CloseOnExit() { end.reset(); }
  } closeOnExit{pipes.outputWrite};
  // The empty pipe shows that the CR has been read, and the timeout below that the line is still
  // held back, since an LF may follow.
  ASSERT_TRUE(WaitUntil([&] { return BytesWaiting(read) == 0; }));
  ASSERT_EQ(first.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  Write(pipes.outputWrite.get(), "\nnext line\r\n");
  ASSERT_EQ(first.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(first.get(), ReadResult::Line);
  EXPECT_EQ(line, "Initialization Sequence Completed");

  // Had the CR alone ended the first line, the LF would have produced an empty line here before
  // "next line".
  EXPECT_EQ(ReadDaemonLine(read, buffer, line, nullptr), ReadResult::Line);
  EXPECT_EQ(line, "next line");

  testing::MessageBoxWatcher watcher;
  pipes.outputWrite.reset();
  EXPECT_EQ(ReadDaemonLine(read, buffer, line, nullptr), ReadResult::Closed);
  EXPECT_TRUE(watcher.Boxes().empty());
}

// Two daemons flood their pipes at once, each in writes far larger than one read; every line of each comes
// out whole and in order, also those cut by a read's end, with blocking reads and with a run's overlapped
// ones.
TEST_F(DaemonPipesTest, ReadDaemonLineTakesFloodsLargerThanOneRead) {
  for (const auto& kind : kReadKinds) {
    SCOPED_TRACE(kind.name);
    constexpr int kLines = 3000;
    const auto lineOf = [](int run, int n) {
      return std::to_string(run) + " line " + std::to_string(n) + std::string(90, 'x');
    };
    // Owns the write end by value, so it closes when the thread's function returns; the reader
    // gets Closed from that and would otherwise wait for ever. One run writes 307,890 bytes.
    const auto flood = [&](int run, win::UniqueHandle writeEnd) {
      std::string bytes;
      for (int n = 0; n < kLines; ++n) bytes += lineOf(run, n) + "\r\n";
      Write(writeEnd.get(), bytes);  // returns once the reader has taken it all
    };
    const auto readAll = [&](int run, HANDLE read) {
      DaemonLineBuffer buffer;
      std::string line;
      int n = 0;
      bool inOrder = true;
      // A run without a channel: its reader waits on its pipe alone.
      ManagementChannel channel({run, 0}, 0);
      RunOutputReader reader(read, channel);
      const auto next = [&] {
        return kind.reads == OutputReads::Blocking ? ReadDaemonLine(read, buffer, line, nullptr)
                                                   : reader.Next(buffer, line, nullptr);
      };
      while (next() == ReadResult::Line) inOrder = inOrder && line == lineOf(run, n++);
      // After the first mismatch n stops counting, since && skips the comparison, but inOrder is
      // false by then. Comparing n with kLines catches lines lost at the end.
      return inOrder && n == kLines;
    };
    DaemonPipes first;
    DaemonPipes second;
    ASSERT_TRUE(CreateDaemonPipes(first, false, {1213}, kind.reads));
    ASSERT_TRUE(CreateDaemonPipes(second, false, {1213}, kind.reads));
    std::thread firstWriter(flood, 1, std::move(first.outputWrite));
    std::thread secondWriter(flood, 2, std::move(second.outputWrite));
    auto secondReader = std::async(std::launch::async, readAll, 2, second.outputRead.get());
    EXPECT_TRUE(readAll(1, first.outputRead.get()));
    EXPECT_TRUE(secondReader.get());
    // The writers are joined after the reading: their writes return only once the data has been
    // taken, so joining earlier would block for good.
    firstWriter.join();
    secondWriter.join();
  }
}

std::string ChildBesideTheTests() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  return folder.substr(0, folder.find_last_of('\\') + 1) + "command_child.exe";
}

// A program file held open for a moment (a scanner reading it) starts once it is let go; a missing one
// fails at once, with its own error.
TEST_F(DaemonPipesTest, AStartThatFailsForAMomentIsTriedAgainAndAMissingProgramIsNot) {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string held = std::string(temp) + "corvix_held_child.exe";
  ASSERT_TRUE(CopyFileA(ChildBesideTheTests().c_str(), held.c_str(), FALSE));
  // Share mode 0 refuses every other open, so the start fails until the thread below closes the
  // handle after about 60 ms.
  win::UniqueHandle holder(CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder.valid());
  std::thread release([&] {
    Sleep(60);
    holder.reset();
  });
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::string commandLine = "command_child lines";
  const bool started =
      CreateProcessWithStdHandles(held.c_str(), commandLine.data(), CREATE_NO_WINDOW, nullptr, startup, process);
  release.join();
  EXPECT_TRUE(started) << GetLastError();
  if (started) {
    win::UniqueHandle child(process.hProcess);
    win::UniqueHandle thread(process.hThread);
    // The child must have ended before DeleteFileA, as Windows does not delete the file of a
    // running program.
    EXPECT_EQ(WaitForSingleObject(child.get(), 10000), WAIT_OBJECT_0);
  }
  DeleteFileA(held.c_str());

  const std::string missing = std::string(temp) + "corvix_no_such_child.exe";
  const DWORD before = GetTickCount();
  EXPECT_FALSE(
      CreateProcessWithStdHandles(missing.c_str(), commandLine.data(), CREATE_NO_WINDOW, nullptr, startup, process));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_LT(GetTickCount() - before, 100u) << "a missing program was tried again";
}

}  // namespace
}  // namespace corvix
