#include "platform/windows/win32_file_access.h"

#include <windows.h>

#include <aclapi.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "platform/path_text.h"
#include "platform/preferences/file_preference_store.h"
#include "platform/windows/owner_only_security.h"
#include "platform/windows/win32_error.h"
#include "support/temp_folder.h"
#include "toolkit/runtime/errors.h"

namespace qv::platform::windows_platform {
namespace {

using ::testing::HasSubstr;
using testing::TempFolder;

FilePreferenceStoreFactory factoryFor(const std::filesystem::path& file) {
  return FilePreferenceStoreFactory(file, std::make_unique<Win32FileAccess>());
}

bool setNow(PreferenceStore& store, const std::string& key, std::string value) {
  auto result = store.setString(key, std::move(value));
  return result.isComplete() && !result.failed() && result.peek();
}

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every entry of the object's access list allows, and allows only the current user; the
// list exists (a missing one lets everyone in). Wine keeps no access lists of its own: it
// turns them into Unix modes and back, and adds the system account, which Windows runs
// as and which may stand beside the user; anyone else (Everyone, Users, an inherited
// entry) fails.
void expectOnlyTheUserIsAllowed(const std::filesystem::path& path) {
  SCOPED_TRACE(pathText(path));
  const auto user = currentUserSid();
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD status =
      GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &descriptor);
  ASSERT_EQ(status, static_cast<DWORD>(ERROR_SUCCESS)) << win32ErrorText(status);
  ASSERT_NE(dacl, nullptr) << "no access list: everyone may open it";
  std::uint8_t system[SECURITY_MAX_SID_SIZE];
  DWORD systemSize = sizeof system;
  ASSERT_TRUE(CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &systemSize));
  ACL_SIZE_INFORMATION size{};
  ASSERT_TRUE(GetAclInformation(dacl, &size, sizeof size, AclSizeInformation));
  int forTheUser = 0;
  for (DWORD i = 0; i < size.AceCount; ++i) {
    void* entry = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, &entry));
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    ASSERT_EQ(header->AceType, ACCESS_ALLOWED_ACE_TYPE) << "entry " << i;
    EXPECT_FALSE(header->AceFlags & INHERITED_ACE) << "entry " << i << " is inherited";
    auto* sid = &static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart;
    const bool isUser = EqualSid(sid, const_cast<std::uint8_t*>(user.data()));
    forTheUser += isUser;
    EXPECT_TRUE(isUser || EqualSid(sid, system)) << "entry " << i << " is for someone else";
  }
  EXPECT_GE(forTheUser, 1);
  LocalFree(descriptor);
}

TEST(Win32FileAccess, OnlyTheCurrentUserIsAllowedIntoTheFileAndItsNewFolder) {
  TempFolder temp;
  const auto folder = temp / "data" / "Quorvane";
  const auto file = folder / kPreferencesFileName;
  Win32FileAccess access;
  access.writeAtomically(file, std::vector<std::uint8_t>{1, 2, 3});
  expectOnlyTheUserIsAllowed(file);
  expectOnlyTheUserIsAllowed(folder);
  access.writeAtomically(file, std::vector<std::uint8_t>{4, 5});
  expectOnlyTheUserIsAllowed(file);
  EXPECT_EQ(contents(file), "\x04\x05");
}

TEST(Win32FileAccess, AFileHeldOpenByAnotherProgramIsRefusedAndLeftAsItWas) {
  TempFolder temp;
  const auto file = temp / kPreferencesFileName;
  ASSERT_TRUE(setNow(*factoryFor(file).openNow(), "k", "v"));
  const auto before = contents(file);
  {
    // Held without sharing, as another program may.
    Handle held(CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held.valid()) << win32ErrorText(GetLastError());
    try {
      factoryFor(file).openNow();
      ADD_FAILURE() << "a file held by another program was opened";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(),
                  HasSubstr("The preferences file " + quotedPath(file) + " cannot be read: "));
      EXPECT_THAT(e.what(), HasSubstr("(" + std::to_string(ERROR_SHARING_VIOLATION) + ")"));
    }
  }
  EXPECT_EQ(contents(file), before);
  EXPECT_EQ(factoryFor(file).openNow()->getString("k"), "v");
}

// The child exe beside this one.
std::filesystem::path writerChild() {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  return std::filesystem::path(std::wstring(self, length)).parent_path() / QV_WRITER_CHILD;
}

// Reads one acknowledged value; false at the end of the pipe.
bool readAcknowledgement(HANDLE pipe, std::int64_t& value) {
  std::int64_t n = 0;
  DWORD got = 0;
  auto* bytes = reinterpret_cast<char*>(&n);
  while (got < sizeof n) {
    DWORD part = 0;
    if (!ReadFile(pipe, bytes + got, sizeof n - got, &part, nullptr) || part == 0) return false;
    got += part;
  }
  value = n;
  return true;
}

// A child counts up in the store and acknowledges every completed write on a pipe; it is
// killed with TerminateProcess at a varied moment. The file must always open, holding the
// last acknowledged value or the one whose write was under way.
TEST(Win32FileAccess, AWriterKilledWhileSavingLeavesTheOldOrTheNewFile) {
  TempFolder temp;
  const auto file = temp / kPreferencesFileName;
  ASSERT_TRUE(setNow(*factoryFor(file).openNow(), "n", "0"));
  const auto child = writerChild();
  ASSERT_TRUE(std::filesystem::exists(child)) << pathText(child);

  std::mt19937 random(20261215);
  std::int64_t expected = 0;
  int killedMidway = 0;
  constexpr int kRounds = 40;
  constexpr UINT kKilled = 99;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE readRaw = nullptr, writeRaw = nullptr;
    ASSERT_TRUE(CreatePipe(&readRaw, &writeRaw, &inheritable, 0));
    Handle readEnd(readRaw), writeEnd(writeRaw);
    ASSERT_TRUE(SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0));

    std::wstring command = L"\"" + child.wstring() + L"\" \"" + file.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd.get();
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(child.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               nullptr, &startup, &started))
        << win32ErrorText(GetLastError());
    Handle process(started.hProcess), thread(started.hThread);
    writeEnd.close();

    // Kill once the writer is under way, at a varied moment of its loop.
    std::int64_t acknowledged = expected;
    ASSERT_TRUE(readAcknowledgement(readEnd.get(), acknowledged))
        << "the writer stopped before its first write";
    Sleep(random() % 12);
    TerminateProcess(process.get(), kKilled);
    ASSERT_EQ(WaitForSingleObject(process.get(), INFINITE), WAIT_OBJECT_0);
    DWORD status = 0;
    ASSERT_TRUE(GetExitCodeProcess(process.get(), &status));
    ASSERT_EQ(status, kKilled) << "the writer stopped by itself";
    for (std::int64_t n = 0; readAcknowledgement(readEnd.get(), n);) acknowledged = n;

    std::shared_ptr<PreferenceStore> store;
    ASSERT_NO_THROW(store = factoryFor(file).openNow());
    const std::int64_t stored = std::stoll(store->getString("n").value());
    ASSERT_TRUE(stored == acknowledged || stored == acknowledged + 1)
        << "stored " << stored << ", acknowledged " << acknowledged;
    if (stored == acknowledged + 1) ++killedMidway;
    expected = stored;
  }
  EXPECT_GE(expected, kRounds) << "the writers made progress";
  RecordProperty("killed_between_write_and_acknowledgement", killedMidway);
}

}  // namespace
}  // namespace qv::platform::windows_platform
