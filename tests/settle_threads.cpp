// Windows builds of the test programs: after the last test, every other thread of
// the process is brought past its start before the process ends.
//
// GoogleTest starts a thread to watch each thread that first uses SCOPED_TRACE or
// reports a failure, so a short test ends while that thread may still be
// starting. 32-bit Wine 8 kills a process with SIGSEGV when its end stops a
// thread in the first microseconds of its start: the SIGQUIT that stops the
// thread is not yet blocked, Wine's handler loads the thread's %gs before Wine has
// stored it, and the C library then faults on the null selector inside the
// handler. A thread that has been suspended, and whose context has been read, has
// run its start up to where it takes Wine's suspend signal, which is after that
// point; on Windows the same calls are harmless.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

namespace {

void settleOtherThreads() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE) << "no list of threads: error " << GetLastError();
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL listed = Thread32First(snapshot, &entry); listed; listed = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == GetCurrentThreadId()) continue;
    const HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, entry.th32ThreadID);
    // A thread that ended since the list was made cannot be opened: nothing to do.
    if (thread == nullptr) continue;
    // SuspendThread only asks; GetThreadContext returns once the thread has stopped.
    // Either fails for a thread that is ending, which is as good.
    if (SuspendThread(thread) != static_cast<DWORD>(-1)) {
      CONTEXT context{};
      context.ContextFlags = CONTEXT_CONTROL;
      GetThreadContext(thread, &context);
      ResumeThread(thread);
    }
    CloseHandle(thread);
  }
  CloseHandle(snapshot);
}

class SettleThreads : public testing::Environment {
 public:
  void TearDown() override { settleOtherThreads(); }
};

// Registered before main runs, so that every test program linking this file gets it.
[[maybe_unused]] testing::Environment* const kSettleThreads = testing::AddGlobalTestEnvironment(new SettleThreads);

}  // namespace
