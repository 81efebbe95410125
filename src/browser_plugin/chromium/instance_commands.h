#pragma once

#include "browser_plugin/chromium/page_instance.h"
#include "toolkit/channels/codec.h"
#include "toolkit/runtime/pending.h"

namespace qv::browser_plugin {

// Decodes one call of an instance channel and applies it to the page. Arguments of the wrong
// form fail with TypeError; an unknown method with MissingHandlerError.
runtime::Pending<channels::Value> applyInstanceCommand(PageInstance& page,
                                                       const channels::MethodCall& call);

}  // namespace qv::browser_plugin
