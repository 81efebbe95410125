#pragma once

// Reading the adapters as GetAdaptersAddresses lists them.

#include <vector>

#include "platform/windows/connectivity/connectivity_kinds.h"

struct _IP_ADAPTER_ADDRESSES_LH;

namespace qv::platform {

// Decodes a list the way GetAdaptersAddresses links it; null is the empty list. Fields that
// are missing or malformed count as absent; a list that does not end throws Error.
std::vector<AdapterFacts> decodeAdapters(const _IP_ADAPTER_ADDRESSES_LH* first);

// Asks Windows for the adapters now; throws Error when it refuses.
std::vector<AdapterFacts> queryAdapters();

}  // namespace qv::platform
