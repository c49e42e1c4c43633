// A seam where files are put in place: every rename this test program makes
// (the program's writes put their new versions in place by renaming them
// over their targets) first calls the hook, when one is set, with the two
// names; the hook may change what stands at the target meanwhile, as another
// program could. And every hard link it makes fails while linksFail() is
// set, as in a folder that takes none (EPERM, as a FAT or SMB mount gives).
#pragma once
#include <functional>
#include <string>

namespace korvane::test {

using BeforeRename = std::function<void(const std::string& from, const std::string& to)>;
BeforeRename& beforeRename();

bool& linksFail();

}  // namespace korvane::test
