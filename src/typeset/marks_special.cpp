// Special marks (glyphs beside or above the digits, verse texts, chord brackets, hairpins,
// extension lines, bracket lines, glyphs through every row) and ornaments.
#include "typeset/marks.h"

#include <algorithm>
#include <cmath>

#include "document/lyrics.h"
#include "document/texthelpers.h"
#include "document/timeline.h"
#include "platform/vbtext.h"
#include "typeset/measures.h"

namespace typeset {

namespace {

int roundi(double x) { return int(vb::Round(x)); }

void line(vb::Surface& s, double x1, double y1, double x2, double y2) { s.Line(x1, y1, x2, y2, 0); }

// The boxes of a straight stroke from (x1, y1) to (x2, y2), a few pixels of it each, so that its
// ink is told from the space under a slanted stroke.
void strokeInk(std::vector<QRectF>& out, double x1, double y1, double x2, double y2) {
    const int steps = std::max(1, int(std::ceil(std::abs(x2 - x1) / 6)));
    for (int i = 0; i < steps; ++i) {
        const double a = x1 + (x2 - x1) * i / steps, b = x1 + (x2 - x1) * (i + 1) / steps;
        const double ya = y1 + (y2 - y1) * i / steps, yb = y1 + (y2 - y1) * (i + 1) / steps;
        out.push_back(QRectF(QPointF(std::min(a, b), std::min(ya, yb)), QPointF(std::max(a, b), std::max(ya, yb) + 1)));
    }
}

// Where a line continued from the line before begins: at `plain` on a system's top row, and no
// further left than the right of the system's bracket on the rows it joins.
double continuedLineStart(const MarkStyle& st, const RowContext& row, double plain) {
    if (row.Row <= 1) return plain;
    return std::max(plain, st.LeftMargin + row.BracketWidth + (row.Rows >= 3 ? st.W / 4.0 : 0));
}

// Where a line mark over the band top..bottom running to `end` ends: there, or a white column
// before the row's closing bar where it would reach the bar's ink.
double endBeforeClosingBar(const MarkStyle& st, const RowContext& row, double end, double top, double bottom) {
    const FontSpec notation = st.NotationFont();
    const QRectF bar = TextInk(notation, QStringLiteral("|"))
                           .translated(st.R() - MeasureGlyphWidth(QStringLiteral("|"), notation.Size) - 1, row.RowDigitY);
    if (bar.isNull() || end < bar.left() - 1 || bottom < bar.top() - 1 || top > bar.bottom() + 1) return end;
    return std::floor(bar.left()) - 2;
}

// Where a line mark over x0..x1 within the band top..bottom begins: after the texts standing at its
// start (a dynamic of the same tick, a measure number at a line's start), or at x0.
double startAfterTexts(const RunState& run, double x0, double x1, double top, double bottom) {
    double start = x0;
    for (const QRectF& b : run.MarkBoxes)
        if (b.left() <= start + 1 && b.right() > start && b.top() < bottom && b.bottom() > top) start = b.right() + 2;
    return start >= x1 ? x0 : start;
}

// A hairpin's two strokes from x `a` to x `b`, each given by its heights above the mark line `A` at
// a and at b, in digit heights `H`: as high as keeps them clear of the texts, lines and arcs of the
// line, and recorded there.
void hairpin(vb::Surface& s, const MarkStyle& st, RunState& run, const RowContext& row, double a, double b, double A,
             double H, double a1, double b1, double a2, double b2) {
    b = std::max(a, endBeforeClosingBar(st, row, b, A - std::max(b1, b2) * H, A - std::min(b1, b2) * H));
    std::vector<QRectF> ink;
    strokeInk(ink, a, A - a1 * H, b, A - b1 * H);
    strokeInk(ink, a, A - a2 * H, b, A - b2 * H);
    const double rise = RiseClear(ink, run.PlacedBoxes(), row.ArcInk);
    line(s, a, A - rise - a1 * H, b, A - rise - b1 * H);
    line(s, a, A - rise - a2 * H, b, A - rise - b2 * H);
    const double top = A - rise - std::max({a1, b1, a2, b2}) * H, bottom = A - rise - std::min({a1, b1, a2, b2}) * H;
    run.LineBoxes.push_back(QRectF(a, top, std::max(b - a, 0.0), bottom - top + 1));
}

// A text of notation glyphs above the digits at (x, y), or as much higher as keeps its ink clear of
// the texts, lines and ornaments placed on the line and of the row's arcs; recorded there.
void placeGlyphs(vb::Surface& s, const MarkStyle& st, const RowContext& row, RunState& run, double x, double y,
                 const QString& t) {
    const QRectF ink = TextInk(st.NotationFont(), t);
    if (ink.isNull()) {
        PrintAt(s, x, y, t);
        return;
    }
    const QRectF at = ink.translated(vb::Round(x), vb::Round(y));
    const double rise = RiseClear({at}, run.PlacedBoxes(), row.ArcInk);
    PrintAt(s, x, y - rise, t);
    run.MarkBoxes.push_back(at.translated(0, -rise));
}

}  // namespace

double SystemGlyphCells(QChar glyph) {
    switch (glyph.unicode()) {
    case 'h': return 0.9;
    case 'i': return 1.1;
    case 'j':
    case 'x': return 0.7;
    default: return 0;
    }
}

double SystemGlyphX(const MarkStyle& st, QChar glyph, double inkLeft) {
    const double x = -st.W * SystemGlyphCells(glyph);
    if (std::isnan(inkLeft)) return x;
    const QRectF ink = TextInk(st.NotationFont(), QString(glyph));
    return ink.isNull() ? x : std::min(x, std::floor(inkLeft - 1 - ink.right()));
}

QRectF OrnamentInk(const MarkStyle& st, const QString& t) {
    const FontSpec notation = st.NotationFont();
    FontSpec small = st.Fonts.Samples[2];
    small.Size *= 0.618;
    const int n = int(t.size());
    const int m = int(vb::Int(n * 0.618 + 0.5));
    const int ws = roundi(st.W * 0.618), wc = st.GlyphWidthC;
    QRectF ink;
    for (int v = 1; v <= m; ++v)
        ink |= TextInk(notation, v == m ? QStringLiteral("n") : QStringLiteral("o")).translated(-st.GlyphWidthO * v, 0);
    ink |= TextInk(small, t).translated(-ws * n, -st.H * 0.6);
    const QRectF c = TextInk(notation, QStringLiteral("c"));
    for (double y : {-st.H * 0.8, -st.H * 0.88})
        ink |= c.translated(-ws * n, y) | c.translated(-wc * 0.8, y);
    return ink;
}

void ReserveOrnaments(const MarkStyle& st, const RowContext& row, RunState& run, const doc::NoteRecord* first,
                      const doc::NoteRecord* last) {
    if (!row.Cells) return;
    for (const doc::NoteRecord* ev = first; ev < last; ++ev) {
        if (ev->Pitch != doc::kOrnament || ev->Lyric == QStringLiteral("--")) continue;
        const int cell = CellAtOrBefore(*row.Cells, ev->Start);
        if (cell < 0) continue;
        const QRectF ink = OrnamentInk(st, ev->Lyric);
        if (!ink.isNull()) run.MarkBoxes.push_back(ink.translated(row.Cells->X[size_t(cell)], row.RowDigitY));
    }
}

void DrawSpecialMark(vb::Surface& s, const MarkStyle& st, const RowContext& row, RunState& run,
                     const doc::NoteRecord& ev) {
    if (!row.Cells) return;
    const QString t = ev.Lyric;
    // A mark continued from the line before draws again only as a hairpin or a bracket line.
    if (t == QStringLiteral("--")) return;
    SetNotationFont(s, st.Fonts);
    const int cell = CellAtOrBefore(*row.Cells, ev.Start);
    if (cell >= 0) run.EventX = row.Cells->X[cell];
    int32_t length = ev.Length;
    RoundOddUpUnlessTuplet(length);
    bool clipped = false;
    if (ev.Start + length > row.LineEndTick) {
        length = row.LineEndTick - ev.Start;
        clipped = true;
    }
    const int endCell = CellAtOrBefore(*row.Cells, ev.Start + length);
    if (endCell >= 0) run.SpanEndX = row.Cells->X[endCell];

    const double x0 = run.EventX, x1 = run.SpanEndX, Y = row.RowDigitY, H = st.H, W = st.W;
    const double A = Y - row.AboveRise;  // the line the marks above the digits stand on
    const double L = st.LeftMargin, R = st.R();
    // A continued piece that is cut again (a mark over more than one line start) runs to the
    // system's right end, not to the off-page closing cell.
    const double xc = clipped ? R : x1;
    const bool onBar = row.Meter && doc::IsOnBarline(*row.Meter, ev.Start);
    const QChar first = t.isEmpty() ? QChar() : t[0];
    switch (first.unicode()) {
    case '?': {  // a text under the note, one field per verse
        SetLyricFont(s, st.Fonts);
        for (int v = 1; v <= row.Verses; ++v) {
            const QString text = doc::GetVerseText(t.mid(1), v - 1);
            if (text == QStringLiteral("-")) continue;
            PrintAt(s, x0 - W * doc::MeasureTextWidth(text) * 0.68, row.RowLyricY + (v - 1) * row.LyricLineHeight, text);
        }
        return;
    }
    case '(': PrintAt(s, x0 - W / 3.2, Y, t); return;
    case ')': PrintAt(s, onBar ? x0 - W * 1.6 : x0 - W / 3.2, Y, t); return;
    case '{':  // the brace itself waits for the chord's notes (OpenChordBrace)
        run.StackMode = true;
        return;
    case '}':
        run.StackMode = false;
        run.StackIndex = 0;
        return;
    case '|': PrintAt(s, x0 - W / 3, Y, QStringLiteral("|")); return;
    case '<':
    case '>': {
        // The band of a hairpin: 0.1 to 0.7 digit heights above the mark line.
        const double top = A - 0.7 * H, bottom = A - 0.1 * H;
        const bool crescendo = first == QLatin1Char('<');
        if (t == (crescendo ? QStringLiteral("<--") : QStringLiteral(">--"))) {
            const double a = startAfterTexts(run, continuedLineStart(st, row, L), xc, top, bottom);
            if (crescendo)
                hairpin(s, st, run, row, a, xc, A, H, 0.3, 0.1, 0.5, 0.7);
            else
                hairpin(s, st, run, row, a, xc, A, H, 0.2, 0.4, 0.6, 0.4);
        } else if (clipped) {
            const double a = startAfterTexts(run, x0, R, top, bottom);
            if (crescendo)
                hairpin(s, st, run, row, a, R, A, H, 0.4, 0.2, 0.4, 0.6);
            else
                hairpin(s, st, run, row, a, R, A, H, 0.1, 0.3, 0.7, 0.5);
        } else {
            const double a = startAfterTexts(run, x0, x1, top, bottom);
            if (crescendo)
                hairpin(s, st, run, row, a, x1, A, H, 0.4, 0.1, 0.4, 0.7);
            else
                hairpin(s, st, run, row, a, x1, A, H, 0.1, 0.4, 0.7, 0.4);
        }
        return;
    }
    case 'H':
    case 'I': {
        // A line of glyphs 0.9 digit heights above the mark line, from after the texts at its
        // start, as high as keeps it clear of the texts, lines and arcs of the line.
        const bool whole = t == QStringLiteral("HII"), continued = t == QStringLiteral("II");
        if (!whole && !continued) {
            placeGlyphs(s, st, row, run, x0, A - H * 0.9, t);
            return;
        }
        const FontSpec notation = st.NotationFont();
        const QRectF piece = TextInk(notation, QStringLiteral("I")) | TextInk(notation, QStringLiteral("H"));
        const double y = A - H * 0.9;
        const int from = int(vb::Round(startAfterTexts(run, x0, x1, y + piece.top(), y + piece.bottom())));
        const int last = int(std::floor(endBeforeClosingBar(st, row, std::min<double>(x1, R) + piece.right(), y + piece.top(),
                                                            y + piece.bottom()) - piece.right()));
        const double end = last + piece.right();
        const QRectF band(from + piece.left(), y + piece.top(), std::max(0.0, end - from - piece.left()), piece.height());
        const double rise = band.width() > 0 ? RiseClear({band}, run.PlacedBoxes(), row.ArcInk) : 0;
        s.SetCurrentY(y - rise);
        if (whole)
            DrawExtensionLine(s, st, from, std::min(last, run.SpanEndX));
        else
            DrawExtensionContinuation(s, st, from, std::min(last, run.SpanEndX));
        if (band.width() > 0) run.LineBoxes.push_back(band.translated(0, -rise));
        return;
    }
    case 'T':
    case 'V': {
        // A bracket stands as one item, its line, hooks and label together: as high as keeps it
        // clear of the texts, lines and arcs of the line. A bracket continued from the line before
        // (no start hook, no label) stands at least as high as its first piece stood.
        const bool endHook = first == QLatin1Char('V');
        const bool continued = t.endsWith(QStringLiteral("--"));
        const double yb = A - H * 0.6;
        const double left = continued ? continuedLineStart(st, row, L - W * 0.4) : x0 - W * 0.4;
        const double right = clipped ? R : x1 - W;
        QString label;
        // Its lines and hooks, and its label as a text among the texts and as ink over the arcs.
        std::vector<QRectF> ink{QRectF(std::min(left, right), yb, std::abs(right - left) + 1, 1)};
        if (endHook) ink.push_back(QRectF(right, yb, 1, A - yb));
        std::vector<QRectF> inkOverArcs;
        if (!continued) {
            ink.push_back(QRectF(left, yb, 1, A - yb));
            label = t.mid(1);
            doc::ReplaceAll(label, QStringLiteral("--"), QString());
            SetDigitFont(s, st.Fonts);
            s.SetFontSize(s.FontSize() * 0.618);
        }
        inkOverArcs = ink;
        if (!label.isEmpty()) {
            ink.push_back(QRectF(x0, yb, s.TextWidth(label), s.TextHeight(label)));
            const QRectF labelInk = TextInk({s.FontName(), s.FontSize(), s.FontBold(), s.FontItalic()}, label);
            if (!labelInk.isNull()) inkOverArcs.push_back(labelInk.translated(vb::Round(x0), vb::Round(yb)));
        }
        const QString key = QString::number(row.Row) + (continued ? t.left(t.size() - 2) : t);
        double rise = continued ? run.BracketRise.value(key, 0) : 0;
        const std::vector<QRectF> placed = run.PlacedBoxes();
        for (int tries = 0; tries < 16; ++tries) {
            const double clear = RiseClear(inkOverArcs, {}, row.ArcInk, RiseClear(ink, placed, {}, rise));
            if (clear == rise) break;
            rise = clear;
        }
        if (clipped) run.BracketRise.insert(key, rise);
        const double y = yb - rise, bottom = A - rise;
        line(s, left, y, right, y);
        if (endHook) line(s, right, y, right, bottom);
        QRectF box(QPointF(std::min(left, right), y), QPointF(std::max(left, right) + 1, bottom));
        if (!continued) {
            line(s, left, y, left, bottom);
            if (!label.isEmpty()) {
                PrintAt(s, x0, y, label);
                box |= QRectF(x0, y, s.TextWidth(label), s.TextHeight(label));
            }
        }
        run.LineBoxes.push_back(box);
        return;
    }
    case 'h':
    case 'i':
    case 'j':
    case 'x': {  // a glyph through every row of the system, from the top row only
        if (row.Row != 1) return;
        // It stands before the notes of its cell, in every row.
        const double inkLeft = cell >= 0 && size_t(cell) < row.Cells->InkLeft.size() ? row.Cells->InkLeft[size_t(cell)] : NAN;
        const double x = x0 + SystemGlyphX(st, first, inkLeft);
        // Each row's glyph belongs to that row, and moves with it where the rows stand apart.
        for (int r = 1; r <= row.Rows; ++r) {
            if (row.DrawingRow) *row.DrawingRow = r - 1;
            PrintAt(s, x, Y + (r - 1) * st.RowPitch(), QString(first));
        }
        if (row.DrawingRow) *row.DrawingRow = row.Row - 1;
        return;
    }
    case 'p': PrintAt(s, x0, Y + H * 0.5, t); return;
    default: placeGlyphs(s, st, row, run, x0, A - H * 0.9, t); return;
    }
}

void DrawOrnament(vb::Surface& s, const MarkStyle& st, const RowContext& row, RunState& run,
                  const doc::NoteRecord& ev) {
    if (!row.Cells || ev.Lyric == QStringLiteral("--")) return;
    const int cell = CellAtOrBefore(*row.Cells, ev.Start);
    if (cell >= 0) run.EventX = row.Cells->X[cell];
    const QString t = ev.Lyric;
    const double x0 = run.EventX, Y = row.RowDigitY, H = st.H;
    SetNotationFont(s, st.Fonts);
    const int n = int(t.size());
    const int m = int(vb::Int(n * 0.618 + 0.5));
    for (int v = 1; v <= m; ++v) PrintAt(s, x0 - st.GlyphWidthO * v, Y, v == m ? QStringLiteral("n") : QStringLiteral("o"));
    SetDigitFont(s, st.Fonts);
    s.SetFontSize(s.FontSize() * 0.618);
    const int ws = roundi(st.W * 0.618);
    PrintAt(s, x0 - ws * n, Y - H * 0.6, t);
    SetNotationFont(s, st.Fonts);
    const int wc = st.GlyphWidthC;
    for (double y : {Y - H * 0.8, Y - H * 0.88}) {
        const int e = roundi(x0 - wc * 0.8);
        for (int x = roundi(x0 - ws * n); x <= e; x += std::max(wc, 1)) PrintAt(s, x, y, QStringLiteral("c"));
        PrintAt(s, x0 - wc * 0.8, y, QStringLiteral("c"));
    }
}

bool IsClosingBrace(const doc::NoteRecord& ev) { return ev.Pitch == 5 && ev.Lyric.startsWith(QLatin1Char('}')); }

void OpenChordBrace(const MarkStyle& st, const RowContext& row, RowState& rs, const doc::NoteRecord& ev) {
    if (!row.Cells || !row.Meter || row.Cells->Ticks.empty()) return;
    const bool closing = IsClosingBrace(ev);
    if (closing && ev.Start <= row.Cells->Ticks.front()) return;  // drawn at the line before's end
    const int cell = CellAtOrBefore(*row.Cells, ev.Start);
    if (cell < 0) return;
    const double x0 = row.Cells->X[size_t(cell)];
    const bool onBar = closing && doc::IsOnBarline(*row.Meter, ev.Start);
    RowState::Brace b;
    b.Glyph = closing ? QStringLiteral("}") : QStringLiteral("{");
    b.Tick = ev.Start;
    RoundOddUpUnlessTuplet(b.Tick);
    b.X = onBar ? x0 - st.W * 1.6 : x0 - st.W / 3.0;
    b.Y = row.RowDigitY;
    const QRectF ink = TextInk(st.NotationFont(), b.Glyph);
    b.Top = b.Y + ink.top(), b.Bottom = b.Y + ink.bottom();
    rs.Braces.push_back(b);
}

void NoteInkForBraces(RowState& rs, int32_t tick, double left, double top, double bottom) {
    for (RowState::Brace& b : rs.Braces) {
        if (b.Tick != tick) continue;
        // Ink above or below the brace, a white row apart, leaves it where it is.
        if (top < b.Bottom + 1 && bottom + 1 > b.Top) b.InkLeft = std::min(b.InkLeft, left);
    }
}

void PrintChordBraces(vb::Surface& s, const MarkStyle& st, RowState& rs) {
    if (rs.Braces.empty()) return;
    SetNotationFont(s, st.Fonts);
    const FontSpec notation = st.NotationFont();
    // Two braces of one tick: the later one stands left of the first.
    double before = 1e9;
    int32_t tick = -1;
    for (const RowState::Brace& b : rs.Braces) {
        const QRectF ink = TextInk(notation, b.Glyph);
        const double clear = b.Tick == tick ? std::min(b.InkLeft, before) : b.InkLeft;
        const double x = std::min(b.X, std::floor(clear - 1 - ink.right()));
        PrintAt(s, x, b.Y, b.Glyph);
        before = vb::Round(x) + ink.left(), tick = b.Tick;
    }
    rs.Braces.clear();
}

}  // namespace typeset
