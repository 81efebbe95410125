// Fontconfig keeps caches that it never frees; under the leak checker of the sanitizer build
// they would fail every test that lays out text. Only that library's allocations are excused.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
