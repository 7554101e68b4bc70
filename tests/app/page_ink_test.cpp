// Dense songs typeset at the default page settings, checked from the ink of the real fonts: no two
// glyphs of different notes or marks touch, and every octave dot under a digit keeps a clear pixel
// row above the syllable under it.
#include "app/form1_fixture.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStaticText>
#include <map>

#include "app/startup.h"
#include "document/midifile.h"
#include "document/songcodes.h"
#include "platform/surface.h"
#include "platform/vbtext.h"
#include "support/songs.h"
#include "typeset/typesetter.h"

using namespace app;

namespace {

struct Glyph {
    QString text, font;
    QRect ink;  // page pixels holding ink, empty for a blank
};

// The pixels a text printed with its box's top-left corner at the origin inks (alpha ≥ 64).
QRect InkAtOrigin(const QString& text, const QString& font, double size, bool bold, bool italic) {
    static std::map<QString, QRect> cache;
    const QString key = text + '\x1f' + font + '\x1f' + QString::number(size) + (bold ? "b" : "") + (italic ? "i" : "");
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    const QFont f = vb::ScreenFont(font, size, bold, italic);
    QImage img(600, 200, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setFont(f);
        p.setPen(Qt::black);
        QStaticText st(text);
        st.setTextFormat(Qt::PlainText);
        p.drawStaticText(QPointF(100, 50), st);
    }
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) >= 64) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    const QRect r = x1 < 0 ? QRect() : QRect(QPoint(x0 - 100, y0 - 50), QPoint(x1 - 100, y1 - 50));
    cache[key] = r;
    return r;
}

// The glyphs of one page in the order printed: every print but the pieces of lines, arcs and
// brackets, which join by design, and blanks; or, with `arcs`, only the pieces of arcs. Pieces named
// in `kept` are kept.
std::vector<Glyph> PageGlyphs(const vb::RecordingSurface& s, bool arcs = false, const QString& kept = QString()) {
    static const QRegularExpression re(R"re(^Print (\S+),(\S+) "(.*)";? font=(\S+) (\S+)( bold)?( italic)?$)re");
    static const QString pieces = "cWXZYHInoMzvuwxhij|ab ";
    std::vector<Glyph> out;
    for (const QString& line : s.Log()) {
        const auto m = re.match(line);
        if (!m.hasMatch()) continue;
        const QString text = m.captured(3), font = m.captured(4);
        if (text.trimmed().isEmpty()) continue;
        const bool arc = font == "Qelto" && text.size() == 1 && QString("WXYZ").contains(text);
        if (arcs != arc && !(arcs && font == "Qelto" && kept.contains(text))) continue;
        if (!arc && font == "Qelto" && text.size() == 1 && pieces.contains(text) && !kept.contains(text)) continue;
        const QRect ink = InkAtOrigin(text, font, m.captured(5).toDouble(), !m.captured(6).isEmpty(), !m.captured(7).isEmpty());
        if (ink.isNull()) continue;
        const int x = int(vb::Round(m.captured(1).toDouble())), y = int(vb::Round(m.captured(2).toDouble()));
        out.push_back({text, font, ink.translated(x, y)});
    }
    return out;
}

// The arc of every arc piece and tuplet figure "M" of a page: 0 for ties and slurs, 1, 2, ... for
// the tuplet arcs, each printed as "X"s, "W", "Y", "Z"s, then its figure.
std::vector<std::pair<Glyph, int>> PageArcs(const vb::RecordingSurface& s) {
    std::vector<std::pair<Glyph, int>> arcs;
    for (const Glyph& g : PageGlyphs(s, true, "M")) arcs.push_back({g, 0});
    int tuplets = 0;
    for (size_t i = 0; i < arcs.size(); ++i) {
        if (arcs[i].first.text != "M") continue;
        arcs[i].second = ++tuplets;
        size_t k = i;  // back from the figure: its "Z"s, one "Y", one "W", its "X"s
        for (const auto& [piece, many] : {std::pair{"Z", true}, {"Y", false}, {"W", false}, {"X", true}})
            for (int n = 0; k > 0 && arcs[k - 1].first.text == piece && (many || n == 0); ++n) arcs[--k].second = tuplets;
    }
    return arcs;
}

// A recording page that advances the pen by the fonts' own widths, as a page does: a dot printed
// after its digit stands where the page shows it.
struct InkSurface : vb::RecordingSurface {
    double TextWidth(const QString& text) const override {
        return QFontMetrics(vb::ScreenFont(FontName(), FontSize(), FontBold(), FontItalic())).horizontalAdvance(text);
    }
};

// The line breaks of the page setup are the plain ones, but for a last line half as long as the
// one before or shorter: it shares that line's bars (joined to it, or parted nearer the middle).
void ExpectPlainLines(const typeset::LineTable& laid, const typeset::LineTable& plain, const char* name) {
    const std::vector<int32_t>& p = plain.Starts;
    const size_t n = p.size();
    if (n < 4 || 2 * (p[n - 1] - p[n - 2]) > p[n - 2] - p[n - 3]) {
        EXPECT_EQ(laid.Starts, p) << name;
        return;
    }
    ASSERT_GE(laid.Starts.size(), n - 1) << name;
    EXPECT_EQ(std::vector<int32_t>(laid.Starts.begin(), laid.Starts.begin() + ptrdiff_t(n - 2)),
              std::vector<int32_t>(p.begin(), p.end() - 2)) << name;
    EXPECT_LE(laid.Starts.size(), n) << name;
    EXPECT_EQ(laid.Starts.back(), p.back()) << name;
}

// A straight line of a page as the pixels it inks (its last pixel left out).
struct Stroke {
    QPointF a, b;
    std::vector<QPoint> pixels;
};
std::vector<Stroke> PageStrokes(const vb::RecordingSurface& s) {
    static const QRegularExpression re(R"(^Line (\S+),(\S+)-(\S+),(\S+) )");
    std::vector<Stroke> out;
    for (const QString& l : s.Log()) {
        const auto m = re.match(l);
        if (!m.hasMatch()) continue;
        Stroke k{{m.captured(1).toDouble(), m.captured(2).toDouble()}, {m.captured(3).toDouble(), m.captured(4).toDouble()}, {}};
        const QPointF d = k.b - k.a;
        const int n = std::max(1, int(std::ceil(std::max(std::abs(d.x()), std::abs(d.y())))));
        for (int i = 0; i < n; ++i) k.pixels.push_back((k.a + d * double(i) / n).toPoint());
        out.push_back(std::move(k));
    }
    return out;
}

// Where the ink of different notes or marks meets on a page: glyphs on glyphs (bar lines, the
// bracket, the closing mark, repeat signs, ornament arcs and tuplet figures included), arcs within a
// pixel of texts, tuplet arcs on other arcs, and lines (hairpins, bracket lines and hooks) on glyphs,
// arcs and the lines of other marks. Pieces of one mark join by design.
QStringList Clashes(const vb::RecordingSurface& s) {
    QStringList out;
    const auto at = [](const QRect& r) { return QString("%1,%2").arg(r.x()).arg(r.y()); };
    const auto joined = [](const Glyph& a, const Glyph& b) {
        const auto both = [&](const char* set) {
            return a.font == "Qelto" && b.font == "Qelto" && QString(set).contains(a.text) && QString(set).contains(b.text);
        };
        if (both("|uvwzhij") || both("_c") || both("HI") || both("no")) return true;
        // An ornament's small digits under its underlines.
        const auto small = [](const Glyph& g) { return g.font == "黑体" && g.ink.height() < 14; };
        if ((a.text == "c" && small(b)) || (b.text == "c" && small(a))) return true;
        return (a.text == "M" && b.font == "宋体") || (b.text == "M" && a.font == "宋体");
    };
    const std::vector<Glyph> glyphs = PageGlyphs(s, false, "|uvwzxMhijnoHIc");
    for (size_t i = 0; i < glyphs.size(); ++i)
        for (size_t j = i + 1; j < glyphs.size(); ++j)
            if (!joined(glyphs[i], glyphs[j]) && glyphs[i].ink.intersects(glyphs[j].ink))
                out << QString("\"%1\" %2 on \"%3\" %4").arg(glyphs[i].text, at(glyphs[i].ink), glyphs[j].text, at(glyphs[j].ink));
    const std::vector<std::pair<Glyph, int>> arcs = PageArcs(s);
    const std::vector<Glyph> texts = PageGlyphs(s);
    for (size_t i = 0; i < arcs.size(); ++i) {
        const Glyph& a = arcs[i].first;
        for (const Glyph& b : texts)
            if (b.text != "M" && a.ink.adjusted(-1, -1, 1, 1).intersects(b.ink))
                out << QString("arc \"%1\" %2 on \"%3\" %4").arg(a.text, at(a.ink), b.text, at(b.ink));
        // A tie over a line's start or end keeps clear of the bracket, the bar lines and the closing mark.
        for (const Glyph& b : glyphs)
            if (b.font == "Qelto" && QString("uvwz|x").contains(b.text) && a.ink.intersects(b.ink))
                out << QString("arc \"%1\" %2 on \"%3\" %4").arg(a.text, at(a.ink), b.text, at(b.ink));
        for (size_t j = i + 1; j < arcs.size(); ++j)
            if (arcs[j].second != arcs[i].second && (arcs[i].second > 0 || arcs[j].second > 0) &&
                a.ink.intersects(arcs[j].first.ink))
                out << QString("arc \"%1\" %2 on arc \"%3\" %4").arg(a.text, at(a.ink), arcs[j].first.text, at(arcs[j].first.ink));
    }
    // The lines of one mark meet at their ends.
    const std::vector<Stroke> strokes = PageStrokes(s);
    std::vector<int> mark(strokes.size());
    for (size_t i = 0; i < strokes.size(); ++i) mark[i] = int(i);
    const auto near = [](QPointF p, QPointF q) { return (p - q).manhattanLength() < 1; };
    for (size_t i = 0; i < strokes.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (near(strokes[i].a, strokes[j].a) || near(strokes[i].a, strokes[j].b) || near(strokes[i].b, strokes[j].a) ||
                near(strokes[i].b, strokes[j].b))
                for (int& m : mark)
                    if (m == mark[i]) m = mark[j];
    for (size_t i = 0; i < strokes.size(); ++i) {
        const Stroke& k = strokes[i];
        const QString line = QString("line %1,%2-%3,%4").arg(k.a.x()).arg(k.a.y()).arg(k.b.x()).arg(k.b.y());
        const auto hits = [&](const QRect& ink) {
            return std::any_of(k.pixels.begin(), k.pixels.end(), [&](QPoint p) { return ink.contains(p); });
        };
        for (const Glyph& g : glyphs)
            if (hits(g.ink)) out << line + QString(" on \"%1\" %2").arg(g.text, at(g.ink));
        for (const auto& [arc, n] : arcs)
            if (hits(arc.ink)) out << line + QString(" on arc \"%1\" %2").arg(arc.text, at(arc.ink));
        for (size_t j = 0; j < i; ++j)
            if (mark[j] != mark[i])
                for (QPoint p : strokes[j].pixels)
                    if (hits(QRect(p, QSize(1, 1)))) {
                        out << line + " on another line";
                        break;
                    }
    }
    return out;
}

class PageInkTest : public Form1Test {
public:
    void add(int part, int32_t start, int length, int pitch, const QString& text = QString()) {
        doc::Song& s = *form->song;
        doc::NoteRecord& n = s.Notes[part][s.Parts[part].NoteCount++];
        n.Start = start, n.Length = int16_t(length), n.Pitch = uint8_t(pitch), n.Lyric = text;
    }
    // Eight parts shown, each with a name, and no notes yet.
    void eightParts(doc::Song& s) {
        s.PartCount = 8;
        for (int p = 1; p <= 8; ++p) {
            s.Parts[p].NoteCount = 0;
            s.Parts[p].ShowInScore = 1;
            s.Parts[p].StripTop = int16_t(p * 100);
            s.Parts[p].Name = QString("声部%1").arg(p);
        }
        form->ShowPartNames();
    }
    // The pages as the typesetter draws them; with `finish`, with their brackets, measure numbers,
    // time signatures and closing mark.
    std::map<int, InkSurface> typesetPages(bool finish = false, typeset::TypesetResult* result = nullptr) {
        Form1& f = *form;
        f.song->NeedsRetypeset = -1;
        EXPECT_TRUE(f.RunPageSetup(true));
        std::map<int, InkSurface> pages;
        typeset::TypesetHooks hooks;
        hooks.Page = [&pages](int k) -> vb::Surface* { return &pages[k]; };
        const typeset::TypesetInput in = f.TypesetValues();
        const typeset::TypesetResult r = typeset::RunTypesetter(in, hooks);
        if (finish) typeset::FinishPages(in, r, hooks.Page);
        if (result) *result = r;
        return pages;
    }
};

}  // namespace

TEST_F(PageInkTest, DenseSongsPrintNoGlyphOverAnotherAndLowDotsClearTheSyllables) {
    app::installFonts(PROGRAM_DIR);
    struct Case {
        const char* name;
        std::function<void(PageInkTest&, doc::Song&)> fill;
        bool crowded = false;  // lines of the plain breaking cannot hold its glyphs apart at their natural spacing
    };
    const Case cases[] = {
        {"quarters two octaves down, eighths one down, with accidentals",
         [](PageInkTest& t, doc::Song& s) {
             for (int p = 1; p <= s.PartCount; ++p) {
                 s.Parts[p].NoteCount = 0;
                 int32_t at = 0;
                 for (int k = 0; k < 48; ++k) {
                     const bool quarter = k % 3 == 0;
                     t.add(p, at, quarter ? 48 : 24, quarter ? 36 + k % 12 : 54 + k % 6, k % 2 ? "啊" : "都");
                     at += quarter ? 48 : 24;
                 }
             }
         }},
        {"dotted quarters and eighths an octave up and down",
         [](PageInkTest& t, doc::Song& s) {
             for (int p = 1; p <= s.PartCount; ++p) {
                 s.Parts[p].NoteCount = 0;
                 int32_t at = 0;
                 for (int k = 0; k < 24; ++k) {
                     const int len = k % 2 ? 24 : 72;
                     t.add(p, at, len, k % 3 ? 50 + k % 5 : 85 + k % 4, "la");
                     at += len;
                 }
             }
         }},
        {"key, tempo and dynamic on one tick; expression and bracket label on another",
         [](PageInkTest& t, doc::Song& s) {
             s.KeyChangeLastIndex = 1, s.KeyChangeTicks[1] = 192, s.KeyChangeKeys[1] = 3;
             s.TempoLastIndex = 1, s.TempoChangeTicks[1] = 192, s.TempoChangeBpm[1] = 120;
             for (int p = 1; p <= s.PartCount; ++p) {
                 s.Parts[p].NoteCount = 0;
                 for (int k = 0; k < 16; ++k) t.add(p, k * 48, 48, 55 + k % 12, "啦");
             }
             t.add(1, 192, 0, doc::kDynamics, "6");
             t.add(1, 384, 0, doc::kExpression, "渐慢");
             t.add(1, 384, 192, doc::kSpecialSymbol, "V1.");
         }},
        {"eight parts of sixteenths with a syllable on every note, some with accidentals",
         [](PageInkTest& t, doc::Song& s) {
             t.eightParts(s);
             for (int p = 1; p <= 8; ++p)
                 for (int k = 0; k < 128; ++k) t.add(p, k * 12, 12, 58 + (k * 5 + p) % 14, k % 3 ? "啦" : "la");
         },
         true},
        {"two octaves down under sixteenths and eighths, with syllables",
         [](PageInkTest& t, doc::Song& s) {
             for (int p = 1; p <= s.PartCount; ++p) {
                 s.Parts[p].NoteCount = 0;
                 int32_t at = 0;
                 for (int k = 0; k < 96; ++k) {
                     const int len = k % 4 == 3 ? 24 : 12;
                     t.add(p, at, len, 36 + (k * 7) % 12, k % 2 ? "都" : "啊");
                     at += len;
                 }
             }
         },
         true},
        {"ties and triplets over notes one and two octaves up, with a dynamic",
         [](PageInkTest& t, doc::Song& s) {
             for (int p = 1; p <= s.PartCount; ++p) {
                 s.Parts[p].NoteCount = 0;
                 for (int k = 0; k < 8; ++k) {
                     const int32_t at = k * 192;
                     t.add(p, at, 72, 84 + k % 12, "长");  // a dotted quarter: two cells tied
                     t.add(p, at + 72, 24, 86, "啊");
                     for (int j = 0; j < 3; ++j) t.add(p, at + 96 + j * 16, 16, j == 2 ? 50 : 74 + j, "三");
                     t.add(p, at + 144, 48, 96, "高");
                 }
             }
             t.add(1, 192, 0, doc::kDynamics, "6");  // the accidentals get room of their own in the plain lines
         }},
    };
    int dotsUnderArcs = 0;
    for (const Case& c : cases) {
        form.reset();
        start();
        doc::Song& s = *form->song;
        c.fill(*this, s);
        form->RebuildTimeline();
        const auto pages = typesetPages();
        ASSERT_FALSE(pages.empty()) << c.name;
        const typeset::LineTable plain = typeset::ComputePageSetup(form->PanelValues(), s).Lines;
        if (c.crowded)
            EXPECT_GT(form->Lines.LastSystem, plain.LastSystem) << c.name;
        else
            ExpectPlainLines(form->Lines, plain, c.name);
        int dots = 0;
        for (const auto& [page, surface] : pages) {
            const std::vector<Glyph> glyphs = PageGlyphs(surface);
            // A dot under an arc keeps a white row below the arc's ink.
            for (const Glyph& arc : PageGlyphs(surface, true))
                for (const Glyph& dot : glyphs) {
                    if (dot.text != "l" || dot.font != "Qelto") continue;
                    if (arc.ink.right() < dot.ink.left() || arc.ink.left() > dot.ink.right()) continue;
                    if (arc.ink.bottom() > dot.ink.bottom() || arc.ink.bottom() < dot.ink.top() - 12) continue;
                    ++dotsUnderArcs;
                    EXPECT_GE(dot.ink.top() - arc.ink.bottom() - 1, 1)
                        << c.name << ": page " << page << " dot at " << dot.ink.x() << "," << dot.ink.y() << " under \""
                        << arc.text.toStdString() << "\" at " << arc.ink.x() << "," << arc.ink.y();
                }
            for (const QString& f : Clashes(surface)) ADD_FAILURE() << c.name << ": page " << page << " " << f.toStdString();
            for (const Glyph& a : glyphs) {
                if (a.text != "l" || a.font != "Qelto") continue;
                for (const Glyph& lyric : glyphs) {
                    if (lyric.font != "宋体" || lyric.ink.right() < a.ink.left() || lyric.ink.left() > a.ink.right()) continue;
                    if (lyric.ink.top() < a.ink.top() || lyric.ink.top() > a.ink.bottom() + 12) continue;
                    ++dots;
                    EXPECT_GE(lyric.ink.top() - a.ink.bottom() - 1, 2)
                        << c.name << ": page " << page << " dot at " << a.ink.x() << "," << a.ink.y() << " over \""
                        << lyric.text.toStdString() << "\"";
                }
            }
        }
        EXPECT_GT(dots, 0) << c.name;  // the song has low dots over syllables
    }
    EXPECT_GT(dotsUnderArcs, 0);
}

// The sample song fits its lines as the plain breaking gives them: its pages do not change.
TEST_F(PageInkTest, TheSampleSongKeepsItsLineBreaks) {
    app::installFonts(PROGRAM_DIR);
    Form1& f = start();
    dialogs.msgBoxAnswers.push_back(vb::vbNo);
    dialogs.fileAnswers.push_back(QString::fromUtf8(PROGRAM_DIR "/示范文件/晚风.brc"));
    f.Command2_Click(kOpenButton);
    ASSERT_GT(f.song->SongLength, 0);
    ASSERT_TRUE(f.RunPageSetup(true));
    const typeset::PageSetupResult plain = typeset::ComputePageSetup(f.PanelValues(), *f.song);
    EXPECT_EQ(f.Lines.Starts, plain.Lines.Starts);
    EXPECT_EQ(f.Page.LastPage, plain.Geometry.LastPage);
    EXPECT_GT(f.Lines.LastSystem, 0);
    // Its systems stand in the plain slots of their pages.
    const typeset::PageGeometry& g = f.Page;
    ASSERT_EQ(f.PlannedSystems.size(), size_t(f.Lines.LastSystem + 1));
    for (size_t k = 0; k < f.PlannedSystems.size(); ++k) {
        const typeset::SystemPlace& p = f.PlannedSystems[k];
        const int page = k < size_t(g.FirstPageSystems) ? 0 : 1 + int(k - g.FirstPageSystems) / g.SystemsPerPage;
        const int slot = page == 0 ? int(k) : int(k - g.FirstPageSystems) % g.SystemsPerPage;
        EXPECT_EQ(p.Page, page) << k;
        EXPECT_DOUBLE_EQ(p.Top, page == 0 ? slot * (g.SystemHeight + g.FirstPageSystemGap) + g.FirstPageTopOffset + g.TopMargin
                                          : slot * (g.SystemHeight + g.SystemGap) + g.TopMargin) << k;
        EXPECT_TRUE(p.RowShift.empty()) << k;
    }
}

// A three-part line with a 2/4 bar, a tempo change between cells, notes off the beat grid and a
// bracket line ending at a line's end.
TEST_F(PageInkTest, NothingIsDrawnPastTheSystemsRightEnd) {
    app::installFonts(PROGRAM_DIR);
    start();
    doc::Song& s = *form->song;
    s.TimeSigLastIndex = 2;
    s.TimeSigTicks[1] = 576, s.TimeSigCodes[1] = doc::TimeSigTextToCode("2/4");
    s.TimeSigTicks[2] = 672, s.TimeSigCodes[2] = doc::TimeSigTextToCode("4/4");
    s.TempoLastIndex = 1, s.TempoChangeTicks[1] = 710, s.TempoChangeBpm[1] = 90;
    for (int p = 1; p <= s.PartCount; ++p) { s.Parts[p].NoteCount = 0; s.Parts[p].ShowInScore = p <= 3; }
    for (int p = 1; p <= 3; ++p) {
        int32_t at = 0;
        while (at < 700) { add(p, at, 48, 60 + p, "a"); at += 48; }
        add(p, at, 700 - at, 62, "x"); for (at = 700; at < 900; at += 12) add(p, at, 12, 50 + p, "b");
        add(p, 900, 96, 60, "c");
    }
    add(1, 480, 400, doc::kSpecialSymbol, "V1.");
    form->RebuildTimeline();
    ASSERT_TRUE(form->RunPageSetup(true));
    const int32_t firstEnd = form->Lines.Starts[1];  // a bracket line ending right at the first line's end
    add(2, firstEnd - 192, 192, doc::kSpecialSymbol, "V2.");
    const auto pages = typesetPages();
    const int right = form->Page.LeftMargin + form->Page.PrintableWidth;
    static const QRegularExpression line(R"(^Line (\S+),\S+-(\S+),)");
    int tempo = 0;
    for (const auto& [page, surface] : pages) {
        for (const Glyph& g : PageGlyphs(surface)) {
            EXPECT_LE(g.ink.right(), right) << page << " \"" << g.text.toStdString() << "\" at " << g.ink.x();
            tempo += g.text == "q";
        }
        for (const QString& l : surface.Log()) {
            const auto m = line.match(l);
            if (m.hasMatch()) { EXPECT_LE(std::max(m.captured(1).toDouble(), m.captured(2).toDouble()), right) << l.toStdString(); }
        }
    }
    EXPECT_EQ(tempo, 1);
}

namespace {

// Four named parts of `bars` bars of quarters and eighths with a syllable on each, the bass two
// octaves down; the song as long as its notes.
void FourParts(PageInkTest& t, doc::Song& s, int bars) {
    s.PartCount = 4;
    for (int p = 1; p <= 8; ++p) {
        s.Parts[p].NoteCount = 0;
        s.Parts[p].ShowInScore = p <= 4;
        s.Parts[p].StripTop = int16_t(p * 100);
    }
    const char* names[] = {"女高", "女低", "男高", "男低"};
    const int base[] = {72, 60, 60, 36};
    const int scale[] = {0, 2, 4, 5, 7, 9, 11, 12, 14};  // no accidentals
    for (int p = 1; p <= 4; ++p) {
        s.Parts[p].Name = names[p - 1];
        int32_t at = 0;
        for (int k = 0; at < bars * 192; ++k) {
            const int len = k % 3 == 2 ? 24 : 48;
            t.add(p, at, len, base[p - 1] + scale[(k * 5) % 9], k % 2 ? "六" : "山");
            at += len;
        }
    }
    s.SongSeconds = bars * 4 * 60.0 / s.TempoChangeBpm[0];
}

// Key, tempo (unchanged, so the song keeps its length), dynamic and expression on one tick of the
// top part.
void NewSection(PageInkTest& t, doc::Song& s, int32_t tick) {
    const int k = ++s.KeyChangeLastIndex;
    s.KeyChangeTicks[k] = tick, s.KeyChangeKeys[k] = 3;
    const int m = ++s.TempoLastIndex;
    s.TempoChangeTicks[m] = tick, s.TempoChangeBpm[m] = s.TempoChangeBpm[0];
    t.add(1, tick, 0, doc::kDynamics, "1");
    t.add(1, tick, 0, doc::kExpression, "安静地");
}

// A chord of three notes in `part` from `tick` up to `close`, where its bracket closes: the part's
// notes in that time give way to it.
void Chord(PageInkTest& t, doc::Song& s, int part, int32_t tick, int32_t close, int pitch) {
    doc::PartRecord& p = s.Parts[part];
    int kept = 0;
    for (int i = 0; i < p.NoteCount; ++i) {
        doc::NoteRecord& n = s.Notes[part][i];
        if (n.Start < tick && n.Start + n.Length > tick) n.Length = int16_t(tick - n.Start);
        if (n.Start < tick || n.Start >= close) s.Notes[part][kept++] = n;
    }
    p.NoteCount = int16_t(kept);
    t.add(part, tick, 0, doc::kSpecialSymbol, "{");
    for (int k = 0; k < 3; ++k) t.add(part, tick, close - tick, pitch + 4 * k - (k == 2), k == 0 ? "阿" : "");
    t.add(part, close, 0, doc::kSpecialSymbol, "}");
}

}  // namespace

// New sections and chords typeset at the default page settings: the marks of a system and the
// notes of a chord get the room they need instead of printing into the rows, the system above, the
// title block or off the paper.
TEST_F(PageInkTest, StackedMarksAndChordsMakeRoom) {
    app::installFonts(PROGRAM_DIR);
    struct Case {
        const char* name;
        // Adds the marks, given the plain line starts and the systems of the first page.
        std::function<void(PageInkTest&, doc::Song&, const std::vector<int32_t>&, int)> marks;
        int texts = 5;           // texts of the marks (the song's key stands in the title block)
        bool chordRows = false;  // rows holding chords stand further apart
    };
    const Case cases[] = {
        {"a new section at tick 0, under the title block",
         [](PageInkTest& t, doc::Song& s, const std::vector<int32_t>&, int) { NewSection(t, s, 0); }, 4},
        {"a new section at a middle system of the first page",
         [](PageInkTest& t, doc::Song& s, const std::vector<int32_t>& starts, int) { NewSection(t, s, starts[1]); }},
        {"a new section at the second page's first system",
         [](PageInkTest& t, doc::Song& s, const std::vector<int32_t>& starts, int first) {
             NewSection(t, s, starts[size_t(first)]);
         }},
        {"chords closed on the next line's first tick, in the top and a middle part",
         [](PageInkTest& t, doc::Song& s, const std::vector<int32_t>& starts, int) {
             for (size_t k = 1; k + 1 < starts.size(); ++k) {
                 Chord(t, s, 1, starts[k] - 96, starts[k], 72);
                 Chord(t, s, 3, starts[k] - 48, starts[k], 53);
             }
         },
         0, true},
    };
    for (const Case& c : cases) {
        form.reset();
        start();
        doc::Song& s = *form->song;
        FourParts(*this, s, 40);
        form->ShowPartNames();
        form->RebuildTimeline();
        ASSERT_TRUE(form->RunPageSetup(true));
        const std::vector<int32_t> starts = form->Lines.Starts;
        const std::vector<typeset::SystemPlace> plain = form->PlannedSystems;
        c.marks(*this, s, starts, form->Page.FirstPageSystems);
        form->RebuildTimeline();
        typeset::TypesetResult r;
        const auto pages = typesetPages(false, &r);
        ASSERT_EQ(form->Lines.Starts, starts) << c.name;  // the marks stand where they were put
        ASSERT_EQ(r.Systems.size(), starts.size() - 1) << c.name;
        const typeset::PageGeometry& g = form->Page;
        // Systems that make room stand lower than before; rows holding chords stand apart.
        EXPECT_NE(r.Systems, plain) << c.name;
        bool rowsApart = false;
        for (const typeset::SystemPlace& p : r.Systems) rowsApart |= !p.RowShift.empty();
        EXPECT_EQ(rowsApart, c.chordRows) << c.name;

        const std::vector<QRectF> title = form->TypesetValues().TitleInk;
        QRectF titleBlock;
        for (const QRectF& ink : title) titleBlock |= ink;
        const QRect paper(0, 0, g.PaperWidth, g.PaperHeight);
        const int pitch = g.PartRowHeight + g.PartRowGap;
        int marks = 0, lowDots = 0;
        for (const auto& [page, surface] : pages) {
            const std::vector<Glyph> glyphs = PageGlyphs(surface);
            for (const QString& f : Clashes(surface)) ADD_FAILURE() << c.name << ": page " << page << " " << f.toStdString();
            for (size_t i = 0; i < glyphs.size(); ++i) {
                const Glyph& a = glyphs[i];
                EXPECT_TRUE(paper.contains(a.ink)) << c.name << ": page " << page << " \"" << a.text.toStdString() << "\"";
                EXPECT_GE(a.ink.top(), g.TopMargin / 2) << c.name << ": page " << page << " \"" << a.text.toStdString() << "\"";
                EXPECT_LE(a.ink.bottom(), g.TopMargin + g.PrintableHeight) << c.name << ": page " << page;
                if (page == 0) { EXPECT_FALSE(a.ink.intersects(titleBlock.toAlignedRect())) << c.name << " \"" << a.text.toStdString() << "\""; }
                // An octave dot under a digit keeps two white rows from it and from the syllable
                // under it.
                if (a.text == "l" && a.font == "Qelto")
                    for (const Glyph& b : glyphs) {
                        if (b.ink.right() < a.ink.left() || b.ink.left() > a.ink.right() || b.text == "l") continue;
                        const bool digitAbove = b.font == "黑体" && b.ink.bottom() < a.ink.top() && b.ink.bottom() > a.ink.top() - 6;
                        const bool syllableUnder = b.font == "宋体" && b.ink.top() > a.ink.bottom() && b.ink.top() < a.ink.bottom() + 8;
                        if (digitAbove) { EXPECT_GE(a.ink.top() - b.ink.bottom() - 1, 2) << c.name << ": dot at " << a.ink.y(); }
                        if (syllableUnder) { EXPECT_GE(b.ink.top() - a.ink.bottom() - 1, 2) << c.name << ": dot at " << a.ink.y(); }
                        lowDots += digitAbove || syllableUnder;
                    }
                // A mark above the top row never stands in the rows of a system, from the first
                // row's digits to the last row's syllables.
                const bool mark = a.text == "1=bE" || a.text == "q" || a.text.startsWith(" =") || a.text == "p" ||
                                  a.text == "安静地";
                if (!mark) continue;
                ++marks;
                for (const typeset::SystemPlace& p : r.Systems) {
                    if (p.Page != page) continue;
                    const int top = int(vb::Round(p.Top)) + form->TypesetValues().Style.DigitOffset();
                    const int bottom = int(vb::Round(p.Top)) + (g.RowsPerSystem - 1) * pitch + p.Shift(g.RowsPerSystem - 1) +
                                       g.PartRowHeight;
                    EXPECT_FALSE(a.ink.intersects(QRect(0, top, g.PaperWidth, bottom - top)))
                        << c.name << ": page " << page << " \"" << a.text.toStdString() << "\" at " << a.ink.y();
                }
            }
        }
        EXPECT_EQ(marks, c.texts) << c.name;
        EXPECT_GT(lowDots, 0) << c.name;
    }
}

// Songs that crowd a line sideways, typeset and finished at the default page settings: no glyph of
// a note or mark touches another (bar lines, the bracket, time signatures, measure numbers, tuplet
// figures and the closing mark included), no tuplet arc or figure touches a tie or another tuplet
// arc, nothing stands outside the printable width, and songs whose lines hold their glyphs keep the
// plain line breaks (a short last line shares the bars of the line before).
TEST_F(PageInkTest, NotesBarLinesAndBracketsKeepApartSideways) {
    struct Case {
        const char* name;
        std::function<void(PageInkTest&, doc::Song&)> fill;
        bool plainLines = true;  // the plain line breaks hold
        bool measureNumbers = false;
        int digitWhite = 0;  // the least white between two neighbouring digits of a row
    };
    const auto parts = [](doc::Song& s, int shown) {
        for (int p = 1; p <= s.PartCount; ++p) s.Parts[p].NoteCount = 0, s.Parts[p].ShowInScore = p <= shown;
    };
    const auto bars = [](doc::Song& s, int count) { s.SongSeconds = count * 192 * 1.25 / s.TempoChangeBpm[0]; };
    const Case cases[] = {
        {"a dense last bar of sixteenths with accidentals after quarters",
         [&](PageInkTest& t, doc::Song& s) {
             parts(s, 4);
             for (int p = 1; p <= 4; ++p) {
                 for (int k = 0; k < 44; ++k) t.add(p, k * 48, 48, 60 + (k + p) % 7, "啦");
                 for (int k = 0; k < 16; ++k) t.add(p, 11 * 192 + k * 12, 12, 61 + (k * 5 + p) % 12, "啊");
             }
             bars(s, 12);
         }},
        {"notes recorded off the grid: lengths 5, 20 and 37 from odd ticks",
         [&](PageInkTest& t, doc::Song& s) {
             parts(s, 3);
             const int start[] = {7, 29, 66, 71, 100, 120, 143, 190, 210, 247, 290, 300, 337, 389, 426, 470};
             const int length[] = {20, 37, 5, 20, 20, 20, 37, 20, 37, 41, 5, 37, 47, 37, 20, 5};
             for (int i = 0; i < 16; ++i) t.add(1, start[i], length[i], 60 + i * 5 % 12, "啦");
             for (int i = 0; i < 24; ++i) t.add(2, 5 + i * 20, 20, 55 + i * 3 % 12, "啊");
             for (int i = 0; i < 13; ++i) t.add(3, 3 + i * 37, 37, 50 + i * 7 % 12);
             bars(s, 3);
         },
         false, false, 4},
        {"the sample song with the first notes of two parts played again off the grid",
         [&](PageInkTest&, doc::Song&) {
             dialogs.msgBoxAnswers.push_back(vb::vbNo);
             dialogs.fileAnswers.push_back(QString::fromUtf8(PROGRAM_DIR "/示范文件/晚风.brc"));
             form->Command2_Click(kOpenButton);
             doc::Song& s = *form->song;
             testsongs::ReRecordOffTheGrid(s, 2, 16);
             // Texts above the rows where the tuplet arcs rise over the ties, and a new section.
             for (int32_t t = 0; t < 384; t += 48) {
                 add(1, t, 0, doc::kDynamics, "1");
                 if (t % 96 == 0) add(1, t, 0, doc::kExpression, "安静地");
             }
             NewSection(*this, s, 192);
         },
         false, false, 4},
        {"a sharp or flat on every bar's first note, a time signature at a line start, measure numbers",
         [&](PageInkTest& t, doc::Song& s) {
             parts(s, 3);
             for (int p = 1; p <= 3; ++p)
                 for (int k = 0; k < 64; ++k) t.add(p, k * 48, 48, k % 4 ? 62 + k % 4 : k % 8 ? 70 : 61 + p % 2 * 5, "啦");
             s.TimeSigLastIndex = 1, s.TimeSigTicks[1] = 576, s.TimeSigCodes[1] = doc::TimeSigTextToCode("4/4");
             bars(s, 16);
         },
         true, true},
        {"chords with accidentals closed on every bar line, some on the next line's first tick",
         [&](PageInkTest& t, doc::Song& s) {
             parts(s, 3);
             for (int p = 1; p <= 3; ++p)
                 for (int b = 0; b < 16; ++b) {
                     t.add(p, b * 192, 48, 62, "啦"), t.add(p, b * 192 + 48, 48, 64, "啦");
                     t.add(p, b * 192 + 96, 0, doc::kSpecialSymbol, "{");
                     for (int k = 0; k < 2; ++k) t.add(p, b * 192 + 96, 96, 61 + 4 * k + p % 2 * 5, k ? "" : "和");
                     t.add(p, (b + 1) * 192, 0, doc::kSpecialSymbol, "}");
                 }
             bars(s, 16);
         }},
        {"one row with measure numbers and a time signature at a line start, ties carried over lines",
         [&](PageInkTest& t, doc::Song& s) {
             parts(s, 1);
             for (int b = 0; b < 16; ++b) {
                 for (int k = 1; k < 3; ++k) t.add(1, b * 192 + k * 48, 48, 61 + k, "啦");
                 t.add(1, b * 192 + 144, 96, 66, "长");
             }
             s.TimeSigLastIndex = 1, s.TimeSigTicks[1] = 576, s.TimeSigCodes[1] = doc::TimeSigTextToCode("4/4");
             bars(s, 16);
         },
         true, true},
    };
    int tuplets = 0;
    for (const Case& c : cases) {
        form.reset();
        start();
        c.fill(*this, *form->song);
        doc::Song& s = *form->song;  // a song opened from a file replaces the one started with
        form->Check8[2].SetValue(c.measureNumbers ? 1 : 0);
        form->RebuildTimeline();
        const auto pages = typesetPages(true);
        ASSERT_FALSE(pages.empty()) << c.name;
        const typeset::PageSetupResult plain = typeset::ComputePageSetup(form->PanelValues(), s);
        if (c.plainLines) {
            ExpectPlainLines(form->Lines, plain.Lines, c.name);
            EXPECT_LE(form->Page.LastPage, plain.Geometry.LastPage) << c.name;
        }
        const int left = form->Page.LeftMargin, right = left + form->Page.PrintableWidth;
        int glyphs = 0;
        for (const auto& [page, surface] : pages) {
            // No glyph of a note or mark touches another (bar lines, the bracket, time signatures,
            // measure numbers, tuplet figures and the closing mark included); arcs keep clear of
            // the texts, of the bracket, the bar lines and the closing mark, and a tuplet arc of
            // the ties and of the other tuplet arcs.
            for (const QString& f : Clashes(surface)) ADD_FAILURE() << c.name << ": page " << page << " " << f.toStdString();
            const std::vector<Glyph> g = PageGlyphs(surface, false, "|uvwzxM");
            glyphs += int(g.size());
            for (const Glyph& a : g) {
                tuplets += a.text == "M";
                const bool measureNumber = a.font == "宋体" && a.text.trimmed().toInt() > 0;
                if (!measureNumber) {
                    EXPECT_TRUE(a.ink.left() >= left && a.ink.right() <= right)
                        << c.name << ": page " << page << " \"" << a.text.toStdString() << "\" at " << a.ink.x();
                }
                const auto digit = [](const Glyph& d) { return d.font == "黑体" && QString("01234567").contains(d.text); };
                if (!digit(a)) continue;
                int white = 1 << 20;  // to the next digit on the right in the row
                for (const Glyph& b : g)
                    if (digit(b) && b.ink.left() > a.ink.right() && b.ink.top() <= a.ink.bottom() && b.ink.bottom() >= a.ink.top())
                        white = std::min(white, b.ink.left() - a.ink.right() - 1);
                EXPECT_GE(white, c.digitWhite) << c.name << ": page " << page << " \"" << a.text.toStdString() << "\" at "
                                               << a.ink.x() << "," << a.ink.y();
            }
        }
        EXPECT_GT(glyphs, 0) << c.name;
    }
    EXPECT_GT(tuplets, 0);
}

// A song of 120 bars of four parts whose last line holds three bars, the last a whole note: that
// line is drawn as wide as its glyphs need, so the song keeps its plain ten pages and never ends
// with a bar alone.
TEST_F(PageInkTest, TheLastLineWidensInsteadOfLeavingABarAlone) {
    start();
    doc::Song& s = *form->song;
    for (int p = 1; p <= s.PartCount; ++p) s.Parts[p].NoteCount = 0, s.Parts[p].ShowInScore = p <= 4;
    for (int p = 1; p <= 4; ++p) {
        for (int b = 0; b < 119; ++b) {
            int32_t at = b * 192;
            for (int k = 0; k < 6; ++k) {
                const int length = k < 4 ? 24 : 48;
                add(p, at, length, 57 + (b * 3 + k * 2 + p) % 14, k % 2 ? "啦" : "风");
                at += length;
            }
        }
        add(p, 119 * 192, 192, 60 + p, "啊");
    }
    s.SongSeconds = 120 * 192 * 1.25 / s.TempoChangeBpm[0];
    form->RebuildTimeline();
    ASSERT_TRUE(form->RunPageSetup(true));
    const typeset::PageSetupResult plain = typeset::ComputePageSetup(form->PanelValues(), s);
    EXPECT_EQ(form->Lines.Starts, plain.Lines.Starts);
    EXPECT_EQ(form->Page.LastPage + 1, 10);
    const int32_t last = form->Lines.Starts[form->Lines.LastSystem];
    EXPECT_EQ(s.SongLength - last, 3 * 192);
    // Its digits and syllables keep apart: wider than its natural width, inside the printable one.
    const auto pages = typesetPages(true);
    const auto& lastPage = pages.at(form->Page.LastPage);
    for (const QString& f : Clashes(lastPage)) ADD_FAILURE() << f.toStdString();
}

namespace {

// A song of `parts` named parts and `bars` bars of 4/4: each bar a dotted quarter (tied over its
// beat), an eighth and two quarters, a syllable on each note (one per verse), the lowest part an
// octave down, no accidentals; the song as long as its notes.
void TiedBars(PageInkTest& t, doc::Song& s, int parts, int bars, int verses = 1) {
    s.PartCount = parts;
    for (int p = 1; p <= 8; ++p) {
        s.Parts[p].NoteCount = 0;
        s.Parts[p].ShowInScore = p <= parts;
        s.Parts[p].StripTop = int16_t(p * 100);
        s.Parts[p].Name = QString("声部%1").arg(p);
    }
    const int scale[] = {0, 2, 4, 5, 7, 9, 11, 12};
    const int lengths[] = {72, 24, 48, 48};
    const QStringList words = {"山", "水", "云", "雨"};
    for (int p = 1; p <= parts; ++p)
        for (int b = 0; b < bars; ++b) {
            int32_t at = b * 192;
            for (int k = 0; k < 4; ++k) {
                QStringList verse;
                for (int v = 0; v < verses; ++v) verse << words[(k + v + b) % 4];
                t.add(p, at, lengths[k], (p == parts ? 48 : 60) + scale[(b * 3 + k * 2 + p) % 8], verse.join('|'));
                at += lengths[k];
            }
        }
    s.SongSeconds = bars * 4 * 60.0 / s.TempoChangeBpm[0];
}

// The notes of `part` starting at `tick` get `pitch` (a sharp or flat shows).
void Repitch(doc::Song& s, int part, int32_t tick, int pitch) {
    for (int i = 0; i < s.Parts[part].NoteCount; ++i)
        if (s.Notes[part][i].Start == tick && s.Notes[part][i].Pitch > 20) s.Notes[part][i].Pitch = uint8_t(pitch);
}

}  // namespace

// Songs of everyday kinds typeset and finished at the default page settings: voltas and bracket
// texts among the other marks of their tick, grace notes before a bar's first note, verse numbers
// and repeat signs at a line's start, chords written without braces, short last lines and a final
// line that would stand alone on a page. No ink of different notes or marks meets; every bracket's
// label stands just under its line; the last line is no lone bar, ends without a bar line after
// the closing mark, and shares a page with the line before where that page can take it.
TEST_F(PageInkTest, VoltasGraceNotesVerseNumbersRepeatsChordsAndLastLinesKeepApart) {
    using Starts = std::vector<int32_t>;
    struct Case {
        const char* name;
        std::function<void(PageInkTest&, doc::Song&)> notes;
        // Marks put at places of the plain line starts (the lines' first ticks).
        std::function<void(PageInkTest&, doc::Song&, const Starts&)> marks = {};
        int verses = 1;
        bool measureNumbers = false;
        int systemSpacing = 0;  // "行距-系统" (percent of a row)
        int density = 100;
        int lastBars = 0;          // the plain line breaking leaves this many bars on the last line
        bool finalAlone = false;   // the plain pages leave the final line alone on its page
        bool tickBeforeEnd = false;  // a "6" of the top part a tick before the song's end
    };
    const Case cases[] = {
        {"voltas and bracket texts among the marks of their tick, at a line start and over one",
         [](PageInkTest& t, doc::Song& s) { TiedBars(t, s, 3, 15); },
         [](PageInkTest& t, doc::Song& s, const Starts& starts) {
             const int32_t a = starts[1] + 192;
             s.KeyChangeLastIndex = 1, s.KeyChangeTicks[1] = a, s.KeyChangeKeys[1] = 3;
             s.TempoLastIndex = 1, s.TempoChangeTicks[1] = a, s.TempoChangeBpm[1] = s.TempoChangeBpm[0];
             t.add(1, a, 0, doc::kDynamics, "6");
             t.add(1, a, 0, doc::kExpression, "渐慢");
             t.add(1, a, 192, doc::kSpecialSymbol, "V1.");
             t.add(1, a, 96, doc::kSpecialSymbol, "<");
             t.add(1, a + 192, 384, doc::kSpecialSymbol, "V2.");  // on into the next line
             t.add(1, a + 240, 0, doc::kDynamics, "1");
             t.add(2, a + 192, 288, doc::kSpecialSymbol, "T低");
             t.add(1, starts[3], 192, doc::kSpecialSymbol, "V1.");
             t.add(1, starts[3], 0, doc::kDynamics, "1");
             t.add(2, starts[3], 192, doc::kSpecialSymbol, "T渐慢");
             t.add(2, starts[3], 0, doc::kExpression, "安静地");
             t.add(3, starts[3] + 96, 192, doc::kSpecialSymbol, "V2.");
             t.add(3, starts[3] + 96, 288, doc::kSpecialSymbol, ">");
         }},
        {"a last line of one bar after lines of three", [](PageInkTest& t, doc::Song& s) { FourParts(t, s, 13); },
         {}, 1, false, 0, 100, 1},
        {"a last line of two bars after lines of four", [](PageInkTest& t, doc::Song& s) { FourParts(t, s, 14); },
         {}, 1, false, 0, 130, 2},
        {"a last bar of dotted eighths and sixteenth rests",
         [](PageInkTest& t, doc::Song& s) {
             FourParts(t, s, 12);
             for (int p = 1; p <= 4; ++p) {
                 doc::PartRecord& part = s.Parts[p];
                 while (part.NoteCount > 0 && s.Notes[p][part.NoteCount - 1].Start >= 11 * 192) --part.NoteCount;
                 for (int k = 0; k < 4; ++k) t.add(p, 11 * 192 + k * 48, 36, 64 + k * 3 - p, "啊");
             }
         }},
        {"a final line that would stand alone on a page", [](PageInkTest& t, doc::Song& s) { TiedBars(t, s, 2, 36); },
         {}, 1, false, 100, 100, 0, true},
        {"grace notes with and without a fermata on bars' first notes and at line starts",
         [](PageInkTest& t, doc::Song& s) { TiedBars(t, s, 3, 15); },
         [](PageInkTest& t, doc::Song& s, const Starts& starts) {
             for (int b = 1; b < 15; ++b) {
                 if (b % 3 == 0 && std::count(starts.begin(), starts.end(), b * 192)) continue;  // one ornament a note
                 t.add(1 + b % 3, b * 192, 0, doc::kOrnament, b % 2 ? "56" : "5");
                 if (b % 4 == 1) t.add(1 + b % 3, b * 192, 0, doc::kSpecialSymbol, "@");
             }
             for (size_t k = 1; k + 1 < starts.size(); ++k) {
                 t.add(1, starts[k], 0, doc::kOrnament, "712");
                 if (k % 2) t.add(1, starts[k], 0, doc::kSpecialSymbol, "@");
                 t.add(1, starts[k], 0, doc::kDynamics, "1");
             }
         }},
        {"chords without braces, two and three notes, held into the next chord",
         [](PageInkTest& t, doc::Song& s) {
             TiedBars(t, s, 3, 12);
             s.Parts[2].NoteCount = 0;
             for (int k = 0; k < 48; ++k) {
                 if (k % 8 == 7) continue;  // the chord before is tied over the bar line
                 const int chord[3] = {53 + k % 5, 57 + k % 5, 60 + k % 5};
                 const int notes = k % 3 == 2 ? 3 : 2;
                 // Legato: into the next chord, over it, or over the bar line.
                 const int length = k % 8 == 6 ? 96 : k % 8 == 5 ? 98 : 50;
                 for (int n = 0; n < notes; ++n) t.add(2, k * 48, length, chord[n], n == 0 ? "和" : "");
             }
             // A chord of eighths in braces at bars' first notes after sixteenths.
             s.Parts[3].NoteCount = 0;
             for (int b = 0; b < 12; ++b) {
                 for (int k = 0; k < 16; ++k) t.add(3, b * 192 + k * 12, 12, 48 + k % 7, "");
                 if (b % 2) continue;
                 Chord(t, s, 3, b * 192, b * 192 + 24, 50);
             }
         }},
        {"verse numbers on lines' first notes, four verses",
         [](PageInkTest& t, doc::Song& s) { TiedBars(t, s, 3, 12, 4); },
         [](PageInkTest& t, doc::Song& s, const Starts& starts) {
             for (size_t k = 0; k + 1 < starts.size(); ++k) {
                 t.add(1, starts[k], 0, doc::kSpecialSymbol, "?1.|2.|3.|4.");
                 t.add(3, starts[k], 0, doc::kSpecialSymbol, "?1.|2.|3.|4.");
             }
             t.add(2, starts[1] + 192, 0, doc::kSpecialSymbol, "?1.|2.|3.|4.");
         },
         4},
        {"repeat signs at line starts whose first notes have accidentals",
         [](PageInkTest& t, doc::Song& s) { TiedBars(t, s, 3, 12); },
         [](PageInkTest& t, doc::Song& s, const Starts& starts) {
             for (size_t k = 1; k + 1 < starts.size(); ++k) {
                 for (int p = 1; p <= 3; ++p) Repitch(s, p, starts[k], p == 3 ? 54 : 66);
                 t.add(1, starts[k], 0, doc::kSpecialSymbol, "h");
             }
             Repitch(s, 1, starts[1] + 192, 70);
             t.add(1, starts[1] + 192, 0, doc::kSpecialSymbol, "h");
             t.add(1, starts[2] - 192, 0, doc::kSpecialSymbol, "i");
         }},
        {"words under sixteenths, sixty-fourths and triplets, a brace after a bar line, lines over line "
         "starts with measure numbers, a note a tick before the end",
         [](PageInkTest& t, doc::Song& s) {
             TiedBars(t, s, 2, 9);
             for (int p = 1; p <= 2; ++p) s.Parts[p].NoteCount = 0;
             const QStringList words = {"三", "四", "五", "六"};
             for (int b = 0; b < 9; ++b) {
                 for (int k = 0; k < 16; ++k) t.add(1, b * 192 + k * 12, k == 15 && b == 8 ? 11 : 12, 60 + k % 8, words[k % 4]);
                 int32_t at = b * 192;
                 for (int k = 0; k < 16; ++k, at += 3) t.add(2, at, 3, 55 + k % 7, "");
                 for (int k = 0; k < 3; ++k, at += 16) t.add(2, at, 16, 57 + k, "");
                 t.add(2, at, 48, 60, "");
                 at += 48;
                 t.add(2, at, 48, 62, "");
             }
             t.add(1, 9 * 192 - 1, 1, 69, "");  // a tick before the song's end
         },
         [](PageInkTest& t, doc::Song&, const Starts& starts) {
             t.add(1, starts[1] - 96, 288, doc::kSpecialSymbol, "<");
             t.add(2, starts[1] - 96, 288, doc::kSpecialSymbol, "HII");
             t.add(2, starts[1] + 192, 0, doc::kSpecialSymbol, "{");
             t.add(2, starts[1] + 192, 48, 64, "");
             t.add(2, starts[1] + 240, 0, doc::kSpecialSymbol, "}");
         },
         1, true, 0, 100, 0, false, true},
    };
    for (const Case& c : cases) {
        form.reset();
        start();
        doc::Song& s = *form->song;
        c.notes(*this, s);
        form->HScroll4.SetValue(c.verses);
        form->VScroll5[3].SetValue(c.systemSpacing);
        form->VScroll5[4].SetValue(c.density);
        form->Check8[2].SetValue(c.measureNumbers ? 1 : 0);
        form->ShowPartNames();
        form->RebuildTimeline();
        const typeset::PageSetupResult plain = typeset::ComputePageSetup(form->PanelValues(), s);
        const Starts starts = plain.Lines.Starts;
        if (c.marks) c.marks(*this, s, starts);
        form->RebuildTimeline();
        typeset::TypesetResult r;
        const auto pages = typesetPages(true, &r);
        ASSERT_FALSE(pages.empty()) << c.name;
        const typeset::LineTable& lines = form->Lines;
        const typeset::PageGeometry& g = form->Page;
        if (c.lastBars) {
            ASSERT_EQ(s.SongLength - starts[starts.size() - 2], c.lastBars * 192) << c.name;
            ASSERT_GT(lines.LastSystem, 0) << c.name;
            const int32_t last = s.SongLength - lines.Starts[lines.LastSystem];
            const int32_t before = lines.Starts[lines.LastSystem] - lines.Starts[lines.LastSystem - 1];
            EXPECT_GT(2 * last, before) << c.name;
        }
        if (c.finalAlone) {
            ASSERT_GE(plain.Lines.LastSystem, plain.Geometry.FirstPageSystems) << c.name;
            ASSERT_EQ((plain.Lines.LastSystem - plain.Geometry.FirstPageSystems) % plain.Geometry.SystemsPerPage, 0) << c.name;
            ASSERT_GE(r.Systems.size(), 2u) << c.name;
            EXPECT_EQ(r.Systems.back().Page, r.Systems[r.Systems.size() - 2].Page) << c.name;
        }
        int clashes = 0, labels = 0;
        const double quarter = typeset::LabelTextSize(form->TypesetValues().Style.Fonts.Samples[1], "中").width() / 4.0;
        bool lastDigit = false;
        for (const auto& [page, surface] : pages) {
            const QStringList found = Clashes(surface);
            clashes += int(found.size());
            for (const QString& f : found.mid(0, 8)) ADD_FAILURE() << c.name << ": page " << page << " " << f.toStdString();
            const std::vector<Stroke> strokes = PageStrokes(surface);
            const std::vector<Glyph> glyphs = PageGlyphs(surface, false, "|x");
            for (const Glyph& label : glyphs) {
                // A bracket's label stands right under its line, by its start hook.
                if (label.font != "黑体" || !QStringList({"1.", "2.", "低", "渐慢"}).contains(label.text)) continue;
                ++labels;
                double gap = 1e9;
                for (const Stroke& k : strokes)
                    if (k.a.y() == k.b.y() && k.a.x() < label.ink.left() && k.a.x() > label.ink.left() - g.LeftMargin &&
                        k.a.y() < label.ink.top())
                        gap = std::min(gap, label.ink.top() - k.a.y());
                EXPECT_TRUE(gap >= 1 && gap <= 6) << c.name << ": page " << page << " label \"" << label.text.toStdString()
                                                  << "\" " << gap << " px under its line";
            }
            // Digits of neighbouring cells keep two white columns, syllables a quarter of a
            // character, a chord's brace a white column from a bar line.
            const auto digit = [](const Glyph& g) { return g.font == "黑体" && g.text.size() == 1 && g.ink.height() >= 14; };
            const auto syllable = [](const Glyph& g) {
                return g.font == "宋体" && !g.text.endsWith('.') && g.text.trimmed().toInt() == 0;
            };
            const auto brace = [](const Glyph& g) { return g.font == "Qelto" && (g.text == "{" || g.text == "}"); };
            const auto bar = [](const Glyph& g) { return g.font == "Qelto" && g.text == "|"; };
            for (const Glyph& a : glyphs)
                for (const Glyph& b : glyphs) {
                    if (b.ink.left() <= a.ink.right() || b.ink.top() > a.ink.bottom() || b.ink.bottom() < a.ink.top()) continue;
                    const int white = b.ink.left() - a.ink.right() - 1;
                    const auto where = [&] {
                        return std::string(c.name) + ": page " + std::to_string(page) + " \"" + a.text.toStdString() + "\" at " +
                               std::to_string(a.ink.x()) + "," + std::to_string(a.ink.y()) + " and \"" + b.text.toStdString() + "\"";
                    };
                    if (digit(a) && digit(b)) { EXPECT_GE(white, 2) << where(); }
                    if (syllable(a) && syllable(b)) { EXPECT_GE(white, quarter - 1) << where(); }
                    if ((brace(a) && bar(b)) || (bar(a) && brace(b))) { EXPECT_GE(white, 1) << where(); }
                }
            // Nothing follows the closing mark on the last system, and what stands before it keeps
            // two white columns from it.
            if (page != r.Systems.back().Page) continue;
            const int top = int(vb::Round(r.Systems.back().Top));
            for (const Glyph& end : glyphs)
                for (const Glyph& g : glyphs)
                    if (end.text == "x" && end.font == "Qelto" && &g != &end && g.ink.left() < end.ink.left() &&
                        g.ink.top() <= end.ink.bottom() && g.ink.bottom() >= end.ink.top()) {
                        EXPECT_GE(end.ink.left() - g.ink.right() - 1, 2) << c.name << ": \"" << g.text.toStdString() << "\"";
                    }
            for (const Glyph& g : glyphs)
                lastDigit |= g.text == "6" && digit(g) && g.ink.top() >= top && g.ink.bottom() <= top + g.ink.height() + 12;
            for (const Glyph& bar : glyphs)
                if (bar.text == "|" && bar.ink.top() >= top - 2 && bar.ink.left() > r.ScoreEndX) {
                    ADD_FAILURE() << c.name << ": a bar line at " << bar.ink.x() << " after the closing mark at " << r.ScoreEndX;
                    break;
                }
        }
        EXPECT_EQ(clashes, 0) << c.name;
        if (c.tickBeforeEnd) {
            EXPECT_TRUE(lastDigit) << c.name;
        }
        if (QString(c.name).startsWith("voltas")) {
            EXPECT_EQ(labels, 6) << c.name;
        }
    }
}

namespace {

// A format-1 MIDI file of 96 ticks a quarter: an empty first track, then one track per list of
// (tick, key, on) events.
QByteArray MidiFile(std::vector<std::vector<std::tuple<int, int, bool>>> tracks) {
    const auto be = [](uint32_t v, int bytes) {
        QByteArray out;
        for (int i = bytes - 1; i >= 0; --i) out.append(char((v >> (8 * i)) & 0xFF));
        return out;
    };
    const QByteArray end = Hex("00 FF 2F 00");
    QByteArray out = "MThd" + be(6, 4) + be(1, 2) + be(uint32_t(tracks.size() + 1), 2) + be(96, 2);
    out += "MTrk" + be(uint32_t(end.size()), 4) + end;
    for (auto& events : tracks) {
        // In time order, a key's note-off before a note-on of the same tick.
        std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
            return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) < std::get<0>(b) : !std::get<2>(a) && std::get<2>(b);
        });
        QByteArray t;
        int at = 0;
        for (const auto& [tick, key, on] : events) {
            t += doc::EncodeVarLen(uint32_t(tick - at)) + QByteArray(1, char(on ? 0x90 : 0x80)) + QByteArray(1, char(key)) +
                 QByteArray(1, char(on ? 100 : 64));
            at = tick;
        }
        t += end;
        out += "MTrk" + be(uint32_t(t.size()), 4) + t;
    }
    return out;
}

}  // namespace

// A MIDI file of a melody and a chord track of two-note chords played legato (each held a tick or
// three into the next, some chords of three, chords struck again on the same keys), imported through
// the import panel into parts 1 and 2 and typeset as it is, unquantised. Each chord prints stacked; every note
// prints one digit, none of a held tail on the next chord's cell, with no tie or tuplet figure; no
// ink of two notes meets. The import and the notes stay as they were: no brace is written.
TEST_F(PageInkTest, AnImportedChordTrackPrintsItsChordsStacked) {
    start();
    std::vector<std::tuple<int, int, bool>> melody, chords;
    for (int k = 0; k < 32; ++k) {
        // Played legato, not quantised: each note held one to three ticks into the next.
        const int at = k * 96, next = (k + 1) * 96;
        melody.push_back({at, 72 + k % 7, true}), melody.push_back({next + 2 + k % 3 * 2, 72 + k % 7, false});
        // Chords in pairs on the same keys: the import ends the second of a pair at the first's
        // note-off, a few ticks after it starts, and holds the first on.
        const int keys[3] = {60 + k / 2 % 5, 64 + k / 2 % 5, 67 + k / 2 % 5};
        for (int n = 0; n < (k % 4 == 3 ? 3 : 2); ++n)
            chords.push_back({at, keys[n], true}), chords.push_back({next + 6 - n * 2, keys[n], false});
    }
    write("chords.mid", MidiFile({melody, chords}));
    dialogs.fileAnswers.push_back(path("chords.mid"));
    form->Command4[4].PerformClick();
    for (int row = 1; row <= 2; ++row) {
        form->Label17_Click(row);
        form->Combo4.SetListIndex(row);
    }
    form->Command4[9].PerformClick();
    doc::Song& s = *form->song;
    ASSERT_EQ(s.Parts[1].NoteCount, 32);
    ASSERT_EQ(s.Parts[2].NoteCount, 32 * 2 + 8);
    for (int p = 1; p <= s.PartCount; ++p) s.Parts[p].ShowInScore = p <= 2;
    const std::vector<doc::NoteRecord> imported(s.Notes[2].begin(), s.Notes[2].begin() + s.Parts[2].NoteCount);
    ASSERT_TRUE(std::any_of(imported.begin(), imported.end(), [](const doc::NoteRecord& n) { return n.Length < 12; }));
    s.SongSeconds = 8 * 4 * 60.0 / s.TempoChangeBpm[0];
    form->RebuildTimeline();
    typeset::TypesetResult r;
    const auto pages = typesetPages(true, &r);
    ASSERT_FALSE(pages.empty());
    int clashes = 0, digits = 0, arcs = 0;
    for (const auto& [page, surface] : pages) {
        const QStringList found = Clashes(surface);
        clashes += int(found.size());
        for (const QString& f : found.mid(0, 8)) ADD_FAILURE() << "page " << page << " " << f.toStdString();
        for (const Glyph& g : PageGlyphs(surface, false, "M")) {
            digits += g.font == "黑体" && g.text.size() == 1 && QString("01234567").contains(g.text);
            arcs += g.text == "M";
        }
        arcs += int(PageGlyphs(surface, true).size());
    }
    // The notes of a chord stand over each other: one digit a note (quarters), none of a tail, no
    // rest, and no digit on another.
    EXPECT_EQ(clashes, 0);
    EXPECT_EQ(digits, 32 + 32 * 2 + 8);
    EXPECT_EQ(arcs, 0);  // no tie (the last notes end with the song), no tuplet
    // Typesetting changed nothing of the notes.
    for (size_t i = 0; i < imported.size(); ++i) {
        const doc::NoteRecord& n = s.Notes[2][i];
        EXPECT_TRUE(n.Start == imported[i].Start && n.Length == imported[i].Length && n.Pitch == imported[i].Pitch &&
                    n.Lyric == imported[i].Lyric) << i;
    }
}
