// The RFC 3986 parser (Boost.URL) compiled into the program itself, header-only, so that
// the Linux and Windows builds parse with the very same code.
#include <boost/url/src.hpp>
