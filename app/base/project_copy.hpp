// What the program copies into a project, its working copy or its backup:
// only project text, for a single project, only batch-file text for a batch
// file, and for every project or batch file no more than WHOLE_FILE_LIMIT
// bytes, so that a received file cannot put a listing or a foreign file into
// a project or a batch file, nor fill a disk.
#pragma once
#include <string>
#include <string_view>

namespace korvane {

// What a copy takes: project text (a single project's file, working copy or
// backup), batch-file text (a batch file opened as the project, whose copies
// hold its list), or any file (only the size is bounded).
enum class CopiedText { Project, List, Any };

// How the source is read: at its own name (the program's own copies, a link
// there not followed) or wherever a link at its name leads.
enum class CopiedFrom { AtName, FollowingLinks };

// Why source must not be copied, as a clause after its name ("holds no
// project", with the reason in brackets when more than a project comes
// before its end line; "is empty", "holds no text", "is in UTF-16 ...",
// "holds one of the program's outputs" for a batch file's; or "holds more
// than 16777216 bytes"); "" when it may, or when it cannot be read, which
// the copy then says. Project text
// is tested first, as the open tests it (IsProjectFileText: a TITL or JOBT
// record before the end line, no control character, none of the program's
// outputs), and nothing more of the file is read.
std::string ProjectCopyFault(std::string_view source, CopiedText text, CopiedFrom from);

// True when bytes hold nothing but blanks and line ends, after a UTF-8
// byte-order mark where one begins them and before an end-of-file byte
// (TextBeforeEndOfFile): an empty text.
bool HoldsNoText(std::string_view bytes);

// Why bytes are no batch file's text, as such a clause: an empty text
// (HoldsNoText: "is empty", no entry), a control character other than tab,
// CR and LF before an end-of-file byte ("holds no text"; what follows that
// byte is no part of the list), a text in UTF-16 or UTF-32 that holds none
// (UnreadEncodingFault: "is in UTF-16 (little-endian): ..."), or one of the
// program's outputs (IsProgramOutputText); "" when they are.
std::string BatchTextFault(std::string_view bytes);

}  // namespace korvane
