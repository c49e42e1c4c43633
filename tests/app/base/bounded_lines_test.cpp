// The line reader of project and batch files: within its bound it reads the
// lines the slot reader reads, cut to what it keeps; a line that ends past
// the bound is refused, and nothing more of the file is read, however long
// it is (a sparse file of gigabytes without a line end).
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "app/base/bounded_lines.hpp"
#include "app/base/file_slots.hpp"
#include "kit/headless.hpp"
#include "test_support.hpp"

using namespace korvane;
using korvane::test::TempDir;
using korvane::test::WriteText;

namespace {

// Where the reading of the file on slot stands, from its start.
size_t Position(int slot) { return size_t(SlotStream(slot).rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in)); }

}  // namespace

// A grid of line lengths, line ends (LF, CR LF, a CR alone, and the three
// in turn), a last line with or without its end, kept lengths, a
// byte-order mark before the first line or none, and a DOS end-of-file byte
// (Ctrl-Z) after the last line or none: the lines read are the lines
// written, cut to what is kept, and nothing after that byte is read.
TEST(BoundedLines, WithinTheBoundTheLinesAreTheLinesWrittenCut) {
    kit::InstallHeadless();
    TempDir dir;
    const std::string name = dir.file("lines.txt");
    const size_t lengths[] = {256, 0, 1, 3, 255, 257, MAX_SLOT_LINE_LENGTH + 7};
    const struct {
        const char* what;
        std::vector<std::string> ends;   // taken in turn
    } endings[] = {{"LF", {"\n"}}, {"CRLF", {"\r\n"}}, {"CR", {"\r"}}, {"mixed", {"\n", "\r\n", "\r"}}};
    const struct {
        const char* what;
        std::string bytes;
    } ends[] = {{"", ""}, {", then a Ctrl-Z", "\x1a"}, {", then Ctrl-Z and more", "\x1a\x1a\rTITL more\r\n\n"}};
    for (bool marked : {false, true})
        for (const auto& ending : endings)
            for (bool lastEnded : {true, false})
                for (const auto& end : ends)
                    for (size_t keep : {size_t(3), size_t(256)}) {
                        SCOPED_TRACE(std::string(ending.what) + (lastEnded ? "" : ", last unended") + end.what +
                                     ", keep " + std::to_string(keep) + (marked ? ", marked" : ""));
                        std::string text(marked ? "\xEF\xBB\xBF" : "");
                        std::vector<std::string> want, got;
                        for (size_t i = 0; i < std::size(lengths); ++i) {
                            std::string line(lengths[i], char('a' + i));
                            if (!line.empty()) line.back() = 'z';
                            const bool ended = lastEnded || i + 1 < std::size(lengths);
                            text += line + (ended ? ending.ends[i % ending.ends.size()] : "");
                            want.push_back(line.substr(0, keep));
                        }
                        const size_t textEnd = text.size();
                        text += end.bytes;
                        WriteText(name, text);
                        int slot = 0;
                        ASSERT_EQ(OpenFileOnFreeUnit(slot, name, "OLD"), 1);
                        std::string line;
                        BoundedRead result;
                        while ((result = ReadSlotLineWithin(slot, line, keep, text.size())) == BoundedRead::Line)
                            got.push_back(line);
                        EXPECT_EQ(result, BoundedRead::End);
                        EXPECT_EQ(got, want);
                        EXPECT_EQ(Position(slot), textEnd);
                        EXPECT_EQ(ReadSlotLineWithin(slot, line, keep, text.size()), BoundedRead::End);
                        CloseSlot(slot);
                    }
}

// One line without a line end around the bound, and one far past it: read
// to the bound and refused there, the rest unread; a line that the caller
// takes for the last (a project's end line) ends the reading where it begins.
TEST(BoundedLines, ALinePastTheBoundIsRefusedAndTheRestIsNotRead) {
    kit::InstallHeadless();
    TempDir dir;
    const std::string name = dir.file("one-line.rec");
    constexpr size_t LIMIT = size_t(1) << 20;
    const struct {
        size_t bytes;
        const char* end;
        BoundedRead result;
    } cases[] = {
        {LIMIT - 1, "", BoundedRead::Line}, {LIMIT, "", BoundedRead::Line},  {LIMIT + 1, "", BoundedRead::PastBound},
        {LIMIT - 1, "\n", BoundedRead::Line}, {LIMIT, "\n", BoundedRead::PastBound},
        {3 * LIMIT, "", BoundedRead::PastBound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + (*c.end ? " and a line end" : ""));
        WriteText(name, std::string(c.bytes, 'x') + c.end);
        int slot = 0;
        ASSERT_EQ(OpenFileOnFreeUnit(slot, name, "OLD"), 1);
        std::string line;
        EXPECT_EQ(ReadSlotLineWithin(slot, line, 256, LIMIT), c.result);
        EXPECT_EQ(line.size(), 256u);
        CloseSlot(slot);
    }
    // Four gigabytes without a line end, after a first line or none, or
    // after an end-of-file byte, which ends the file there.
    constexpr off_t HUGE_BYTES = off_t(4) << 30;
    for (const char* first :
         {"", "TITL      a project's start\n", "END\n", "END", "TITL      a\r\n\x1a", "TITL      a\x1a"}) {
        SCOPED_TRACE(first);
        WriteText(name, first);
        ASSERT_EQ(::truncate(name.c_str(), HUGE_BYTES), 0);
        for (bool endLine : {false, true}) {
            int slot = 0;
            ASSERT_EQ(OpenFileOnFreeUnit(slot, name, "OLD"), 1);
            const std::function<bool(std::string_view)> isEnd = [](std::string_view line) {
                return line.substr(0, 3) == "END";
            };
            std::string line;
            BoundedRead result;
            while ((result = ReadSlotLineWithin(slot, line, 256, LIMIT, endLine ? isEnd : std::function<bool(std::string_view)>())) ==
                       BoundedRead::Line &&
                   !(endLine && isEnd(line))) {
            }
            const bool ended = endLine && std::string(first).starts_with("END");
            const bool stopped = std::string(first).ends_with("\x1a");
            EXPECT_EQ(result, ended ? BoundedRead::Line : stopped ? BoundedRead::End : BoundedRead::PastBound);
            EXPECT_LT(Position(slot), ended || stopped ? size_t(1) << 17 : LIMIT + 4 * MAX_SLOT_LINE_LENGTH);
            CloseSlot(slot);
        }
    }
}
