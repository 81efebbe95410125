// The window's semantics through UI Automation: a real window answering WM_GETOBJECT, a client
// of UI Automation reading it, and the providers walked, read and acted on as a reader does,
// with trees built by hand.

#include "desktop/win32/win32_window_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desktop/win32/uia_semantics.h"
#include "platform/windows/com_object.h"

namespace qv::desktop {
namespace {

using com::ComPtr;
using ui::SemanticsAction;
using ui::SemanticsNode;
using ui::SemanticsRole;
using Names = std::vector<std::wstring>;

// Records what the host tells its client, so tests can compare whole lists, order and repeats
// included. Every action is reported as performed; input and drawing calls are ignored.
class Client final : public ui::WindowClient {
 public:
  void drawFrame() override {}
  void setWindowMetrics(graphics::Size, double, graphics::Insets) override {}
  void dispatchPointer(const ui::PointerEvent&) override {}
  bool dispatchKey(const ui::KeyEvent&) override { return false; }
  void requestBack() override {}
  void setAssistiveClients(ui::AssistiveClients clients) override { told.push_back(clients); }
  bool performSemanticsAction(std::int64_t id, SemanticsAction action) override {
    actions.push_back({id, action});
    return true;
  }
  std::vector<ui::AssistiveClients> told;
  std::vector<std::pair<std::int64_t, SemanticsAction>> actions;
};

// Gives an empty size for any text. The rectangles in these trees are written by hand, so no
// result here depends on measuring.
class Measurer final : public graphics::TextMeasurer {
 public:
  graphics::Size measure(const std::string&, const graphics::TextStyle&, double) override {
    return {};
  }
};

// What a runtime's provider for a page is to the window: the root of a tree of its own, which
// answers hit tests and focus with an element of the page, and fails once its page has gone.
class FakePage final
    : public com::RefCounted<IRawElementProviderSimple, IRawElementProviderFragment,
                             IRawElementProviderFragmentRoot> {
 public:
  // Without an inside element, hit tests and focus answer S_OK with a null element, until the page
  // is gone.
  explicit FakePage(std::wstring name, ComPtr<IRawElementProviderFragment> inside = {})
      : name_(std::move(name)), inside_(std::move(inside)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // IUnknown is answered through the same base every time. COM identity rests on this: same()
    // compares IUnknown pointers, and the three bases would otherwise give different addresses for
    // one object.
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, __uuidof(IRawElementProviderSimple))) {
      *object = static_cast<IRawElementProviderSimple*>(this);
    } else if (IsEqualIID(id, __uuidof(IRawElementProviderFragment))) {
      *object = static_cast<IRawElementProviderFragment*>(this);
    } else if (IsEqualIID(id, __uuidof(IRawElementProviderFragmentRoot))) {
      *object = static_cast<IRawElementProviderFragmentRoot*>(this);
    } else {
      return E_NOINTERFACE;
    }
    // The reference added here belongs to the caller, who must release it.
    AddRef();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override {
    *options = ProviderOptions_ServerSideProvider;
    return live();
  }
  HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID, IUnknown** out) override {
    *out = nullptr;
    return live();
  }
  HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* out) override {
    VariantInit(out);
    // A page that is gone fails with an empty variant, so a caller that clears it frees nothing.
    if (FAILED(live())) return live();
    if (property == UIA_NamePropertyId) {
      out->vt = VT_BSTR;
      // The caller owns this string and frees it by clearing the variant, as nameOf does.
      out->bstrVal = SysAllocString(name_.c_str());
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) override {
    *out = nullptr;
    return live();
  }
  HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection,
                                     IRawElementProviderFragment** out) override {
    *out = nullptr;
    return live();
  }
  HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** out) override {
    *out = nullptr;
    return live();
  }
  HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* out) override {
    *out = UiaRect{0, 0, 0, 0};
    return live();
  }
  HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** out) override {
    *out = nullptr;
    return live();
  }
  HRESULT STDMETHODCALLTYPE SetFocus() override { return live(); }
  HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** out) override {
    *out = this;
    AddRef();
    return live();
  }
  HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double x, double y,
                                                     IRawElementProviderFragment** out) override {
    // The point is noted before the check for a gone page, so a failing hit test is recorded too.
    points.push_back({x, y});
    return inside(out);
  }
  HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** out) override {
    return inside(out);
  }

  std::vector<std::pair<double, double>> points;
  // Set by a test to make the provider's own methods answer kElementNotAvailable. QueryInterface
  // and reference counting go on working, as they must for callers that still hold the object.
  bool gone = false;

 private:
  // Private, so code outside the class can neither delete a page nor put one on the stack; its
  // life ends through its reference count.
  ~FakePage() = default;
  HRESULT live() const { return gone ? uia::kElementNotAvailable : S_OK; }
  // Shared by hit tests and focus. The out pointer is cleared before anything can fail, and a
  // non-null result carries a reference for the caller.
  HRESULT inside(IRawElementProviderFragment** out) {
    *out = nullptr;
    if (gone) return uia::kElementNotAvailable;
    if (inside_) {
      *out = inside_.get();
      inside_->AddRef();
    }
    return S_OK;
  }

  std::wstring name_;
  ComPtr<IRawElementProviderFragment> inside_;
};

// Lets the type be deduced from the argument. The reference the caller already holds passes to the
// ComPtr, so the caller must not release it as well.
template <class T>
ComPtr<T> adopt(T* object) {
  return ComPtr<T>::adopt(object);
}

// Failures come back as bracketed texts instead of stopping the test, so a wrong provider shows up
// in the comparison's message. No node in these trees has such a name.
std::wstring nameOf(IUnknown* object) {
  auto provider = ComPtr<IUnknown>::share(object).as<IRawElementProviderSimple>();
  if (!provider) return L"(no provider)";
  VARIANT name;
  VariantInit(&name);
  if (FAILED(provider->GetPropertyValue(UIA_NamePropertyId, &name))) return L"(failed)";
  // The text is copied out before VariantClear frees the string it came from.
  std::wstring text = name.vt == VT_BSTR ? name.bstrVal : L"(no name)";
  VariantClear(&name);
  return text;
}

// Gives -1 when the property is missing or is not an integer, which matches no expected control
// type.
int controlTypeOf(IRawElementProviderSimple* provider) {
  VARIANT type;
  VariantInit(&type);
  provider->GetPropertyValue(UIA_ControlTypePropertyId, &type);
  return type.vt == VT_I4 ? type.lVal : -1;
}

// Expects S_OK even at the end of a row of siblings, where the element is null and ends the
// caller's loop. Navigation that should fail therefore has to call Navigate directly. The returned
// reference is adopted, not added to.
ComPtr<IRawElementProviderFragment> step(const ComPtr<IRawElementProviderFragment>& from,
                                         NavigateDirection direction) {
  IRawElementProviderFragment* to = nullptr;
  EXPECT_EQ(from->Navigate(direction, &to), S_OK);
  return ComPtr<IRawElementProviderFragment>::adopt(to);
}

// COM promises a stable pointer only for IUnknown, so both sides are asked for it before
// comparing. The temporary reference ends inside the lambda; the pointers are compared and never
// followed. Two nulls count as the same.
bool same(IUnknown* a, IUnknown* b) {
  auto identity = [](IUnknown* object) {
    return object ? ComPtr<IUnknown>::share(object).as<IUnknown>().get() : nullptr;
  };
  return identity(a) == identity(b);
}

// Builds a plain node; actions, states, value and texture id keep their defaults until the caller
// sets them.
SemanticsNode node(std::int64_t id, SemanticsRole role, std::string name, graphics::Rect rect,
                   std::vector<std::int64_t> children = {}) {
  SemanticsNode n;
  n.id = id;
  n.role = role;
  n.name = std::move(name);
  n.rect = rect;
  n.children = std::move(children);
  return n;
}

// The error screen with a page beside it:
//   0 window "Quorvane"
//   ├ 1 heading "Can't connect"     ├ 4 progress "Loading" (busy, 40%)
//   ├ 2 text "Check the network"    └ 5 webView "Page" (texture 7)
//   ├ 3 button "Retry" (press, focus)
ui::SemanticsTree errorScreen() {
  // Each node's index in the list equals its id. Tests rely on this when they write tree.nodes[3]
  // for Retry, so a node inserted in the middle would shift them onto the wrong one.
  ui::SemanticsTree tree{{
      node(0, SemanticsRole::window, "Quorvane", {0, 0, 800, 600}, {1, 2, 3, 4, 5}),
      node(1, SemanticsRole::heading, "Can't connect", {100, 40, 600, 40}),
      node(2, SemanticsRole::text, "Check the network", {100, 90, 600, 30}),
      node(3, SemanticsRole::button, "Retry", {350, 200, 100, 40}),
      node(4, SemanticsRole::progressIndicator, "Loading", {380, 250, 40, 40}),
      node(5, SemanticsRole::webView, "Page", {0, 300, 800, 300}),
  }};
  tree.nodes[3].actions = {SemanticsAction::focus, SemanticsAction::press};
  tree.nodes[3].states = ui::kSemanticsFocusable;
  tree.nodes[4].states = ui::kSemanticsBusy;
  tree.nodes[4].value = "40%";
  // The texture id differs from the node id 5, so a mix-up of the two would show in the view
  // tests.
  tree.nodes[5].textureId = 7;
  return tree;
}

// Runs a real window host on the test's own thread, with a loop the test turns by hand. Tests show
// a tree, take providers from the root and call them directly, and actions arrive in client_ once
// the loop has run.
class Automation : public ::testing::Test {
 protected:
  Automation() {
    // UI Automation calls the providers in the UI thread's apartment, as in the program.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    host_ = std::make_unique<Win32WindowHost>(loop_, measurer_);
    host_->setClient(client_);
  }
  ~Automation() override {
    // The host goes while COM is still initialised. Left to the member's own destructor, it would
    // go only after CoUninitialize. A test may have reset it already, and then this does nothing.
    host_.reset();
    CoUninitialize();
  }

  // Hands over a whole tree each time, not a change to the last one. A test that alters a node
  // edits its copy and shows it again.
  void show(const ui::SemanticsTree& tree, std::vector<std::int64_t> announce = {}) {
    host_->updateSemantics(ui::SemanticsUpdate{tree, std::move(announce)});
  }
  ComPtr<IRawElementProviderFragment> root() {
    return host_->automation().root().as<IRawElementProviderFragment>();
  }
  // The root's child of that name.
  ComPtr<IRawElementProviderFragment> child(const std::wstring& name) {
    // Walks by sibling steps, so every lookup also exercises navigation. If no name matches, the
    // test is marked failed and an empty pointer comes back.
    for (auto c = step(root(), NavigateDirection_FirstChild); c;
         c = step(c, NavigateDirection_NextSibling)) {
      if (nameOf(c.get()) == name) return c;
    }
    ADD_FAILURE() << "no child named " << std::string(name.begin(), name.end());
    return {};
  }
  // Takes client pixels and drops any fraction. Negative values are allowed and give a point
  // outside the client area.
  POINT screenOf(double x, double y) {
    POINT at{static_cast<LONG>(x), static_cast<LONG>(y)};
    ClientToScreen(host_->window(), &at);
    return at;
  }

  Win32EventLoop loop_;
  Measurer measurer_;
  Client client_;
  // A pointer, because the host is made in the constructor's body, after the thread has entered
  // its apartment.
  std::unique_ptr<Win32WindowHost> host_;
};

TEST_F(Automation, UiAutomationsRequestGetsTheRootAndStartsTheTreeOnce) {
  EXPECT_TRUE(client_.told.empty()) << "no tree is built before anyone asks";
  EXPECT_NE(SendMessageW(host_->window(), WM_GETOBJECT, 0, uia::kRootObjectId), 0);
  EXPECT_EQ(client_.told, std::vector{ui::AssistiveClients::listening});
  EXPECT_NE(SendMessageW(host_->window(), WM_GETOBJECT, 0, uia::kRootObjectId), 0);
  // The list would hold two entries if each request were passed on.
  EXPECT_EQ(client_.told.size(), 1u) << "a client's leaving is never told, so it listens on";
  Client later;
  // A client set after the request hears of the listening state at once, without another
  // WM_GETOBJECT.
  host_->setClient(later);
  EXPECT_EQ(later.told, std::vector{ui::AssistiveClients::listening});
}

TEST_F(Automation, AClientOfUiAutomationReadsTheWindowsRootThroughItsRequest) {
  DECLARE_HANDLE(Node);
  using NodeFromHandle = HRESULT(WINAPI*)(HWND, Node*);
  using GetPropertyValue = HRESULT(WINAPI*)(Node, PROPERTYID, VARIANT*);
  using NodeRelease = BOOL(WINAPI*)(Node);
  // The client functions are looked up in the system's library at run time, so the calls pass
  // through UI Automation itself and not straight to the providers.
  HMODULE core = LoadLibraryW(L"uiautomationcore.dll");
  ASSERT_NE(core, nullptr);
  auto nodeFromHandle = reinterpret_cast<NodeFromHandle>(
      reinterpret_cast<void*>(GetProcAddress(core, "UiaNodeFromHandle")));
  auto getPropertyValue = reinterpret_cast<GetPropertyValue>(
      reinterpret_cast<void*>(GetProcAddress(core, "UiaGetPropertyValue")));
  auto nodeRelease = reinterpret_cast<NodeRelease>(
      reinterpret_cast<void*>(GetProcAddress(core, "UiaNodeRelease")));
  // Checked before the thread starts, since leaving the test with a joinable thread would end the
  // program.
  ASSERT_TRUE(nodeFromHandle && getPropertyValue && nodeRelease);
  show(errorScreen());

  // A client keeps off the UI thread, which serves it meanwhile.
  HRESULT found = E_FAIL;
  HRESULT read = E_FAIL;
  std::wstring name;
  // The lookup sends WM_GETOBJECT to the window, and that is answered only while the UI thread
  // pumps messages in loop_.run(). The thread works on locals by reference, so it has to be joined
  // before they go.
  std::thread client([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    Node root = nullptr;
    found = nodeFromHandle(host_->window(), &root);
    if (SUCCEEDED(found)) {
      VARIANT value;
      VariantInit(&value);
      read = getPropertyValue(root, UIA_NamePropertyId, &value);
      if (value.vt == VT_BSTR) name = value.bstrVal;
      VariantClear(&value);
      nodeRelease(root);
    }
    CoUninitialize();
    // Posted on success and on failure alike, because otherwise loop_.run() would never return.
    loop_.postFromAnyThread([this] { loop_.quit(0); });
  });
  loop_.run();
  // After the join the thread's writes to found, read and name can be read here without a lock.
  client.join();
  EXPECT_EQ(found, S_OK);
  EXPECT_EQ(read, S_OK);
  EXPECT_EQ(name, L"Quorvane") << "the root's name, not the window's empty title";
  EXPECT_EQ(client_.told, std::vector{ui::AssistiveClients::listening});
}

TEST_F(Automation, TheTreeReadsAsBuilt) {
  show(errorScreen());
  auto top = root();
  ASSERT_TRUE(top);
  Names forward;
  for (auto c = step(top, NavigateDirection_FirstChild); c;
       c = step(c, NavigateDirection_NextSibling)) {
    forward.push_back(nameOf(c.get()));
  }
  EXPECT_EQ(forward,
            (Names{L"Can't connect", L"Check the network", L"Retry", L"Loading", L"Page"}));
  // The backward walk uses LastChild and PreviousSibling, so both directions are checked on their
  // own; the result must be the forward list reversed.
  Names backward;
  for (auto c = step(top, NavigateDirection_LastChild); c;
       c = step(c, NavigateDirection_PreviousSibling)) {
    backward.push_back(nameOf(c.get()));
  }
  EXPECT_EQ(backward,
            (Names{L"Page", L"Loading", L"Retry", L"Check the network", L"Can't connect"}));
  EXPECT_FALSE(step(top, NavigateDirection_Parent)) << "above the root is the host window";
  EXPECT_FALSE(step(top, NavigateDirection_NextSibling));

  const auto retry = child(L"Retry");
  const auto parent = step(retry, NavigateDirection_Parent);
  ASSERT_TRUE(parent);
  EXPECT_TRUE(parent.as<IRawElementProviderFragmentRoot>()) << "a child's parent is the root";
  IRawElementProviderFragmentRoot* fragmentRoot = nullptr;
  ASSERT_EQ(retry->get_FragmentRoot(&fragmentRoot), S_OK);
  EXPECT_EQ(nameOf(fragmentRoot), L"Quorvane");
  fragmentRoot->Release();
  // The child refuses the interface itself, so get_FragmentRoot has to lead to another object.
  // This is how a reader tells where the fragment begins.
  EXPECT_FALSE(retry.as<IRawElementProviderFragmentRoot>()) << "only the window's node is a root";

  // A heading is expected as a text control and a web view as a pane.
  const struct {
    const wchar_t* name;
    int type;
  } types[] = {{L"Can't connect", uia::kTextControl},
               {L"Check the network", uia::kTextControl},
               {L"Retry", uia::kButtonControl},
               {L"Loading", uia::kProgressBarControl},
               {L"Page", uia::kPaneControl}};
  for (const auto& t : types) {
    EXPECT_EQ(controlTypeOf(child(t.name).as<IRawElementProviderSimple>().get()), t.type);
  }

  UiaRect box{};
  ASSERT_EQ(retry->get_BoundingRectangle(&box), S_OK);
  // Node rectangles are in units of 1/96 inch and the provider answers in screen pixels. At 144
  // dpi the scale is 1.5, so Retry at 350, 200 with size 100 by 40 must lie 525, 300 from the
  // client origin and measure 150 by 60.
  const double scale = GetDpiForWindow(host_->window()) / 96.0;
  const POINT origin = screenOf(0, 0);
  EXPECT_EQ((std::vector<double>{box.left, box.top, box.width, box.height}),
            (std::vector<double>{origin.x + 350 * scale, origin.y + 200 * scale, 100 * scale,
                                 40 * scale}));

  // Runtime ids tell nodes apart; the root's is its window's.
  auto runtimeId = [](IRawElementProviderFragment* fragment) {
    SAFEARRAY* ids = nullptr;
    EXPECT_EQ(fragment->GetRuntimeId(&ids), S_OK);
    std::vector<int> values;
    // A provider may answer S_OK with no array, as the root does; it reads as an empty list here.
    if (!ids) return values;
    int* data = nullptr;
    SafeArrayAccessData(ids, reinterpret_cast<void**>(&data));
    // The data pointer is valid only between access and unaccess, so the numbers are copied out
    // before the array is destroyed.
    values.assign(data, data + ids->rgsabound[0].cElements);
    SafeArrayUnaccessData(ids);
    SafeArrayDestroy(ids);
    return values;
  };
  EXPECT_EQ(runtimeId(top.get()), std::vector<int>{});
  // The leading marker asks UI Automation to put the window's own id in front, so the node has
  // only to be unique within its window.
  EXPECT_EQ(runtimeId(retry.get()), (std::vector<int>{uia::kAppendRuntimeId, 3, 0}));
  EXPECT_EQ(runtimeId(child(L"Page").get()), (std::vector<int>{uia::kAppendRuntimeId, 5, 0}));

  IRawElementProviderSimple* hostProvider = nullptr;
  ASSERT_EQ(host_->automation().root()->get_HostRawElementProvider(&hostProvider), S_OK);
  EXPECT_NE(hostProvider, nullptr) << "the root stands on its window's own provider";
  if (hostProvider) hostProvider->Release();
}

TEST_F(Automation, AReadersActionsReachTheToolkitInALaterTurn) {
  show(errorScreen());
  const auto retry = child(L"Retry").as<IRawElementProviderSimple>();
  IUnknown* pattern = nullptr;
  // The pattern comes back as IUnknown and must be queried for its real interface before use. Each
  // of the two pointers holds its own reference, hence the two releases.
  ASSERT_EQ(retry->GetPatternProvider(UIA_InvokePatternId, &pattern), S_OK);
  ASSERT_NE(pattern, nullptr);
  uia::IInvokeProvider* invoker = nullptr;
  ASSERT_EQ(pattern->QueryInterface(uia::kInvokeProviderId, reinterpret_cast<void**>(&invoker)),
            S_OK);
  pattern->Release();
  EXPECT_EQ(invoker->Invoke(), S_OK);
  invoker->Release();
  EXPECT_TRUE(client_.actions.empty()) << "Invoke returns before the press runs";
  // This turn of the loop runs the task Invoke queued. Had Invoke run the press itself, the
  // reader's call would last as long as the press does.
  loop_.runReadyTasks();
  EXPECT_EQ(client_.actions,
            (std::vector<std::pair<std::int64_t, SemanticsAction>>{{3, SemanticsAction::press}}));

  EXPECT_EQ(child(L"Retry")->SetFocus(), S_OK);
  loop_.runReadyTasks();
  EXPECT_EQ(client_.actions.back(), std::make_pair(std::int64_t{3}, SemanticsAction::focus));

  // A node without the action offers no pattern and refuses it.
  client_.actions.clear();
  // This node has no actions at all, so both the press and the focus have to be refused.
  const auto text = child(L"Check the network");
  IUnknown* none = nullptr;
  ASSERT_EQ(text.as<IRawElementProviderSimple>()->GetPatternProvider(UIA_InvokePatternId, &none),
            S_OK);
  EXPECT_EQ(none, nullptr);
  uia::IInvokeProvider* textInvoker = nullptr;
  // The interface can still be queried on a node that offers no pattern, so Invoke has to check
  // the node's actions itself and cannot rely on GetPatternProvider having held callers back.
  ASSERT_EQ(text->QueryInterface(uia::kInvokeProviderId, reinterpret_cast<void**>(&textInvoker)),
            S_OK);
  EXPECT_EQ(textInvoker->Invoke(), uia::kElementNotEnabled);
  textInvoker->Release();
  EXPECT_EQ(text->SetFocus(), uia::kInvalidOperation);
  loop_.runReadyTasks();
  // The refusals must also leave nothing queued; an error code alone would not show that.
  EXPECT_TRUE(client_.actions.empty());

  // A value reads, and does not write.
  IUnknown* valuePattern = nullptr;
  // Loading is the node with a value, "40%", which is what makes the value pattern available to
  // read.
  ASSERT_EQ(child(L"Loading")
                .as<IRawElementProviderSimple>()
                ->GetPatternProvider(UIA_ValuePatternId, &valuePattern),
            S_OK);
  ASSERT_NE(valuePattern, nullptr);
  uia::IValueProvider* value = nullptr;
  ASSERT_EQ(valuePattern->QueryInterface(uia::kValueProviderId, reinterpret_cast<void**>(&value)),
            S_OK);
  valuePattern->Release();
  BSTR read = nullptr;
  ASSERT_EQ(value->get_Value(&read), S_OK);
  // The string belongs to the caller, so it is copied for the comparison and then freed.
  EXPECT_EQ(std::wstring(read), L"40%");
  SysFreeString(read);
  BOOL readOnly = FALSE;
  EXPECT_EQ(value->get_IsReadOnly(&readOnly), S_OK);
  EXPECT_TRUE(readOnly);
  EXPECT_EQ(value->SetValue(L"100%"), uia::kElementNotEnabled);
  value->Release();
}

TEST_F(Automation, ANodeThatWentIsNotAvailableAndOneThatCameBackIsFoundByItsId) {
  show(errorScreen());
  const auto retry = child(L"Retry");
  ui::SemanticsTree without = errorScreen();
  // The id leaves the parent's children and the node leaves the list, so the tree stays
  // consistent. The erase counts on index 3 being node 3.
  without.nodes[0].children = {1, 2, 4, 5};
  without.nodes.erase(without.nodes.begin() + 3);
  show(without);

  VARIANT name;
  VariantInit(&name);
  // The provider was taken from the earlier tree. It must fail now and not go on reading the old
  // node's data.
  EXPECT_EQ(retry.as<IRawElementProviderSimple>()->GetPropertyValue(UIA_NamePropertyId, &name),
            uia::kElementNotAvailable);
  IRawElementProviderFragment* next = nullptr;
  // Called directly, because step() expects success. The null check after it shows that a failed
  // call hands out no element to release.
  EXPECT_EQ(retry->Navigate(NavigateDirection_NextSibling, &next), uia::kElementNotAvailable);
  EXPECT_EQ(next, nullptr);
  UiaRect box{};
  EXPECT_EQ(retry->get_BoundingRectangle(&box), uia::kElementNotAvailable);
  EXPECT_EQ(retry->SetFocus(), uia::kElementNotAvailable);
  uia::IInvokeProvider* invoker = nullptr;
  // Querying an interface works even for a node that is gone; it is the call on it that fails.
  ASSERT_EQ(retry->QueryInterface(uia::kInvokeProviderId, reinterpret_cast<void**>(&invoker)),
            S_OK);
  EXPECT_EQ(invoker->Invoke(), uia::kElementNotAvailable);
  loop_.runReadyTasks();
  EXPECT_TRUE(client_.actions.empty());

  show(errorScreen());
  // The same provider object works again without a new lookup, so it finds its node by id in
  // whichever tree is shown. The invoker taken while the node was away works again too.
  EXPECT_EQ(nameOf(retry.get()), L"Retry");
  EXPECT_EQ(invoker->Invoke(), S_OK);
  invoker->Release();
  loop_.runReadyTasks();
  // One action and not two: the Invoke that failed earlier was not kept for the node's return.
  EXPECT_EQ(client_.actions.size(), 1u);
}

TEST_F(Automation, ProvidersOfAWindowThatWentFailWithoutCrashing) {
  show(errorScreen());
  const auto top = root();
  const auto retry = child(L"Retry");
  uia::IInvokeProvider* invoker = nullptr;
  ASSERT_EQ(retry->QueryInterface(uia::kInvokeProviderId, reinterpret_cast<void**>(&invoker)),
            S_OK);
  EXPECT_EQ(invoker->Invoke(), S_OK);  // its task outlives the window
  // The local pointers keep the provider objects alive past their host. The queued task is still
  // waiting, so when it runs it has to notice that the window has gone and do nothing.
  host_.reset();
  loop_.runReadyTasks();
  EXPECT_TRUE(client_.actions.empty());

  // The root and a child are both tried.
  for (const auto& fragment : {top, retry}) {
    IRawElementProviderFragment* other = nullptr;
    EXPECT_EQ(fragment->Navigate(NavigateDirection_FirstChild, &other), uia::kElementNotAvailable);
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(
        fragment.as<IRawElementProviderSimple>()->GetPropertyValue(UIA_NamePropertyId, &value),
        uia::kElementNotAvailable);
  }
  IRawElementProviderFragment* focused = nullptr;
  EXPECT_EQ(top.as<IRawElementProviderFragmentRoot>()->GetFocus(&focused),
            uia::kElementNotAvailable);
  // The same invoker succeeded before the window went, so the answer comes from the state at the
  // time of the call.
  EXPECT_EQ(invoker->Invoke(), uia::kElementNotAvailable);
  invoker->Release();
}

TEST_F(Automation, ACallFromAnotherThreadIsRefused) {
  show(errorScreen());
  const auto retry = child(L"Retry").as<IRawElementProviderSimple>();
  HRESULT answer = S_OK;
  // The raw pointer crosses threads with no COM proxy between, so the provider has to check the
  // thread itself. The test's thread waits in join without pumping messages; a call passed on to
  // it and waited for would hang here.
  std::thread([&] {
    VARIANT value;
    VariantInit(&value);
    answer = retry->GetPropertyValue(UIA_NamePropertyId, &value);
  }).join();
  EXPECT_EQ(answer, RPC_E_WRONG_THREAD);
}

TEST_F(Automation, HitTestsAndFocusFindTheNodeAReaderMeans) {
  ui::SemanticsTree tree = errorScreen();
  show(tree);
  auto fromPoint = [&](POINT at) {
    IRawElementProviderFragment* found = nullptr;
    EXPECT_EQ(
        root().as<IRawElementProviderFragmentRoot>()->ElementProviderFromPoint(at.x, at.y, &found),
        S_OK);
    // Adopted so that the reference is released on return, after the name has been read.
    auto owned = ComPtr<IRawElementProviderFragment>::adopt(found);
    return found ? nameOf(found) : L"(none)";
  };
  // At 96 dpi the point 360, 210 lies in Retry, which covers 350 to 450 across and 200 to 240
  // down. The point 10, 10 lies above every child and falls to the window's node.
  EXPECT_EQ(fromPoint(screenOf(360, 210)), L"Retry");
  EXPECT_EQ(fromPoint(screenOf(10, 10)), L"Quorvane") << "on the window's node itself";
  EXPECT_EQ(fromPoint(screenOf(-5, 10)), L"(none)") << "outside the window";

  auto focus = [&] {
    IRawElementProviderFragment* found = nullptr;
    EXPECT_EQ(root().as<IRawElementProviderFragmentRoot>()->GetFocus(&found), S_OK);
    auto owned = ComPtr<IRawElementProviderFragment>::adopt(found);
    return found ? nameOf(found) : L"(none)";
  };
  // Having no focused node is not an error: the call succeeds with a null element.
  EXPECT_EQ(focus(), L"(none)");
  // Only the tree changes here and no SetFocus is called, so the answer comes from the node's
  // state.
  tree.nodes[3].states |= ui::kSemanticsFocused;
  show(tree);
  EXPECT_EQ(focus(), L"Retry");
}

TEST_F(Automation, TheViewsOwnProviderIsTheWebViewsChild) {
  auto insidePage = adopt(new FakePage(L"Sign in"));
  // The page and the element inside it have different names, so the checks below can tell whether
  // the page's root answered or was asked in turn.
  auto page = adopt(new FakePage(L"Stand-in page", insidePage.as<IRawElementProviderFragment>()));
  std::vector<std::int64_t> asked;
  // The first callback finds a provider by texture id and the second, left empty here, by window.
  // This one refers to locals, so it is good only while the test's body runs.
  host_->setViewAutomation({[&](std::int64_t texture) {
                              asked.push_back(texture);
                              return page.as<IUnknown>();
                            },
                            {}});
  ui::SemanticsTree tree = errorScreen();
  show(tree);
  const auto webView = child(L"Page");
  // Both ends lead to the same object, so the page is the web view's only child.
  EXPECT_TRUE(same(step(webView, NavigateDirection_FirstChild).get(), page.as<IUnknown>().get()));
  EXPECT_TRUE(same(step(webView, NavigateDirection_LastChild).get(), page.as<IUnknown>().get()));
  // Two steps make two requests, so the provider is not kept between them. The number passed is
  // the texture's 7, not the node's 5.
  EXPECT_EQ(asked, (std::vector<std::int64_t>{7, 7}));

  SAFEARRAY* embedded = nullptr;
  ASSERT_EQ(webView->GetEmbeddedFragmentRoots(&embedded), S_OK);
  ASSERT_NE(embedded, nullptr) << "the view hosts a tree of another framework";
  IUnknown* first = nullptr;
  LONG at = 0;
  // Getting an element from an array of interface pointers adds a reference, so first is released
  // apart from the array.
  ASSERT_EQ(SafeArrayGetElement(embedded, &at, &first), S_OK);
  EXPECT_TRUE(same(first, page.as<IUnknown>().get()));
  first->Release();
  SafeArrayDestroy(embedded);
  SAFEARRAY* ofButton = nullptr;
  EXPECT_EQ(child(L"Retry")->GetEmbeddedFragmentRoots(&ofButton), S_OK);
  // A node with no view in it succeeds with no array.
  EXPECT_EQ(ofButton, nullptr);

  // A point over the view and the view's focus are the page's to find.
  const POINT over = screenOf(400, 450);
  IRawElementProviderFragment* hit = nullptr;
  ASSERT_EQ(
      root().as<IRawElementProviderFragmentRoot>()->ElementProviderFromPoint(over.x, over.y, &hit),
      S_OK);
  EXPECT_EQ(nameOf(hit), L"Sign in");
  if (hit) hit->Release();
  // The page is given the same screen coordinates the root was, not ones relative to the view.
  EXPECT_EQ(page->points, (std::vector<std::pair<double, double>>{{over.x, over.y}}));
  // Focus on the web view's node sends the question on to the page, whose answer is the element
  // inside it.
  tree.nodes[5].states = ui::kSemanticsFocused;
  show(tree);
  IRawElementProviderFragment* focused = nullptr;
  ASSERT_EQ(root().as<IRawElementProviderFragmentRoot>()->GetFocus(&focused), S_OK);
  EXPECT_EQ(nameOf(focused), L"Sign in");
  if (focused) focused->Release();

  // A page that went finds nothing: the view itself is what is there.
  page->gone = true;
  IRawElementProviderFragment* stillThere = nullptr;
  ASSERT_EQ(root().as<IRawElementProviderFragmentRoot>()->GetFocus(&stillThere), S_OK);
  // The expected element is the page's provider, not the web view's node. The page's failure is
  // not passed on: the root still answers S_OK.
  EXPECT_TRUE(same(stillThere, page.as<IUnknown>().get()));
  if (stillThere) stillThere->Release();

  // A view without a provider (its browser not running) has no child.
  host_->setViewAutomation({[](std::int64_t) { return ComPtr<IUnknown>(); }, {}});
  EXPECT_FALSE(step(webView, NavigateDirection_FirstChild));
  host_->setViewAutomation({});
  EXPECT_FALSE(step(webView, NavigateDirection_FirstChild));
}

TEST_F(Automation, AViewsWindowInsideTheWindowIsStoodForByItsProvider) {
  show(errorScreen());
  auto page = adopt(new FakePage(L"Stand-in page"));
  std::vector<HWND> asked;
  // Here the texture callback is the empty one, so only a lookup by window can reach the page.
  host_->setViewAutomation({{}, [&](HWND window) {
                              asked.push_back(window);
                              return page.as<IUnknown>();
                            }});
  // One window is a child of the host's and the other has no parent; that is the only difference
  // the override has to go by.
  HWND inside = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, host_->window(), nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  HWND elsewhere = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(inside && elsewhere);
  auto overrides = host_->automation().root().as<IUnknown>();
  uia::IRawElementProviderHwndOverride* override = nullptr;
  ASSERT_EQ(overrides->QueryInterface(uia::kHwndOverrideId, reinterpret_cast<void**>(&override)),
            S_OK);
  IRawElementProviderSimple* found = nullptr;
  ASSERT_EQ(override->GetOverrideProviderForHwnd(inside, &found), S_OK);
  EXPECT_TRUE(same(found, page.as<IUnknown>().get()));
  if (found) found->Release();
  // found still holds the earlier pointer, already released. The null check below therefore shows
  // that the call clears it.
  ASSERT_EQ(override->GetOverrideProviderForHwnd(elsewhere, &found), S_OK);
  EXPECT_EQ(found, nullptr) << "another program's window is not ours to stand for";
  // The callback is not even asked about a window outside the host's.
  EXPECT_EQ(asked, std::vector<HWND>{inside});
  override->Release();
  DestroyWindow(inside);
  DestroyWindow(elsewhere);
}

}  // namespace
}  // namespace qv::desktop
