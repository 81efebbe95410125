#include "platform/windows/com_apartment.h"

#include <objbase.h>
#include <ole2.h>

#include "toolkit/runtime/errors.h"

namespace qv::platform::windows_platform {

SingleThreadedApartment::SingleThreadedApartment() {
  // OLE on top of the apartment: drags from other programs reach the window through it.
  const HRESULT joined = OleInitialize(nullptr);
  if (joined == RPC_E_CHANGED_MODE) {
    throw Error(
        "This thread's COM apartment is multi-threaded; the window needs a single-threaded one");
  }
  if (FAILED(joined)) throw Error("COM cannot start on this thread");
}

SingleThreadedApartment::~SingleThreadedApartment() {
  OleUninitialize();
}

bool inSingleThreadedApartment() {
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  if (FAILED(CoGetApartmentType(&type, &qualifier))) return false;
  return type == APTTYPE_STA || type == APTTYPE_MAINSTA;
}

}  // namespace qv::platform::windows_platform
