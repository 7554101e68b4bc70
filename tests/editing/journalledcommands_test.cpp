// Every note command's journal entry as the journal shows it, and its undo and redo on the song,
// also for notes whose start or lyric does not fit the line's fixed positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>

#include "editing/pianoroll.h"
#include "editing/recording.h"
#include "editing/timingtools.h"
#include "support/songs.h"
#include "support/text.h"

using namespace editing;

namespace {

using Note = std::tuple<int32_t, int, int, std::string>;  // start, pitch, length, lyric

// Part 1 of a fresh song with its own journal. Each case builds a new one, so no command sees
// another case's entries.
struct Part {
    std::unique_ptr<doc::Song> song = testsongs::NewSong(true, false, true);
    UndoJournal journal;

    // Three selected notes (the second with "=" in its lyric, the third beyond 99999 ticks) and
    // one unselected.
    Part() {
        // Add takes start, length, pitch, while AddNote takes pitch first. Selected uses -1 for
        // true.
        Add(96, 60, 60, "a", true);
        Add(144, 96, 62, "b=c", true);
        Add(123456, 24, 64, "e", true);
        Add(480, 48, 67, "f", false);
    }
    void Add(int32_t start, int32_t length, int pitch, const char* lyric, bool selected) {
        const int r = AddNote(*song, pitch, start, length, U(lyric), 1);
        song->Notes[1][r].Selected = selected ? -1 : 0;
    }
    // The notes as (start, pitch, length, lyric), sorted so that commands which move rows, such as
    // delete filling a freed row from the last one, still compare equal after undo.
    std::vector<Note> Notes() const {
        std::vector<Note> notes;
        for (int i = 0; i < song->Parts[1].NoteCount; ++i) {
            const doc::NoteRecord& n = song->Notes[1][i];
            notes.emplace_back(n.Start, n.Pitch, n.Length, n.Lyric.toStdString());
        }
        std::sort(notes.begin(), notes.end());
        return notes;
    }
    void UndoAll() {
        while (journal.CanUndo()) journal.Undo(*song);
    }
    void RedoAll() {
        while (journal.CanRedo()) journal.Redo(*song);
    }
};

struct Case {
    const char* name;
    std::function<void(Part&)> command;
    QStringList lines;  // the journal after the base header
};

}  // namespace

// Quantising to 64 moves 96 and 144 to 128 and raises 24 ticks to 64. Clearing overlaps cuts a (96
// + 60, past b at 144) to 48, and filling grows b to 480 − 144 = 336, up to the unselected f.
// Stretching 96..123456 onto 96..246816 doubles each offset, so b at 144 goes to 192 with 192
// ticks.
TEST(JournalledCommands, LinesAndReplay) {
    // Each note line holds the part digit, the note's start, pitch and length as digits, and its
    // lyric as before the command, then tags for what the command set: Y pitch, J start, L length,
    // S lyric. A line without tags is a note added or removed. A start of 123456 takes six digits
    // instead of five, so its line is one character longer. Each step's header follows its lines.
    const Case cases[] = {
        {"draw",
         [](Part& p) {
             // DrawNote writes back through these, so they must be variables. The pointer at 1008
             // over a press at 960 gives the 48-tick length, and row 28 is pitch 60.
             int32_t mouse = 1008, newLength = 48;
             DrawNote(*p.song, p.journal, 1, 960, mouse, 28, newLength, 1);
         },
         {"10096006000048-", U("0写入音符")}},
        {"move by ticks and semitones", [](Part& p) { MoveSelectedNotes(*p.song, p.journal, 1, 12, 1); },
         {"10009606000060aY=061J=00108", "10014406200096b=cY=063J=00156", "112345606400024eY=065J=123468",
          U("0移动音符")}},
        {"move by semitones", [](Part& p) { MoveSelectedNotes(*p.song, p.journal, 1, 0, -2); },
         {"10009606000060aY=058", "10014406200096b=cY=060", "112345606400024eY=062", U("0移动音符")}},
        {"resize", [](Part& p) { ResizeNote(*p.song, p.journal, 1, 1, 61, 150, 200); },
         {"10014406200096b=cY=061J=00150L=00200", U("0调整音符")}},
        {"semitone down", [](Part& p) { ShiftSemitone(*p.song, p.journal, 1, -1); },
         {"10009606000060aY=059", "10014406200096b=cY=061", "112345606400024eY=063", U("0降低半音")}},
        {"clear lyrics", [](Part& p) { ClearLyrics(*p.song, p.journal, 1); },
         {"10009606000060aS=", "10014406200096b=cS=", "112345606400024eS=", U("0清除歌词")}},
        {"paste",
         [](Part& p) { PasteNotes(*p.song, p.journal, 1, CopyNotes(*p.song, 1), 1920); },
         {"10192006000060a", "10196806200096b=c", "112528006400024e", U("0粘贴音符")}},
        {"delete", [](Part& p) { DeleteSelected(*p.song, p.journal, 1); },
         {"112345606400024e", "10014406200096b=c", "10009606000060a", U("0删除音符")}},
        {"quantise", [](Part& p) { Quantise(*p.song, p.journal, 1, 64, false); },
         {"10009606000060aJ=00128L=00064", "10014406200096b=cJ=00128L=00128", "112345606400024eJ=123456L=00064",
          U("0量化对齐")}},
        {"quantise starts", [](Part& p) { Quantise(*p.song, p.journal, 1, 64, true); },
         {"10009606000060aJ=00128", "10014406200096b=cJ=00128", "112345606400024eJ=123456", U("0量化对齐")}},
        {"breaths", [](Part& p) { HandleBreaths(*p.song, p.journal, 1, 100, 50); },
         {"10014406200096b=cL=00048", U("0换气处理")}},
        {"clear overlaps", [](Part& p) { ReworkDurations(*p.song, p.journal, 1, false); },
         {"10009606000060aL=00048", U("0清除重叠")}},
        {"fill durations", [](Part& p) { ReworkDurations(*p.song, p.journal, 1, true); },
         {"10014406200096b=cL=00336", U("0填满时值")}},
        {"sentence split", [](Part& p) { SplitSentences(*p.song, p.journal, 1, 100); },
         {U("0删除分句"), "10009600100057", "10014400100057", U("0创建分句")}},
        {"stretch moved", [](Part& p) { StretchSelectedNotes(*p.song, p.journal, 1, {96, 123456}, {192, 123552}); },
         {"10009606000060aJ=00192", "10014406200096b=cJ=00240", "112345606400024eJ=123552", U("0时间拉升")}},
        {"stretch doubled", [](Part& p) { StretchSelectedNotes(*p.song, p.journal, 1, {96, 123456}, {96, 246816}); },
         {"10009606000060aJ=00096L=00120", "10014406200096b=cJ=00192L=00192", "112345606400024eJ=246816L=00048",
          U("0时间拉升")}},
        {"repitch", [](Part& p) { RepitchNote(*p.song, p.journal, 1, 1, 70); },
         {"10014406200096b=cY=070", U("0修改音高")}},
        {"recording", [](Part& p) { CommitRecording(*p.song, p.journal, 1, {{960, 48, 65}}); },
         {"10096006500048-", U("0录制音符")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Part p;
        const std::vector<Note> before = p.Notes();
        c.command(p);
        // mid(1) drops the journal's base header line.
        EXPECT_EQ(p.journal.listcx().mid(1), c.lines);
        const std::vector<Note> after = p.Notes();
        // A command that changed nothing would let the undo and redo checks below pass without
        // proving anything.
        ASSERT_NE(after, before);
        // Two rounds show that after a redo the same steps can be undone again.
        for (int round = 0; round < 2; ++round) {
            p.UndoAll();
            EXPECT_EQ(p.Notes(), before);
            p.RedoAll();
            EXPECT_EQ(p.Notes(), after);
        }
        // Replaying through undo and redo adds no entries and rewrites none.
        EXPECT_EQ(p.journal.listcx().mid(1), c.lines);
    }
}

// A shown line read back writes the same text again, its tags in the order they were written.
TEST(JournalledCommands, TagOrderReadBackFromText) {
    // Orders other than Y, J, L, a lone J after Y, and an S after Y all come back exactly as
    // written.
    for (const char* text : {"10009606000048-Y=060J=00096L=00096", "10009606000048-J=00096L=00096Y=060",
                             "10009606000048-Y=060J=00132", "10009606000048-L=00048Y=061S=a"})
        EXPECT_EQ(NoteLineText(ParseNoteLine(text)), text);
}
