// Batch runs: project lists (mlt), record-patch files (exp) and lists with
// patches (edt): the projects they name, the patch blocks written into the
// project files, the copies of results and the reopening of a project.
#pragma once
#include <functional>
#include <string_view>

namespace korvane::engine {

constexpr int MAX_PATCH_LINES = 100;      // record lines of one patch block
constexpr int BATCH_LINE_LENGTH = 256;    // batch file lines are cut here
constexpr int UPDATED_PROJECT_SLOT = 4;   // recent-file slot of the project updated last

constexpr std::string_view kUpdateQuestion = "Do you want to update all project files?";

// The shell's OpenProject: the application installs it so that the engine
// can make the project in a recent-file slot the open one after a batch.
// Not installed, nothing is reopened.
std::function<void(int slot)>& reopenProjectHook();

// Runs every project of the batch file at path, of kind PROJECT_LIST,
// RECORD_PATCH_FILE or LIST_WITH_PATCHES (run_driver.hpp), then releases the
// work matrices and does the end-of-batch updates. A project's result goes
// into its project file only after a refinement: the parameter file of a
// calculation holds nothing of the run. Before anything runs, the names of
// each project's files are settled as its run will see its records (its
// patch block written in) and its run writes exactly those; each project
// and its working copy stay held from its run until its update is done or,
// for a list, the update question is answered. Returns 0, or 1 when the batch file
// cannot be opened or read, a project's run fails, a record-patch file or a
// list with patches would patch, create or replace a file that is no project
// file (a name ending in mlt, exp or edt never is), the batch file itself, a
// file its projects read or a file another program holds, or would patch a
// file that does not exist or with a line that holds a control character
// other than a tab, a list's entry would write an output over
// another entry's project file, working copy or output of another kind, a
// chain's entry over a project of the chain or a file its projects read, or
// the batch file names files outside its folder and the user does not want
// it run (in the last cases nothing is run, patched or copied). A result that
// holds no project text is copied into no project: the log names the entry
// left as it was. A list's update takes each project file once, however
// many names the list gives it (a link, another spelling): the result of
// its last refined run goes to the entry that names the file itself (a link
// entry beside it is left as it is; a file named only by links gets it at
// the link's name, which it replaces), unless the file was changed outside
// the program since that run and the second question keeps it; one line of
// the log says which.
int RunBatch(int kind, std::string_view path);

}  // namespace korvane::engine
