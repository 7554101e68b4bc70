// Time-signature changes inside the score: a small fraction at the beat where the change takes
// effect, on every row of that system; and the rounding of odd ticks.
#include "typeset/marks.h"

#include <algorithm>
#include <limits>

#include "document/songcodes.h"
#include "platform/vbtext.h"

namespace typeset {

// Entries 1 up to TimeSigLastIndex are read, never past the capacity; entry 0 is never read, so
// TimeSigLastIndex 3 yields three changes.
std::vector<MeterChange> MeterChangesOf(const doc::Song& song) {
    std::vector<MeterChange> out;
    for (int i = 1; i <= song.TimeSigLastIndex && i < doc::kTimeSigCapacity; ++i)
        out.push_back({song.TimeSigTicks[i], song.TimeSigCodes[i]});
    return out;
}

// Returns the first place on the box's page whose top, rounded to a whole pixel, equals the box's
// Y, or null when none matches.
const SystemPlace* PlaceOf(const std::vector<SystemPlace>& places, const BeatBox& box) {
    for (const SystemPlace& p : places)
        if (p.Page == box.Page && int(vb::Round(p.Top)) == box.Y) return &p;
    return nullptr;
}

double TimeSignatureX(const MarkStyle& st, const BeatBox& box, int code) {
    const int n = doc::GetTimeSigNumerator(code), m = doc::GetTimeSigDenominator(code);
    // The mark moves half a W right only when both numbers are one digit: 3/4 sits at X + 0.5 W,
    // and 12/8 sits at X.
    return box.X + st.W * (n <= 9 && m <= 9 ? 0.5 : 0.0);
}

void DrawTimeSignatures(const PageSurfaces& pages, const MarkStyle& st, int rows,
                        const std::vector<MeterChange>& changes, const std::vector<BeatBox>& beats,
                        const std::vector<SystemPlace>& places) {
    for (const MeterChange& change : changes) {
        const BeatBox* box = nullptr;
        // Takes the first beat at the change's tick; a change with no such beat, or whose page has
        // no surface, draws nothing.
        for (const BeatBox& b : beats)
            if (b.Tick == change.Tick) {
                box = &b;
                break;
            }
        if (!box) continue;  // no typeset beat starts there
        vb::Surface* s = pages ? pages(box->Page) : nullptr;
        if (!s) continue;
        SetNotationFont(*s, st.Fonts);
        const int n = doc::GetTimeSigNumerator(change.Code);
        const int m = doc::GetTimeSigDenominator(change.Code);
        const double x = TimeSignatureX(st, *box, change.Code);
        const SystemPlace* place = PlaceOf(places, *box);
        for (int r = 0; r < rows; ++r) {
            // Row r stands r row pitches below the box, moved by the place's shift for that row
            // when a place was found.
            const int y = st.RowPitch() * r + box->Y + (place ? place->Shift(r) : 0);
            PrintAt(*s, x, y, QStringLiteral("_"));
            // The numerator sits half an H above the line and the denominator half an H below; a
            // number of two or more digits starts at the box's X.
            PrintAt(*s, n <= 9 ? x : box->X, y - st.H / 2.0, vb::PrintNumber(n));
            PrintAt(*s, m <= 9 ? x : box->X, y + st.H / 2.0, vb::PrintNumber(m));
        }
    }
}

void DrawTimeSignaturesPage(const PageSurfaces& pages, const MarkStyle& st, int rows,
                            const std::vector<MeterChange>& changes, const std::vector<BeatBox>& beats,
                            const std::vector<SystemPlace>& places) {
    DrawTimeSignatures(pages, st, rows, changes, beats, places);
}

}  // namespace typeset
