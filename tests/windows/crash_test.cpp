/*
 * Starts the child program twice, once told to crash and once not, and checks that the exit
 * statuses tell the two cases apart: the access violation code for the first and 0 for the second.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the child beside this program and returns its exit status.
DWORD runChild(const std::wstring& argument) {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  EXPECT_GT(length, 0u);
  std::wstring path(self, length);
  // Cuts off the program's own file name but keeps the last separator, so the child's name can
  // follow directly.
  path = path.substr(0, path.find_last_of(L"\\/") + 1);
  const std::string name = QV_CRASH_CHILD;
  path += std::wstring(name.begin(), name.end());
  std::wstring command = L"\"" + path + L"\" " + argument;

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
    return 0xFFFFFFFF;
  }
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  DWORD status = 0xFFFFFFFF;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

TEST(WineHarness, ACrashingChildFailsWithTheAccessViolationStatus) {
  EXPECT_EQ(runChild(L"crash"), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
  // The quiet run shows that the status above comes from the crash and not from starting a child.
  EXPECT_EQ(runChild(L"quiet"), 0u);
}

}  // namespace
