#include "platform/shiftdamage.h"

#include <algorithm>
#include <cstdint>

namespace vb {

void ColumnEdges::SetPicture(const QImage& picture) {
    if (picture.depth() == 32) {
        picture_ = &picture;
        converted_ = QImage();
    } else {
        converted_ = picture.convertToFormat(QImage::Format_ARGB32);
        picture_ = &converted_;
    }
    const size_t bands = size_t((picture_->height() + kBandRows - 1) / kBandRows);
    bands_.assign(bands, {});
    found_.assign(bands, false);
}

const std::vector<int>& ColumnEdges::band(int index) {
    std::vector<int>& columns = bands_[size_t(index)];
    if (found_[size_t(index)]) return columns;
    found_[size_t(index)] = true;
    const int width = picture_->width();
    std::vector<uint8_t> edge(static_cast<size_t>(width));
    const int y0 = index * kBandRows, y1 = std::min(picture_->height(), y0 + kBandRows);
    for (int y = y0; y < y1; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(picture_->constScanLine(y));
        for (int x = 1; x < width; ++x) edge[size_t(x)] |= uint8_t(row[x] != row[x - 1]);
    }
    for (int x = 1; x < width; ++x)
        if (edge[size_t(x)]) columns.push_back(x);
    return columns;
}

QRegion ColumnEdges::ChangedByShift(int shift, const QRect& visible) {
    const int width = picture_->width();
    const QRect area = visible.intersected(picture_->rect());
    if (shift == 0 || area.isEmpty()) return {};
    const int s = std::abs(shift);
    if (s >= width) return area;
    // Shown further left (shift < 0), the pixel at c showed the picture's c + shift before: it
    // changes when an edge lies in (c + shift, c], so an edge at e changes [e, e + s); shown
    // further right, [e - s, e). The picture newly covers [0, s) or [width - s, width).
    const int covered = shift < 0 ? 0 : width - s;
    struct Run {
        int from, to;  // columns [from, to)
        bool operator==(const Run&) const = default;
    };
    std::vector<QRect> rects;
    std::vector<Run> runs, last;
    int lastTop = 0, lastBottom = -1;  // rows [lastTop, lastBottom) the runs in `last` cover
    auto flush = [&] {
        for (const Run& r : last) rects.emplace_back(r.from, lastTop, r.to - r.from, lastBottom - lastTop);
    };
    auto add = [&](int from, int to) {
        from = std::max(from, area.left());
        to = std::min(to, area.right() + 1);
        if (from >= to) return;
        if (!runs.empty() && from <= runs.back().to + kMergeGap)
            runs.back().to = std::max(runs.back().to, to);
        else
            runs.push_back({from, to});
    };
    int64_t cost = 0;
    const int64_t whole = int64_t(area.width()) * area.height() + kRectCost;
    for (int b = area.top() / kBandRows; b <= area.bottom() / kBandRows; ++b) {
        runs.clear();
        // The newly covered columns join the edges' runs in column order.
        bool coveredAdded = false;
        for (int e : band(b)) {
            const int from = shift < 0 ? e : e - s;
            if (!coveredAdded && covered <= from) {
                add(covered, covered + s);
                coveredAdded = true;
            }
            add(from, from + s);
        }
        if (!coveredAdded) add(covered, covered + s);
        const int top = std::max(area.top(), b * kBandRows);
        const int bottom = std::min(area.bottom() + 1, (b + 1) * kBandRows);
        for (const Run& r : runs) cost += int64_t(r.to - r.from) * (bottom - top);
        if (runs == last && top == lastBottom) {
            lastBottom = bottom;
        } else {
            flush();
            cost += int64_t(runs.size()) * kRectCost;
            last.swap(runs);
            lastTop = top;
            lastBottom = bottom;
        }
        if (cost >= whole) return area;
    }
    flush();
    QRegion region;
    // Band by band, left to right, without overlap: the banded form a region takes as it is.
    region.setRects(rects.data(), int(rects.size()));
    return region;
}

}  // namespace vb
