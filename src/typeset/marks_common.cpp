/*
 * Places mark text on a surface so that it clears what the line already holds, and finds a line's
 * cells by tick. PlaceMarkBox moves a box up until it misses run's MarkBoxes and LineBoxes, and
 * its ink until it keeps kArcWhite from the arcs. It then records the box, so each later mark
 * avoids it. RiseClear computes the same kind of upward shift for ink boxes without recording
 * them. CellAtOrBefore and CellAt first try the cached Near cell and the one after it, then fall
 * back to a binary search, and store the hit in Near.
 */
#include "typeset/marks.h"

#include <algorithm>
#include <cmath>

#include "platform/vbtext.h"

namespace typeset {

// Example: HExact 30 and RowPercent 120 give 30 / 200 * 20 = 3.
int MarkStyle::DigitOffset() const { return int(vb::Round(HExact / 200.0 * (RowPercent - 100))); }

void PrintAt(vb::Surface& s, double x, double y, const QString& text) {
    s.SetCurrentX(x);
    s.SetCurrentY(y);
    if (!text.isEmpty()) s.Print(text, true);
}

double PlaceMarkBox(RunState& run, double x, double y, double w, double h, const QRectF& ink,
                    const std::vector<QRectF>& arcs) {
    QRectF box(x, y, w, h);
    const auto meets = [&](const QRectF& b) { return b.intersects(box); };
    for (int tries = 0, stacked = 0; tries < 48; ++tries) {
        const bool clear = std::none_of(run.MarkBoxes.begin(), run.MarkBoxes.end(), meets) &&
                           std::none_of(run.LineBoxes.begin(), run.LineBoxes.end(), meets);
        if (!clear) {
            // Allows 16 moves of one box height; the box is recorded as it stands even if it still
            // overlaps.
            if (stacked++ == 16) break;
            box.translate(0, -h);
            continue;
        }
        if (ink.isNull()) break;
        // Need is how far the widened ink's bottom reaches below an arc's top, so moving up by
        // that much clears the arc.
        const QRectF near = ink.translated(vb::Round(x), vb::Round(box.y())).adjusted(-kArcWhite, -kArcWhite, kArcWhite, kArcWhite);
        double need = 0;
        for (const QRectF& arc : arcs)
            if (near.intersects(arc)) need = std::max(need, near.bottom() - arc.top());
        if (need <= 0) break;
        box.moveTop(vb::Round(box.y()) - std::ceil(need));  // the text prints on whole pixel rows
    }
    run.MarkBoxes.push_back(box);
    return box.y();
}

std::vector<QRectF> RunState::PlacedBoxes() const {
    std::vector<QRectF> all = MarkBoxes;
    all.insert(all.end(), LineBoxes.begin(), LineBoxes.end());
    return all;
}

double RiseClear(const std::vector<QRectF>& ink, const std::vector<QRectF>& boxes, const std::vector<QRectF>& arcs,
                 double least) {
    double rise = std::ceil(least);  // the marks print on whole pixel rows
    // Each pass adds the largest overlap found; the loop ends when nothing overlaps or after 64
    // passes.
    for (int tries = 0; tries < 64; ++tries) {
        double need = 0;
        for (const QRectF& i : ink) {
            const QRectF at = i.translated(0, -rise);
            // A white pixel row from what is placed (whose box may be its very ink).
            for (const QRectF& b : boxes)
                if (at.adjusted(0, 0, 0, 1).intersects(b)) need = std::max(need, at.bottom() + 1 - b.top());
            const QRectF near = at.adjusted(-kArcWhite, -kArcWhite, kArcWhite, kArcWhite);
            for (const QRectF& a : arcs)
                if (near.intersects(a)) need = std::max(need, near.bottom() - a.top());
        }
        if (need <= 0) break;
        rise += std::ceil(need);
    }
    return rise;
}

void PrintMarkAt(vb::Surface& s, RunState& run, double x, double y, const QString& text, const std::vector<QRectF>& arcs) {
    if (text.isEmpty()) return;
    // PlaceMarkBox checks arcs only for non-null ink, so measuring is skipped when there are no
    // arcs.
    const QRectF ink = arcs.empty() ? QRectF() : TextInk({s.FontName(), s.FontSize(), s.FontBold(), s.FontItalic()}, text);
    PrintAt(s, x, PlaceMarkBox(run, x, y, s.TextWidth(text), s.TextHeight(text), ink, arcs), text);
}

int CellAtOrBefore(const LineCells& cells, int32_t tick) {
    const size_t n = std::min(cells.Ticks.size(), cells.X.size());
    const int32_t* t = cells.Ticks.data();
    // The cell found last, or the one after it (the cells are in tick order).
    for (size_t k = cells.Near; k < n && k <= cells.Near + 1; ++k)
        if (t[k] <= tick && (k + 1 == n || t[k + 1] > tick)) return int(cells.Near = k);
    // Example: with Ticks {0, 48, 96}, tick 60 gives upper_bound index 2, so found is 1; a tick
    // before 0 gives -1 and leaves Near unchanged.
    const int found = int(std::upper_bound(t, t + n, tick) - t) - 1;
    if (found >= 0) cells.Near = size_t(found);
    return found;
}

int CellAt(const LineCells& cells, int32_t tick) {
    const size_t n = std::min(cells.Ticks.size(), cells.X.size());
    const int32_t* t = cells.Ticks.data();
    // The fast path takes only the first of equal ticks, matching what lower_bound returns.
    for (size_t k = cells.Near; k < n && k <= cells.Near + 1; ++k)
        if (t[k] == tick && (k == 0 || t[k - 1] != tick)) return int(cells.Near = k);
    const int32_t* it = std::lower_bound(t, t + n, tick);
    if (it == t + n || *it != tick) return -1;
    cells.Near = size_t(it - t);
    return int(cells.Near);
}

}  // namespace typeset
