// The typesetter over recording pages: event preparation, the tick grid and the line loop.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "document/songcodes.h"
#include "marks_testing.h"
#include "platform/vbtext.h"
#include "support/songs.h"
#include "typeset/typesetter.h"

using namespace markstest;
using namespace typeset;

namespace {

// A song of `bars` bars of 4/4 with `rows` parts shown (parts 1..rows), no notes.
std::unique_ptr<doc::Song> Bars(int bars, int rows = 1) {
    auto song = testsongs::NewSong();
    song->TempoChangeBpm[0] = 80;
    song->SongSeconds = bars * 192 / (80 * 0.8);
    for (int p = 1; p <= song->PartCount; ++p) song->Parts[p].ShowInScore = p <= rows ? 1 : 0;
    doc::RebuildTimeline(*song, false);
    EXPECT_EQ(song->SongLength, bars * 192);
    return song;
}

void AddNote(doc::Song& song, int part, int32_t start, int length, int pitch, const QString& lyric = "-") {
    doc::NoteRecord& n = song.Notes[part][song.Parts[part].NoteCount++];
    n.Start = start, n.Length = int16_t(length), n.Pitch = uint8_t(pitch), n.Lyric = lyric;
}

LineTable LinesEvery(int32_t ticks, int32_t songLength) {
    LineTable t;
    t.Starts.clear();
    for (int32_t s = 0; s < songLength; s += ticks) t.Starts.push_back(s);
    t.LastSystem = int32_t(t.Starts.size()) - 1;
    t.Starts.push_back(songLength);
    return t;
}

// Margins 50 / 40, printable 700, rows 70 + 10, systems 200 high; three systems on the first page
// (title room 100, gap 20), four on the others (gap 30).
TypesetInput Input(const doc::Song& song, const LineTable& lines) {
    TypesetInput in;
    in.Song = &song;
    in.Lines = lines;
    PageGeometry& g = in.Geometry;
    g.LeftMargin = 50, g.TopMargin = 40, g.PrintableWidth = 700, g.PaperWidth = 800, g.PaperHeight = 1100;
    g.PartRowHeight = 70, g.PartRowGap = 10, g.SystemHeight = 200, g.SystemGap = 30, g.FirstPageSystemGap = 20;
    g.FirstPageTopOffset = 100, g.FirstPageSystems = 3, g.SystemsPerPage = 4, g.LastPage = 24;
    in.Style = Style(14, 24);  // half a cell is 7
    in.LyricSampleHeight = 16;
    in.BarGlyphWidth = 4, in.BracketGlyphWidth = 10;
    in.KeyNames = {"C 调  (+0)", "#C调  (+1)", "D 调  (+2)", "bE调  (+3)", "E 调  (+4)", "F 调  (+5)",
                   "bG调  (+6)", "G 调  (+7)", "bA调  (+8)", "A 调  (+9)", "bB调  (+10)", "B 调  (+11)"};
    return in;
}

struct Pages {
    std::map<int, vb::RecordingSurface> byPage;
    TypesetHooks hooks() {
        TypesetHooks h;
        h.Page = [this](int k) -> vb::Surface* { return &byPage[k]; };
        return h;
    }
};

QString ItemsText(const std::vector<EventItem>& items) {
    QStringList out;
    for (const EventItem& it : items)
        out << QString("%1-%2:%3:%4").arg(it.Start).arg(it.End).arg(it.Code).arg(it.Tag);
    return out.join(' ');
}

}  // namespace

TEST(TypesetPreparation, EventsCrossingLineStartsAreCutAtEveryOneKeepingTheirText) {
    auto song = Bars(4);
    const LineTable lines = LinesEvery(192, 768);  // lines at 192, 384, 576
    const QString words = "一二三四五六七八九十甲乙|第二段";  // longer than ten characters
    AddNote(*song, 1, 0, 180, 67);
    AddNote(*song, 1, 180, 40, 67, words);       // 180..220 across 192
    AddNote(*song, 1, 240, 400, 5, "<");         // a hairpin 240..640 across 384 and 576
    const std::vector<EventItem> items = PartEventItems(*song, 1, lines);
    EXPECT_EQ(ItemsText(items).toStdString(),
              "0-180:67:0 180-240:67:9997 192-220:67:9998 220-384:19:9999 240-432:5:9997 384-624:5:9998 "
              "384-576:19:9999 576-640:5:9998 576-768:19:9999");
    const std::vector<doc::NoteRecord> row = RowEventsOf(*song, 1, items);
    ASSERT_EQ(row.size(), items.size() + 2);
    EXPECT_EQ(row[1].Lyric, words);  // the first piece keeps every verse
    EXPECT_EQ(row[2].Lyric, "--");
    EXPECT_EQ(row[2].Length, 28);
    EXPECT_EQ(row[3].Pitch, 19);     // a rest reads no note row
    EXPECT_EQ(row[3].Lyric, "");
    EXPECT_EQ(row[5].Lyric, "<--");
    EXPECT_EQ(row[7].Lyric, "<--");
    EXPECT_EQ(row[9].Start, 768);    // the sentinels
    EXPECT_EQ(row[10].Start, 816);
}

TEST(TypesetPreparation, RestsFillTheGapsAndAPartWithoutNotesIsOneRestPerLine) {
    auto song = Bars(2);
    const LineTable lines = LinesEvery(192, 384);
    EXPECT_EQ(ItemsText(PartEventItems(*song, 1, lines)).toStdString(), "0-192:19:9999 192-384:19:9999");
    AddNote(*song, 1, 96, 200, 60);  // a long note covering a later short one
    AddNote(*song, 1, 100, 20, 62);
    AddNote(*song, 1, 120, 10, 3, "text");  // marks make no span
    // The long note prints up to the short one (its cells would stand on the short one's), and the
    // gap after the covered short note still gets its rests.
    EXPECT_EQ(ItemsText(PartEventItems(*song, 1, lines)).toStdString(),
              "0-96:19:9999 96-100:60:0 100-120:62:1 120-130:3:2 120-192:19:9999 192-384:19:9999");
    // A note held past the song's end ends with it.
    AddNote(*song, 1, 300, 200, 64);
    EXPECT_EQ(ItemsText(PartEventItems(*song, 1, lines)).toStdString(),
              "0-96:19:9999 96-100:60:0 100-120:62:1 120-130:3:2 120-192:19:9999 192-300:19:9999 300-384:64:3");
}

TEST(TypesetPreparation, RowsFollowTheStripsAndTheGridHoldsEveryBeatAndEventTick) {
    auto song = Bars(4, 3);
    song->Parts[1].StripTop = 300, song->Parts[2].StripTop = 100, song->Parts[3].StripTop = 100;
    EXPECT_EQ(ScoreRowPartsOf(*song), "231");  // equal tops: the lower part number on top
    song->Parts[1].ShowInScore = song->Parts[2].ShowInScore = song->Parts[3].ShowInScore = 0;
    EXPECT_EQ(ScoreRowPartsOf(*song), "");

    song->TimeSigCodes[0] = doc::TimeSigTextToCode("6/8");
    song->SongLength = 300;
    std::vector<int32_t> expected;
    for (int t = 0; t <= 288; t += 24) expected.push_back(t);
    expected.push_back(300), expected.push_back(312);
    EXPECT_EQ(TickGridOf(*song, {1}), expected);
    AddNote(*song, 1, 10, 7, 60);
    AddNote(*song, 1, 5, 1, 1);  // a sentence marker is no event
    // Off the sixteenth grid the rests print cells of their own: 0..10 as a tuplet eighth at 0 and
    // a tuplet sixty-fourth at 8, 17..300 from 18 (17 printed as 18).
    expected.insert(expected.begin() + 1, {8, 10, 17, 18});
    EXPECT_EQ(TickGridOf(*song, {1}), expected);
}

TEST(TypesetLineLoop, RestsContinuationsAndTheirGlyphs) {
    auto song = Bars(4);
    AddNote(*song, 1, 96, 84, 60);
    AddNote(*song, 1, 180, 108, 67);  // 180..288 across the line at 192
    Pages pages;
    const TypesetInput in = Input(*song, LinesEvery(192, 768));
    const TypesetResult r = RunTypesetter(in, pages.hooks());
    const vb::RecordingSurface& p0 = pages.byPage[0];
    // A first note at 96: "0" at the beats 0 and 48.
    ASSERT_GE(r.BeatBoxes.size(), 2u);
    const std::vector<Printed> rests = Prints(p0, "0");
    ASSERT_GE(rests.size(), 2u);
    EXPECT_EQ(rests[0].x, r.BeatBoxes[0].X);
    EXPECT_GT(rests[1].x, r.BeatBoxes[1].X);  // behind the beat's half cell
    EXPECT_LT(rests[1].x, r.BeatBoxes[2].X);
    EXPECT_EQ(rests[1].y, 140);
    EXPECT_NE(rests[2].y, 140);
    // The continuation starts the next line with the tie's end at its left edge (the first "Y"
    // ends the tie over the beat inside the first note).
    EXPECT_EQ(r.BeatBoxes[4].Y, 360);
    EXPECT_EQ(At(p0, "Y", true), "488,118.4 50,338.4");
}

TEST(TypesetLineLoop, SystemsFillThePagesInTurn) {
    auto song = Bars(8);
    Pages pages;
    TypesetHooks hooks = pages.hooks();
    std::string filled;
    hooks.PageFilled = [&](int page, const TypesetResult& sofar) {
        filled += std::to_string(page) + ":" + std::to_string(sofar.BeatBoxes.size()) + " ";
    };
    const TypesetResult r = RunTypesetter(Input(*song, LinesEvery(192, 1536)), hooks);
    // Each page once its boxes are complete; the page before the final system waits for it, which
    // would stand on it too where its gaps had the room.
    EXPECT_EQ(filled, "0:12 1:32 2:32 ");
    std::string pageOf, tops;
    for (size_t v = 0; v < r.BeatBoxes.size(); v += 4) {
        pageOf += std::to_string(r.BeatBoxes[v].Page) + " ";
        tops += std::to_string(r.BeatBoxes[v].Y) + " ";
    }
    EXPECT_EQ(pageOf, "0 0 0 1 1 1 1 2 ");
    EXPECT_EQ(tops, "140 360 580 40 270 500 730 40 ");
    EXPECT_EQ(pages.byPage[2].Log().first(), "Cls");  // cleared before system 7 is drawn on it
    EXPECT_EQ(r.LastPageDrawn, 2);
    EXPECT_EQ(r.ScoreEndY, 40);
    // Finishing page by page as each fills draws what the finish of all pages draws.
    Pages byPage;
    TypesetHooks each = byPage.hooks();
    const TypesetInput in8 = Input(*song, LinesEvery(192, 1536));
    each.PageFilled = [&](int page, const TypesetResult& sofar) { FinishPage(in8, sofar, page, byPage.byPage[page]); };
    RunTypesetter(in8, each);
    // The finish: the closing mark on the last system only.
    FinishPages(Input(*song, LinesEvery(192, 1536)), r, pages.hooks().Page);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(byPage.byPage[k].Log(), pages.byPage[k].Log()) << k;
    EXPECT_EQ(At(pages.byPage[2], "x", true), std::to_string(r.ScoreEndX) + ",40");
    EXPECT_EQ(At(pages.byPage[1], "x"), "");

    // Drawing stops after the last system of the last page the window holds.
    Pages two;
    TypesetInput in = Input(*song, LinesEvery(192, 1536));
    in.MaxPages = 2;
    const TypesetResult cut = RunTypesetter(in, two.hooks());
    EXPECT_EQ(cut.LastSystemDrawn, 6);
    EXPECT_EQ(cut.BeatBoxes.size(), 28u);
    FinishPages(in, cut, two.hooks().Page);
    EXPECT_EQ(two.byPage.count(2), 0u);
    EXPECT_EQ(At(two.byPage[1], "x"), "");
}

TEST(TypesetLineLoop, ATupletGroupEndingALineGetsItsArc) {
    auto song = Bars(2);
    AddNote(*song, 1, 0, 144, 60);
    AddNote(*song, 1, 144, 16, 62), AddNote(*song, 1, 160, 16, 64), AddNote(*song, 1, 176, 16, 65);
    AddNote(*song, 1, 192, 192, 67);
    Pages pages;
    const TypesetResult r = RunTypesetter(Input(*song, LinesEvery(192, 384)), pages.hooks());
    const std::vector<Printed> m = Prints(pages.byPage[0], "M");
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].y, 140 - 0.9 * 24);  // over the first line's group
    EXPECT_GT(m[0].x, r.BeatBoxes[3].X);  // the arc spans the last beat of the line
    EXPECT_EQ(r.BeatBoxes[4].Page, 0);
}

TEST(TypesetLineLoop, OneRowStartsBareTwoRowsGetBarRoomAndInnerBarLines) {
    for (int rows : {1, 2}) {
        SCOPED_TRACE(rows);
        auto song = Bars(4, rows);
        Pages pages;
        TypesetInput in = Input(*song, LinesEvery(384, 768));
        in.PartNameWidth = 30;
        const TypesetResult r = RunTypesetter(in, pages.hooks());
        const vb::RecordingSurface& p0 = pages.byPage[0];
        // Line 0 before the stretch: names, bracket (two rows: the width of "|"), bar room and half a cell.
        const int firstX = rows == 1 ? 80 : 50 + 4 + 30 + 4;
        // The closing bar has its room too (the last 4).
        const int natural0 = rows == 1 ? 30 + 8 * 28 + 7 * 7 + 4 + 4 : 4 + 30 + 8 * 28 + 8 * 7 + 2 * 4 + 4;
        EXPECT_EQ(r.BeatBoxes[0].X, int(vb::Round((firstX - 50) * 700.0 / natural0 + 50)));
        // Bar lines only at the inner bar starts (box 4 of each line), on every row.
        std::string bars;
        for (int row = 0; row < rows; ++row)
            bars += std::to_string(r.BeatBoxes[4].X) + "," + std::to_string(r.BeatBoxes[0].Y + row * 80) + " ";
        std::string closing;
        for (int sys = 0; sys < 1; ++sys)  // the last line ends with the score's closing mark alone
            for (int row = 0; row < rows; ++row)
                closing += "745," + std::to_string(sys * 220 + 140 + row * 80) + " ";
        const std::vector<Printed> all = Prints(p0, "|");
        std::string inner, edge;
        for (const Printed& g : all) {
            const std::string at = QString("%1,%2 ").arg(g.x).arg(g.y).toStdString();
            (g.x == 745 ? edge : inner) += at;
        }
        EXPECT_EQ(inner.substr(0, bars.size()), bars);
        EXPECT_EQ(edge, closing);  // R − width("|") − 1 on every row of every line but the last
        // The last line keeps its natural width; its last box still reaches R.
        EXPECT_EQ(r.ScoreEndX, rows == 1 ? 50 + 8 * 28 + 7 * 7 + 4 : 50 + 4 + 8 * 28 + 8 * 7 + 2 * 4);
        EXPECT_EQ(r.BeatBoxes.back().X + r.BeatBoxes.back().Width, 750);
        EXPECT_EQ(r.BeatBoxes[7].X + r.BeatBoxes[7].Width, 750);
    }
}

TEST(TypesetLineLoop, KeyAndTempoChangesStandAboveTheirCell) {
    auto song = Bars(4);
    song->KeyChangeLastIndex = 1, song->KeyChangeTicks[1] = 384, song->KeyChangeKeys[1] = 3;
    song->TempoLastIndex = 2, song->TempoChangeTicks[1] = 480, song->TempoChangeBpm[1] = 96;
    song->TempoChangeTicks[2] = 672, song->TempoChangeBpm[2] = 100.5f;  // a half rounds up
    Pages pages;
    const TypesetResult r = RunTypesetter(Input(*song, LinesEvery(768, 768)), pages.hooks());
    const vb::RecordingSurface& p0 = pages.byPage[0];
    const std::vector<Printed> key = Prints(p0, "1=bE");
    const std::vector<Printed> cells = Prints(p0, "0");  // the rest's digit on every beat's cell
    ASSERT_EQ(key.size(), 1u);
    ASSERT_EQ(cells.size(), 16u);
    EXPECT_EQ(key[0].x, cells[8].x);
    EXPECT_NEAR(key[0].y, 140 - 0.9 * 24, 1e-6);
    EXPECT_NEAR(key[0].size, 18 * 0.618, 1e-3);
    const std::vector<Printed> q = Prints(p0, "q"), bpm = Prints(p0, " =96");
    ASSERT_EQ(q.size(), 2u);
    ASSERT_EQ(bpm.size(), 1u);
    EXPECT_EQ(Prints(p0, " =101").size(), 1u);
    EXPECT_EQ(q[0].x, cells[10].x);
    EXPECT_EQ(r.BeatBoxes.size(), 16u);
    EXPECT_EQ(q[0].font, "Qelto");
    EXPECT_GT(bpm[0].x, q[0].x);  // behind the quarter note
    EXPECT_EQ(KeyMarkText(Input(*song, {}).KeyNames, 0), "1=C ");
    EXPECT_EQ(KeyMarkText(Input(*song, {}).KeyNames, -2), "1=bB");  // an octave lower: the same key's name
}

TEST(TypesetLineLoop, NoShownPartDrawsNothing) {
    auto song = Bars(2, 0);
    Pages pages;
    const TypesetResult r = RunTypesetter(Input(*song, LinesEvery(384, 384)), pages.hooks());
    EXPECT_FALSE(r.Drawn);
    EXPECT_EQ(r.RowsPerSystem, 0);
    EXPECT_TRUE(pages.byPage.empty());
}

// Events past the last line's end never print: the score prepared without them is laid out call
// for call, beat box for beat box, as the whole score is, also where a note or a hairpin runs over
// the end, a rest reaches from before it to a note after it, or a chord closes on it; its events
// are those of the whole score up to the end.
TEST(TypesetPreparation, EventsPastTheLastLineChangeNoGlyph) {
    struct Case {
        const char* name;
        std::function<void(doc::Song&)> add;
    } cases[] = {
        {"a note over the end", [](doc::Song& s) { AddNote(s, 1, 720, 96, 62, "长"); }},
        {"a rest up to a note after the end", [](doc::Song& s) { AddNote(s, 2, 800, 48, 64, "后"); }},
        {"a hairpin over the end", [](doc::Song& s) { AddNote(s, 1, 700, 200, 5, "<"); }},
        {"a chord closing on the end",
         [](doc::Song& s) {
             AddNote(s, 2, 720, 0, 5, "{");
             AddNote(s, 2, 720, 48, 65);
             AddNote(s, 2, 720, 48, 69);
             AddNote(s, 2, 768, 0, 5, "}");
         }},
        {"bars of notes after the end",
         [](doc::Song& s) {
             for (int32_t t = 768; t < 1536; t += 24) AddNote(s, 1, t, 24, 60 + t / 24 % 12, "啦");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto song = Bars(4, 2);
        for (int32_t t = 0; t < 720; t += 48) AddNote(*song, 1, t, 48, 60 + t / 48 % 7, "春");
        for (int32_t t = 0; t < 720; t += 96) AddNote(*song, 2, t, 96, 55);
        c.add(*song);
        const LineTable lines = LinesEvery(384, 768);
        const TypesetInput in = Input(*song, lines);
        const PreparedScore whole = PrepareScore(*song, lines), printed = PrepareScore(*song, lines, true, nullptr, true);
        ASSERT_EQ(whole.Rows.size(), printed.Rows.size());
        for (size_t w = 0; w < whole.Rows.size(); ++w) {
            const std::vector<EventItem> all = PartEventItems(*song, whole.RowParts[w], lines);
            const std::vector<EventItem> upToEnd = PartEventItems(*song, whole.RowParts[w], lines, 768);
            ASSERT_LE(upToEnd.size(), all.size());
            EXPECT_EQ(ItemsText(upToEnd), ItemsText({all.begin(), all.begin() + ptrdiff_t(upToEnd.size())}));
            for (size_t k = upToEnd.size(); k < all.size(); ++k) EXPECT_GT(all[k].Start, 768) << k;
            EXPECT_EQ(printed.Rows[w].size(), upToEnd.size() + 2);
        }
        Pages a, b;
        const TypesetResult ra = LayOutScore(in, whole, a.hooks()), rb = LayOutScore(in, printed, b.hooks());
        ASSERT_EQ(a.byPage.size(), b.byPage.size());
        for (auto& [k, page] : a.byPage) EXPECT_EQ(page.Log(), b.byPage[k].Log()) << k;
        EXPECT_EQ(ra.ScoreEndX, rb.ScoreEndX);
        ASSERT_EQ(ra.BeatBoxes.size(), rb.BeatBoxes.size());
        for (size_t v = 0; v < ra.BeatBoxes.size(); ++v) EXPECT_EQ(ra.BeatBoxes[v].X, rb.BeatBoxes[v].X) << v;
    }
}

// A note's print end is found alike whether the part's notes come in start order or not.
TEST(TypesetPreparation, PrintEndsDoNotHangOnTheNotesOrder) {
    auto song = Bars(4);
    const struct {
        int32_t start;
        int length, pitch;
    } notes[] = {{0, 48, 60}, {48, 96, 62}, {96, 48, 64}, {96, 24, 67}, {151, 41, 65}, {191, 12, 60},
                 {240, 0, 5},  {240, 48, 1}, {288, 600, 62}, {700, 24, 64}};
    for (const auto& n : notes) AddNote(*song, 1, n.start, n.length, n.pitch);
    for (auto it = std::rbegin(notes); it != std::rend(notes); ++it) AddNote(*song, 2, it->start, it->length, it->pitch);
    const std::vector<int32_t> ordered = NotePrintEnds(*song, 1), reversed = NotePrintEnds(*song, 2);
    ASSERT_EQ(ordered.size(), std::size(notes));
    for (size_t i = 0; i < ordered.size(); ++i) EXPECT_EQ(ordered[i], reversed[ordered.size() - 1 - i]) << i;
    EXPECT_EQ(ordered[1], 96);   // held under the notes after it: up to the next start
    EXPECT_EQ(ordered[2], 144);  // a chord's notes keep their own ends
    EXPECT_EQ(ordered[8], 700);
    EXPECT_EQ(ordered[9], 724);  // past the song's end too, where no note starts after it
}

// The grid made from each part's own ticks is the grid of those parts, up to a horizon as well.
TEST(TypesetPreparation, TheGridOfThePartsTicksIsTheScoresGrid) {
    auto song = Bars(4, 3);
    AddNote(*song, 1, 10, 7, 60);
    AddNote(*song, 1, 100, 80, 62);
    AddNote(*song, 2, 0, 17, 64);
    AddNote(*song, 2, 500, 400, 65);  // past the song's end
    AddNote(*song, 3, -5, 20, 67);    // before its start
    AddNote(*song, 3, 300, 5, 3, "text");
    for (int32_t horizon : {std::numeric_limits<int32_t>::max(), int32_t(400), int32_t(100)}) {
        SCOPED_TRACE(horizon);
        std::vector<std::vector<int32_t>> parts;
        for (int part : {1, 2, 3}) parts.push_back(PartTicksOf(*song, part, RowNotesOf(*song, part), horizon));
        EXPECT_TRUE(std::is_sorted(parts[0].begin(), parts[0].end()));
        EXPECT_EQ(TickGridFrom(*song, {&parts[0], &parts[1], &parts[2]}), TickGridOf(*song, {1, 2, 3}, horizon));
    }
}

// The rows prepared again after a change of a note, of its lyric or of the lines follow it.
TEST(TypesetPreparation, RowsPreparedAgainFollowEveryChange) {
    auto song = Bars(4, 2);
    for (int32_t t = 0; t < 768; t += 48) AddNote(*song, 1, t, 48, 60, "春");
    for (int32_t t = 0; t < 768; t += 96) AddNote(*song, 2, t, 96, 55, "风");
    LineTable lines = LinesEvery(384, 768);
    const auto fresh = [&] {
        PreparedScore s;
        for (int part : {1, 2}) s.Rows.push_back(RowEventsOf(*song, part, PartEventItems(*song, part, lines)));
        return s;
    };
    const auto same = [&](const char* what) {
        SCOPED_TRACE(what);
        const PreparedScore kept = PrepareScore(*song, lines), made = fresh();
        ASSERT_EQ(kept.Rows.size(), made.Rows.size());
        for (size_t w = 0; w < kept.Rows.size(); ++w) {
            ASSERT_EQ(kept.Rows[w].size(), made.Rows[w].size());
            for (size_t k = 0; k < kept.Rows[w].size(); ++k) {
                const doc::NoteRecord &a = kept.Rows[w][k], &b = made.Rows[w][k];
                EXPECT_TRUE(a.Start == b.Start && a.Length == b.Length && a.Pitch == b.Pitch && a.Lyric == b.Lyric &&
                            a.Selected == b.Selected)
                    << w << " " << k;
            }
        }
    };
    same("first");
    same("again");
    song->Notes[1][3].Pitch = 62;
    same("a pitch");
    song->Notes[2][1].Lyric = "雨";
    same("a lyric");
    song->Notes[1][4].Selected = -1;
    same("a selection");
    AddNote(*song, 2, 760, 4, 5, "<");
    same("a note added");
    lines = LinesEvery(192, 768);
    same("the lines");
}
