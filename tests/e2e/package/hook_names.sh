# Sourced: qv_hook_names FILE prints each environment hook name (QV_...) found in FILE, once.
# A release binary must print none.
qv_hook_names() {
  strings -a "$1" | { grep -oE 'QV_[A-Z0-9_]+' || true; } | sort -u
}
