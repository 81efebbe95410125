// The IUnknown side of our own COM objects, the handle that owns references, and the options
// object the environment is created with.

#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <string>

#include "browser_plugin/webview2/adapter/com_ptr.h"
#include "browser_plugin/webview2/adapter/environment_options.h"
#include "sdk_stubs.h"

namespace qv::browser_plugin::webview2 {
namespace {

// Says when it is gone.
class Watched final
    : public ComObject<testing::StubCoreWebView2Deferral, IID_ICoreWebView2Deferral> {
 public:
  // Takes the flag by reference, so the flag has to be declared before the object's handle: the
  // destructor still writes to it.
  explicit Watched(bool& gone) : gone_(gone) {}
  ~Watched() override { gone_ = true; }

 private:
  bool& gone_;
};

// References held: one added and taken away again, which leaves the count as it was.
ULONG references(IUnknown* object) {
  // The order matters: adding first keeps the count above zero, so the Release cannot delete the
  // object. With one owner the count goes 1, 2, 1 and the answer is 1. The caller must already
  // hold a reference.
  object->AddRef();
  return object->Release();
}

TEST(ComObject, LivesUntilItsLastReferenceGoes) {
  bool gone = false;
  // A new object starts with one reference, which belongs to whoever made it, so the first AddRef
  // answers 2. The two Releases below give back that one and the maker's; after the second the
  // pointer must not be used.
  auto* object = new Watched(gone);
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_FALSE(gone);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_TRUE(gone);
}

TEST(ComObject, AnswersForItsInterfaceAndIUnknownOnly) {
  bool gone = false;
  auto object = makeCom<Watched>(gone);
  for (REFIID id : {IID_IUnknown, IID_ICoreWebView2Deferral}) {
    // Both identities have to give the same address, the one the object has as
    // ICoreWebView2Deferral.
    void* found = nullptr;
    ASSERT_EQ(object->QueryInterface(id, &found), S_OK);
    EXPECT_EQ(found, static_cast<ICoreWebView2Deferral*>(object.get()));
    EXPECT_EQ(references(object.get()), 2u) << "the answer holds a reference";
    // Gives back the reference that QueryInterface added. Without this the count would be 3 after
    // both rounds, and the check for 1 at the end would fail.
    static_cast<IUnknown*>(found)->Release();
  }
  // Points at itself so that it is not null beforehand: the null check below then shows that a
  // refused query clears its out parameter.
  void* other = &other;
  EXPECT_EQ(object->QueryInterface(IID_ICoreWebView2, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  // Neither the refused interface nor the null out parameter may leave a reference behind.
  EXPECT_EQ(references(object.get()), 1u);
}

TEST(ComPtr, CopiesShareMovesHandOverAndResetsRelease) {
  bool gone = false;
  auto first = makeCom<Watched>(gone);
  {
    // The copy adds a reference, making 2. The move hands that one on and empties its source, so
    // the count stays 2 until the block ends and drops it to 1.
    ComPtr<Watched> copy = first;
    EXPECT_EQ(references(first.get()), 2u);
    ComPtr<Watched> moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(references(first.get()), 2u);
  }
  EXPECT_EQ(references(first.get()), 1u);
  // Adds a reference to a raw pointer that somebody else owns, rather than taking over theirs: 1
  // becomes 2, and the reset brings it back.
  auto shared = ComPtr<Watched>::share(first.get());
  EXPECT_EQ(references(first.get()), 2u);
  shared.reset();
  // By now this handle is the only owner, so letting go of the object before handing out the
  // address destroys it.
  first.put();
  EXPECT_TRUE(gone) << "an out parameter starts empty";
}

TEST(ComPtr, AMissingInterfaceIsAnErrorOrEmptyAsAsked) {
  bool gone = false;
  auto object = makeCom<Watched>(gone);
  EXPECT_FALSE(object.tryQuery<ICoreWebView2>(IID_ICoreWebView2));
  try {
    // The caller's words become the start of the error text, followed by the code in hexadecimal.
    query<ICoreWebView2>(object, IID_ICoreWebView2, "The web view");
    FAIL() << "no error";
  } catch (const HResultError& e) {
    EXPECT_EQ(e.code(), static_cast<std::int32_t>(E_NOINTERFACE));
    EXPECT_EQ(std::string(e.what()), "The web view failed (0x80004002)");
  }
  EXPECT_TRUE(object.tryQuery<ICoreWebView2Deferral>(IID_ICoreWebView2Deferral));
}

// Takes over the text: copies it, then frees it, so the caller's pointer is dead afterwards. A
// null becomes "(null)" and can't be mistaken for an empty string; CoTaskMemFree accepts null.
std::wstring taken(LPWSTR text) {
  std::wstring copy = text ? text : L"(null)";
  CoTaskMemFree(text);
  return copy;
}

using Get = HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*)(LPWSTR*);

std::wstring read(ICoreWebView2EnvironmentOptions* options, Get get) {
  LPWSTR text = nullptr;
  EXPECT_EQ((options->*get)(&text), S_OK);
  return taken(text);
}

TEST(EnvironmentOptions, StartWithTheTargetVersionAndNothingElse) {
  auto options = makeCom<EnvironmentOptions>();
  EXPECT_EQ(read(options.get(), &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments),
            L"");
  EXPECT_EQ(read(options.get(), &ICoreWebView2EnvironmentOptions::get_Language), L"");
  const std::wstring version =
      read(options.get(), &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion);
  EXPECT_EQ(version, EnvironmentOptions::kTargetVersion);
  EXPECT_EQ(std::count(version.begin(), version.end(), L'.'), 3) << "major.minor.build.patch";
  // Starts as the opposite of the default, so that FALSE can only have come from the getter.
  BOOL allow = TRUE;
  EXPECT_EQ(options->get_AllowSingleSignOnUsingOSPrimaryAccount(&allow), S_OK);
  EXPECT_EQ(allow, FALSE);
}

TEST(EnvironmentOptions, HandBackWhatWasSetInAllocationsOfTheirOwn) {
  auto options = makeCom<EnvironmentOptions>();
  using Put = HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*)(LPCWSTR);
  struct Text {
    Put put;
    Get get;
    const wchar_t* value;
  };
  const Text texts[] = {
      {&ICoreWebView2EnvironmentOptions::put_AdditionalBrowserArguments,
       &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments, L"--lang=fi"},
      {&ICoreWebView2EnvironmentOptions::put_Language,
       &ICoreWebView2EnvironmentOptions::get_Language, L"fi-FI"},
      {&ICoreWebView2EnvironmentOptions::put_TargetCompatibleBrowserVersion,
       &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion, L"1.2.3.4"},
  };
  for (const Text& t : texts) {
    ICoreWebView2EnvironmentOptions* o = options.get();
    EXPECT_EQ((o->*t.put)(t.value), S_OK);
    // Both reads are held before either is freed. Freed in between, the second could land at the
    // first one's address, and comparing addresses would prove nothing.
    LPWSTR first = nullptr;
    LPWSTR second = nullptr;
    ASSERT_EQ((o->*t.get)(&first), S_OK);
    ASSERT_EQ((o->*t.get)(&second), S_OK);
    EXPECT_NE(first, second) << "each read is the caller's to free";
    EXPECT_EQ(taken(first), t.value);
    EXPECT_EQ(taken(second), t.value);
    // Setting null is allowed and means empty: the next read is an empty string, not a null
    // pointer.
    EXPECT_EQ((o->*t.put)(nullptr), S_OK);
    EXPECT_EQ(read(o, t.get), L"");
    EXPECT_EQ((o->*t.get)(nullptr), E_POINTER);
  }
  EXPECT_EQ(options->put_AllowSingleSignOnUsingOSPrimaryAccount(TRUE), S_OK);
  BOOL allow = FALSE;
  EXPECT_EQ(options->get_AllowSingleSignOnUsingOSPrimaryAccount(&allow), S_OK);
  EXPECT_EQ(allow, TRUE);
  EXPECT_EQ(options->get_AllowSingleSignOnUsingOSPrimaryAccount(nullptr), E_POINTER);
}

}  // namespace
}  // namespace qv::browser_plugin::webview2
