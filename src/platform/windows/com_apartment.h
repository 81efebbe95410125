#pragma once

namespace qv::platform::windows_platform {

// The UI thread's single-threaded COM apartment, with OLE, joined for the life of the program:
// the browser runtime's objects and the window's drawing must live in one, and drag and drop
// needs OLE. Throws Error when the
// thread already belongs to a multi-threaded apartment.
class SingleThreadedApartment {
 public:
  SingleThreadedApartment();
  ~SingleThreadedApartment();
  SingleThreadedApartment(const SingleThreadedApartment&) = delete;
  SingleThreadedApartment& operator=(const SingleThreadedApartment&) = delete;
};

// Whether the calling thread is in a single-threaded apartment.
bool inSingleThreadedApartment();

}  // namespace qv::platform::windows_platform
