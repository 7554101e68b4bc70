// Which pixels of a picture change on the screen when the picture is shown shifted sideways (a
// track view canvas following the play): a pixel shows something else only where the picture
// changes colour within the shift's width of it. The picture's colour edges are found once per
// picture, band by band as a shift first needs them; each shift then gives its changed pixels as a
// few rectangles without reading a pixel.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <vector>

namespace vb {

class ColumnEdges {
public:
    // Rows are taken in bands of this many: a band's edges are those of any of its rows.
    static constexpr int kBandRows = 32;
    // What painting one rectangle more costs the window and the display, in pixels painted (the
    // painting, the copy to the display and the display's own work for each rectangle; measured
    // with callgrind on the track view following the play): a region of many small pieces can
    // cost more than the whole picture.
    static constexpr int kRectCost = 1500;
    // Changed runs of a band closer than this are painted as one rectangle: the pixels between
    // cost less than a rectangle more.
    static constexpr int kMergeGap = kRectCost / kBandRows;

    // The picture the edges are of (held by reference: it must not change, nor go, until
    // Forget), none found yet. A picture of other than 32-bit pixels is taken as a copy.
    void SetPicture(const QImage& picture);
    bool HasPicture() const { return picture_ != nullptr; }
    void Forget() { picture_ = nullptr; }

    // What changes within `visible` (the picture's own coordinates) when the picture, shown at x,
    // is shown at x + shift: the pixels whose colour differs from the picture's pixel shown at
    // their place before, and the columns the picture newly covers (what lay beside it was there).
    // All of `visible` when painting that costs less than painting its pieces.
    QRegion ChangedByShift(int shift, const QRect& visible);

private:
    // The edges of a band: each column whose pixel differs from its left neighbour's in some row.
    const std::vector<int>& band(int index);
    const QImage* picture_ = nullptr;
    QImage converted_;  // the picture in 32-bit pixels, when it had others
    std::vector<std::vector<int>> bands_;  // per band: its edge columns, ascending
    std::vector<bool> found_;              // per band: its edges found
};

}  // namespace vb
