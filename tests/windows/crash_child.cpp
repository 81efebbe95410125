// Crashes on purpose when asked ("crash"); otherwise exits with status 0. Proves that the
// test harness under Wine reports a crash as a failure.
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "crash") == 0) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
  return 0;
}
