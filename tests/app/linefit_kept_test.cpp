// Page setup keeps the glyph measures of each part between runs: an edit between two runs gives the
// line breaks a first run on the edited song gives (measured on a thread of its own, which keeps
// nothing yet).
#include "app/form1_fixture.h"

#include <functional>
#include <thread>

#include "document/songcodes.h"
#include "document/timeline.h"
#include "typeset/geometry.h"
#include "typeset/linefit.h"

using namespace app;

namespace {

class LineFitKeptTest : public Form1Test {
protected:
    // Four parts of sixteenth notes with a syllable on every second note; they crowd the default page.
    void fill(doc::Song& s) {
        for (int p = 1; p <= 4; ++p) {
            s.Parts[p].NoteCount = 0;
            for (int k = 0; k < 128; ++k) {
                doc::NoteRecord& n = s.Notes[p][s.Parts[p].NoteCount++];
                n.Start = k * 12, n.Length = 12, n.Pitch = uint8_t(60 + (k * 2 + p) % 12 / 2 * 2);
                n.Lyric = k % 2 ? "-" : k % 3 ? "啦" : "la";
            }
        }
        s.PartCount = std::max<int16_t>(s.PartCount, 4);
        for (int p = 1; p <= 4; ++p) s.Parts[p].ShowInScore = 1;
    }
    std::vector<int32_t> freshStarts() {
        const typeset::PageSetupInput panel = form->PanelValues();
        const typeset::TypesetInput values = form->TypesetValues();
        std::vector<int32_t> starts;
        std::thread([&] {
            starts = typeset::ComputePageSetup(panel, *form->song, typeset::GlyphFitOf(values)).Lines.Starts;
        }).join();
        return starts;
    }
};

}  // namespace

TEST_F(LineFitKeptTest, AnEditBetweenTwoPageSetupsIsMeasured) {
    struct Edit {
        const char* name;
        std::function<void(Form1&, doc::Song&)> apply;
    };
    const Edit edits[] = {
        {"wider syllables",
         [](Form1&, doc::Song& s) {
             for (int k = 0; k < 128; k += 2) s.Notes[2][k].Lyric = "啊啊啊";
         }},
        {"sharps in every bar",
         [](Form1&, doc::Song& s) {
             for (int p = 1; p <= 4; ++p)
                 for (int k = 0; k < 128; ++k) s.Notes[p][k].Pitch = uint8_t(k % 2 ? 60 : 61);
         }},
        {"longer notes",
         [](Form1&, doc::Song& s) {
             for (int p = 1; p <= 4; ++p) {
                 for (int k = 0; k < 64; ++k) s.Notes[p][k].Start = k * 24, s.Notes[p][k].Length = 24;
                 s.Parts[p].NoteCount = 64;
             }
         }},
        {"another meter",
         [](Form1& f, doc::Song& s) {
             s.TimeSigCodes[0] = doc::TimeSigTextToCode("3/8");
             f.RebuildTimeline();
         }},
        {"a second verse",
         [](Form1& f, doc::Song& s) {
             for (int k = 0; k < 128; ++k) s.Notes[1][k].Lyric = "la|啊啊啊";
             f.HScroll4.SetValue(2);
         }},
    };
    for (const Edit& e : edits) {
        form.reset();
        start();
        doc::Song& s = *form->song;
        fill(s);
        form->RebuildTimeline();
        ASSERT_TRUE(form->RunPageSetup(true)) << e.name;
        const std::vector<int32_t> before = form->Lines.Starts;
        e.apply(*form, s);
        ASSERT_TRUE(form->RunPageSetup(true)) << e.name;
        const std::vector<int32_t> fresh = freshStarts();
        EXPECT_NE(fresh, before) << e.name;  // the edit moves a line break
        EXPECT_EQ(form->Lines.Starts, fresh) << e.name;
    }
}

// Notes past the song's end never print, so the line placer measures them only when a line reaches
// them: every line of the song gets the same places, stretch and fit as when it measured them all,
// also where a chord's brace stands on the first cell past the end (it reaches the cell before), a
// note runs over the end, or a part goes on for bars after it.
TEST_F(LineFitKeptTest, NotesPastTheSongsEndChangeNoLineOfTheSong) {
    struct Case {
        const char* name;
        std::function<void(doc::Song&)> add;
    } cases[] = {
        {"a chord on the first cell past the end",
         [](doc::Song& s) {
             s.Notes[1][63].Pitch = 60;  // a narrow "1" whose underlines reach further right
             s.Notes[1][64].Pitch = 62;
             s.Notes[1][s.Parts[1].NoteCount++] = {768, 0, 5, "{", 0};
             s.Notes[1][s.Parts[1].NoteCount++] = {768, 12, 67, "", 0};
             s.Notes[1][s.Parts[1].NoteCount++] = {780, 0, 5, "}", 0};
         }},
        {"a note over the end", [](doc::Song& s) { s.Notes[2][62].Length = 60; }},
        {"bars of notes after the end", [](doc::Song&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        start();
        doc::Song& s = *form->song;
        fill(s);  // 8 bars of notes
        // Wide syllables crowd the song's last beat: its glyphs move apart.
        for (int p = 1; p <= 4; ++p)
            for (int k = 60; k < 64; ++k) s.Notes[p][k].Lyric = "啊啊啊";
        c.add(s);
        s.SongSeconds = 12;  // a song of 4 bars
        form->RebuildTimeline();
        ASSERT_EQ(s.SongLength, 768);
        ASSERT_TRUE(form->RunPageSetup(true));
        const typeset::TypesetInput values = form->TypesetValues();
        const typeset::LineTable& lines = form->Lines;
        ASSERT_GE(lines.LastSystem, 1);
        const typeset::LinePlacer within(values), past(values);
        past.Place(0, 1536, 0, true, form->Page);  // a line past the end: every note measured
        for (int k = 0; k <= lines.LastSystem; ++k) {
            const bool last = k == lines.LastSystem;
            const typeset::PlacedLine a = within.Place(lines.Starts[k], lines.Starts[k + 1], k, last, form->Page);
            const typeset::PlacedLine b = past.Place(lines.Starts[k], lines.Starts[k + 1], k, last, form->Page);
            EXPECT_EQ(a.Cells.Ticks, b.Cells.Ticks) << k;
            EXPECT_EQ(a.Cells.X, b.Cells.X) << k;
            EXPECT_EQ(a.EndX, b.EndX) << k;
            EXPECT_EQ(a.Stretch, b.Stretch) << k;
            EXPECT_EQ(a.Fit, b.Fit) << k;
            ASSERT_EQ(a.Beats.size(), b.Beats.size()) << k;
            for (size_t v = 0; v < a.Beats.size(); ++v) EXPECT_EQ(a.Beats[v].X, b.Beats[v].X) << k << " " << v;
        }
    }
}
