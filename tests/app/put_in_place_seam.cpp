// The rename of this test program: the hook of put_in_place_seam.hpp, then
// the rename itself; and its hard link, which fails when it is told to.
#include "tests/app/put_in_place_seam.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace korvane::test {

BeforeRename& beforeRename() {
    static BeforeRename hook;
    return hook;
}

bool& linksFail() {
    static bool fail = false;
    return fail;
}

}  // namespace korvane::test

extern "C" int rename(const char* from, const char* to) {
    if (const korvane::test::BeforeRename& hook = korvane::test::beforeRename()) {
        const korvane::test::BeforeRename called = hook;   // the hook may clear itself
        called(from, to);
    }
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

extern "C" int link(const char* from, const char* to) {
    if (korvane::test::linksFail()) {
        errno = EPERM;
        return -1;
    }
    return ::linkat(AT_FDCWD, from, AT_FDCWD, to, 0);
}
