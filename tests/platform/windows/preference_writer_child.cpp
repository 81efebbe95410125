// Counts up under the key "n" of the preferences file named by its argument, writing each
// value that reached the file to its standard output, until it is killed. Exit status 2:
// the file did not open; 3: a write failed; 4: the acknowledgement could not be sent.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/preferences/file_preference_store.h"
#include "platform/windows/win32_file_access.h"

int wmain(int argc, wchar_t** argv) {
  using namespace qv::platform;
  if (argc != 2) return 1;
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  try {
    FilePreferenceStoreFactory factory(argv[1],
                                       std::make_unique<windows_platform::Win32FileAccess>());
    auto store = factory.openNow();
    std::int64_t n = std::stoll(store->getString("n").value_or("0"));
    for (;;) {
      ++n;
      auto written = store->setString("n", std::to_string(n));
      if (!written.isComplete() || written.failed() || !written.peek()) return 3;
      DWORD sent = 0;
      if (!WriteFile(out, &n, sizeof n, &sent, nullptr) || sent != sizeof n) return 4;
    }
  } catch (...) {
    return 2;
  }
}
