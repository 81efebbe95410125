/*
 * Checks the form of the program's application ID and that the running process really carries it.
 * The form check returns an empty text for a good ID and otherwise a text that says what is wrong,
 * so the tests look for a telling fragment of it.
 */
#include "platform/windows/identity/app_user_model_id.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <string>

namespace qv::platform::windows_platform {
namespace {

TEST(AppUserModelId, TheProgramsIdIsOfTheDocumentedForm) {
  EXPECT_EQ(appUserModelIdProblem(kAppUserModelId), "");
}

TEST(AppUserModelId, OnlyTheDocumentedFormPasses) {
  for (const wchar_t* id : {L"Quorvane.Desktop", L"Co.Product.Sub.2", L"Co-1.P"}) {
    EXPECT_EQ(appUserModelIdProblem(id), "") << std::wstring(id).size();
  }
  // Nine characters plus 119 make 128, the longest length accepted. The last refused case adds one
  // more, giving 129.
  const std::wstring longest = L"Quorvane." + std::wstring(119, L'x');
  EXPECT_EQ(appUserModelIdProblem(longest), "");
  struct Case {
    std::wstring id;
    const char* problem;
  };
  const Case cases[] = {
      {L"", "empty"},
      {L"Quorvane", "two to four"},
      {L"A.B.C.D.E", "two to four"},
      {L".Quorvane", "empty part"},
      {L"Quorvane.", "empty part"},
      {L"Quorvane..Desktop", "empty part"},
      {L"Quorvane Desktop.App", "other than ASCII"},
      {L"Quorvane.D\u00e9sktop", "other than ASCII"},
      {L"Quorvane/Desktop.App", "other than ASCII"},
      {longest + L"x", "longer than 128"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(appUserModelIdProblem(c.id).find(c.problem), std::string::npos)
        << appUserModelIdProblem(c.id) << " (an ID of " << c.id.size() << " characters)";
  }
}

// Wine answers E_NOTIMPL for the read-back; only Windows shows the process's ID.
TEST(AppUserModelId, TheProcessCarriesTheIdItClaims) {
  // The claim has to come first, because the read-back shows only an ID set explicitly for this
  // process.
  claimAppUserModelId();
  PWSTR id = nullptr;
  const HRESULT read = GetCurrentProcessExplicitAppUserModelID(&id);
  if (read == E_NOTIMPL) GTEST_SKIP() << "this system keeps no explicit AppUserModelID";
  ASSERT_EQ(read, S_OK);
  EXPECT_EQ(std::wstring(id), kAppUserModelId);
  // The system allocates the returned string and leaves the caller to free it.
  CoTaskMemFree(id);
}

}  // namespace
}  // namespace qv::platform::windows_platform
