#pragma once

namespace qv::browser_plugin {

// The world of the plugin's own script in every frame; pages cannot reach into it.
inline constexpr char kPluginWorld[] = "qv-plugin";
// The binding through which that script reports, in the plugin's world only.
inline constexpr char kReportBinding[] = "__qvReport";
// The binding behind the page's messaging function, in the page's own world.
inline constexpr char kMessageBinding[] = "__qvPostMessage";

// Reports, as JSON {"kind", "value"}, what the engine tells no one about: the CSS cursor under
// the mouse ("cursor", every frame), the document title ("title", top frame) and whether an
// element is in full screen ("fullscreen", top frame).
extern const char kReportScript[];

// Gives the page window.qvHost.postMessage(message): the message goes to the shell as JSON.
extern const char kMessagingScript[];

}  // namespace qv::browser_plugin
