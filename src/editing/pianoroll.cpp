/*
 * Geometry and note commands for a piano-roll editor. Rows of the key area map to semitones and
 * key boxes, the ruler box maps to a window of ticks, and ticks map to x positions. The song's
 * time-signature table becomes beat and bar lines, and pointer positions snap to the grid. The
 * lyric entry field is built from a note's caption and verse. The note commands act on one part's
 * note array; those that change notes check their inputs first, then call MarkChanged, clear the
 * journal's redo tail, add one journal line per note and commit under an action name. Codes of 20
 * and below are items, whose code the move, resize and transpose commands keep.
 */
#include "editing/pianoroll.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "document/lyrics.h"
#include "document/songcodes.h"
#include "platform/sortlist.h"
#include "platform/vbtext.h"

namespace editing {

using vb::Format;
using vb::Round;
using vb::Val;

// Draws an 11-pixel-wide marker kEntryMarkerRise high: a 3 × 12 stem above a triangle whose tip
// touches the bottom edge at the middle.
QImage EntryMarkerPicture() {
    constexpr int w = 11, h = kEntryMarkerRise;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kEntryMarkerColour));
    p.drawRect(4, h - 22, 3, 12);
    p.drawPolygon(QPolygon({QPoint(0, h - 11), QPoint(w, h - 11), QPoint(w / 2, h)}));
    return image;
}

namespace {
const QString kFullPart = QString::fromUtf8("每个声部最多4096个音符，无法继续增加!");

bool InKeyRange(int pitch) { return pitch >= kLowestKey && pitch <= kHighestKey; }

// Floor division for the snapping of ticks left of the window.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
}  // namespace

// ---- keys and rows ----------------------------------------------------------------------------

int RowToSemitone(int row) {
    // Semitone offsets of the seven white keys; each row is one white key.
    static const int s[7] = {0, 2, 4, 5, 7, 9, 11};
    // Row 63 is semitone 0, and pitch rises as the row number falls. Row 56 gives v = 7 and
    // semitone 12; row 64 gives v = -1, m = 6 and semitone -12 + 11 = -1.
    const int v = 63 - row;
    const int m = ((v % 7) + 7) % 7;
    return int(FloorDiv(v, 7)) * 12 + s[m];
}

bool IsBlackKey(int note) {
    const int m = ((note % 12) + 12) % 12;
    return m == 1 || m == 3 || m == 6 || m == 8 || m == 10;
}

int WhiteKeyRow(int note) {
    // (note % 12) × 0.5833 rounds to the white key's index 0..6, e.g. 5 → 2.92 → 3 and 11 → 6.42 →
    // 6. For note 67, w = 4 and the row is 63 - 35 - 4 = 24; RowToSemitone(24) gives back 67.
    const int w = int(Round((note % 12) * 0.5833));
    return 63 - 7 * (note / 12) - w;
}

RowBox KeyBox(int note, int h) {
    note = std::clamp(note, kLowestKey, kHighestKey);
    // A black key straddles the upper edge of the key one semitone below it. With h = 20 it
    // reaches 5.8 above and 5.8 below that edge, 11.6 in all.
    if (IsBlackKey(note)) {
        const RowBox below = KeyBox(note - 1, h);
        return {below.top - 0.29 * h, 0.58 * h};
    }
    // Rows step by h - 1 so that neighbouring white keys share one border line.
    return {double(h - 1) * WhiteKeyRow(note), double(h)};
}

RowBox PitchRowBox(int pitch, int h) {
    if (pitch > 20) return KeyBox(pitch, h);
    // An unpitched note sits half a row above the box of key 65.
    if (pitch == doc::kUnpitchedNote) return {KeyBox(65, h).top - h / 2.0, double(h)};
    // Codes 1..6 are stacked one row apart, the first one and a half rows below the top of key
    // 89's box.
    if (pitch >= 1 && pitch <= 6) return {KeyBox(89, h).top + h / 2.0 + pitch * h, double(h)};
    return {KeyBox(65, h).top + h / 2.0, double(h)};  // comments (and codes no command makes)
}

// ---- editor window -----------------------------------------------------------------------------

RollWindow WindowFromBox(double boxLeft, double boxWidth, double rulerWidth, int32_t songLength, int32_t grid) {
    RollWindow w;
    // Without a ruler width or a song length, the default window is returned.
    if (rulerWidth <= 0 || songLength <= 0) return w;
    // Box pixels scale to ticks in proportion to the ruler's width.
    int32_t start = int32_t(Round(boxLeft / rulerWidth * songLength));
    int32_t end = int32_t(Round((boxLeft + boxWidth) / rulerWidth * songLength));
    const int32_t g = std::max<int32_t>(grid, 48);
    // Both edges round to the nearest multiple of the grid, which is at least 48. With g = 48, a
    // start of 100 becomes FloorDiv(124, 48) × 48 = 96; FloorDiv rounds toward minus infinity, so
    // negative ticks snap the same way.
    start = int32_t(FloorDiv(start + g / 2, g) * g);
    end = int32_t(FloorDiv(end + g / 2, g) * g);
    // The window spans 192 to 3840 ticks, which is one to twenty bars of 4/4 at 48 ticks per
    // quarter beat.
    if (end - start > 3840) end = start + 3840;
    if (end - start < 192) end = start + 192;
    // A window that runs past the song's end is shifted left, keeping its width, so that it ends
    // at the song's end.
    if (end > songLength) {
        start = start - end + songLength;
        end = songLength;
    }
    start = std::max(start, 0);  // a song shorter than the shortest window
    w.start = start;
    w.end = end;
    // The box is recomputed from the snapped ticks so that it shows exactly the window.
    w.boxLeft = double(start) / songLength * rulerWidth;
    w.boxWidth = double(end - start) / songLength * rulerWidth;
    return w;
}

// A grid of 48 gives 96 ticks; a grid of 32, which is not divisible by 3, gives 192.
int32_t NewNoteLengthFor(int32_t grid) { return grid % 3 == 0 ? 2 * grid : 6 * grid; }

double TickX(int32_t tick, int32_t start, int32_t span, double width) {
    // A zero span puts every tick at x 0.
    return span > 0 ? double(tick - start) / span * width : 0;
}

QString EditorBoxZone(double xTwips, double boxWidth) {
    // x is in twips, and boxWidth × 15 turns the pixel width into twips. The first 60 twips are
    // the left handle, the last 75 the right handle, and the rest is the body (empty zone).
    if (xTwips < 60) return QStringLiteral("L");
    if (xTwips > boxWidth * 15 - 75) return QStringLiteral("R");
    return QString();
}

BoxOutline DragEditorBox(const QString& zone, double boxLeft, double boxWidth, double dxTwips, double canvasWidth) {
    // The twip offset becomes whole pixels at 15 twips each.
    const double d = Round(dxTwips / 15);
    BoxOutline o{boxLeft, boxWidth, 0};
    if (boxWidth <= 0) return o;
    if (zone == "L") {
        // The left handle keeps the right edge fixed, leaves at least 5 pixels of width and keeps
        // the left at 0 or more. Left 100, width 50 and d = -20 give left 80 and width 70.
        o.left = std::min(std::max(boxLeft + d, 0.0), boxLeft + boxWidth - 5);
        o.width = boxLeft + boxWidth - o.left;
        // guideX is the handle's shift in canvas pixels, scaled by canvasWidth / boxWidth.
        o.guideX = (o.left - boxLeft) * canvasWidth / boxWidth;
    } else if (zone == "R") {
        o.width = std::max(boxWidth + d, 5.0);
        o.guideX = canvasWidth * o.width / boxWidth;
    } else {
        // The body moves the whole box, but never left of 0.
        o.left = std::max(boxLeft + d, 0.0);
        o.guideX = Round((o.left - boxLeft) * canvasWidth / boxWidth);
        // A negative guide position is wrapped into the canvas.
        if (o.guideX < 0) o.guideX += canvasWidth;
    }
    return o;
}

// ---- grid -------------------------------------------------------------------------------------

std::vector<GridLine> RollGrid(doc::Song& song, int32_t start, int32_t end, double width) {
    std::vector<GridLine> lines;
    const int32_t span = end - start;
    if (span <= 0 || width <= 0) return lines;
    // scale is pixels per 48 ticks, so xOf(t) equals (t - start) × width / span.
    const double scale = width / (span / 48.0);
    auto xOf = [&](int32_t t) { return (t - start) * scale / 48; };
    // Starts far enough to the left that the first bar line always gets a label.
    double lastPrinted = -900;
    // Kept at most kTimeSigCapacity - 2 because the slot after the last signature is written below
    // as an end marker.
    const int last = std::clamp<int>(song.TimeSigLastIndex, 0, doc::kTimeSigCapacity - 2);
    int k = 0;
    // k is the last time-signature change at or before start, or 0 when there is none.
    for (int i = last; i >= 0; --i)
        if (song.TimeSigTicks[i] <= start) {
            k = i;
            break;
        }
    auto beatOf = [&](int j) {
        const int den = doc::GetTimeSigDenominator(song.TimeSigCodes[j]);
        const int beat = den > 0 ? int(Round(192.0 / den)) : 48;
        return std::max(beat, 1);
    };
    // A numerator of 0 counts as 1: every beat is a bar line.
    auto barOf = [&](int j) { return std::max(doc::GetTimeSigNumerator(song.TimeSigCodes[j]), 1) * beatOf(j); };
    // counter is the number of the bar before the first bar line drawn, since each bar line
    // increments it first. With a change at tick 0 numbered 0, a 192-tick bar and start 500, it is
    // 499 / 192 + 0 + 1 = 3, so the bar line at 576 is numbered 4.
    int counter = song.TimeSigTicks[k] == start
                      ? song.TimeSigBarNumbers[k]
                      : int((start - song.TimeSigTicks[k] - 1) / barOf(k) + song.TimeSigBarNumbers[k] + 1);
    // The end marker at tick 999999 stops the last signature's loop; it is written into the song's
    // own table.
    song.TimeSigTicks[last + 1] = 999999;
    song.TimeSigBarNumbers[last + 1] = 4096;
    for (int j = k; j <= last; ++j) {
        const int beat = beatOf(j), bar = barOf(j);
        // Each signature steps beat by beat from its own tick, so bar lines restart at each
        // change.
        for (int32_t t = song.TimeSigTicks[j]; t < song.TimeSigTicks[j + 1]; t += beat) {
            if (t >= start) {
                GridLine g;
                g.x = xOf(t);
                if ((t - song.TimeSigTicks[j]) % bar == 0) {
                    g.bar = true;
                    g.number = ++counter;
                    // A bar number is labelled only when it starts more than 96 pixels after the
                    // previous label.
                    if (g.x - 8 > lastPrinted + 96) {
                        g.labelled = true;
                        lastPrinted = g.x - 8;
                    }
                }
                lines.push_back(g);
            }
            // The first line past end is still pushed, and then the walk stops.
            if (t > end) return lines;
        }
    }
    return lines;
}

// ---- pointer --------------------------------------------------------------------------------------

int32_t PointerTick(double x, double width, int32_t start, int32_t span, int32_t grid, bool ctrl) {
    const int32_t tick = width > 0 ? int32_t(Round(x / width * span + start)) : start;
    if (ctrl || grid <= 0) return tick;
    // Rounds to the nearest grid multiple, with halves going up. With grid 48, tick 71 gives
    // FloorDiv(190, 96) × 48 = 48 and tick 72 gives 96. With ctrl set, the exact tick is kept.
    return int32_t(FloorDiv(2 * int64_t(tick) + grid, 2 * int64_t(grid)) * grid);
}

double SnapToStep(double value, double step) {
    // A step that is zero, negative or NaN only rounds the value.
    if (!(step > 0)) return Round(value);
    return Round(std::floor(value / step + 0.5) * step);
}

int DroppedPitch(int pitch, double labelTop, double outlineTop, int rowHeight) {
    // Items keep their code.
    if (pitch <= 20 || rowHeight <= 0) return pitch;
    const int labelRow = int(std::floor(Round(labelTop) / rowHeight));
    const int outlineRow = int(std::floor(Round(outlineTop) / rowHeight));
    // RowToSemitone yields only white-key pitches, so keeping the pitch while the row is unchanged
    // keeps a black key black.
    return labelRow == outlineRow ? pitch : RowToSemitone(outlineRow);
}

// ---- labels ----------------------------------------------------------------------------------------

std::vector<int> VisibleRows(const doc::Song& song, int part, int32_t start, int32_t end, int limit) {
    std::vector<int> rows;
    const int count = song.Parts[part].NoteCount;
    for (int i = 0; i < count && int(rows.size()) < limit; ++i) {
        const doc::NoteRecord& n = song.Notes[part][i];
        // A note is visible when it overlaps [start, end); at most limit rows are returned.
        if (n.Start + n.Length > start && n.Start < end) rows.push_back(i);
    }
    return rows;
}

std::pair<int, int> VerseSelection(const QString& text, int pitch, int verse) {
    const int len = int(text.size());
    // An item's text is selected as a whole.
    if (pitch <= 19) return {0, len};
    int position = 0, previous = 0;
    // vb::InStr is 1-based and returns 0 when no '|' follows. For "ab|cd|ef" and verse 1 the bars
    // are found at 3 and 6, so the result is start 3, length 2, which is "cd".
    for (int i = 0; i <= std::max(verse, 0); ++i) {
        previous = position;
        position = vb::InStr(text, "|", previous + 1);
    }
    // The last field runs to the end of the text: verse 2 of "ab|cd|ef" gives start 6, length 2.
    return {previous, position > previous ? position - previous - 1 : len - previous};
}

QString EntryTextFor(int pitch, const QString& text) {
    // The reverse of CommitEntry's marks; a sentence marker shows no text.
    switch (pitch) {
    case doc::kUnpitchedNote: return "/x" + text;
    case doc::kComment: return "/m" + text;
    case doc::kSentenceMarker: return "/t";
    case doc::kDynamics: return "/p" + text;
    case doc::kExpression: return "/e" + text;
    case doc::kChosenExpression: return "/i" + text;
    case doc::kSpecialSymbol: return "/s" + text;
    case doc::kOrnament: return "/z" + text;
    default: return text;
    }
}

EntryField EntryFieldFor(int pitch, const QString& caption, int verse) {
    EntryField e;
    e.text = EntryTextFor(pitch, caption);
    // An item's whole entry text is selected.
    if (pitch <= 19) {
        e.length = int(e.text.size());
        return e;
    }
    QString lyric = caption;
    const int fields = int(lyric.count('|')) + 1;
    // Empty fields are appended so that the verse exists. Caption "a|b" with verse 3 gives padding
    // 2, text "a|b||" and a selection at 5 of length 0.
    e.padding = std::max(verse + 1 - fields, 0);
    lyric += QString(e.padding, '|');
    const int prefix = int(e.text.size() - caption.size());  // "/x" of a note without pitch
    e.text += QString(e.padding, '|');
    const std::pair<int, int> sel = VerseSelection(lyric, pitch, verse);
    e.start = prefix + sel.first;
    e.length = sel.second;
    return e;
}

QString WithoutUnusedPadding(const QString& typed, int padding) {
    // Drops at most padding trailing '|', the ones EntryFieldFor appended and the user left empty:
    // "a|b||" with padding 2 gives "a|b".
    qsizetype end = typed.size();
    while (padding-- > 0 && end > 0 && typed.at(end - 1) == '|') --end;
    return typed.left(end);
}

// ---- note commands -------------------------------------------------------------------------------

QString FullPartMessage() { return kFullPart; }

QString MakeLyricPlaceholder(int n) {
    // Makes n + 1 dash fields for n in 0..5, otherwise 7; n = 2 gives "-|-|-".
    const int fields = n >= 0 && n <= 5 ? n + 1 : 7;
    QStringList f;
    for (int i = 0; i < fields; ++i) f << "-";
    return f.join('|');
}

int AddNote(doc::Song& song, int pitch, int32_t start, int32_t length, const QString& lyric, int part) {
    // Returns -1 for a length below 1 and kPartFull when the part is full; otherwise it returns
    // the new row, appended at NoteCount. Nothing is journalled here.
    if (length < 1) return -1;
    doc::PartRecord& p = song.Parts[part];
    if (p.NoteCount >= doc::kRowsPerPart) return kPartFull;
    const int row = p.NoteCount;
    doc::NoteRecord& n = song.Notes[part][row];
    n.Start = start;
    n.Pitch = uint8_t(pitch);
    // Capped to fit the int16 length field.
    n.Length = int16_t(std::min<int32_t>(length, 32767));
    n.Lyric = lyric;
    n.Selected = 0;
    ++p.NoteCount;
    return row;
}

void MarkChanged(doc::Song& song) { song.Modified = song.PlayEventsStale = song.NeedsRetypeset = -1; }

DrawResult DrawNote(doc::Song& song, UndoJournal& journal, int part, int32_t dragStart, int32_t& mouseTick, int row,
                    int32_t& newNoteLength, int verses) {
    int32_t length;
    // A click without a drag reuses the last length and moves mouseTick to the note's end. A drag
    // makes its own length the one the next click will use.
    if (mouseTick == dragStart) {
        length = newNoteLength;
        mouseTick = dragStart + newNoteLength;
    } else {
        length = mouseTick - dragStart;
        if (length < 1) return DrawResult::Nothing;  // a drag that ends at or before its start
        newNoteLength = length;
    }
    const int pitch = RowToSemitone(row);
    // The pitch comes from the row, so only white-key pitches inside the key range get drawn.
    if (!InKeyRange(pitch) || length < 1 || dragStart < 0) return DrawResult::Nothing;
    // The full-part check comes before MarkChanged, so a full part leaves the song and the journal
    // untouched.
    if (song.Parts[part].NoteCount >= doc::kRowsPerPart) return DrawResult::Full;
    MarkChanged(song);
    journal.TruncateRedoTail();
    const QString lyric = MakeLyricPlaceholder(verses - 1);
    const int r = AddNote(song, pitch, dragStart, length, lyric, part);
    journal.AddNoteLine(part, song.Notes[part][r]);
    journal.Commit(QString::fromUtf8("写入音符"));
    return DrawResult::Drawn;
}

bool MoveSelectedNotes(doc::Song& song, UndoJournal& journal, int part, int32_t dT, int dP) {
    if (dT == 0 && dP == 0) return false;
    const int count = song.Parts[part].NoteCount;
    // Every selected note is checked before any of them moves, so either all of them move or none
    // do.
    for (int i = 0; i < count; ++i) {
        const doc::NoteRecord& n = song.Notes[part][i];
        if (n.Selected == 0) continue;
        if (n.Start + dT < 0 || n.Start + dT > doc::kMaxNoteStart) return false;
        if (n.Pitch > 20 && !InKeyRange(n.Pitch + dP)) return false;
    }
    bool any = false;
    for (int i = 0; i < count; ++i) {
        doc::NoteRecord& n = song.Notes[part][i];
        if (n.Selected == 0) continue;
        if (!any) {
            MarkChanged(song);
            journal.TruncateRedoTail();
            any = true;
        }
        NoteLine line = NoteLineFor(part, n);
        // Items keep their code and move only in time.
        if (n.Pitch > 20) n.Pitch = uint8_t(n.Pitch + dP);
        n.Start += dT;
        if (dP != 0) line.newPitch = n.Pitch;
        if (dT != 0) line.newStart = n.Start;
        line.pitchTagFirst = true;
        journal.AddNoteLine(line);
    }
    if (any) journal.Commit(QString::fromUtf8("移动音符"));
    return any;
}

bool ResizeNote(doc::Song& song, UndoJournal& journal, int part, int row, int pitch, int32_t start, int32_t length) {
    doc::NoteRecord& n = song.Notes[part][row];
    // The length is clamped to 1..32767, and the note is journalled even when nothing changes.
    length = std::clamp<int32_t>(length, 1, 32767);
    if (start < 0 || start > doc::kMaxNoteStart) return false;
    if (n.Pitch > 20 && !InKeyRange(pitch)) return false;
    // An item keeps its code whatever pitch is passed in.
    if (n.Pitch <= 20) pitch = n.Pitch;
    MarkChanged(song);
    journal.TruncateRedoTail();
    NoteLine line = NoteLineFor(part, n);
    line.newPitch = pitch;
    line.newStart = start;
    line.newLength = length;
    line.pitchTagFirst = true;
    n.Pitch = uint8_t(pitch);
    n.Start = start;
    n.Length = int16_t(length);
    journal.AddNoteLine(line);
    journal.Commit(QString::fromUtf8("调整音符"));
    return true;
}

void SelectRange(doc::Song& song, int part, int32_t anchorStart, int32_t anchorLength, int32_t start, int32_t length) {
    int32_t lo, hi;
    // The range runs from the earlier start of the anchor and the target to the end of the later
    // one. Notes whose start lies in it, ends included, join the selection, and nothing is
    // deselected.
    if (anchorStart < start) {
        lo = anchorStart;
        hi = start + length;
    } else {
        lo = start;
        hi = anchorStart + anchorLength;
    }
    for (int i = 0; i < song.Parts[part].NoteCount; ++i) {
        doc::NoteRecord& n = song.Notes[part][i];
        if (n.Start >= lo && n.Start <= hi) n.Selected = -1;
    }
}

void SelectAllRows(doc::Song& song, int part, int16_t value) {
    for (int i = 0; i < song.Parts[part].NoteCount; ++i) song.Notes[part][i].Selected = value;
}

void InvertSelection(doc::Song& song, int part) {
    for (int i = 0; i < song.Parts[part].NoteCount; ++i) {
        doc::NoteRecord& n = song.Notes[part][i];
        // Any nonzero Selected counts as selected and becomes 0.
        n.Selected = n.Selected == 0 ? -1 : 0;
    }
}

int SelectedCount(const doc::Song& song, int part) {
    int sel = 0;
    for (int i = 0; i < song.Parts[part].NoteCount; ++i)
        if (song.Notes[part][i].Selected != 0) ++sel;
    return sel;
}

QStringList CopyNotes(const doc::Song& song, int part) {
    QStringList list;
    for (int i = 0; i < song.Parts[part].NoteCount; ++i) {
        const doc::NoteRecord& n = song.Notes[part][i];
        if (n.Selected == 0) continue;
        // Builds a fixed-width record: 8 digits of start, 6 of length, 3 of pitch, then the lyric.
        // Start 384, length 96, pitch 60 and lyric "la" give "00000384000096060la", and PasteNotes
        // reads the same columns back.
        list << Format(n.Start, "00000000") + Format(n.Length, "000000") + Format(n.Pitch, "000") + n.Lyric;
    }
    return list;
}

PasteResult PasteNotes(doc::Song& song, UndoJournal& journal, int part, const QStringList& clipboard, int32_t cursor) {
    if (clipboard.isEmpty()) return PasteResult::Empty;
    // The whole clipboard must fit before anything is changed.
    if (song.Parts[part].NoteCount + clipboard.size() > doc::kRowsPerPart) return PasteResult::Full;
    int32_t base = INT32_MAX;
    // The earliest copied start lands on cursor and the other notes keep their offsets: starts 400
    // and 496 pasted at 1000 become 1000 and 1096.
    for (const QString& item : clipboard) base = std::min(base, int32_t(Val(item.left(8))));
    MarkChanged(song);
    journal.TruncateRedoTail();
    journal.Reserve(int(clipboard.size()) + 1);
    for (const QString& item : clipboard) {
        const int32_t start = int32_t(Val(item.left(8))) - base + cursor;
        const int32_t length = int32_t(Val(item.mid(8, 6)));
        const int pitch = int(Val(item.mid(14, 3)));
        doc::PartRecord& p = song.Parts[part];
        doc::NoteRecord& n = song.Notes[part][p.NoteCount];
        n.Start = start;
        // The length is clamped into the int16 field, and pasted notes start unselected.
        n.Length = int16_t(std::clamp<int32_t>(length, 0, 32767));
        n.Pitch = uint8_t(pitch);
        n.Lyric = item.mid(17);
        n.Selected = 0;
        ++p.NoteCount;
        journal.AddNoteLine(part, n);
    }
    journal.Commit(QString::fromUtf8("粘贴音符"));
    return PasteResult::Pasted;
}

bool DeleteSelected(doc::Song& song, UndoJournal& journal, int part) {
    doc::PartRecord& p = song.Parts[part];
    bool any = false;
    // Walks backward and fills each deleted row with the current last row, which has already been
    // checked. Only Selected == -1 is deleted, and the order of the rows changes.
    for (int i = p.NoteCount - 1; i >= 0; --i) {
        if (song.Notes[part][i].Selected != -1) continue;
        if (!any) {
            MarkChanged(song);
            journal.TruncateRedoTail();
            any = true;
        }
        --p.NoteCount;
        // The note is journalled before its row is overwritten.
        journal.AddNoteLine(part, song.Notes[part][i]);
        song.Notes[part][i] = song.Notes[part][p.NoteCount];
    }
    if (any) journal.Commit(QString::fromUtf8("删除音符"));
    return any;
}

namespace {
// One journalled step over the part's selected notes, items left out: the song counts as changed
// and the redo tail goes, `change` runs on each selected note, and the step is committed as
// `action`, also when only items or nothing were selected (undoing it then changes nothing).
template <typename Change>
void ChangeSelectedNotes(doc::Song& song, UndoJournal& journal, int part, const char* action, Change change) {
    MarkChanged(song);
    journal.TruncateRedoTail();
    for (int i = 0; i < song.Parts[part].NoteCount; ++i) {
        doc::NoteRecord& n = song.Notes[part][i];
        if (n.Selected != 0 && n.Pitch > 20) change(n);
    }
    journal.Commit(QString::fromUtf8(action));
}
}  // namespace

void ShiftSemitone(doc::Song& song, UndoJournal& journal, int part, int step) {
    ChangeSelectedNotes(song, journal, part, step > 0 ? "升高半音" : "降低半音", [&](doc::NoteRecord& n) {
        NoteLine line = NoteLineFor(part, n);
        // Clamped to the key range, so a note at either end of the keyboard stays where it is.
        n.Pitch = uint8_t(std::clamp(n.Pitch + step, kLowestKey, kHighestKey));
        line.newPitch = n.Pitch;
        journal.AddNoteLine(line);
    });
}

void ClearLyrics(doc::Song& song, UndoJournal& journal, int part) {
    ChangeSelectedNotes(song, journal, part, "清除歌词", [&](doc::NoteRecord& n) {
        NoteLine line = NoteLineFor(part, n);
        line.newLyric = QString();
        journal.AddNoteLine(line);
        n.Lyric.clear();
    });
}

QString CopyLyrics(const doc::Song& song, int part, int verse) {
    SortList list;
    for (int i = 0; i < song.Parts[part].NoteCount; ++i) {
        const doc::NoteRecord& n = song.Notes[part][i];
        // The key is the zero-padded start followed by the row, so when sorted as text the lyrics
        // come out in time order, with ties broken by row.
        if (n.Selected != 0 && n.Pitch >= 20) list.AddItem(Format(n.Start, "00000000") + Format(i, "00000"));
    }
    QString text;
    for (int k = 0; k < list.ListCount(); ++k) {
        const int row = int(Val(list.List(k).mid(8, 5)));
        const QString v = doc::GetVerseText(song.Notes[part][row].Lyric, verse);
        // Empty verses are skipped and every lyric is followed by a space, so any non-empty result
        // ends in a space.
        if (!v.isEmpty()) text += v + " ";
    }
    return text;
}

MenuState NoteMenuState(const doc::Song& song, int part, int clipboardCount, const UndoJournal& journal,
                        bool item19Enabled, bool item20Enabled) {
    MenuState m;
    const int sel = SelectedCount(song, part);
    const bool notes = song.Parts[part].NoteCount > 0;
    // Entries that need a selection.
    for (int i : {0, 1, 3, 8, 9, 10, 12, 13, 16}) m.enabled[i] = sel > 0;
    // Entries that need at least one note in the part.
    for (int i : {7, 11, 14, 15}) m.enabled[i] = notes;
    m.enabled[2] = clipboardCount > 0;
    m.enabled[4] = journal.CanUndo();
    // Entry 5 needs more than two selected notes; entries 6 and 17 are always off.
    m.enabled[5] = sel > 2;
    m.enabled[6] = false;
    m.enabled[17] = false;
    m.enabled[18] = journal.CanRedo();
    m.enabled[19] = item19Enabled;
    m.enabled[20] = item20Enabled;
    return m;
}

std::pair<int, int> PlaceNoteMenu(int x, int y, int canvasWidth, int visibleTop, int visibleBottom, int menuWidth,
                                  int menuHeight) {
    // Keeps the menu inside the canvas width and above the bottom of the visible band.
    if (x < 0) x = 0;
    if (x > canvasWidth - menuWidth) x = canvasWidth - menuWidth;
    if (y > visibleBottom - menuHeight) y = visibleBottom - menuHeight;
    // The top limit is applied last, so it wins when the menu is taller than the visible band.
    if (y < visibleTop) y = visibleTop;
    return {x, y};
}

}  // namespace editing
