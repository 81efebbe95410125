// Only here to carry the test programs' precompiled header (see CMakeLists.txt).
